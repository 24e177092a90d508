// The address forms as a user meets them: what typing does, where Tab goes, where the
// windows open and what keeps its place.
#include "addressbook.h"
#include "formtest.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmpartner.h"
#include "frmstrassen.h"
#include "mainwindow.h"
#include "testapp.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace talvika;
using talvika::test::checkOpened;
using talvika::test::checkPlaced;
using talvika::test::tabWalk;
using talvika::test::typeText;
using talvika::test::whenModal;

namespace {

struct App : talvika::test::TestApp {
    // A customer, a partner with a contact, an installer and a project site.
    void sample()
    {
        add("KV", {{"NACHNAME", "Müller"}, {"VORNAME", "Hans"}, {"STRASSE", "Hauptstraße 5"}, {"PLZ_ORT", "70173"}, {"ORT", "Stuttgart"}});
        add("KV", {{"NACHNAME", "Schäfer"}, {"VORNAME", "Anna"}});
        const int kp = app->NeueNr("KP", "RECNO");
        add("KP", {{"RECNO", kp}, {"KP_KNUEPF", kp}, {"FIRMA1", "Netze Süd"}, {"TYP", 1}});
        add("KPKONTAKT", {{"KP_KNUEPF", kp}, {"KONT_NAME", "Frau Özdemir"}});
        add("INST", {{"NAME", "Elektro Weiß"}});
    }
};

RecordForm* makeForm(const QString& name)
{
    if (name == "frmKunden")
        return new frmKunden;
    if (name == "frmPartner")
        return new frmPartner;
    return new frmInst;
}

// The sample rows and one address form on them, shown.
struct Shown : App {
    std::unique_ptr<RecordForm> form;
    explicit Shown(const QString& name, QSize size = QSize(1100, 720))
    {
        sample();
        form.reset(makeForm(name));
        form->resize(size);
        form->show();
    }
    RecordForm* exposed() { return QTest::qWaitForWindowExposed(form.get()) ? form.get() : nullptr; }
};

// The real start-up with the address book.
struct Running : talvika::test::Running {
    Running() : talvika::test::Running(registerAddressBook) {}
};

// The columns a grid shows whole.
int wholeColumns(grd* g)
{
    int n = 0;
    for (int i = 0; i < g->model()->columnCount(); ++i) {
        const int x = g->columnViewportPosition(i);
        n += x >= 0 && x + g->columnWidth(i) <= g->viewport()->width();
    }
    return n;
}

} // namespace

class TestForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::clear(); }
    void placeholderIsReplacedByTyping_data();
    void placeholderIsReplacedByTyping();
    void tabOrderIsReadingOrder_data();
    void tabOrderIsReadingOrder();
    void streetPickerLosesNoTyping_data();
    void streetPickerLosesNoTyping();
    void streetTypedWithoutPause_data();
    void streetTypedWithoutPause();
    void streetPickerKeysOfItsOwn();
    void windowsOpenInsideTheWorkArea();
    void windowsNeverLargerThanTheArea();
    void customerPickerShowsItsColumns();
    void birthdayKeepsTheNeighbours_data();
    void birthdayKeepsTheNeighbours();
    void nameLineFollowsTyping_data();
    void nameLineFollowsTyping();
    void modalHelperFailsInsteadOfHanging();
};

void TestForms::placeholderIsReplacedByTyping_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("button");  // "Neuanlage" of a page
    QTest::addColumn<QString>("box");     // the name box, "owner.Txt1"
    QTest::addColumn<QString>("how");     // how the box gets the focus after "Neuanlage": as is, Tab back, mouse
    QTest::newRow("customer, page 1") << "frmKunden" << "cmdNeu1" << "txtNachname" << "";
    QTest::newRow("customer, page 2, clicked again") << "frmKunden" << "cmdNeu2" << "txtNachname" << "mouse";
    QTest::newRow("partner, page 1") << "frmPartner" << "cmdNeu1" << "txtFirma1" << "";
    QTest::newRow("partner, page 2") << "frmPartner" << "cmdNeu2" << "txtFirma1" << "";
    QTest::newRow("partner, back with Shift+Tab") << "frmPartner" << "cmdNeu2" << "txtFirma1" << "backtab";
    QTest::newRow("contact person") << "frmPartner" << "cmdNeuKontakt" << "txtKontName" << "";
    QTest::newRow("contact person, clicked again") << "frmPartner" << "cmdNeuKontakt" << "txtKontName" << "mouse";
    QTest::newRow("installer, page 1") << "frmInst" << "cmdNeu1" << "txtName" << "";
    QTest::newRow("installer, page 2, clicked again") << "frmInst" << "cmdNeu2" << "txtName" << "mouse";
}

