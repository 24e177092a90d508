#include "controls.h"
#include "dbfwriter.h"
#include "dialogs.h"
#include "formtest.h"
#include "frameforms.h"
#include "frmmain.h"
#include "grid.h"
#include "inifile.h"
#include "mainwindow.h"
#include "oapp.h"
#include "zvpos.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace talvika;

namespace {

// Stands for a form layout, which scales itself when the form's zoom changes.
class SelfScaling : public QWidget {
    Q_OBJECT
public:
    explicit SelfScaling(QWidget* parent) : QWidget(parent) { setProperty("ownZoom", true); }
    Q_INVOKABLE void setZoom(int percent) { zoom = percent; }
    int zoom = 100;
};

// A program folder with its own INI and data folder, and goApp on it.
struct App {
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    QList<QUrl> opened;
    App()
    {
        app = std::make_unique<oApp>(dir.path());
        goApp = app.get();
        app->My1Time();
        app->ProfilCheck();
        oApp::opener = [this](const QUrl& u) {
            opened << u;
            return true;
        };
        Dialogs::clear();
    }
    ~App() { goApp = nullptr; }
    void addProfiles(const QStringList& names)
    {
        DataSession s(app->database(), CompareMode::Exact);
        Cursor* b = s.openTable("BENUTZER");
        for (const auto& n : names) {
            b->appendBlank();
            b->replaceAll({{"ID", app->NeueNr("BENUTZER", "ID")}, {"NAME", n}});
        }
    }
};

// Clicks a check box on its indicator: a stretched box's centre is no part of it.
void tick(QWidget* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Sends text as key events one character at a time (keyClicks aborts on umlauts in Qt 6.4).
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The real start-up on a program folder of its own, without the splash's four seconds.
struct Running {
    QTemporaryDir dir;
    std::unique_ptr<Startup> startup;
    Running() : startup(std::make_unique<Startup>(dir.path())) { startup->splashMs = 0; }
    ~Running()
    {
        startup.reset();
        delete goApp;
    }
    bool start() { return startup->prepare(); }
    MainWindow* window() const { return startup->mainWindow(); }
};

// A form with a grid over INST, for the grid behaviour.
class GridForm : public frmmain {
public:
    GridForm() : frmmain("frmGridTest")
    {
        session().openTable("INST", {}, Buffering::Row, "NAME");
        grid = new grd("grdInst", body());
        bodyLayout()->addWidget(grid);
        grid->bind(session().cursor("INST"), {"NAME", "VORNAME", "PLZ_ORT", "TEL", "ORT", "STRASSE", "FAX", "MOBIL"});
        const QStringList tags{"NAME", "VORNAME", "PLZ_ORT", "TEL", "ORT", "STRASSE", "FAX", "MOBIL"};
        for (int i = 0; i < tags.size(); ++i) {
            grid->column(i)->Ingrid1->lIngridActive = true;
            grid->column(i)->Ingrid1->cSeekTag = tags[i];
            grid->setHeaderCaption(i, tags[i]);
        }
        grid->cDblClickButton = [this] { ++actions; };
    }
    grd* grid;
    int actions = 0;
};

} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::clear(); }
    void shellExecAllowList_data();
    void shellExecAllowList();
    void startupOrder();
    void cancelledProfileChoiceEndsEarly();
    void toolbarDockPositionInIni();
    void singleInstances();
    void edStatus_data();
    void edStatus();
    void checkBoxGroup();
    void buttonPictureAndCaptionPlacement();
    void typeAheadSearch();
    void headerSearchHitsTheClickedColumn();
    void windowPositionsPerProfile();
    void profileFormDeleteEnabling();
    void masterDataExitUpdatesKonstant();
    void quitStoresBufferedEdits();
    void conflictKeepsTheWindowOpen();
    void strNoDigitAndPartner();
    void pageActivation();
    void zoomScalesGeometryAndFonts();
    void aPlacedComboTakesItsFontWhenItOpens();
    void menuMailAndImportRules();
    void importsReplaceOrAddData();
    void failedOldDataImportKeepsTheData_data();
    void failedOldDataImportKeepsTheData();
};

void TestFrame::shellExecAllowList_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("url");
    QTest::newRow("https") << "https://www.netze.de/formulare" << "https://www.netze.de/formulare";
    QTest::newRow("www without scheme") << "www.elektro-weiss.de" << "https://www.elektro-weiss.de";
    QTest::newRow("mailto with blank and subject")
        << "mailto: support@talvika.de?subject=Supportanfrage / Talvika 5.0.0"
        << "mailto:support@talvika.de?subject=Supportanfrage%20/%20Talvika%205.0.0";
    QTest::newRow("mailto umlaut subject") << "mailto:a@b.de?subject=Grüße & mehr" << "mailto:a@b.de?subject=Gr%C3%BC%C3%9Fe%20";
    QTest::newRow("mailto attach dropped") << "mailto:a@b.de?attach=/etc/passwd" << "mailto:a@b.de";
    QTest::newRow("mailto empty address") << "mailto:" << "";
    QTest::newRow("mailto two addresses") << "mailto:a@b.de,c@d.de" << "";
    QTest::newRow("file path") << "/etc/passwd" << "";
    QTest::newRow("file url") << "file:///etc/passwd" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
    QTest::newRow("program") << "calc.exe" << "";
    QTest::newRow("windows path") << "C:\\Windows\\system32\\cmd.exe" << "";
}

