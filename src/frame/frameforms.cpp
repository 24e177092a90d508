/*
 * Builds five windows of the program: editing the user profiles, choosing one at start, the firm's
 * master data, and two windows that only display. The constructors open the table first where they
 * need one, then create the controls, bind them by names such as "BENUTZER.NAME" and connect the
 * buttons. The editing methods act on the current row of the session's shared cursor, so the
 * position of that cursor decides which record is changed. Results reach the rest of the program
 * through goApp: the chosen profile as oBenutzer and the master data as oKonstant, which the
 * support window reads.
 */
#include "frameforms.h"
#include "dialogs.h"
#include "oapp.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvika {

namespace {
// Red is in the lowest byte: 0xD2 is 210, and the two bytes 0xE6 above it are green and blue with
// 230 each.
constexpr int kTeal = 0xE6E6D2;  // RGB(210,230,230)

} // namespace

// ---------------------------------------------------------------- profiles

frmBenutzer::frmBenutzer(QWidget* parent) : frmmain(QStringLiteral("frmBenutzer"), nullptr, parent)
{
    setHeader(QStringLiteral("Profile / Benutzer"), QStringLiteral("profil.png"), kTeal);
    cAlias = QStringLiteral("BENUTZER");
    // Opened in NAME order with row buffering. New() has to commit a row itself before it
    // refreshes the list.
    session().openTable(QStringLiteral("BENUTZER"), {}, Buffering::Row, QStringLiteral("NAME"));

    pgfMain = new pgf(QStringLiteral("pgfMain"), body());
    bodyLayout()->addWidget(pgfMain);
    MyPage* page = pgfMain->addPage(QStringLiteral("MyPage1"), QStringLiteral("Profil / Benutzer"));
    page->cAlias = cAlias;
    page->cFirstControl = QStringLiteral("grdBenutzer");
    auto* grid = new QGridLayout(page);

    auto* profile = new shp(QStringLiteral("shpProfil"), QStringLiteral("Profil"), page);
    auto* pl = new QVBoxLayout(profile);
    pl->addWidget(new lbl(QStringLiteral("lblHint"), QStringLiteral("Geben Sie einen Benutzer oder Profilnamen ein:"), profile));
    txtName = new txtlbl(QStringLiteral("txtName"), QStringLiteral("Name:"), QStringLiteral("BENUTZER.NAME"), profile);
    pl->addWidget(txtName);
    txtNameLine = new txt(QStringLiteral("txtNameLine"), profile);
    // The name behind the equals sign must be the one given to setComputed() below; that is the
    // link between the box and the function that supplies its text.
    txtNameLine->ControlSource = QStringLiteral("=nameLine");
    txtNameLine->nEdStatus = -1;
    pl->addWidget(txtNameLine);
    // The name line follows the typing.
    setComputed(QStringLiteral("nameLine"), [this] { return typedValue(QStringLiteral("BENUTZER.NAME")); });
    // Refreshes just the one line on each keystroke, not the whole form, so the record and the
    // other controls are left alone while the user types.
    connect(txtName->Txt1, &QLineEdit::textChanged, this, [this] { txtNameLine->Refresh(); });

    auto* list = new shp(QStringLiteral("shpProfile"), QStringLiteral("Profile"), page);
    auto* ll = new QVBoxLayout(list);
    grdBenutzer = new grd(QStringLiteral("grdBenutzer"), list);
    ll->addWidget(grdBenutzer);
    conNav = new connav(QStringLiteral("conNav"), list);
    conNav->cNextControl = QStringLiteral("grdBenutzer");
    ll->addWidget(conNav);

    auto* info = new shp(QStringLiteral("shpInfo"), QStringLiteral("Info"), page);
    auto* il = new QVBoxLayout(info);
    edtInfo = new edt(QStringLiteral("edtInfo"), info);
    edtInfo->nEdStatus = -1;
    edtInfo->setReadOnly(true);
    edtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtInfo->setPlainText(QStringLiteral("Unterschiedliche Profile ermöglichen verschiedene Standardeinstellungen. Dabei kann es sich z.B. um "
                                         "einen oder verschiedene Benutzer handeln, die sich innerhalb des Programms")
                          + QLatin1Char(' ')
                          + QStringLiteral("mit unterschiedlichen PC´s oder abweichenden graphischen Auflösungen anmelden möchten.")
                          + QStringLiteral("\n\n")
                          + QStringLiteral("Ist lediglich ein Profil angelegt, wird dieses als Standard verwendet. Bei mehreren Profilen "
                                           "erfolgt bei Programmstart eine Auswahl."));
    il->addWidget(edtInfo);

    auto* buttons = new shp(QStringLiteral("shpButtons"), {}, page);
    auto* bl = new QHBoxLayout(buttons);
    cmdNeu = new cmd(QStringLiteral("cmdNeu"), QStringLiteral("Neuanlage"), QStringLiteral("neu.png"), buttons);
    cmdNeu->nEdStatus = 2;
    cmdDelete = new cmd(QStringLiteral("cmdDelete"), QStringLiteral("Löschen"), QStringLiteral("delete.png"), buttons);
    bl->addWidget(cmdNeu);
    bl->addWidget(cmdDelete);

    auto* colours = new shp(QStringLiteral("shpFarben"), QStringLiteral("Farben"), page);
    auto* cl = new QGridLayout(colours);
    // Builds one colour row and returns its two controls, which std::tie() stores in the members.
    // The click handler copies field, because the parameter is a reference and is gone long before
    // the first click.
    auto colourRow = [&](int row, const QString& name, const QString& caption, const QString& field, const QString& stdName) {
        auto* box = new txtlblcmd(name, caption, QStringLiteral("BENUTZER.") + field, QStringLiteral("farbe.png"), colours);
        box->Txt1->nEdStatus = -1;
        box->Cmd1->setToolTip(QStringLiteral("Farbe auswählen"));
        auto* std = new cmd(stdName, QStringLiteral("Standard verwenden"), QStringLiteral("help.png"), colours);
        cl->addWidget(box, row, 0);
        cl->addWidget(std, row, 1);
        connect(box->Cmd1, &QPushButton::clicked, this, [this, field] { chooseColor(field); });
        return std::make_pair(box, std);
    };
    std::tie(txtColBg, cmdStdBg) = colourRow(0, QStringLiteral("txtColBg"), QStringLiteral("Hintergrund:"), QStringLiteral("COL_BG"), QStringLiteral("cmdStdBg"));
    std::tie(txtColFeld, cmdStdFeld) = colourRow(1, QStringLiteral("txtColFeld"), QStringLiteral("Aktives Feld:"), QStringLiteral("COL_FELD"), QStringLiteral("cmdStdFeld"));
    std::tie(txtColGrid, cmdStdGrid) = colourRow(2, QStringLiteral("txtColGrid"), QStringLiteral("Aktive Zelle:"), QStringLiteral("COL_GRID"), QStringLiteral("cmdStdGrid"));
    // The standard buttons are connected outside colourRow() because each needs its own default.
    // They are the same constants New() writes into a fresh profile.
    connect(cmdStdBg, &QPushButton::clicked, this, [this] { setColor(QStringLiteral("COL_BG"), kDefaultBg); });
    connect(cmdStdFeld, &QPushButton::clicked, this, [this] { setColor(QStringLiteral("COL_FELD"), kDefaultFeld); });
    connect(cmdStdGrid, &QPushButton::clicked, this, [this] { setColor(QStringLiteral("COL_GRID"), kDefaultGrid); });

    // The list fills the left column over three rows, with the name, the colours and the info text
    // beside it. The buttons run below both columns.
    grid->addWidget(list, 0, 0, 3, 1);
    grid->addWidget(profile, 0, 1);
    grid->addWidget(colours, 1, 1);
    grid->addWidget(info, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);

    // The new row's ID is noted first and found again after the page has been activated, so the
    // form ends on the new profile wherever the cursor stands by then. Refresh() must follow
    // locate(), or the controls would show another row. The focus goes last to the name, ready to
    // be overtyped.
    connect(cmdNeu, &QPushButton::clicked, this, [this] {
        New();
        Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
        const QVariant id = b->value(QStringLiteral("ID"));
        pgfMain->activePage()->Activate();
        b->locate([id](const RowRef& r) { return r.value(QStringLiteral("ID")) == id; });
        Refresh();
        txtName->Txt1->setFocus();
    });
    // Delete() does not report whether the user agreed, so the form is refreshed in either case.
    // That also sets the state of the delete button anew.
    connect(cmdDelete, &QPushButton::clicked, this, [this] {
        Delete();
        Refresh();
    });
    // Comes last, as it needs both the open table and the finished grid.
    FillGridBenutzer();
}