void TestForms::placeholderIsReplacedByTyping()
{
    QFETCH(QString, form);
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QString, how);
    Shown shown(form);
    RecordForm* f = shown.exposed();
    QVERIFY(f);
    auto* neu = f->findChild<cmd*>(button);
    QVERIFY(neu);
    if (button == "cmdNeuKontakt")
        f->pgfMain->setCurrentIndex(2);
    else if (button.endsWith("2"))
        f->pgfMain->setCurrentIndex(1);
    QTest::mouseClick(neu, Qt::LeftButton);
    auto* name = f->findChild<txtlbl*>(box);
    QVERIFY(name);
    QLineEdit* edit = name->Txt1;
    QCOMPARE(edit->text(), QString("Name eingeben..."));
    QCOMPARE(QApplication::focusWidget(), edit);
    if (how == "mouse") {
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != edit);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
        QApplication::processEvents();
    } else if (how == "backtab") {
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    }
    QCOMPARE(QApplication::focusWidget(), edit);
    QApplication::processEvents();
    QCOMPARE(edit->selectedText(), QString("Name eingeben..."));  // shown as what typing replaces
    typeText(edit, "Stadtwerke München");
    QCOMPARE(edit->text(), QString("Stadtwerke München"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f->session().cursor(name->Txt1->ControlSource.section('.', 0, 0))->value(name->Txt1->ControlSource.section('.', 1)).toString().trimmed(),
             QString("Stadtwerke München"));
    // A name that is no placeholder is not selected when the box is entered again.
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
    QApplication::processEvents();
    QVERIFY(!edit->hasSelectedText());
}

void TestForms::tabOrderIsReadingOrder_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    const QStringList nav{"conNav.cmdNext"};  // the first of two records: "previous" is off
    QTest::newRow("customer 1 Tabelle") << "frmKunden" << 0 << QStringList{"grd1", "conNav.cmdNext", "cmdNeu1", "cmdDelete1", "cmdVCard1"};
    QTest::newRow("customer 2 Name / Adresse")
        << "frmKunden" << 1
        << QStringList{"txtNachname.Txt1", "txtVorname.Txt1", "txtNameFirma.Txt1", "txtRegister.Txt1", "txtGeburtstag.Txt1",
                       "txtStrasse.Txt1", "txtPlz.Txt1", "txtOrt.Txt1", "txtLand.Txt1", "txtPostfach.Txt1",
                       "txtPlzPf.Txt1", "txtTel.Txt1", "txtFax.Txt1", "txtMobil.Txt1", "txtMail.Txt1",
                       "txtHome.Txt1", "cmdVCard2", "cmdNeu2", "cmdDelete2"} + nav;
    QTest::newRow("customer 3 Geschäftlich")
        << "frmKunden" << 2
        << QStringList{"txtFirma.Txt1", "txtPosition.Txt1", "txtAbteilung.Txt1", "txtFaStrasse.Txt1",
                       "txtFaPlz.Txt1", "txtFaOrt.Txt1", "txtFaLand.Txt1", "txtFaTel.Txt1", "txtFaFax.Txt1", "txtFaMobil.Txt1",
                       "txtFaMail.Txt1", "txtFaHome.Txt1"} + nav;
    QTest::newRow("customer 4 Bemerkungen") << "frmKunden" << 3 << QStringList{"edtBemerkung"} + nav;
    QTest::newRow("customer 5 Projekte") << "frmKunden" << 4 << QStringList{"grdProjekte"};
    QTest::newRow("partner 1 Tabelle") << "frmPartner" << 0 << QStringList{"grd1", "cmdNeu1", "cmdDelete1"};
    QTest::newRow("partner 2 Name / Adresse")
        << "frmPartner" << 1
        << QStringList{"txtFirma1.Txt1", "txtAbteilung.Txt1", "opgTyp.MyOption1", "txtStrasse.Txt1",
                       "txtPlz.Txt1", "txtOrt.Txt1", "txtLand.Txt1", "txtTel.Txt1", "txtFax.Txt1", "txtMail.Txt1",
                       "txtHome.Txt1", "cmdNeu2", "cmdDelete2"};
    QTest::newRow("partner 3 Kontakte: Geburtstag, then phone")
        << "frmPartner" << 2
        << QStringList{"txtKontName.Txt1", "txtKontZustaendig.Txt1", "txtKontBirth.Txt1", "txtKontTel.Txt1", "txtKontFax.Txt1",
                       "txtKontMobil.Txt1", "txtKontMail.Txt1", "txtKontHome.Txt1",
                       "grdKontakt", "cmdNeuKontakt", "cmdDeleteKontakt"};
    QTest::newRow("partner 4 Bemerkungen") << "frmPartner" << 3 << QStringList{"edtBemerkung"};
    QTest::newRow("installer 1 Tabelle") << "frmInst" << 0 << QStringList{"grd1", "cmdNeu1", "cmdDelete1"};
    QTest::newRow("installer 2 Name / Adresse")
        << "frmInst" << 1
        << QStringList{"txtName.Txt1", "txtVorname.Txt1", "txtStrasse.Txt1", "txtPlz.Txt1", "txtOrt.Txt1",
                       "txtTel.Txt1", "txtFax.Txt1", "txtMobil.Txt1", "txtMail.Txt1", "txtEvu.Txt1",
                       "txtAusweis.Txt1", "cmdNeu2", "cmdDelete2"};
    QTest::newRow("installer 3 Bemerkungen") << "frmInst" << 2 << QStringList{"edtBemerkung"};
}