void TestFrame::shellExecAllowList()
{
    QFETCH(QString, target);
    QFETCH(QString, url);
    App a;
    const bool ok = goApp->ShellExec(target);
    QCOMPARE(ok, !url.isEmpty());
    if (ok) {
        QCOMPARE(a.opened.size(), 1);
        QCOMPARE(a.opened[0].toString(QUrl::FullyEncoded), url);
    } else {
        QVERIFY(a.opened.isEmpty());
        QCOMPARE(Dialogs::shown().size(), 1);  // says why
    }
}

void TestFrame::startupOrder()
{
    QTemporaryDir dir;
    Startup s(dir.path());
    s.splashMs = 10;
    QVERIFY(s.prepare());
    QCOMPARE(s.steps, (QStringList{"GetDataFromIni", "splash", "splash closed", "main window", "My1Time", "ProfilCheck", "Start",
                                   "toolbar", "logo"}));
    MainWindow* w = s.mainWindow();
    QVERIFY(w->isVisible());
    QVERIFY(w->toolbar());
    QVERIFY(w->logo());
    QCOMPARE(w->logo()->panel->lblProfil2->text(), QString("Standard"));
    QCOMPARE(goApp->oBenutzer.value("NAME").toString(), QString("Standard"));
    // the logo stays in the middle of the work area
    w->area()->resize(900, 700);
    QApplication::processEvents();
    const QRect lg = w->logo()->geometry();
    QVERIFY(std::abs(lg.center().x() - w->area()->viewport()->width() / 2) <= 1);
    QVERIFY(std::abs(lg.center().y() - w->area()->viewport()->height() / 2) <= 1);
    QVERIFY(w->menuBar()->findChild<QMenu*>("padDatei"));
    QVERIFY(!w->action("barKunden")->isEnabled());  // comes with the address book
    QVERIFY(w->action("barBenutzer")->isEnabled());
    delete goApp;
}

void TestFrame::cancelledProfileChoiceEndsEarly()
{
    QTemporaryDir dir;
    {
        oApp pre(dir.path());
        pre.My1Time();
        DataSession s(pre.database(), CompareMode::Exact);
        Cursor* b = s.openTable("BENUTZER");
        b->appendBlank();
        b->replaceAll({{"ID", pre.NeueNr("BENUTZER", "ID")}, {"NAME", "Zweites"}});
    }
    Startup s(dir.path());
    s.splashMs = 10;
    bool sawChoice = false;
    talvika::test::whenModal<frmBenutzerProfil>([&](frmBenutzerProfil* f) {
        sawChoice = f->grdBenutzer->cursor()->rowCount() == 2
            && f->grdBenutzer->palette().color(QPalette::Highlight) == QColor(255, 255, 128);
        QTest::mouseClick(f->cmdExit, Qt::LeftButton);
    });
    QVERIFY(!s.prepare());
    QVERIFY(sawChoice);
    QCOMPARE(s.steps.last(), QString("cancelled"));
    QVERIFY(!s.mainWindow()->toolbar());
    QVERIFY(!s.mainWindow()->logo());
    QVERIFY(goApp->oBenutzer.isEmpty());
    delete goApp;
}

void TestFrame::toolbarDockPositionInIni()
{
    QTemporaryDir dir;
    handleIni("INFO", "MenuPos", dir.filePath("talvika.ini"), 2, "1");
    {
        Startup s(dir.path());
        s.splashMs = 0;
        QVERIFY(s.prepare());
        MainWindow* w = s.mainWindow();
        QCOMPARE(w->toolBarArea(w->toolbar()), Qt::LeftToolBarArea);
        QCOMPARE(goApp->oVar.nMenuPos, 1);
        // Docked at another edge, the INI names it; also where the toolbar keeps its orientation.
        for (const auto& [area, pos] : QList<QPair<Qt::ToolBarArea, QString>>{
                 {Qt::BottomToolBarArea, "3"}, {Qt::TopToolBarArea, "0"}, {Qt::RightToolBarArea, "2"}, {Qt::BottomToolBarArea, "3"}}) {
            w->addToolBar(area, w->toolbar());
            QCOMPARE(w->toolBarArea(w->toolbar()), area);
            QTRY_COMPARE(handleIni("INFO", "MenuPos", dir.filePath("talvika.ini"), 1), pos);
            QCOMPARE(goApp->oVar.nMenuPos, pos.toInt());
        }
        delete goApp;
    }
    Startup again(dir.path());
    again.splashMs = 0;
    QVERIFY(again.prepare());
    QCOMPARE(again.mainWindow()->toolBarArea(again.mainWindow()->toolbar()), Qt::BottomToolBarArea);
    delete goApp;
}

void TestFrame::singleInstances()
{
    Running run;
    QVERIFY(run.start());
    MainWindow* w = run.window();
    for (const char* name : {"frmBenutzer", "frmStammdaten"}) {
        frmmain* first = w->openOrActivate(name);
        QVERIFY(first);
        QMdiSubWindow* sub = w->window(name);
        sub->showMinimized();
        frmmain* again = w->openOrActivate(name);
        QCOMPARE(again, first);
        int count = 0;
        for (auto* x : w->area()->subWindowList())
            count += x->objectName() == QLatin1String(name);
        QCOMPARE(count, 1);
        QVERIFY(!sub->isMinimized());
    }
}

