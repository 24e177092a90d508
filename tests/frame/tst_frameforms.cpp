// The frame's own screens as a user meets them: profiles, the profile choice, master data,
// support and info: what they store, where Tab goes and where they open.
#include "dialogs.h"
#include "formtest.h"
#include "frameforms.h"
#include "mainwindow.h"
#include "oapp.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

using namespace talvika;
using talvika::test::checkOpened;
using talvika::test::Running;
using talvika::test::tabWalk;
using talvika::test::typeText;
using talvika::test::whenModal;

namespace {

// Works through goApp, so an oApp must be alive when it is called. The ID comes from NeueNr, so
// every added profile gets its number the way the application assigns it.
void addProfile(const QString& name)
{
    DataSession s(goApp->database(), CompareMode::Exact);
    Cursor* b = s.openTable("BENUTZER");
    b->appendBlank();
    b->replaceAll({{"ID", goApp->NeueNr("BENUTZER", "ID")}, {"NAME", name}});
}

// Counts rows for the form across all profiles, since the query filters on the form name only; 0
// therefore means that nobody has a stored position. trim() keeps padding in FPNAME from hiding a
// match.
int positionRows(const QString& form)
{
    return goApp->database().connection().scalar(QStringLiteral("SELECT count(*) FROM FORMPOS WHERE trim(FPNAME) = '%1'").arg(form)).toInt();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test builds its own Running, so no test depends on what another one stored.
class TestFrameForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row, so Dialogs::shown() reports only what the current
    // one raised.
    void init() { Dialogs::clear(); }
    void masterDataReplacesKonstantOnlyWhenStored();
    void profileChoiceWritesNoPosition();
    void profileChoiceStartsInTheList();
    void newProfileNameIsReplacedByTyping();
    void tabOrderIsReadingOrder_data();
    void tabOrderIsReadingOrder();
    void modalTabOrderIsReadingOrder_data();
    void modalTabOrderIsReadingOrder();
    void windowsOpenInsideTheWorkArea_data();
    void windowsOpenInsideTheWorkArea();
    void nameLineFollowsTyping();
};

void TestFrameForms::masterDataReplacesKonstantOnlyWhenStored()
{
    Running run;
    MainWindow* w = run.start();
    QVERIFY(w);
    auto* f = static_cast<frmStammdaten*>(w->openOrActivate("frmStammdaten"));
    const QString before = goApp->oKonstant.value("ORT").toString();
    f->txtOrt->Txt1->setFocus();
    typeText(f->txtOrt->Txt1, "Görlitz");
    // Another workstation changes the town meanwhile: storing on closing fails.
    Database other;
    // A second connection to the same data folder plays the other workstation; going through
    // goApp's own connection would not produce the conflict.
    QVERIFY(other.open(goApp->oVar.cDatenPfad));
    QVERIFY(other.connection().exec("UPDATE main.KONSTANT SET ORT = 'Dort'"));
    QTest::mouseClick(f->cmdExit, Qt::LeftButton);
    QVERIFY(w->window("frmStammdaten"));  // the window stays with the edit
    QVERIFY(!Dialogs::shown().isEmpty());
    QCOMPARE(goApp->oKonstant.value("ORT").toString(), before);  // not what was never stored
    // Once the edit is stored, the exit button hands it over.
    f->session().cursor("KONSTANT")->revert();
    // The order matters: revert drops the rejected edit, refresh then fetches the row as the other
    // connection left it, and Refresh brings the controls in line with the cursor.
    f->session().cursor("KONSTANT")->refresh();
    f->Refresh();
    f->txtOrt->Txt1->setFocus();
    // typeText inserts at the cursor, so the town already in the field has to be selected for
    // "Zittau" to replace it.
    f->txtOrt->Txt1->selectAll();
    typeText(f->txtOrt->Txt1, "Zittau");
    QTest::mouseClick(f->cmdExit, Qt::LeftButton);
    QApplication::processEvents();
    QVERIFY(!w->window("frmStammdaten"));
    QCOMPARE(goApp->oKonstant.value("ORT").toString(), QString("Zittau"));
}

void TestFrameForms::profileChoiceWritesNoPosition()
{
    Running run;
    {
        // A short-lived application fills the data folder before the real start. The block ends
        // its life before run.start() brings up the next one.
        oApp pre(run.dir.path());
        pre.My1Time();
        addProfile("Büro");
        addProfile("Werkstatt");
    }
    bool chose = false;
    // Has to be set up before run.start(), because the choice is modal and start does not get past
    // it until the handler closes it. The flag chose proves that the handler ran at all.
    whenModal<frmBenutzerProfil>([&](frmBenutzerProfil* choice) {
        // Moving the window gives it a position that would be worth storing, so the later count of
        // 0 means something.
        choice->hostWindow()->move(40, 50);
        QTest::keyClick(choice->grdBenutzer, Qt::Key_Down);
        QTest::mouseClick(choice->cmdSelect, Qt::LeftButton);
        chose = true;
    });
    MainWindow* w = run.start();
    QVERIFY(w);
    QVERIFY(chose);
    // The expected name fits a list sorted by name: Büro, Standard, Werkstatt. One Down from the
    // top row reaches Standard.
    QCOMPARE(goApp->oBenutzer.value("NAME").toString().trimmed(), QString("Standard"));
    QCOMPARE(positionRows("frmBenutzerProfil"), 0);
    // Windows opened after the choice keep their places under the chosen profile.
    w->openOrActivate("frmStammdaten");
    // The position is counted only after closing, once the window has had its chance to store it.
    QVERIFY(w->window("frmStammdaten")->close());
    QCOMPARE(positionRows("frmStammdaten"), 1);
}

void TestFrameForms::profileChoiceStartsInTheList()
{
    Running run;
    {
        oApp pre(run.dir.path());
        pre.My1Time();
        addProfile("Büro");
        addProfile("Werkstatt");
    }
    QString focused;
    whenModal<frmBenutzerProfil>([&](frmBenutzerProfil* choice) {
        // Keys go where the window's focus is, as the user's do: Down to the second profile,
        // Enter takes it.
        QWidget* start = choice->window()->focusWidget();
        focused = start ? start->objectName() : QString();
        // Without a focused widget there is nowhere to send keys, but the modal window must still
        // be closed or start would never return. The empty name then fails the comparison below.
        if (!start)
            return QTest::mouseClick(choice->cmdExit, Qt::LeftButton);
        QTest::keyClick(choice->window()->focusWidget(), Qt::Key_Down);
        QTest::keyClick(choice->window()->focusWidget(), Qt::Key_Return);
        // If Enter did not take the profile, the exit button ends the modal loop, so the test
        // fails on a comparison instead of hanging.
        if (QApplication::activeModalWidget())
            QTest::mouseClick(choice->cmdExit, Qt::LeftButton);
    });
    MainWindow* w = run.start();
    QVERIFY(w);
    QCOMPARE(focused, QString("grdBenutzer"));
    QCOMPARE(goApp->oBenutzer.value("NAME").toString().trimmed(), QString("Standard"));
}

void TestFrameForms::newProfileNameIsReplacedByTyping()
{
    Running run;
    MainWindow* w = run.start();
    QVERIFY(w);
    auto* f = static_cast<frmBenutzer*>(w->openOrActivate("frmBenutzer"));
    QTest::mouseClick(f->cmdNeu, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), f->txtName->Txt1);
    QCOMPARE(f->txtName->Txt1->text(), QString("Name eingeben..."));
    // No selectAll here on purpose: the prompt is real text in the field, so the result equals
    // "Werkstatt" only if the new profile left it selected.
    typeText(f->txtName->Txt1, "Werkstatt");
    QCOMPARE(f->txtName->Txt1->text(), QString("Werkstatt"));
}