void TestForms::tabOrderIsReadingOrder()
{
    QFETCH(QString, form);
    QFETCH(int, page);
    QFETCH(QStringList, order);
    Shown shown(form);
    RecordForm* f = shown.exposed();
    QVERIFY(f);
    f->table()->goTop();
    f->pgfMain->setCurrentIndex(page);
    f->Refresh();
    MyPage* p = f->pgfMain->page(page);
    QWidget* first = f->findChild<QWidget*>(order.first().section('.', 0, 0));
    QVERIFY(first);
    if (order.first().contains('.'))
        first = first->findChild<QWidget*>(order.first().section('.', 1));
    QCOMPARE(tabWalk(first, p).join(" "), order.join(" "));
}

void TestForms::streetPickerLosesNoTyping_data()
{
    QTest::addColumn<QString>("typed");  // \t is Tab, \b Backspace
    QTest::addColumn<QString>("street");
    QTest::addColumn<QString>("postcode");
    QTest::newRow("street, Tab, postcode") << "Hauptstraße 7\t80331" << "Hauptstraße 7" << "80331";
    QTest::newRow("a blank after four letters") << "Ring 5\t89073" << "Ring 5" << "89073";
    QTest::newRow("corrected with Backspace") << "Haupx\bt 7\t80331" << "Haupt 7" << "80331";
}