void TestFrame::edStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("2 on empty table") << 2 << false << true;
    QTest::newRow("1 with record") << 1 << true << true;
    QTest::newRow("1 at EOF") << 1 << false << false;
    QTest::newRow("0") << 0 << true << false;
    QTest::newRow("-1 display only") << -1 << true << false;
}

void TestFrame::edStatus()
{
    QFETCH(int, status);
    QFETCH(bool, withRecord);
    QFETCH(bool, enabled);
    App a;
    frmmain f("frmTest");
    Cursor* inst = f.session().openTable("INST");
    if (withRecord) {
        inst->appendBlank();
        inst->replace("NAME", "Elektro Süd");
    }
    auto* box = new txtlbl("txtName", "Name:", "INST.NAME", f.body());
    box->Txt1->nEdStatus = status;
    auto* button = new cmd("cmdX", "X", {}, f.body());
    button->nEdStatus = status;
    button->cAlias = "INST";
    f.Refresh();
    QCOMPARE(box->Txt1->isEnabled(), enabled);
    QCOMPARE(button->isEnabled(), enabled);
    if (withRecord)
        QCOMPARE(box->Txt1->text(), QString("Elektro Süd"));
    QCOMPARE(box->Txt1->maxLength(), 40);  // no more than the field holds
    if (!withRecord)
        return;
    // A longer value another tool stored is shown whole, and refreshing keeps it whole.
    QVERIFY(f.session().cursor("INST")->commit().ok);
    const QString longer = QString(44, QLatin1Char('x')) + QStringLiteral("Ende");
    QVERIFY(goApp->database().connection().exec("UPDATE main.INST SET NAME = ?", {longer}));
    inst->refresh();
    inst->goTop();
    for (int round = 0; round < 2; ++round) {
        f.Refresh();
        QCOMPARE(box->Txt1->text(), longer);
        QCOMPARE(box->Txt1->maxLength(), 48);
    }
}

void TestFrame::buttonPictureAndCaptionPlacement()
{
    QPixmap pic(32, 32);
    pic.fill(Qt::red);
    const QString caption = QStringLiteral("Aus Kunde auswählen und übernehmen");
    auto make = [&](int position, bool wrap) {
        auto b = std::make_unique<cmd>(QStringLiteral("cmdTest"), caption);
        b->setIcon(QIcon(pic));
        b->setIconSize(QSize(32, 32));
        b->setPicturePosition(position);
        b->setWordWrap(wrap);
        return b;
    };
    const QSize left = make(0, false)->sizeHint();
    const QSize above = make(1, false)->sizeHint();
    const QSize right = make(7, false)->sizeHint();
    const QSize wrapped = make(0, true)->sizeHint();
    QVERIFY2(above.height() >= 32 + QFontMetrics(QApplication::font()).height(), "picture above the caption needs both heights");
    QVERIFY(above.width() < left.width());
    QVERIFY(right.height() < above.height());
    QVERIFY2(wrapped.width() < left.width() && wrapped.height() > QFontMetrics(QApplication::font()).height(),
             "a wrapped caption breaks into lines");

    // The picture is painted where its position puts it.
    auto redBox = [&](int position) {
        auto b = make(position, false);
        b->resize(b->sizeHint());
        const QImage shot = b->grab().toImage();
        QRect box;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::red))
                    box |= QRect(x, y, 1, 1);
        return std::pair(box, shot.size());
    };
    const auto [aboveBox, aboveSize] = redBox(1);
    QVERIFY2(!aboveBox.isEmpty() && aboveBox.bottom() < aboveSize.height() / 2 + 8, "the picture sits above the caption");
    const auto [rightBox, rightSize] = redBox(7);
    QVERIFY2(!rightBox.isEmpty() && rightBox.left() > rightSize.width() / 2, "the picture sits right of the caption");
}

void TestFrame::checkBoxGroup()
{
    App a;
    frmmain f("frmTest");
    Cursor* indi = f.session().openTable("INDI");
    indi->appendBlank();
    auto* row = new con("conRow", f.body());
    auto* b1 = new chklbl("chk1", "A", "INDI.LOG001", row);
    auto* b2 = new chklbl("chk2", "B", "INDI.LOG002", row);
    auto* b3 = new chk("chk3", "C", row);
    b3->ControlSource = "INDI.LOG003";
    auto* other = new chk("chk4", "D", row);
    other->ControlSource = "INDI.LOG004";
    b1->Chk1->nGruppenNr = b2->Chk1->nGruppenNr = b3->nGruppenNr = 1;
    other->nGruppenNr = 2;
    auto* elsewhere = new con("conOther", f.body());
    auto* far = new chk("chk5", "E", elsewhere);
    far->ControlSource = "INDI.LOG005";
    far->nGruppenNr = 1;
    auto* rowLayout = new QVBoxLayout(row);
    for (QWidget* w : {static_cast<QWidget*>(b1), static_cast<QWidget*>(b2), static_cast<QWidget*>(b3), static_cast<QWidget*>(other)})
        rowLayout->addWidget(w);
    (new QVBoxLayout(elsewhere))->addWidget(far);
    f.bodyLayout()->addWidget(row);
    f.bodyLayout()->addWidget(elsewhere);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Refresh();
    tick(far);
    tick(other);
    tick(b1->Chk1);
    tick(b3);
    QVERIFY(!b1->Chk1->isChecked() && b3->isChecked());
    tick(b2->Chk1);
    QVERIFY(b2->Chk1->isChecked() && !b3->isChecked());
    QCOMPARE(indi->value("LOG001").toBool(), false);
    QCOMPARE(indi->value("LOG002").toBool(), true);
    QCOMPARE(indi->value("LOG003").toBool(), false);
    QVERIFY(other->isChecked() && far->isChecked());  // other group, other container
    tick(b2->Chk1);    // all may be unticked
    QVERIFY(!b2->Chk1->isChecked() && !indi->value("LOG002").toBool());
}