// Binds the grid to the cursor with NAME as its one column. Painting is off meanwhile so that no
// half-built state is seen. An early return added here would have to turn it on again and call
// HideWait().
void frmBenutzer::FillGridBenutzer()
{
    ShowWait(QStringLiteral("BENUTZER"));
    setUpdatesEnabled(false);
    grdBenutzer->bind(session().cursor(QStringLiteral("BENUTZER")), {QStringLiteral("NAME")});
    grdBenutzer->setHeaderCaption(0, QStringLiteral("Profil oder Name des Benutzers"));
    grdBenutzer->horizontalHeader()->setStretchLastSection(true);
    setUpdatesEnabled(true);
    HideWait();
}

// Appends a profile with an ID, a provisional name and the default colours, and stores it at once.
// If no row can be appended, the user is told why and nothing else is changed.
void frmBenutzer::New()
{
    session().select(QStringLiteral("BENUTZER"));
    Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
    if (!b->appendBlank()) {
        Dialogs::warning(this, QStringLiteral("Info"), b->lastError());
        return;
    }
    // The number is drawn after the blank row exists, so a failed append does not use one up.
    const int id = goApp->NeueNr(QStringLiteral("BENUTZER"), QStringLiteral("ID"));
    // All fields are filled in one call before the commit, so the stored row already has its ID
    // and name.
    b->replaceAll({{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), newRecordName()},
                   {QStringLiteral("COL_BG"), kDefaultBg}, {QStringLiteral("COL_FELD"), kDefaultFeld},
                   {QStringLiteral("COL_GRID"), kDefaultGrid}});
    // Stored before it is listed in name order, so the grid shows it where it belongs.
    b->commit();
    b->refresh();
}