void TestForms::streetPickerLosesNoTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, street);
    QFETCH(QString, postcode);
    App a;
    a.add("KV", {{"NACHNAME", "Nachbar"}, {"STRASSE", "Hauptstraße 9"}, {"PLZ_ORT", "70173"}, {"ORT", "Stuttgart"}});
    a.add("KV", {{"NACHNAME", "Dritter"}, {"STRASSE", "Ring 3"}, {"PLZ_ORT", "89073"}, {"ORT", "Ulm"}});
    a.add("KV", {{"NACHNAME", "Neu"}});
    frmKunden f;
    f.resize(1100, 720);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.table()->seek("NEU", "KOMBI"));
    f.pgfMain->setCurrentIndex(1);
    f.txtStrasse->Txt1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.txtStrasse->Txt1);
    // Typed at speed: each key goes to whatever window has the focus when it comes, as the
    // window system delivers it, also while the picker that opens after four letters is up.
    QList<QPair<Qt::Key, QString>> keys;
    for (QChar c : typed)
        keys << (c == '\t'   ? qMakePair(Qt::Key_Tab, QString(c))
                 : c == '\b' ? qMakePair(Qt::Key_Backspace, QString(c))
                             : qMakePair(Qt::Key_unknown, QString(c)));
    int next = 0;
    int waits = 0;
    bool pickerSeen = false;
    bool done = false;
    // One timer a key, set before the key goes out: a key that opens the picker holds its
    // own timer's call in the picker's loop.
    std::function<void()> typeNext = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->findChild<frmStrassen*>())
            pickerSeen = true;
        // A window that has just opened has the focus before the next key comes, as a window
        // manager gives it (a key for the window behind it would be dropped by Qt).
        if (modal && next < keys.size() && QGuiApplication::focusWindow() != modal->windowHandle() && ++waits < 200) {
            QTimer::singleShot(5, &f, typeNext);
            return;
        }
        if (next == keys.size() || waits >= 200) {
            done = true;
            // A picker still up would hold the test in its loop: closed, and the test fails.
            if (modal) {
                talvika::test::closeModal(modal);
                QFAIL("the picker stayed open after the typing, or never got the focus");
            }
            return;
        }
        const auto [key, text] = keys[next++];
        QTimer::singleShot(15, &f, typeNext);
        // When the picker has gone, the window manager gives the focus back to the form.
        if (!QGuiApplication::focusWindow() && !QApplication::activeModalWidget()) {
            f.activateWindow();
            QApplication::processEvents();
        }
        QWindow* target = QGuiApplication::focusWindow();
        QVERIFY2(target, "no window has the focus");
        QTest::sendKeyEvent(QTest::Click, target, key, text, Qt::NoModifier);
    };
    QTimer::singleShot(15, &f, typeNext);
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QApplication::processEvents();
    QVERIFY(pickerSeen);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.txtStrasse->Txt1->text(), street);
    QCOMPARE(f.txtPlz->Txt1->text(), postcode);
    QCOMPARE(QApplication::focusWidget(), f.txtPlz->Txt1);
    QTest::keyClick(f.txtPlz->Txt1, Qt::Key_Return);
    QCOMPARE(f.table()->value("STRASSE").toString(), street);
    QCOMPARE(f.table()->value("PLZ_ORT").toString(), postcode);
}

void TestForms::streetTypedWithoutPause_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("picker");
    QTest::newRow("a whole street") << "Lindenstr" << false;
    QTest::newRow("five letters") << "Linde" << false;
    QTest::newRow("four letters") << "Lind" << true;
}