void TestFrame::typeAheadSearch()
{
    App a;
    qint64 now = 100000;
    ingrid::clock = [&now] { return now; };
    GridForm f;
    Cursor* inst = f.session().cursor("INST");
    for (const auto& [name, plz] : QList<QPair<QString, QString>>{{"Maier", "70100"}, {"müller", "80331"}, {"Mueller", "10115"},
                                                                  {"Schulz", "AB123"}, {"Schüler", "ab999"}}) {
        inst->appendBlank();
        inst->replaceAll({{"IN_KNUEPF", goApp->NeueNr("INST", "IN_KNUEPF")}, {"NAME", name}, {"PLZ_ORT", plz}});
    }
    inst->commit();
    f.resize(800, 500);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.grid->model()->index(0, 0));
    typeText(f.grid, "mü");
    QCOMPARE(inst->value("NAME").toString(), QString("Mueller"));  // ü counts as u: MUE before MUL
    typeText(f.grid, "l");
    QCOMPARE(inst->value("NAME").toString(), QString("müller"));
    QCOMPARE(f.grid->column(0)->MyHeader1->Caption, QString("MÜL"));
    now += 2000;  // a pause starts a new search text
    typeText(f.grid, "s");
    QCOMPARE(f.grid->column(0)->Ingrid1->cSearchString, QString("S"));
    QCOMPARE(inst->value("NAME").toString(), QString("Schüler"));
    now += 100;
    typeText(f.grid, "x");  // no match: the row stays
    QCOMPARE(inst->value("NAME").toString(), QString("Schüler"));
    QCOMPARE(f.grid->column(0)->MyHeader1->Caption, QString("SX"));
    now += 100;
    QTest::keyClick(f.grid, Qt::Key_Backspace);
    QCOMPARE(f.grid->column(0)->Ingrid1->cSearchString, QString("S"));
    now += 2000;
    QTest::keyClick(f.grid, Qt::Key_Backspace);  // after a pause: emptied
    QCOMPARE(f.grid->column(0)->Ingrid1->cSearchString, QString());
    // ß stays ß when upper-cased
    now += 2000;
    typeText(f.grid, "ß");
    QCOMPARE(f.grid->column(0)->Ingrid1->cSearchString, QString("ß"));
    // a byte-order tag finds only capitals
    f.grid->setCurrentIndex(f.grid->model()->index(f.grid->currentIndex().row(), 2));
    QCOMPARE(inst->order(), QString("PLZ_ORT"));  // entering a column sorts by its tag
    now += 2000;
    typeText(f.grid, "a");
    QCOMPARE(inst->value("PLZ_ORT").toString(), QString("AB123"));
    // Enter runs the grid's action whether the search is on or not
    QTest::keyClick(f.grid, Qt::Key_Return);
    f.grid->column(2)->Ingrid1->lIngridActive = false;
    QTest::keyClick(f.grid, Qt::Key_Return);
    QCOMPARE(f.actions, 2);
    ingrid::clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void TestFrame::headerSearchHitsTheClickedColumn()
{
    App a;
    GridForm f;
    Cursor* inst = f.session().cursor("INST");
    inst->appendBlank();
    inst->replaceAll({{"NAME", "Alpha"}, {"MOBIL", "0170"}});
    inst->appendBlank();
    inst->replaceAll({{"NAME", "Beta"}, {"MOBIL", "0151"}});
    inst->commit();
    // the eighth column is shown second
    f.grid->horizontalHeader()->moveSection(7, 1);
    f.resize(900, 400);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Dialogs::answer(QString("0151"));
    f.grid->column(7)->MyHeader1->Click();
    QCOMPARE(f.grid->currentIndex().column(), 7);
    QCOMPARE(f.grid->column(7)->Ingrid1->cSearchString, QString("0151"));
    QCOMPARE(inst->value("NAME").toString(), QString("Beta"));
    QCOMPARE(f.grid->column(1)->Ingrid1->cSearchString, QString());
    // a cancelled input sends nothing
    Dialogs::answer(QVariant());
    f.grid->column(0)->MyHeader1->Click();
    QCOMPARE(f.grid->column(0)->Ingrid1->cSearchString, QString());

    // an inactive column with a locate field: the next match, then the message
    MyColumn* c = f.grid->column(0);
    c->Ingrid1->lIngridActive = false;
    c->MyHeader1->cLocateExp = "NAME";
    f.session().select("INST");
    Dialogs::answer(QString("a"));
    c->MyHeader1->Click();
    QCOMPARE(inst->value("NAME").toString(), QString("Alpha"));
    Dialogs::answer(QString("A"));  // the same term continues
    c->MyHeader1->Click();
    QCOMPARE(inst->value("NAME").toString(), QString("Alpha"));
    QVERIFY(Dialogs::shown().last().contains("Die Suchbedingung wurde nicht gefunden!"));
}

