#pragma once
// The frame's own screens: profiles, the profile choice, master data, support and info.

#include "frmmain.h"
#include "grid.h"

namespace talvika {

class frmBenutzer : public frmmain {
    Q_OBJECT
public:
    explicit frmBenutzer(QWidget* parent = nullptr);
    void FillGridBenutzer();
    void New() override;
    void Delete() override;
    void Refresh() override;

    pgf* pgfMain;
    grd* grdBenutzer;
    txtlbl* txtName;
    txt* txtNameLine;
    connav* conNav;
    edt* edtInfo;
    txtlblcmd* txtColBg;
    txtlblcmd* txtColFeld;
    txtlblcmd* txtColGrid;
    cmd* cmdStdBg;
    cmd* cmdStdFeld;
    cmd* cmdStdGrid;
    cmd* cmdNeu;
    cmd* cmdDelete;

    static constexpr int kDefaultBg = 0xE6E6D2;    // RGB(210,230,230)
    static constexpr int kDefaultFeld = 0x80FFFF;  // RGB(255,255,128)
    static constexpr int kDefaultGrid = 0x6AB5FF;  // RGB(255,181,106)

private:
    void chooseColor(const QString& field);
    void setColor(const QString& field, int value);
    void showSwatch(txtlblcmd* box, const QString& field);
};

// The choice at start-up among several profiles; "Abbrechen" ends the program.
class frmBenutzerProfil : public frmmain {
    Q_OBJECT
public:
    explicit frmBenutzerProfil(QWidget* parent = nullptr);
    grd* grdBenutzer;
    bool chosen() const { return m_chosen; }
    void selectClicked() override;
    void exitClicked() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_chosen = false;
};

class frmStammdaten : public frmmain {
    Q_OBJECT
public:
    explicit frmStammdaten(QWidget* parent = nullptr);
    void exitClicked() override;
    pgf* pgfMain;
    txtlbl* txtName1;
    txtlbl* txtName2;
    txtlblcmd* txtStrasse;
    txtlbl* txtPlz;
    txtlbl* txtOrt;
    txtlblcmd* txtMail;
    txt* txtNameLine;
    txtlbl* txtTel;
    txtlbl* txtFax;
    txtlblcmd* txtHome;
};

class frmSupport : public frmmain {
    Q_OBJECT
public:
    explicit frmSupport(QWidget* parent = nullptr);
};

class frmInfo : public frmmain {
    Q_OBJECT
public:
    explicit frmInfo(QWidget* parent = nullptr);
};

} // namespace talvika