void TestForms::streetTypedWithoutPause()
{
    QFETCH(QString, typed);
    QFETCH(bool, picker);
    App a;
    a.add("KV", {{"NACHNAME", "Erster"}, {"STRASSE", "Lindenallee 5"}, {"PLZ_ORT", "89073"}, {"ORT", "Ulm"}});
    a.add("KV", {{"NACHNAME", "Neu"}});
    frmKunden f;
    f.resize(1100, 720);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.table()->seek("NEU", "KOMBI"));
    f.pgfMain->setCurrentIndex(1);
    f.txtStrasse->Txt1->setFocus();
    // Any picker that opens is noted and closed; the watch ends with the test.
    bool opened = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* p = modal->findChild<frmStrassen*>()) {
                opened = true;
                QTest::mouseClick(p->cmdExit, Qt::LeftButton);
            }
    });
    watch.start();
    // Every key at once, before the program gets a turn: the field then decides.
    QTest::keyClicks(f.txtStrasse->Txt1, typed);
    QCOMPARE(f.txtStrasse->Txt1->text(), typed);
    QTest::qWait(150);
    watch.stop();
    QCOMPARE(opened, picker);
    QCOMPARE(f.txtStrasse->Txt1->text(), typed);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestForms::streetPickerKeysOfItsOwn()
{
    App a;
    a.add("KV", {{"NACHNAME", "Erster"}, {"STRASSE", "Lindenallee 5"}, {"PLZ_ORT", "89073"}, {"ORT", "Ulm"}});
    a.add("KV", {{"NACHNAME", "Zweiter"}, {"STRASSE", "Lindenweg 1"}, {"PLZ_ORT", "89075"}, {"ORT", "Ulm"}});
    a.add("KV", {{"NACHNAME", "Neu"}});
    frmKunden f;
    f.resize(1100, 720);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.table()->seek("NEU", "KOMBI"));
    f.pgfMain->setCurrentIndex(1);
    f.txtStrasse->Txt1->setFocus();
    // Down and Enter are the picker's: the second street is taken, and the next keys follow it.
    QString shown;
    whenModal<frmStrassen>([&](frmStrassen* p) {
        QTest::keyClick(p->lstStrassen, Qt::Key_Down);
        shown = p->txtStrasse->text();
        QTest::keyClick(p->lstStrassen, Qt::Key_Return);
        QVERIFY(!p->isVisible());
    });
    typeText(f.txtStrasse->Txt1, "Lind");
    QApplication::processEvents();
    QCOMPARE(shown, QString("Lindenweg"));
    typeText(f.txtStrasse->Txt1, "3");
    QCOMPARE(f.txtStrasse->Txt1->text(), QString("Lindenweg 3"));
    QCOMPARE(f.txtPlz->Txt1->text(), QString("89075"));
    // Esc is the picker's too: it closes and keeps what was typed.
    f.txtStrasse->Txt1->clear();
    whenModal<frmStrassen>([](frmStrassen* p) { QTest::keyClick(p->lstStrassen, Qt::Key_Escape); });
    typeText(f.txtStrasse->Txt1, "Lind");
    QApplication::processEvents();
    QCOMPARE(f.txtStrasse->Txt1->text(), QString("Lind"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestForms::windowsOpenInsideTheWorkArea()
{
    Running run;
    MainWindow* w = run.start();
    QVERIFY(w);
    for (int i = 0; i < 30; ++i) {
        DataSession s(goApp->database(), CompareMode::Exact);
        Cursor* kv = s.openTable("KV");
        kv->appendBlank();
        kv->replaceAll({{"RECNO", goApp->NeueNr("KV", "RECNO")}, {"NACHNAME", QString("Kunde %1").arg(i)}});
    }
    // One after the other, all left open: each newcomer lies wholly inside the area.
    checkOpened(w, {"frmKunden", "frmPartner", "frmInst", "frmBenutzer", "frmStammdaten"});
    if (QTest::currentTestFailed())
        return;
    // The customer grid shows all its twelve columns.
    auto* kunden = static_cast<frmKunden*>(qobject_cast<frmmain*>(w->window("frmKunden")->widget()));
    QCOMPARE(wholeColumns(kunden->grdMain), 12);
    QCOMPARE(kunden->grdMain->horizontalScrollBar()->maximum(), 0);
}

void TestForms::windowsNeverLargerThanTheArea()
{
    Running run;
    MainWindow* w = run.start(QSize(900, 560));
    QVERIFY(w);
    checkOpened(w, {"frmKunden", "frmPartner", "frmInst", "frmBenutzer", "frmStammdaten"}, true);
}

void TestForms::customerPickerShowsItsColumns()
{
    Running run;
    MainWindow* w = run.start();
    QVERIFY(w);
    int columns = 0;
    whenModal<frmKunden>([&](frmKunden* f) {
        checkPlaced(w, f);
        columns = wholeColumns(f->grdMain);
        QTest::mouseClick(f->cmdExit, Qt::LeftButton);
    });
    const QVariantMap param{{"RECNO", 0}};
    RecordForm::pick(new frmKunden(&param), w);
    QCOMPARE(columns, 12);
}

void TestForms::birthdayKeepsTheNeighbours_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("width");
    QTest::newRow("customer, page 2") << "frmKunden" << 800;
    QTest::newRow("customer, page 2, narrower") << "frmKunden" << 700;
    QTest::newRow("contact persons") << "frmPartner" << 1100;
    QTest::newRow("contact persons, designed width") << "frmPartner" << 900;
}

void TestForms::birthdayKeepsTheNeighbours()
{
    QFETCH(QString, form);
    QFETCH(int, width);
    Shown shown(form, QSize(width, 620));
    RecordForm* f = shown.exposed();
    QVERIFY(f);
    const bool kunden = form == "frmKunden";
    f->pgfMain->setCurrentIndex(kunden ? 1 : 2);
    QApplication::processEvents();
    auto* birthday = f->findChild<txtlbl*>(kunden ? "txtGeburtstag" : "txtKontBirth");
    auto* info = f->findChild<lbl*>("lblGebInfo");
    QWidget* page = f->pgfMain->currentWidget();
    // Every group of the page, and every box of the birthday's own group.
    QList<QWidget*> watched;
    for (shp* s : page->findChildren<shp*>())
        watched << s;
    for (txtlbl* t : birthday->parentWidget()->findChildren<txtlbl*>())
        watched << t->Txt1 << t->Lbl1;
    QList<QRect> before;
    for (QWidget* w : watched)
        before << w->geometry();
    const QRect boxBefore = birthday->Txt1->geometry();
    birthday->Txt1->setFocus();
    birthday->Txt1->selectAll();
    typeText(birthday->Txt1, "03.04.1985");
    QTest::keyClick(birthday->Txt1, Qt::Key_Tab);
    QApplication::processEvents();
    QVERIFY(info->text().contains("Jahre"));
    for (int i = 0; i < watched.size(); ++i)
        QVERIFY2(watched[i]->geometry() == before[i], qPrintable(watched[i]->objectName() + " moved"));
    QCOMPARE(birthday->Txt1->geometry(), boxBefore);
    // the whole text is readable where it stands
    QVERIFY(info->width() >= info->fontMetrics().horizontalAdvance(info->text()) || info->wordWrap());
}

void TestForms::nameLineFollowsTyping_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line");
    QTest::newRow("customer surname") << "frmKunden" << "txtNachname" << "Zimmermann" << "Zimmermann, Hans";
    QTest::newRow("customer first name") << "frmKunden" << "txtVorname" << "Klaus" << "Müller, Klaus";
    QTest::newRow("partner name") << "frmPartner" << "txtFirma1" << "Stadtwerke Ulm" << "Stadtwerke Ulm (EVU / Netzbetreiber)";
    QTest::newRow("installer name") << "frmInst" << "txtName" << "Elektro Nord" << "Elektro Nord";
}