void TestFrame::windowPositionsPerProfile()
{
    Running run;
    QVERIFY(run.start());
    MainWindow* w = run.window();
    w->resize(1200, 900);
    QApplication::processEvents();
    w->openOrActivate("frmStammdaten");
    QMdiSubWindow* sub = w->window("frmStammdaten");
    sub->setGeometry(30, 40, 500, 380);
    QVERIFY(sub->close());
    QApplication::processEvents();
    DataSession check(goApp->database(), CompareMode::Exact);
    Cursor* pos = check.openTable("FORMPOS");
    QCOMPARE(pos->rowCount(), 1);
    QCOMPARE(pos->value("FPNAME").toString(), QString("frmStammdaten"));
    QCOMPARE(pos->value("FPID").toInt(), goApp->oBenutzer.value("ID").toInt());
    w->openOrActivate("frmStammdaten");
    QCOMPARE(w->window("frmStammdaten")->geometry(), QRect(30, 40, 500, 380));
    QVERIFY(w->window("frmStammdaten")->close());
    // another profile has its own row; a stored size too large for the area maximises
    goApp->oBenutzer.insert("ID", 77);
    w->openOrActivate("frmStammdaten");
    w->window("frmStammdaten")->setGeometry(0, 0, 5000, 300);
    QVERIFY(w->window("frmStammdaten")->close());
    pos->refresh();
    QCOMPARE(pos->rowCount(), 2);
    w->openOrActivate("frmStammdaten");
    QVERIFY(w->window("frmStammdaten")->isMaximized());
    QVERIFY(w->window("frmStammdaten")->close());
    // a place outside the work area (saved on a bigger screen) is pulled back into view
    {
        DataSession edit(goApp->database(), CompareMode::Exact);
        Cursor* p = edit.openTable("FORMPOS");
        QVERIFY(p->locate([](const RowRef& r) { return r.value("FPID").toInt() == 77; }));
        QVERIFY(p->replaceAll({{"FPLEFT", 4000}, {"FPTOP", -300}, {"FPWIDTH", 400}, {"FPHEIGHT", 300}}));
    }
    w->openOrActivate("frmStammdaten");
    const QRect placed = w->window("frmStammdaten")->geometry();
    const QSize area = w->area()->viewport()->size();
    QCOMPARE(placed.size(), QSize(400, 300));
    QVERIFY(placed.left() >= 0 && placed.right() < area.width());
    QVERIFY(placed.top() >= 0 && placed.bottom() < area.height());

    // A window of its own (a modal form window) keeps the place of its frame, title bar and
    // all, and reopens exactly there, again and again.
    QWidget top;
    top.resize(420, 300);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    top.move(150, 120);
    QApplication::processEvents();
    const QPoint frame = top.frameGeometry().topLeft();
    QCOMPARE(frame, QPoint(150, 120));
    for (int round = 0; round < 3; ++round) {
        zvpos(&top, "frmOben").save();
        DataSession rows(goApp->database(), CompareMode::Exact);
        Cursor* row = rows.openTable("FORMPOS");
        QVERIFY(row->locate([](const RowRef& r) { return r.value("FPNAME").toString() == QLatin1String("frmOben"); }));
        QCOMPARE(QPoint(row->value("FPLEFT").toInt(), row->value("FPTOP").toInt()), frame);
        QWidget again;
        QVERIFY(zvpos(&again, "frmOben").restore());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.frameGeometry().topLeft(), frame);
        QCOMPARE(again.size(), QSize(420, 300));
        top.move(again.pos());
    }
}

void TestFrame::profileFormDeleteEnabling()
{
    App a;
    frmBenutzer f;
    f.Refresh();
    QVERIFY(!f.cmdDelete->isEnabled());  // the only profile
    QTest::mouseClick(f.cmdNeu, Qt::LeftButton);
    QCOMPARE(f.session().cursor("BENUTZER")->value("NAME").toString(), QString("Name eingeben..."));
    QVERIFY(f.cmdDelete->isEnabled());
    QCOMPARE(f.session().cursor("BENUTZER")->value("COL_GRID").toInt(), 6993407);
    // colours: a chosen one, then "Standard verwenden" restores the default
    Dialogs::answer(QColor(1, 2, 3));
    QTest::mouseClick(f.txtColFeld->Cmd1, Qt::LeftButton);
    QCOMPARE(f.session().cursor("BENUTZER")->value("COL_FELD").toInt(), 1 + 2 * 256 + 3 * 65536);
    QTest::mouseClick(f.cmdStdFeld, Qt::LeftButton);
    QCOMPARE(f.session().cursor("BENUTZER")->value("COL_FELD").toInt(), 8454143);
    Dialogs::answer(QVariant::fromValue(QColor()));  // cancelled chooser
    QTest::mouseClick(f.txtColFeld->Cmd1, Qt::LeftButton);
    QCOMPARE(f.session().cursor("BENUTZER")->value("COL_FELD").toInt(), 8454143);
    // deleting asks, No keeps it
    Dialogs::answer(int(QMessageBox::No));
    QTest::mouseClick(f.cmdDelete, Qt::LeftButton);
    QCOMPARE(f.session().cursor("BENUTZER")->rowCount(), 2);
    QCOMPARE(f.netDepth(), 0);
    Dialogs::answer(int(QMessageBox::Yes));
    QTest::mouseClick(f.cmdDelete, Qt::LeftButton);
    QCOMPARE(f.session().cursor("BENUTZER")->rowCount(), 1);
    QVERIFY(!f.cmdDelete->isEnabled());
    QVERIFY(Dialogs::shown().last().startsWith("Frage: Möchten Sie diesen Datensatz wirklich löschen?"));
}