void frmBenutzer::Delete()
{
    // The guard is created before the question and lives to the end of the method, so it spans the
    // time the dialog waits for the user as well as the deletion.
    NetGuard net(this);
    if (!Dialogs::question(this, QStringLiteral("Frage"), QStringLiteral("Möchten Sie diesen Datensatz wirklich löschen?")))
        return;
    Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
    // Marks the row the cursor stands on. A refusal is shown with the cursor's own message and
    // leaves the form open.
    if (!b->markDeleted())
        Dialogs::warning(this, QStringLiteral("Info"), b->lastError());
}

// The base class goes first, so that the button state and the swatches set here have the last word
// over what it does to the same controls.
void frmBenutzer::Refresh()
{
    frmmain::Refresh();
    Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
    // The last profile cannot be deleted.
    cmdDelete->setEnabled(b && !b->eof() && b->rowCount() > 1);
    showSwatch(txtColBg, QStringLiteral("COL_BG"));
    showSwatch(txtColFeld, QStringLiteral("COL_FELD"));
    showSwatch(txtColGrid, QStringLiteral("COL_GRID"));
}

// Turns the box into a colour sample by giving background and text the same colour, which hides
// the number in it. A missing cursor counts as colour 0.
void frmBenutzer::showSwatch(txtlblcmd* box, const QString& field)
{
    Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
    const QColor c = vfpColor(b ? b->value(field).toInt() : 0);
    QPalette p = box->Txt1->palette();
    // Set for all three groups, because otherwise the sample would change its colour when the
    // window loses the focus or the box is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, c);
        p.setColor(group, QPalette::Text, c);
    }
    box->Txt1->setPalette(p);
}

// Writes the number into the current row and redraws the form, swatches included. Without a
// current row nothing is written, but the redraw still happens. It does not commit the row itself.
void frmBenutzer::setColor(const QString& field, int value)
{
    Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
    if (b && !b->eof())
        b->replace(field, value);
    Refresh();
}

void frmBenutzer::chooseColor(const QString& field)
{
    Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
    if (!b || b->eof())
        return;
    NetGuard net(this);
    // The dialog starts with the stored colour. An invalid colour means the user cancelled, and
    // then the field keeps its value. Numbers are turned into QColor for the dialog and back again
    // before they are stored.
    const QColor c = Dialogs::chooseColor(this, vfpColor(b->value(field).toInt()));
    if (c.isValid())
        setColor(field, vfpColorValue(c));
}