void TestFrameForms::tabOrderIsReadingOrder_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("master data: Name 1, Name 2, address, then phone")
        << "frmStammdaten"
        << QStringList{"txtName1.Txt1", "txtName2.Txt1", "txtStrasse.Txt1", "txtPlz.Txt1", "txtOrt.Txt1", "txtTel.Txt1",
                       "txtFax.Txt1", "txtMail.Txt1", "txtHome.Txt1"};
    QTest::newRow("profiles")
        << "frmBenutzer"
        << QStringList{"grdBenutzer", "txtName.Txt1", "txtColBg.Cmd1", "cmdStdBg", "txtColFeld.Cmd1", "cmdStdFeld",
                       "txtColGrid.Cmd1", "cmdStdGrid", "cmdNeu"};
}

void TestFrameForms::tabOrderIsReadingOrder()
{
    QFETCH(QString, form);
    QFETCH(QStringList, order);
    Running run;
    MainWindow* w = run.start();
    QVERIFY(w);
    frmmain* f = w->openOrActivate(form);
    QVERIFY(f);
    // A dotted entry names the outer control and the widget inside it: "txtName1.Txt1" finds
    // txtName1 first, then its Txt1. Inner names repeat between controls, so Txt1 alone would be
    // ambiguous. An entry without a dot, such as grdBenutzer, is the widget itself.
    QWidget* first = f->findChild<QWidget*>(order.first().section('.', 0, 0));
    if (order.first().contains('.'))
        first = first->findChild<QWidget*>(order.first().section('.', 1));
    QVERIFY(first);
    // The walk covers the current page where the form has pages, otherwise its body, so buttons
    // outside that area do not belong in the expected order.
    auto* pages = f->findChild<pgf*>("pgfMain");
    QCOMPARE(tabWalk(first, pages ? pages->currentWidget() : f->body()).join(" "), order.join(" "));
}

