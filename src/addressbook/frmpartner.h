#pragma once
// The partners (grid operators, architects, other partners) with their contact persons;
// also the picker for a grid operator.

#include "recordform.h"

namespace talvika {

class ViewCursor;

class frmPartner : public RecordForm {
    Q_OBJECT
public:
    explicit frmPartner(const QVariantMap* param = nullptr, QWidget* parent = nullptr);
    void FillGridPartner();
    void New() override;
    void Delete() override;
    // The picker offers grid operators only.
    void Execute() override;
    void NewKontakt();
    void DeleteKontakt();
    // The contacts page: the view follows the current partner.
    void ActivateKontakte();
    ViewCursor* kontakte() const;

    // Name / address
    txtlblcmd* txtFirma1;
    txtlbl* txtAbteilung;
    txtlblcmd* txtStrasse;
    txtlbl* txtPlz;
    txtlbl* txtOrt;
    txtlbl* txtLand;
    txtlbl* txtTel;
    txtlbl* txtFax;
    txtlblcmd* txtMail;
    txtlblcmd* txtHome;
    opglbl* opgTyp;
    // Contacts
    grd* grdKontakt;
    txtlbl* txtKontName;
    txtlbl* txtKontZustaendig;
    txtlbl* txtKontBirth;
    lbl* lblGebInfo;
    txtlbl* txtKontTel;
    txtlbl* txtKontFax;
    txtlblcmd* txtKontMobil;
    txtlblcmd* txtKontMail;
    txtlblcmd* txtKontHome;
    // Notes
    edt* edtBemerkung;
    cmd* cmdNeu1;
    cmd* cmdDelete1;
    cmd* cmdNeu2;
    cmd* cmdDelete2;
    cmd* cmdNeuKontakt;
    cmd* cmdDeleteKontakt;

    static QString typeText(const QVariant& typ);  // padded to 25 like GetPartner

protected:
    QString nameLine() const override;
};

} // namespace talvika