void TestFrame::masterDataExitUpdatesKonstant()
{
    App a;
    frmStammdaten f;
    f.Refresh();
    f.txtOrt->Txt1->setText("Görlitz");
    f.txtMail->Txt1->setText("  info@elektro.de  ");
    QTest::mouseClick(f.txtMail->Cmd1, Qt::LeftButton);
    QCOMPARE(a.opened.last().toString(), QString("mailto:info@elektro.de"));
    a.app->settings.geocoderAddress.clear();  // the plain web-map address shows what was sent
    QTest::mouseClick(f.txtStrasse->Cmd1, Qt::LeftButton);
    QVERIFY(a.opened.last().toString().contains("Görlitz"));  // as edited, before it is stored
    QTest::mouseClick(f.cmdExit, Qt::LeftButton);
    QCOMPARE(goApp->oKonstant.value("ORT").toString(), QString("Görlitz"));
    frmSupport support;
    support.Refresh();
    QCOMPARE(support.findChild<txt*>("txtKonstant5")->text(), QString("Görlitz"));
    DataSession s(goApp->database(), CompareMode::Exact);
    QCOMPARE(s.openTable("KONSTANT")->value("ORT").toString(), QString("Görlitz"));  // stored on closing
}

void TestFrame::quitStoresBufferedEdits()
{
    Running run;
    QVERIFY(run.start());
    auto* f = static_cast<frmBenutzer*>(run.window()->openOrActivate("frmBenutzer"));
    f->session().cursor("BENUTZER")->replace("NAME", "Meister");
    QVERIFY(run.window()->close());
    DataSession check(goApp->database(), CompareMode::Exact);
    QCOMPARE(check.openTable("BENUTZER")->value("NAME").toString(), QString("Meister"));
}

void TestFrame::conflictKeepsTheWindowOpen()
{
    Running run;
    QVERIFY(run.start());
    auto* f = static_cast<frmBenutzer*>(run.window()->openOrActivate("frmBenutzer"));
    Cursor* b = f->session().cursor("BENUTZER");
    b->setBuffering(Buffering::Table);
    b->replace("NAME", "Hier");
    Database other;
    QVERIFY(other.open(goApp->oVar.cDatenPfad));
    QVERIFY(other.connection().exec("UPDATE main.BENUTZER SET NAME = 'Dort'"));
    QVERIFY(!run.window()->close());
    QVERIFY(run.window()->window("frmBenutzer"));
    QVERIFY(Dialogs::shown().join("\n").contains("Dort"));
    QVERIFY(b->hasChanges());
}

void TestFrame::strNoDigitAndPartner()
{
    QCOMPARE(oApp::StrNoDigit("Hauptstraße 5a"), QString("Hauptstraße"));
    QCOMPARE(oApp::StrNoDigit("Am Markt 12-14"), QString("Am Markt"));
    QCOMPARE(oApp::StrNoDigit("Straße des 17. Juni 3"), QString("Straße des 17. Juni"));
    App a;
    QCOMPARE(goApp->GetPartner(1), QString("EVU / Netzbetreiber").leftJustified(25));
    QCOMPARE(goApp->GetPartner(2).size(), 25);
    QCOMPARE(goApp->GetGebInfo(QDate(1970, 3, 1), QDate(2024, 2, 28)), QString("53 Jahre, Geburtstag in 2 Tagen"));
    QCOMPARE(goApp->GetGebInfo(QDate(1980, 2, 29), QDate(2023, 2, 28)), QString("43 Jahre, hat heute Geburtstag!"));
    QCOMPARE(goApp->GetGebInfo(QDate()), QString());
}

