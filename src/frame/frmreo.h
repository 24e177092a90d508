#pragma once
// frmReo: the reorganisation dialog. "Ausführen" runs the ticked steps through the data
// layer's Reorganisation and closes; a refusal (other windows or workstations) keeps it open.

#include "frmmain.h"

namespace talvika {

class frmReo : public frmmain {
    Q_OBJECT
public:
    explicit frmReo(QWidget* parent = nullptr);
    void Execute() override;

    chk* chkDBC;
    chk* chkDBF;
    chk* chkFormPos;
    edt* Edt1;
    cmd* cmdPgDn;

    // Captions of the other windows of this program that hold tables.
    QStringList busyWindows() const;
};

} // namespace talvika