void TestForms::nameLineFollowsTyping()
{
    QFETCH(QString, form);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, line);
    Shown shown(form);
    RecordForm* f = shown.exposed();
    QVERIFY(f);
    f->table()->goTop();
    f->pgfMain->setCurrentIndex(1);
    auto* name = f->findChild<txtlbl*>(box);
    name->Txt1->setFocus();
    name->Txt1->selectAll();
    typeText(name->Txt1, typed);
    QCOMPARE(QApplication::focusWidget(), name->Txt1);  // still typing
    QCOMPARE(f->pgfMain->page(1)->findChild<txt*>("txtNameLine")->text(), line);
    QTest::keyClick(name->Txt1, Qt::Key_Escape);
}

// A failing check inside the modal helper ends the test at once; run in a child process,
// since that test fails on purpose.
void TestForms::modalHelperFailsInsteadOfHanging()
{
    if (qEnvironmentVariableIsSet("TALVIKA_FAILING_PICKER")) {
        App a;
        a.add("INST", {{"NAME", "Anna"}});
        QVariantMap param{{"IN_KNUEPF", 0}};
        whenModal<frmInst>([](frmInst* f) { QCOMPARE(f->table()->value("NAME").toString(), QString("Berta")); });
        RecordForm::pick(new frmInst(&param));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TALVIKA_FAILING_PICKER", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"modalHelperFailsInsteadOfHanging"});
    QVERIFY(child.waitForStarted());
    const bool ended = child.waitForFinished(20000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    QVERIFY2(ended, "the failing check inside the picker left it waiting");
    const QString out = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitCode() != 0, qPrintable(out));
    QVERIFY2(out.contains("FAIL!  : TestForms::modalHelperFailsInsteadOfHanging()") && out.contains("Berta"), qPrintable(out));
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