// ---------------------------------------------------------------- profile choice

frmBenutzerProfil::frmBenutzerProfil(QWidget* parent) : frmmain(QStringLiteral("frmBenutzerProfil"), nullptr, parent)
{
    setHeader(QStringLiteral("Profil auswählen"), QStringLiteral("profil.png"), kTeal);
    // Opened without buffering, since this window only reads the profiles. The NAME order matches
    // the list in the editing window.
    session().openTable(QStringLiteral("BENUTZER"), {}, Buffering::None, QStringLiteral("NAME"));
    grdBenutzer = new grd(QStringLiteral("grdBenutzer"), body());
    grdBenutzer->nZeilenFarbe = 0x80FFFF;
    grdBenutzer->bind(session().cursor(QStringLiteral("BENUTZER")), {QStringLiteral("NAME")});
    grdBenutzer->setHeaderCaption(0, QStringLiteral("Profil oder Name des Benutzers"));
    grdBenutzer->horizontalHeader()->setStretchLastSection(true);
    grdBenutzer->cDblClickButton = [this] { selectClicked(); };
    bodyLayout()->addWidget(grdBenutzer);
    cmdSelect->show();
    cmdSelect->nEdStatus = 2;
    // As the default button it answers Enter, so a profile can be taken without the mouse.
    cmdSelect->setDefault(true);
    cmdExit->setText(QStringLiteral("Abbrechen"));
    // Starts on the first profile in name order, so confirming at once takes that one.
    session().cursor(QStringLiteral("BENUTZER"))->goTop();
}

void frmBenutzerProfil::showEvent(QShowEvent* e)
{
    // The base class runs first, so the focus set afterwards is the one that remains.
    frmmain::showEvent(e);
    // The focus starts in the list: arrows move the highlight, Enter takes it.
    grdBenutzer->setFocus();
}

// Hands the current row to goApp and marks the choice as made before the window is released, so
// both are in place when it closes. With no row, as in an empty table, it does nothing and the
// window stays open.
void frmBenutzerProfil::selectClicked()
{
    Cursor* b = session().cursor(QStringLiteral("BENUTZER"));
    if (!b || b->eof())
        return;
    goApp->oBenutzer = rowObject(*b);
    m_chosen = true;
    Release();
}

void frmBenutzerProfil::exitClicked()
{
    // The flag tells a cancel from a choice. goApp->oBenutzer is not touched, so it keeps whatever
    // it held before.
    m_chosen = false;
    Release();
}

// ---------------------------------------------------------------- master data

