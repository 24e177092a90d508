#pragma once
// The installers who sign the forms; also the installer picker.

#include "recordform.h"

namespace talvika {

class frmInst : public RecordForm {
    Q_OBJECT
public:
    explicit frmInst(const QVariantMap* param = nullptr, QWidget* parent = nullptr);
    void FillGridInst();
    void New() override;
    void Delete() override;
    txtlblcmd* txtName;
    txtlbl* txtVorname;
    txtlblcmd* txtStrasse;
    txtlbl* txtPlz;
    txtlbl* txtOrt;
    txtlbl* txtTel;
    txtlbl* txtFax;
    txtlblcmd* txtMobil;
    txtlblcmd* txtMail;
    txtlbl* txtEvu;
    txtlbl* txtAusweis;
    edt* edtBemerkung;
    cmd* cmdNeu1;
    cmd* cmdDelete1;
    cmd* cmdNeu2;
    cmd* cmdDelete2;

protected:
    QString nameLine() const override;
};

} // namespace talvika
