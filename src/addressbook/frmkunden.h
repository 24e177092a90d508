#pragma once
// The customers; also the customer picker.

#include "frmstrassen.h"
#include "recordform.h"

namespace talvika {

class frmKunden : public RecordForm {
    Q_OBJECT
public:
    explicit frmKunden(const QVariantMap* param = nullptr, QWidget* parent = nullptr);
    void FillGridKunden();
    void FillGridProjekte();
    void ActivatePage2() override;
    void New() override;
    void Delete() override;
    // Imports a vCard file chosen by the user as a new customer.
    void ImportVCF();
    // Imports the vCard bytes given as a new customer; false (with a message) when it is no vCard.
    bool importVCardBytes(const QByteArray& bytes);
    // The street look-up behind page 2's "Straße:" box.
    void streetTyped(const QString& text);
    // Page 5: the selected project, or a new project of this customer, in the project form.
    void Auswaehlen();
    void NeuProjekt();
    // Set by the projects module: opens the project form with its parameters ({key}, or
    // {customer row or true, customer key}) after closing an open one; false when that refused.
    static std::function<bool(frmKunden* form, const QVariantList& params)> openProjects;

    txtlblcmd* txtNachname;
    txtlbl* txtVorname;
    txtlbl* txtNameFirma;
    txtlbl* txtRegister;
    txtlblcmd* txtStrasse;
    txtlbl* txtPlz;
    txtlbl* txtOrt;
    txtlbl* txtLand;
    txtlbl* txtPostfach;
    txtlbl* txtPlzPf;
    txtlbl* txtTel;
    txtlbl* txtFax;
    txtlblcmd* txtMobil;
    txtlblcmd* txtMail;
    txtlblcmd* txtHome;
    txtlbl* txtGeburtstag;
    lbl* lblGebInfo;
    txtlblcmd* txtFirma;
    edt* edtBemerkung;
    grd* grdProjekte = nullptr;
    cmd* cmdNeu1;
    cmd* cmdDelete1;
    cmd* cmdVCard1;
    cmd* cmdNeu2;
    cmd* cmdDelete2;
    cmd* cmdVCard2;
    cmd* cmdAuswaehlen;
    cmd* cmdNeuProjekt;

protected:
    QString nameLine() const override;

private:
    void activatePage5();
};

} // namespace talvika