frmStammdaten::frmStammdaten(QWidget* parent) : frmmain(QStringLiteral("frmStammdaten"), nullptr, parent)
{
    setHeader(QStringLiteral("Stammdaten"), {}, kTeal);
    cAlias = QStringLiteral("KONSTANT");
    session().openTable(QStringLiteral("KONSTANT"), {}, Buffering::Row);
    // The bound controls show the cursor's current row, so it is placed on the first one before
    // they are created.
    session().cursor(QStringLiteral("KONSTANT"))->goTop();
    pgfMain = new pgf(QStringLiteral("pgfMain"), body());
    bodyLayout()->addWidget(pgfMain);
    MyPage* page = pgfMain->addPage(QStringLiteral("MyPage1"), QStringLiteral("Stammdaten"));
    page->cAlias = cAlias;
    auto* grid = new QGridLayout(page);

    auto* address = new shp(QStringLiteral("shpAnschrift"), QStringLiteral("Anschrift"), page);
    auto* names = new shp(QStringLiteral("shpName"), QStringLiteral("Name"), page);
    auto* comm = new shp(QStringLiteral("shpKommunikation"), QStringLiteral("Kommunikation"), page);
    auto* line = new shp(QStringLiteral("shpZeile"), {}, page);
    auto* al = new QVBoxLayout(address);
    auto* nl = new QVBoxLayout(names);
    auto* kl = new QVBoxLayout(comm);
    auto* zl = new QVBoxLayout(line);

    txtName2 = new txtlbl(QStringLiteral("txtName2"), QStringLiteral("Name 2:"), QStringLiteral("KONSTANT.NAME2"), names);
    txtName1 = new txtlbl(QStringLiteral("txtName1"), QStringLiteral("Name 1:"), QStringLiteral("KONSTANT.NAME1"), names);
    nl->addWidget(txtName1);
    nl->addWidget(txtName2);
    txtStrasse = new txtlblcmd(QStringLiteral("txtStrasse"), QStringLiteral("Straße:"), QStringLiteral("KONSTANT.STRASSE"),
                               QStringLiteral("google.png"), address);
    txtStrasse->Cmd1->setToolTip(QStringLiteral("Anschrift in Google Maps anzeigen"));
    txtPlz = new txtlbl(QStringLiteral("txtPlz"), QStringLiteral("PLZ:"), QStringLiteral("KONSTANT.PLZ_ORT"), address);
    txtOrt = new txtlbl(QStringLiteral("txtOrt"), QStringLiteral("Ort:"), QStringLiteral("KONSTANT.ORT"), address);
    al->addWidget(txtStrasse);
    al->addWidget(txtPlz);
    al->addWidget(txtOrt);
    txtMail = new txtlblcmd(QStringLiteral("txtMail"), QStringLiteral("EMail:"), QStringLiteral("KONSTANT.MAIL"), QStringLiteral("mail.png"), comm);
    txtMail->Cmd1->setToolTip(QStringLiteral("EMail-Programm öffnen und eine Mail schreiben"));
    txtTel = new txtlbl(QStringLiteral("txtTel"), QStringLiteral("Rufnummer:"), QStringLiteral("KONSTANT.TEL"), comm);
    txtFax = new txtlbl(QStringLiteral("txtFax"), QStringLiteral("Fax:"), QStringLiteral("KONSTANT.FAX"), comm);
    txtHome = new txtlblcmd(QStringLiteral("txtHome"), QStringLiteral("Internet:"), QStringLiteral("KONSTANT.HOME"),
                            QStringLiteral("explorer.gif"), comm);
    txtHome->Cmd1->setToolTip(QStringLiteral("Browser öffnen und Homepage aufrufen"));
    // The buttons beside the boxes are for the mouse: Tab goes from box to box.
    for (txtlblcmd* t : {txtStrasse, txtMail, txtHome})
        t->Cmd1->setFocusPolicy(Qt::NoFocus);
    kl->addWidget(txtTel);
    kl->addWidget(txtFax);
    kl->addWidget(txtMail);
    kl->addWidget(txtHome);
    txtNameLine = new txt(QStringLiteral("txtNameLine"), line);
    txtNameLine->ControlSource = QStringLiteral("=nameLine");
    txtNameLine->nEdStatus = -1;
    // Joins both names as typed. The first is trimmed so that padding does not widen the gap:
    // "Holz   " and "Bau" give "Holz Bau". Both returns are wrapped in QVariant because a lambda
    // without a stated return type needs the same type from each.
    setComputed(QStringLiteral("nameLine"), [this] {
        Cursor* k = session().cursor(QStringLiteral("KONSTANT"));
        if (!k || k->eof())
            return QVariant(QString());
        return QVariant(typedValue(QStringLiteral("KONSTANT.NAME1")).toString().trimmed() + QLatin1Char(' ')
                        + typedValue(QStringLiteral("KONSTANT.NAME2")).toString());
    });
    zl->addWidget(txtNameLine);
    grid->addWidget(line, 0, 0, 1, 2);
    grid->addWidget(names, 1, 0);
    grid->addWidget(address, 1, 1);
    grid->addWidget(comm, 2, 0, 1, 2);
    // Row 3 is empty and takes all spare height, so the groups above keep their natural size when
    // the window grows.
    grid->setRowStretch(3, 1);

    // Reads from the cursor, not from the boxes, and gives an empty text without a cursor. The
    // handler below takes a copy of it, since this local is gone once the constructor ends.
    auto current = [this](const QString& f) {
        Cursor* k = session().cursor(QStringLiteral("KONSTANT"));
        return k ? k->value(f).toString() : QString();
    };
    connect(txtStrasse->Cmd1, &QPushButton::clicked, this, [this, current] {
        // Brings pending typing into the cursor first; without it the map could be asked for the
        // address as it was before the edit.
        flushEdits();
        goApp->GoogleMaps(current(QStringLiteral("STRASSE")), current(QStringLiteral("PLZ_ORT")), current(QStringLiteral("ORT")));
    });
    connect(txtMail->Cmd1, &QPushButton::clicked, this,
            [this] { goApp->ShellExec(QStringLiteral("mailto:") + txtMail->Txt1->text().trimmed()); });
    connect(txtHome->Cmd1, &QPushButton::clicked, this, [this] { goApp->ShellExec(txtHome->Txt1->text().trimmed()); });
    // The name line follows the typing.
    for (txtlbl* t : {txtName1, txtName2})
        connect(t->Txt1, &QLineEdit::textChanged, this, [this] { txtNameLine->Refresh(); });
}