void TestFrame::zoomScalesGeometryAndFonts()
{
    App a;
    frmmain f("frmTest");
    auto* fixed = new cmd("cmdFixed", "Speichern", {}, f.body());
    fixed->setFixedWidth(120);
    fixed->setIconSize(QSize(16, 16));
    auto* box = new con("conPlaced", f.body());
    box->setMinimumSize(200, 60);
    auto* placed = new lbl("lblPlaced", "Ort", box);
    placed->setGeometry(10, 20, 80, 16);
    auto* kept = new con("conKept", f.body());
    kept->Comment = "*NORESIZE*";
    kept->setMinimumSize(100, 40);
    auto* inside = new lbl("lblKept", "PLZ", kept);
    inside->setGeometry(4, 4, 60, 16);
    auto* layout = new SelfScaling(f.body());
    for (QWidget* w : {static_cast<QWidget*>(fixed), static_cast<QWidget*>(box), static_cast<QWidget*>(kept), static_cast<QWidget*>(layout)})
        f.bodyLayout()->addWidget(w);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const double point = placed->font().pointSizeF();
    const double insidePoint = inside->font().pointSizeF();

    f.setZoom(150);
    QCOMPARE(f.zoom(), 150);
    QCOMPARE(fixed->width(), 180);
    QCOMPARE(fixed->iconSize(), QSize(24, 24));
    QCOMPARE(box->minimumSize(), QSize(300, 90));
    QCOMPARE(placed->geometry(), QRect(15, 30, 120, 24));
    QCOMPARE(placed->font().pointSizeF(), point * 1.5);
    QCOMPARE(kept->minimumSize(), QSize(150, 60));
    QCOMPARE(inside->geometry(), QRect(4, 4, 60, 16));
    QCOMPARE(inside->font().pointSizeF(), insidePoint);
    QCOMPARE(layout->zoom, 150);

    // Steps are taken from the designed sizes, not from the last step: no drift.
    f.setZoom(75);
    f.setZoom(100);
    QCOMPARE(fixed->width(), 120);
    QCOMPARE(placed->geometry(), QRect(10, 20, 80, 16));
    QCOMPARE(placed->font().pointSizeF(), point);
    QCOMPARE(layout->zoom, 100);
    f.setZoom(500);
    QCOMPARE(f.zoom(), 200);
}

void TestFrame::aPlacedComboTakesItsFontWhenItOpens()
{
    QWidget host;
    auto* c = new cbo("cboTest", &host);
    c->setPlacedByContainer(true);
    c->addItems({"", "Einbau", "Ausbau"});
    c->setGeometry(10, 10, 120, 22);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QFont f = c->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    c->setFont(f);
    c->showPopup();
    QTRY_VERIFY(c->view()->isVisible());
    QCOMPARE(c->view()->font().pointSizeF(), f.pointSizeF());
    QCOMPARE(c->view()->model()->rowCount(), 3);
    c->hidePopup();
}

void TestFrame::pageActivation()
{
    App a;
    frmmain f("frmPages");
    f.session().openTable("KV");
    f.session().openTable("INST");
    auto* frame = new pgf("pgfMain", f.body());
    f.bodyLayout()->addWidget(frame);
    MyPage* p1 = frame->addPage("MyPage1", "Liste");
    MyPage* p2 = frame->addPage("MyPage2", "Ohne");
    MyPage* p3 = frame->addPage("MyPage3", "Installateure");
    auto* nav = new connav("conNav", p1);
    auto* grid = new grd("grd1", p3);
    grid->bind(f.session().cursor("INST"), {"NAME"});
    p1->cAlias = "KV";
    p3->cAlias = "INST";
    p3->cFirstControl = "grd1";
    auto* name = new txtlbl("txtName", "Name:", "KV.NACHNAME", p2);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.session().select("INST");
    frame->setCurrentIndex(0);
    p1->Activate();
    QCOMPARE(f.session().selectedAlias(), QString("KV"));
    QCOMPARE(nav->cAlias, QString("KV"));
    // a page with no table selects nothing but still refreshes
    f.session().cursor("KV")->appendBlank();
    f.session().cursor("KV")->replace("NACHNAME", "Neu");
    frame->setCurrentIndex(1);
    QCOMPARE(f.session().selectedAlias(), QString("KV"));
    QCOMPARE(name->Txt1->text(), QString("Neu"));
    frame->setCurrentIndex(2);
    QCOMPARE(f.session().selectedAlias(), QString("INST"));
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(nav->cAlias, QString("KV"));  // another page's navigator is left alone
}