void TestFrameForms::modalTabOrderIsReadingOrder_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("order");  // the whole window, its buttons too
    QTest::newRow("profile choice") << "frmBenutzerProfil" << QStringList{"grdBenutzer", "cmdSelect", "cmdExit"};
    QTest::newRow("support") << "frmSupport" << QStringList{"cmdExit"};
    QTest::newRow("info") << "frmInfo" << QStringList{"cmdExit"};
}

void TestFrameForms::modalTabOrderIsReadingOrder()
{
    QFETCH(QString, form);
    QFETCH(QStringList, order);
    Running run;
    MainWindow* w = run.start();
    QVERIFY(w);
    QString walked;
    whenModal<frmmain>([&](frmmain* f) {
        QWidget* first = f->findChild<QWidget*>(order.first());
        QVERIFY(first);
        // Walks the whole window rather than its body. The result is kept and compared after the
        // window has closed.
        walked = tabWalk(first, f).join(" ");
        QTest::mouseClick(f->cmdExit, Qt::LeftButton);
    });
    // The profile choice is built and run directly, while the other forms open by name through the
    // main window. The handler above is already waiting in both cases.
    if (form == "frmBenutzerProfil") {
        frmBenutzerProfil choice;
        choice.exec(w);
    } else {
        w->openOrActivate(form);
    }
    QCOMPARE(walked, order.join(" "));
}

void TestFrameForms::windowsOpenInsideTheWorkArea_data()
{
    QTest::addColumn<QSize>("main");
    QTest::newRow("1400 x 900") << QSize(1400, 900);
    QTest::newRow("smaller than the windows want") << QSize(800, 480);
}

void TestFrameForms::windowsOpenInsideTheWorkArea()
{
    QFETCH(QSize, main);
    Running run;
    MainWindow* w = run.start(main);
    QVERIFY(w);
    checkOpened(w, {"frmBenutzer", "frmStammdaten"});
}

void TestFrameForms::nameLineFollowsTyping()
{
    Running run;
    MainWindow* w = run.start();
    QVERIFY(w);
    auto* f = static_cast<frmStammdaten*>(w->openOrActivate("frmStammdaten"));
    f->txtName1->Txt1->setFocus();
    typeText(f->txtName1->Txt1, "Elektro");
    f->txtName2->Txt1->setFocus();
    typeText(f->txtName2->Txt1, "Wei");
    // Focus is still in the second name field, so this passes only if the line follows each
    // keystroke and does not wait for the field to be left.
    QCOMPARE(f->txtNameLine->text(), QString("Elektro Wei"));
    typeText(f->txtName2->Txt1, "ß");
    QCOMPARE(f->txtNameLine->text(), QString("Elektro Weiß"));
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestFrameForms)
#include "tst_frameforms.moc"