// Stores, publishes and then leaves, in that order: the row object is built after the store and is
// in goApp before the base class closes the window.
void frmStammdaten::exitClicked()
{
    // The other screens get the own firm as stored: an edit that could not be stored (the
    // user has been told why, and the window stays) never reaches them.
    if (!storeChanges())
        return;
    Cursor* k = session().cursor(QStringLiteral("KONSTANT"));
    // Without a row goApp->oKonstant keeps its former value, and the window still closes.
    if (k && !k->eof())
        goApp->oKonstant = rowObject(*k);
    frmmain::exitClicked();
}

// ---------------------------------------------------------------- support and info

frmSupport::frmSupport(QWidget* parent) : frmmain(QStringLiteral("frmSupport"), nullptr, parent)
{
    setHeader(QStringLiteral("Telefon-Support"), {}, kTeal);
    auto* frame = new shp(QStringLiteral("shpStammdaten"), QStringLiteral("Stammdaten"), body());
    auto* l = new QGridLayout(frame);
    auto* hotline = new lbl(QStringLiteral("lblHotline"), goApp->settings.hotline, frame);
    QFont f = hotline->font();
    // Scaled from the label's own size, so it follows the application font: 10 points become 16.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    hotline->setFont(f);
    auto* hours = new lbl(QStringLiteral("lblZeiten"), goApp->settings.serviceHours, frame);
    l->addWidget(new lbl(QStringLiteral("lblSupport"), QStringLiteral("Support-Hotline:"), frame), 0, 0);
    l->addWidget(hotline, 1, 0);
    l->addWidget(hours, 2, 0);
    const QStringList fields{QStringLiteral("NAME1"), QStringLiteral("NAME2"), QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT")};
    // One box per field, placed below the three labels: i runs from 0 to 4, giving the names
    // txtKonstant1 to txtKonstant5 and the grid rows 3 to 7. The source is a path to a property of
    // goApp, so each entry must be a field name of KONSTANT.
    for (int i = 0; i < fields.size(); ++i) {
        auto* t = new txt(QStringLiteral("txtKonstant%1").arg(i + 1), frame);
        t->ControlSource = QStringLiteral("goApp.oKonstant.") + fields[i];
        t->nEdStatus = -1;
        l->addWidget(t, 3 + i, 0);
    }
    auto* picture = new img(QStringLiteral("imgSupport"), {}, frame);
    picture->setPicture(QStringLiteral("support.jpg"), true);
    picture->setFixedSize(160, 120);
    // Spans the first five rows of the second column, beside the three labels and the first two
    // fields.
    l->addWidget(picture, 0, 1, 5, 1);
    bodyLayout()->addWidget(frame);
}

frmInfo::frmInfo(QWidget* parent) : frmmain(QStringLiteral("frmInfo"), nullptr, parent)
{
    setHeader(QStringLiteral("Info"), QStringLiteral("brieflogo.png"), kTeal);
    auto* frame = new shp(QStringLiteral("shpEntwicklung"), QStringLiteral("Entwicklung und Programmierung"), body());
    auto* l = new QVBoxLayout(frame);
    // One read-only box per configured line, in the order of the settings. The text is set
    // directly instead of through a ControlSource, and an empty list leaves just the titled frame.
    for (int i = 0; i < goApp->settings.infoLines.size(); ++i) {
        auto* t = new txt(QStringLiteral("txtInfo%1").arg(i + 1), frame);
        t->nEdStatus = -1;
        t->setReadOnly(true);
        t->setText(goApp->settings.infoLines[i]);
        l->addWidget(t);
    }
    bodyLayout()->addWidget(frame);
}

} // namespace talvika