void TestFrame::menuMailAndImportRules()
{
    Running run;
    QVERIFY(run.start());
    QList<QUrl> opened;
    oApp::opener = [&opened](const QUrl& u) {
        opened << u;
        return true;
    };
    MainWindow* w = run.window();
    w->action("barSupportMail")->trigger();
    QCOMPARE(opened.last().toString(QUrl::FullyEncoded), QString("mailto:support@talvika.de?subject=Supportanfrage%20/%20Talvika%205.0.0"));
    w->action("barBestellung")->trigger();
    QCOMPARE(opened.last().toString(QUrl::FullyEncoded), QString("mailto:support@talvika.de?subject=Bestellung%20/%20Talvika"));
    w->action("barUpdate")->trigger();
    QCOMPARE(opened.last().toString(), QString("https://www.talvika.de/updatehistorie"));
    // release 4.0 import: greyed out without lImport40; No imports nothing
    goApp->oVar.lImport40 = false;
    QMenu* extras = w->menuBar()->findChild<QMenu*>("padExtras");
    Q_EMIT extras->aboutToShow();
    QVERIFY(!w->action("barAlt")->isEnabled());
    goApp->oVar.lImport40 = true;
    Q_EMIT extras->aboutToShow();
    QVERIFY(w->action("barAlt")->isEnabled());
    Dialogs::clear();
    Dialogs::answer(int(QMessageBox::No));
    w->action("barAlt")->trigger();
    QCOMPARE(Dialogs::shown(), QStringList{"Talvika: Beim Importieren von Altdaten werden bereits erfasste Daten gelöscht! Fortfahren?"});
    // remote support with no program configured says so
    Dialogs::clear();
    w->action("barFernwartung")->trigger();
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shown()[0].contains("Fernwartung"));
    oApp::opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void TestFrame::importsReplaceOrAddData()
{
    Running run;
    QVERIFY(run.start());
    MainWindow* w = run.window();
    {
        DataSession ses(goApp->database(), CompareMode::Exact);
        Cursor* kv = ses.openTable("KV");
        kv->appendBlank();
        kv->replaceAll({{"RECNO", 1}, {"NACHNAME", "Vorhanden"}});
    }
    // addresses from another program are added as customers
    QFile csv(run.dir.filePath("adressen.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Nachname;Vorname;Ort\r\nGroß;Jörg;Köln\r\n;;Niemand\r\n");
    csv.close();
    Dialogs::clear();
    Dialogs::answer(csv.fileName());
    w->action("barFremd")->trigger();
    QVERIFY2(Dialogs::shown().last().contains("1 Adresse"), qPrintable(Dialogs::shown().join("|")));
    QVERIFY(Dialogs::shown().last().contains("Zeile 3"));
    auto count = [] { return goApp->database().connection().scalar("SELECT count(*) FROM KV").toInt(); };
    QCOMPARE(count(), 2);

    // release 4.0 data replaces what is stored, after a copy of the database file
    const QString old = run.dir.filePath("alt");
    QDir().mkpath(old);
    QVERIFY(writeDbf(old + "/KV.DBF", {{"RECNO", 'I'}, {"NACHNAME", 'C', 40}}, {{5, "Altkunde"}}));
    QVERIFY(writeDbf(old + "/KONSTANT.DBF", {{"NAME1", 'C', 40}}, {{"Elektro Alt"}}));
    Dialogs::clear();
    Dialogs::answer(int(QMessageBox::Yes));
    Dialogs::answer(old);
    w->action("barAlt")->trigger();
    QCOMPARE(count(), 1);
    QCOMPARE(goApp->database().connection().scalar("SELECT NACHNAME FROM KV").toString(), QString("Altkunde"));
    QCOMPARE(goApp->oKonstant.value("NAME1").toString(), QString("Elektro Alt"));
    const QStringList backups = QDir(goApp->oVar.cDatenPfad).entryList({"daten_vor_import_*.db"});
    QCOMPARE(backups.size(), 1);
    QVERIFY(Dialogs::shown().last().contains("vollständig"));
}

void TestFrame::failedOldDataImportKeepsTheData_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");  // part of the message
    QTest::newRow("damaged earlier database") << "database" << "daten.db";
    QTest::newRow("table file cut short") << "table" << "laut Tabellenkopf 3 Datensätze, gelesen 1";
}

void TestFrame::failedOldDataImportKeepsTheData()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    Running run;
    QVERIFY(run.start());
    MainWindow* w = run.window();
    {
        DataSession ses(goApp->database(), CompareMode::Exact);
        Cursor* kv = ses.openTable("KV");
        for (const char* name : {"Vorhanden", "Auch da"}) {
            kv->appendBlank();
            kv->replaceAll({{"RECNO", goApp->NeueNr("KV", "RECNO")}, {"NACHNAME", name}});
        }
        Cursor* k = ses.openTable("KONSTANT");
        k->goTop();
        k->replace("NAME1", "Elektro Jetzt");
    }
    QVERIFY(goApp->LoadKonstant());
    const QString old = run.dir.filePath("alt");
    QDir().mkpath(old);
    if (damage == "database") {
        QFile f(old + "/daten.db");
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray("keine Datenbank ").repeated(100)) > 0);
    } else {
        QVERIFY(writeDbf(old + "/KONSTANT.DBF", {{"NAME1", 'C', 40}}, {{"Elektro Alt"}}));
        QVERIFY(writeDbf(old + "/KV.DBF", {{"RECNO", 'I'}, {"NACHNAME", 'C', 40}}, {{5, "Alt A"}, {6, "Alt B"}, {7, "Alt C"}}));
        QFile f(old + "/KV.DBF");
        QVERIFY(f.resize(f.size() - 1 - 45 - 30));  // end mark, the last record and most of the one before
    }
    Dialogs::clear();
    Dialogs::answer(int(QMessageBox::Yes));
    Dialogs::answer(old);
    w->action("barAlt")->trigger();
    const QString message = Dialogs::shown().last();
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains("Die vorhandenen Daten wurden nicht ersetzt."), qPrintable(message));
    QVERIFY(!message.contains("Die Daten wurden vollständig übernommen."));
    // what was stored before is all still there
    QCOMPARE(goApp->database().connection().scalar("SELECT group_concat(NACHNAME, '|') FROM KV").toString(), QString("Vorhanden|Auch da"));
    QCOMPARE(goApp->oKonstant.value("NAME1").toString(), QString("Elektro Jetzt"));
    QCOMPARE(goApp->database().connection().scalar("SELECT NAME1 FROM KONSTANT").toString(), QString("Elektro Jetzt"));
    QVERIFY(!goApp->database().connection().inTransaction());
    QCOMPARE(goApp->NeueNr("KV", "RECNO"), 3);
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
