/*
 * Drives the project window through its buttons, boxes and cursors and compares what its session
 * holds with what the database holds. A test adds its records first, then builds the form, queues
 * the answers to coming questions in Dialogs, acts, and reads the messages shown afterwards. The
 * form's cursors show pending edits, while a.count() and a.scalar() read what is stored, so the
 * two together tell buffered from written data. Pickers, the letter writer and the way from the
 * customer window are static hooks shared by all tests: init() resets the picker, and tests that
 * set the others clear them at their end.
 */
#include "dialogs.h"
#include "frmkunden.h"
#include "frmprojekte.h"
#include "frmstrassen.h"
#include "letterwatch.h"
#include "addressbook.h"
#include "mainwindow.h"
#include "money.h"
#include "oapp.h"
#include "projectapp.h"
#include "projects.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

using namespace talvika;

namespace {

using App = talvika::test::ProjectApp;

// Acts inside the next modal window once it shows; any other window is closed, so nothing hangs.
template <class Form>
void whenModal(bool* seen, std::function<void(Form*)> act)
{
    // Arm this before the step that opens the window: a modal window blocks its caller, and the
    // timer then fires inside the window's own event loop. It looks once, after 50 ms; if no modal
    // window is up by then, seen stays false and the caller's QVERIFY fails. The flag is written
    // through the pointer, so it has to live until then.
    QTimer::singleShot(50, [seen, act] {
        QWidget* modal = QApplication::activeModalWidget();
        Form* f = modal ? modal->findChild<Form*>() : nullptr;
        if (!f) {
            if (modal)
                modal->close();
            return;
        }
        *seen = true;
        act(f);
    });
}

void typeInto(QLineEdit* box, const QString& text)
{
    // setText() emits neither textEdited nor editingFinished, so the end of the edit is signalled
    // by hand; without it the form would not learn of the new value. The street look-up, which
    // hangs on textEdited, is not started this way.
    box->setFocus();
    box->selectAll();
    box->setText(text);
    Q_EMIT box->editingFinished();
}

// A null field reads as an empty string, so tests compare it with QString().
QString rowText(Cursor* c, const QString& field) { return c->value(field).toString(); }

} // namespace

// The tests declare App before the form. Locals are destroyed in reverse order, so the form goes
// while its database is still there.
class TestProjects : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. A picker left from an
    // earlier test may hold references to that test's locals, which are gone by now, so it must
    // not survive.
    void init()
    {
        Dialogs::clear();
        frmProjekte::picker = nullptr;
    }
    void opensWithAKeyOnThatProject();
    void newProjectLinksASingleInstaller_data();
    void newProjectLinksASingleInstaller();
    void newProjectForACustomer_data();
    void newProjectForACustomer();
    void copyCarriesFormsAndItemsWithNewKeys();
    void copyOfAnUnsavedProject();
    void copyDeclinedStillShowsPage2();
    void keyServiceFailureMakesNothing_data();
    void keyServiceFailureMakesNothing();
    void copyNeedsTheSourceStored();
    void deletingTheLastLeavesTheNewLastCurrent();
    void indiIsWrittenAtOnceBesideBufferedTables();
    void formRecordsFollowTheProject();
    void landownerFromCustomer();
    void customerAddressNeedsACustomer();
    void pickersStoreTheKeyAndPosition();
    void streetLookupSkipsTheOwnSite();
    void streetKeysWaitingBeforeThePickerAreKept_data();
    void streetKeysWaitingBeforeThePickerAreKept();
    void customerColumnSearch();
    void notesCaptionTurnsRed();
    void itemsOrderAfterDelete();
    void itemTotalsAreExact_data();
    void itemTotalsAreExact();
    void amountsReadAsGermanNumbers_data();
    void amountsReadAsGermanNumbers();
    void amountOutOfRangeNamesTheCaption();
    void deletedItemNoLongerCounts();
    void page4FollowsTheCurrentProject();
    void newItemNeedsAProject();
    void storingOnPage4WritesEachItemOnce();
    void customerFormOpensTheProjectForm();
    void letterButtonWithoutRecordDoesNothing();
    void letterButtonsAddressOwnerAndCustomer();
    void menuAndToolbarOpenOneWindow();
    void gridOpensPage2AndSeeksPerColumn_data();
    void gridOpensPage2AndSeeksPerColumn();
    void itemsThatCannotBeStoredAreReported();
};

void TestProjects::opensWithAKeyOnThatProject()
{
    App a;
    a.add("PJ", {{"OBJEKTSTRASSE", "Amselweg 1"}});
    // Added second but last by street, so row 2 in the grid below shows the sorting and not the
    // order of adding.
    const int key = a.add("PJ", {{"OBJEKTSTRASSE", "Zederweg 9"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "Birkenweg 3"}});
    frmProjekte f({key});
    f.show();
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("Zederweg 9"));
    QCOMPARE(f.grdProjekte->currentIndex().row(), 2);  // street order
    QCOMPARE(f.session().selectedAlias(), QString("PJ"));
    // Without a key the form starts on the first project by street.
    frmProjekte all;
    QCOMPARE(rowText(all.table(), "OBJEKTSTRASSE"), QString("Amselweg 1"));
    QCOMPARE(all.pgfMain->count(), 7);
    QCOMPARE(all.pgfMain->tabText(3), QString("&4 Zeit- / Materialaufwand"));
    // Each of the seven pages carries its own name line and navigation bar; on the last page,
    // index 6, the bar is called conNave.
    for (int i = 0; i < 7; ++i) {
        QVERIFY2(all.pgfMain->widget(i)->findChild<txt*>("txtNameLine"), qPrintable(QString::number(i)));
        QVERIFY(all.pgfMain->widget(i)->findChild<connav*>(i == 6 ? "conNave" : "conNav"));
    }
}

void TestProjects::newProjectLinksASingleInstaller_data()
{
    QTest::addColumn<QList<bool>>("installers");  // true: marked deleted
    QTest::addColumn<int>("linked");              // index of the linked one, -1 none
    QTest::newRow("none") << QList<bool>{} << -1;
    QTest::newRow("one") << QList<bool>{false} << 0;
    QTest::newRow("two") << QList<bool>{false, false} << -1;
    // A record marked deleted still counts: one live and one marked make two, so neither is
    // linked. The row below adds that a lone record is not linked when it is marked.
    QTest::newRow("two, one of them deleted") << QList<bool>{false, true} << -1;
    QTest::newRow("one, deleted") << QList<bool>{true} << -1;
}

void TestProjects::newProjectLinksASingleInstaller()
{
    QFETCH(QList<bool>, installers);
    QFETCH(int, linked);
    App a;
    QList<int> keys;
    for (bool deleted : installers) {
        keys << a.add("INST", {{"NAME", "Elektro"}});
        // The mark is set directly in the table, and the form is built only afterwards, so it
        // meets this state when it opens.
        if (deleted)
            a.app->database().connection().exec("UPDATE main.INST SET _DELETED = 1 WHERE IN_KNUEPF = ?", {keys.last()});
    }
    frmProjekte f;
    f.show();
    QTest::mouseClick(f.cmdNeu1, Qt::LeftButton);
    QCOMPARE(f.pgfMain->currentIndex(), 1);
    Cursor* pj = f.table();
    Cursor* fm = f.session().cursor("FM");
    QVERIFY(pj->value("RECNO").toInt() > 0);
    QCOMPARE(pj->value("ANGELEGT").toDate(), QDate::currentDate());
    QCOMPARE(fm->value("PJ_KNUEPF"), pj->value("RECNO"));
    QCOMPARE(fm->value("FM_TYP").toInt(), 1);
    QCOMPARE(fm->value("IN_KNUEPF").toInt(), linked < 0 ? 0 : keys[linked]);
    // The new project has no customer and no KP record yet, so both related cursors have to stand
    // at their end and not on some other project's record.
    QVERIFY(f.session().cursor("KV")->eof());
    QVERIFY(f.session().cursor("KP")->eof());
    // The FM record made with the project is only buffered until here; the count below reads the
    // database.
    QVERIFY(f.storeChanges());
    QCOMPARE(a.count("FM", "PJ_KNUEPF = ? AND FM_TYP = 1", {pj->value("RECNO")}), 1);
}

void TestProjects::newProjectForACustomer_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::newRow("address taken") << true;
    QTest::newRow("true in place of the address") << false;
}

void TestProjects::newProjectForACustomer()
{
    QFETCH(bool, withAddress);
    App a;
    // An existing project with another street, so a form that merely opened the first record would
    // fail the checks.
    a.add("PJ", {{"OBJEKTSTRASSE", "Alt 1"}});
    const int kunde = a.add("KV", {{"NACHNAME", "Roth"}, {"STRASSE", "Weg 3"}, {"PLZ_ORT", "12345"}, {"ORT", "Au"}});
    // The first parameter asks for a new project and the second is the customer's key. A map
    // brings the address under the customer's field names, and STRASSE ends up in OBJEKTSTRASSE; a
    // plain true leaves the address empty. A single integer, as in the test above for opening by
    // key, selects an existing project instead.
    const QVariant first = withAddress ? QVariant(QVariantMap{{"STRASSE", "Weg 3"}, {"PLZ_ORT", "12345"}, {"ORT", "Au"}}) : QVariant(true);
    frmProjekte f({first, kunde});
    f.show();
    QCOMPARE(f.pgfMain->currentIndex(), 1);
    QCOMPARE(f.table()->value("KV_KNUEPF").toInt(), kunde);
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), withAddress ? QString("Weg 3") : QString());
    QCOMPARE(rowText(f.table(), "OBJEKTORT"), withAddress ? QString("Au") : QString());
}

void TestProjects::copyCarriesFormsAndItemsWithNewKeys()
{
    App a;
    const int kunde = a.add("KV", {{"NACHNAME", "Roth"}});
    // ERLEDIGT and the old date are set because they must not be carried over: the copy is
    // expected to be open and dated today.
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "Quelle 1"}, {"KV_KNUEPF", kunde}, {"ERLEDIGT", true}, {"ANGELEGT", QDate(2020, 1, 2)},
                                 {"ANMERKUNG", "Notiz"}});
    a.add("FM", {{"PJ_KNUEPF", src}, {"FM_TYP", 1}, {"CHECKAN", true}, {"CHECK16", true}});
    a.add("FM", {{"PJ_KNUEPF", src}, {"FM_TYP", 11}, {"FM_FELD01", "Sheet"}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 1}, {"WT_MENGE", 2}, {"WT_NETTO", 3.5}, {"WT_BESCHREIBUNG", "Kabel"}});
    // The INDI record is there to show that it stays with the source; the copy is expected to have
    // none.
    a.add("INDI", {{"ID_PROJ", src}, {"ID_FORM", -2}});
    frmProjekte f({src});
    f.show();
    // A pending edit of the source and a pending item reach the copy.
    f.pgfMain->setCurrentIndex(2);
    typeInto(f.txtGrundName->Txt1, "Eigentümer");
    f.pgfMain->setCurrentIndex(3);
    QTest::mouseClick(f.cmdNeu4, Qt::LeftButton);
    f.pgfMain->setCurrentIndex(0);
    // Answers are queued before the click, because the question is asked and answered while the
    // click is still being handled.
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(f.cmdKopieren1, Qt::LeftButton);
    QCOMPARE(f.pgfMain->currentIndex(), 1);
    Cursor* pj = f.table();
    const int copy = pj->value("RECNO").toInt();
    QVERIFY(copy > src);
    QCOMPARE(rowText(pj, "OBJEKTSTRASSE"), QString("Quelle 1"));
    QCOMPARE(rowText(pj, "GRUNDNAME"), QString("Eigentümer"));
    QCOMPARE(rowText(pj, "ANMERKUNG"), QString("Notiz"));
    QCOMPARE(pj->value("KV_KNUEPF").toInt(), kunde);
    QCOMPARE(pj->value("ANGELEGT").toDate(), QDate::currentDate());
    QCOMPARE(pj->value("ERLEDIGT").toBool(), false);
    // The copy keeps the customer's key, yet right after copying the KV cursor is expected at its
    // end.
    QVERIFY(f.session().cursor("KV")->eof());
    QCOMPARE(a.count("FM", "PJ_KNUEPF = ?", {copy}), 2);
    QCOMPARE(a.count("FM", "PJ_KNUEPF = ? AND FM_TYP = 1 AND CHECKAN = 1 AND CHECK16 = 1", {copy}), 1);
    QCOMPARE(a.count("FM", "PJ_KNUEPF = ? AND FM_TYP = 11 AND FM_FELD01 = 'Sheet'", {copy}), 1);
    // Two items: the stored "Kabel" and the one added a moment ago, known by its default text.
    QCOMPARE(a.count("KVWERT", "PJ_KNUEPF = ?", {copy}), 2);
    QCOMPARE(a.count("KVWERT", "PJ_KNUEPF = ? AND WT_BESCHREIBUNG = 'Bitte Text eingeben...'", {copy}), 1);
    QCOMPARE(a.count("INDI", "ID_PROJ = ?", {copy}), 0);
    // New keys everywhere: no key is held twice.
    QCOMPARE(a.scalar("SELECT count(*) - count(DISTINCT RECNO) FROM FM").toInt(), 0);
    // count(*) minus count(DISTINCT key) is the number of surplus keys. Null keys are counted by
    // the first and not by the second, so a missing key would show here as well.
    QCOMPARE(a.scalar("SELECT count(*) - count(DISTINCT WT_RECNO) FROM KVWERT").toInt(), 0);
    QCOMPARE(a.count("FM", "PJ_KNUEPF = ?", {src}), 2);
    // The source holds two items now: copying also stored the pending one under its own project.
    QCOMPARE(a.count("KVWERT", "PJ_KNUEPF = ?", {src}), 2);
}

void TestProjects::copyOfAnUnsavedProject()
{
    App a;
    frmProjekte f;
    f.show();
    QTest::mouseClick(f.cmdNeu1, Qt::LeftButton);
    // The key is already given out while the project is still pending, so it can be compared
    // before anything is stored.
    const int src = f.table()->value("RECNO").toInt();
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(f.cmdKopieren2, Qt::LeftButton);
    const int copy = f.table()->value("RECNO").toInt();
    QVERIFY(copy != src);
    // Nobody stored the source by hand; its form record is found in the database because copying
    // wrote the source first.
    QCOMPARE(a.count("FM", "PJ_KNUEPF = ? AND FM_TYP = 1", {src}), 1);
    QCOMPARE(a.count("FM", "PJ_KNUEPF = ? AND FM_TYP = 1", {copy}), 1);
    QCOMPARE(a.count("PJ"), 2);
}

void TestProjects::copyDeclinedStillShowsPage2()
{
    App a;
    a.add("PJ", {{"OBJEKTSTRASSE", "Quelle 1"}});
    frmProjekte f;
    f.show();
    Dialogs::answer(QMessageBox::No);
    QTest::mouseClick(f.cmdKopieren1, Qt::LeftButton);
    // The page changes whatever the answer is; only the copying depends on Yes.
    QCOMPARE(f.pgfMain->currentIndex(), 1);
    QCOMPARE(a.count("PJ"), 1);
    QVERIFY(Dialogs::shown().contains("Frage: Möchten Sie dieses Projekt kopieren?"));
    // A picker runs with netDepth() above 0, as the picker test shows. After a declined question
    // it has to be back at 0, or the form would stay in that state.
    QCOMPARE(f.netDepth(), 0);
}

void TestProjects::keyServiceFailureMakesNothing_data()
{
    QTest::addColumn<QString>("exhausted");  // the table whose keys are used up
    QTest::addColumn<bool>("copy");
    QTest::newRow("new: no project key") << "PJ" << false;
    QTest::newRow("new: no form key") << "FM" << false;
    QTest::newRow("copy: no project key") << "PJ" << true;
    QTest::newRow("copy: no form key") << "FM" << true;
    QTest::newRow("copy: no item key") << "KVWERT" << true;
}

void TestProjects::keyServiceFailureMakesNothing()
{
    QFETCH(QString, exhausted);
    QFETCH(bool, copy);
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "Quelle"}});
    a.add("FM", {{"PJ_KNUEPF", src}, {"FM_TYP", 1}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 1}});
    // 2147483647 is the largest 32-bit signed integer, so no further key can follow it for this
    // table and the next request fails.
    QVERIFY(a.app->database().connection().exec("INSERT INTO main.NUMMER (ALIAS, ID) VALUES (?, 2147483647)", {exhausted}));
    frmProjekte f({src});
    f.show();
    if (copy) {
        Dialogs::answer(QMessageBox::Yes);
        QVERIFY(!f.copyProject());
    } else {
        QVERIFY(!f.NewProject());
    }
    QVERIFY(Dialogs::shown().last().contains("erschöpft"));
    // The form is expected back on the record it stood on, with no half-made project current.
    QCOMPARE(f.table()->value("RECNO").toInt(), src);
    // Storing after the failure is the real check: a project or form record left in a buffer would
    // be written now and raise one of the counts below. In the KVWERT row the project and form
    // keys are still to be had, and even so nothing of the copy may remain.
    QVERIFY(f.storeChanges());
    QCOMPARE(a.count("PJ"), 1);
    QCOMPARE(a.count("FM"), 1);
    QCOMPARE(a.count("KVWERT"), 1);
}

void TestProjects::copyNeedsTheSourceStored()
{
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "Quelle"}});
    frmProjekte f({src});
    f.show();
    QVERIFY(f.table()->replace("GRUNDNAME", "Mine"));
    // The row changes behind the form's back while its own edit is pending, so storing the source
    // meets a conflict. Copying stores the source first and therefore has to give up, even though
    // the question was answered with Yes.
    QVERIFY(a.app->database().connection().exec("UPDATE main.PJ SET GRUNDNAME = 'Theirs' WHERE RECNO = ?", {src}));
    Dialogs::answer(QMessageBox::Yes);
    QVERIFY(!f.copyProject());
    QCOMPARE(a.count("PJ"), 1);
    QCOMPARE(f.table()->value("GRUNDNAME").toString(), QString("Mine"));  // nothing lost
}

void TestProjects::deletingTheLastLeavesTheNewLastCurrent()
{
    App a;
    a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "B"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "C"}});
    frmProjekte f;
    f.show();
    f.table()->goBottom();
    // A declined deletion leaves the pointer where it was.
    Dialogs::answer(QMessageBox::No);
    QTest::mouseClick(f.cmdDelete1, Qt::LeftButton);
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("C"));
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(f.cmdDelete1, Qt::LeftButton);
    QVERIFY(Dialogs::shown().last().endsWith("löschen?\nVerknüpfungen zu Kunden gehen verloren!"));
    // No record follows the deleted last one, so the pointer moves back to the one before it.
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("B"));
    QVERIFY(f.storeChanges());
    QCOMPARE(a.count("PJ"), 2);
}

void TestProjects::indiIsWrittenAtOnceBesideBufferedTables()
{
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    const int inst = a.add("INST", {{"NAME", "Weiß"}});
    frmProjekte f({src});
    Cursor* indi = f.session().cursor("INDI");
    QCOMPARE(indi->buffering(), Buffering::None);
    QVERIFY(f.table()->replace("GRUNDNAME", "Pending"));
    QVERIFY(indi->appendBlank());
    // INDI is unbuffered, so this reaches the database at once, without storeChanges(). The edit
    // in PJ just before it stays pending, which the next checks tell apart.
    QVERIFY(indi->replaceAll({{"ID", 7}, {"ID_PROJ", src}, {"ID_FORM", -2}, {"ID_INST", inst}}));
    QCOMPARE(a.count("INDI", "ID_PROJ = ?", {src}), 1);
    QCOMPARE(a.count("PJ", "GRUNDNAME = 'Pending'"), 0);
    QVERIFY(f.table()->hasChanges());
    // INST follows whichever of INDI and FM moved last.
    indi->goTop();
    QCOMPARE(f.session().cursor("INST")->value("NAME").toString(), QString("Weiß"));
}

void TestProjects::formRecordsFollowTheProject()
{
    App a;
    const int one = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    const int two = a.add("PJ", {{"OBJEKTSTRASSE", "B"}});
    const int weiss = a.add("INST", {{"NAME", "Weiß"}});
    const int gross = a.add("INST", {{"NAME", "Groß"}});
    // Type 11 is added before type 1, so standing on type 1 after opening comes from the KOMBI
    // order and not from the order of adding.
    a.add("FM", {{"PJ_KNUEPF", one}, {"FM_TYP", 11}});
    a.add("FM", {{"PJ_KNUEPF", one}, {"FM_TYP", 1}, {"IN_KNUEPF", weiss}});
    a.add("FM", {{"PJ_KNUEPF", two}, {"FM_TYP", 1}, {"IN_KNUEPF", gross}});
    a.add("INDI", {{"ID_PROJ", one}, {"ID_FORM", 5}, {"ID_INST", gross}});
    frmProjekte f({one});
    Cursor* fm = f.session().cursor("FM");
    Cursor* inst = f.session().cursor("INST");
    // FM on its first record in KOMBI order: the project's main record; INST follows it.
    QCOMPARE(fm->rowCount(), 2);
    QCOMPARE(fm->value("FM_TYP").toInt(), 1);
    QCOMPARE(inst->value("NAME").toString(), QString("Weiß"));
    // The KOMBI key is the project key padded to ten digits, followed by the type: project 1 with
    // type 11 gives "000000000111". This record has no installer, so the INST cursor has to take
    // its next one from INDI.
    QVERIFY(fm->seek(QString("%1%2").arg(one, 10, 10, QChar('0')).arg(11), "KOMBI"));
    f.session().cursor("INDI")->goTop();
    QCOMPARE(inst->value("NAME").toString(), QString("Groß"));
    fm->goTop();
    QCOMPARE(inst->value("NAME").toString(), QString("Weiß"));
    // Moving the project narrows FM to the one form record of the new project.
    f.table()->seek(two, "RECNO");
    QCOMPARE(fm->rowCount(), 1);
    QCOMPARE(fm->value("PJ_KNUEPF").toInt(), two);
}

void TestProjects::landownerFromCustomer()
{
    App a;
    // The surname alone fills the 40 characters of the field: joined with ", Jo" it has 44, and
    // the cut leaves just the surname.
    const QString surname(40, QChar('N'));
    const int own = a.add("KV", {{"NACHNAME", "Eigen"}});
    const int other = a.add("KV", {{"NACHNAME", surname}, {"VORNAME", " Jo "}, {"STRASSE", "Weg 1"}, {"PLZ_ORT", "11111"}, {"ORT", "Au"},
                                   {"LAND", "D"}, {"TEL", "1"}, {"FAX", "2"}, {"MOBIL", "3"}, {"MAIL", "x@y.de"}});
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}, {"KV_KNUEPF", own}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(2);
    QList<qint64> asked;
    // Stands in for the picker window: it notes the key it is given and returns the chosen one
    // under RECNO. Only the customer picker gets a real key back, so asking for another table
    // would choose nothing.
    frmProjekte::picker = [&](frmProjekte*, const QString& alias, const QVariantMap& p) {
        asked << p.value("RECNO").toLongLong();
        return QVariantMap{{"RECNO", alias == "KV" ? other : 0}};
    };
    QTest::mouseClick(f.cmdAusKunde, Qt::LeftButton);
    // The picker starts with 0 and not with the project's own customer, as the landowner is
    // someone else.
    QCOMPARE(asked, QList<qint64>{0});
    Cursor* pj = f.table();
    QCOMPARE(rowText(pj, "GRUNDNAME"), surname);  // cut to 40
    QCOMPARE(rowText(pj, "GRUNDSTRASSE"), QString("Weg 1"));
    QCOMPARE(rowText(pj, "GRUNDPLZ"), QString("11111"));
    QCOMPARE(rowText(pj, "GRUNDMOBIL"), QString("3"));
    // The customer has a mail address, but it is not among the fields taken over.
    QCOMPARE(rowText(pj, "GRUNDMAIL"), QString());
    // Reading the other customer's data must not move the project: both its link and the KV cursor
    // stay with its own customer.
    QCOMPARE(pj->value("KV_KNUEPF").toInt(), own);
    QCOMPARE(f.session().cursor("KV")->value("RECNO").toInt(), own);
    // A short name is joined with ", ".
    a.app->database().connection().exec("UPDATE main.KV SET NACHNAME = 'Kurz' WHERE RECNO = ?", {other});
    // The surname was changed directly in the database, so the cursor has to read it again before
    // the next click.
    f.session().cursor("KV")->refresh();
    QTest::mouseClick(f.cmdAusKunde, Qt::LeftButton);
    // The blanks around " Jo " are trimmed before joining.
    QCOMPARE(rowText(pj, "GRUNDNAME"), QString("Kurz, Jo"));
    // A cancelled picker (key 0) changes nothing.
    frmProjekte::picker = [](frmProjekte*, const QString&, const QVariantMap& p) { return p; };
    QVERIFY(pj->replace("GRUNDNAME", "Bleibt"));
    QTest::mouseClick(f.cmdAusKunde, Qt::LeftButton);
    QCOMPARE(rowText(pj, "GRUNDNAME"), QString("Bleibt"));
}

void TestProjects::customerAddressNeedsACustomer()
{
    App a;
    const int kunde = a.add("KV", {{"NACHNAME", "Roth"}, {"STRASSE", "Kundenweg 2"}, {"PLZ_ORT", "22222"}, {"ORT", "Bo"}});
    const int with = a.add("PJ", {{"OBJEKTSTRASSE", "Site 1"}, {"KV_KNUEPF", kunde}});
    const int without = a.add("PJ", {{"OBJEKTSTRASSE", "Site 2"}});
    frmProjekte f({without});
    f.show();
    f.pgfMain->setCurrentIndex(2);
    QVERIFY(!f.cmdKundenanschrift->isEnabled());
    // Called directly, past the disabled button: the method itself has to refuse when there is no
    // customer.
    f.KundenanschriftUebernehmen();
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("Site 2"));
    f.table()->seek(with, "RECNO");
    // Moving the cursor alone does not bring the controls up to date; the button and the name box
    // are checked after a refresh.
    f.Refresh();
    QVERIFY(f.cmdKundenanschrift->isEnabled());
    // The box shows first name, blank and surname. This customer has no first name, so the blank
    // leads.
    QCOMPARE(f.txtKundeName->Txt1->text(), QString(" Roth"));
    Dialogs::answer(QMessageBox::No);
    QTest::mouseClick(f.cmdKundenanschrift, Qt::LeftButton);
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("Site 1"));
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(f.cmdKundenanschrift, Qt::LeftButton);
    QVERIFY(Dialogs::shown().last().contains("Möchten Sie die Kundenanschrift als Projektanschrift verwenden?"));
    // The customer's STRASSE, PLZ_ORT and ORT land in the project's OBJEKTSTRASSE, OBJEKTPLZ and
    // OBJEKTORT.
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("Kundenweg 2"));
    QCOMPARE(rowText(f.table(), "OBJEKTPLZ"), QString("22222"));
    QCOMPARE(rowText(f.table(), "OBJEKTORT"), QString("Bo"));
}

void TestProjects::pickersStoreTheKeyAndPosition()
{
    App a;
    const int kunde = a.add("KV", {{"NACHNAME", "Roth"}, {"VORNAME", "Eva"}});
    const int nb = a.add("KP", {{"FIRMA1", "Netze Süd"}, {"TYP", 1}});
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(2);
    QStringList asked;
    // Notes the table, the key passed in and whether netDepth() is raised while the picker runs,
    // so one list checks all three. "KV=0 net" means that no customer was linked yet and the depth
    // was above 0.
    frmProjekte::picker = [&](frmProjekte* form, const QString& alias, const QVariantMap& p) {
        asked << alias + "=" + p.value("RECNO").toString() + (form->netDepth() > 0 ? " net" : "");
        return QVariantMap{{"RECNO", alias == "KV" ? kunde : nb}};
    };
    QTest::mouseClick(f.cmdKunde, Qt::LeftButton);
    QTest::mouseClick(f.cmdNB, Qt::LeftButton);
    QCOMPARE(asked, (QStringList{"KV=0 net", "KP=0 net"}));
    QCOMPARE(f.table()->value("KV_KNUEPF").toInt(), kunde);
    QCOMPARE(f.table()->value("KP_KNUEPF").toInt(), nb);
    QCOMPARE(f.txtKundeName->Txt1->text(), QString("Eva Roth"));
    QCOMPARE(f.findChild<txtlbl*>("txtNB")->Txt1->text(), QString("Netze Süd"));
    // Column 7 shows the linked customer's surname, so the grid has to follow the new key as well.
    QCOMPARE(f.grdProjekte->model()->index(0, 7).data().toString(), QString("Roth"));
    // Cancelled: the key it was given comes back.
    frmProjekte::picker = [](frmProjekte*, const QString&, const QVariantMap& p) { return p; };
    QTest::mouseClick(f.cmdKunde, Qt::LeftButton);
    QCOMPARE(f.table()->value("KV_KNUEPF").toInt(), kunde);
}

void TestProjects::streetLookupSkipsTheOwnSite()
{
    App a;
    // The customer has the same address as the project itself. The project's own entry is left out
    // of the list, but the customer's still brings "Lindenweg" in.
    a.add("KV", {{"NACHNAME", "Nachbar"}, {"STRASSE", "Lindenweg 4"}, {"PLZ_ORT", "33333"}, {"ORT", "Ort"}});
    const int own = a.add("PJ", {{"OBJEKTSTRASSE", "Lindenweg 4"}, {"OBJEKTPLZ", "33333"}, {"OBJEKTORT", "Ort"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "Lindenallee 1"}, {"OBJEKTPLZ", "44444"}, {"OBJEKTORT", "Dort"}});
    frmProjekte f({own});
    f.show();
    f.pgfMain->setCurrentIndex(1);
    QStringList got;
    bool seen = false;
    // Armed before the text is entered, since the picker blocks once it opens. The list is copied
    // out first, because the window is gone after Return.
    whenModal<frmStrassen>(&seen, [&](frmStrassen* p) {
        Cursor* c = p->session().cursor("Ans_Strassen");
        for (int i = 0; i < c->rowCount(); ++i)
            got << c->valueAt(i, 0).toString() + "/" + c->valueAt(i, 1).toString();
        // Take the customer's row, which is the own address too.
        p->lstStrassen->setFocus();
        // The list is sorted by street, so the last row is "Lindenweg", after "Lindenallee".
        c->goBottom();
        QTest::keyClick(p->lstStrassen, Qt::Key_Return);
    });
    f.txtStrasse->Txt1->setFocus();
    f.txtStrasse->Txt1->setText("Lind");
    // setText() emits no textEdited, so it is sent by hand. The look-up then runs from the event
    // loop, which is why processEvents() follows.
    Q_EMIT f.txtStrasse->Txt1->textEdited("Lind");
    QApplication::processEvents();
    QVERIFY(seen);
    QCOMPARE(got, (QStringList{"Lindenallee/44444", "Lindenweg/33333"}));
    QCOMPARE(rowText(f.table(), "OBJEKTPLZ"), QString("33333"));
    // The street comes without its house number and with a blank after it.
    QCOMPARE(f.txtStrasse->Txt1->text(), QString("Lindenweg "));
    QCOMPARE(f.session().selectedAlias(), QString("PJ"));
    QVERIFY(f.lActivate);
}

void TestProjects::streetKeysWaitingBeforeThePickerAreKept_data()
{
    // "enstr" makes nine characters of "Lind", so no picker may open. "e<" goes through "Linde"
    // back to "Lind", which has four again, so exactly one opens.
    QTest::addColumn<QString>("waiting");  // keys on their way when the look-up for "Lind" runs; '<' is Backspace
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("opens");
    QTest::newRow("typed on") << "enstr" << "Lindenstr" << false;
    QTest::newRow("back to four") << "e<" << "Lind" << true;
}

void TestProjects::streetKeysWaitingBeforeThePickerAreKept()
{
    QFETCH(QString, waiting);
    QFETCH(QString, field);
    QFETCH(bool, opens);
    App a;
    a.add("KV", {{"NACHNAME", "Nachbar"}, {"STRASSE", "Lindenstraße 4"}, {"PLZ_ORT", "33333"}, {"ORT", "Ort"}});
    const int own = a.add("PJ", {{"OBJEKTSTRASSE", ""}});
    frmProjekte f({own});
    f.show();
    f.pgfMain->setCurrentIndex(1);
    QLineEdit* box = f.txtStrasse->Txt1;
    box->setFocus();
    // Those keys belong in the field before any picker blocks the window; a picker opens only
    // when the field then holds four characters.
    int opened = 0;
    QString heldWhenOpened;
    // An interval of 0 fires on each pass of the event loop, also inside a dialog's own loop. The
    // timer can therefore reject a picker as soon as it shows and note what the field held at that
    // moment.
    auto* watchModal = new QTimer(&f);
    QObject::connect(watchModal, &QTimer::timeout, &f, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            heldWhenOpened = box->text();
            d->reject();
        }
    });
    watchModal->start(0);
    // These keys are delivered at once, while the ones below are only posted. They wait in the
    // queue as if the user had typed on before the look-up could run.
    QTest::keyClicks(box, "Lind");
    for (const QChar ch : waiting) {
        // Holds for the letters a to z only: 'e' is 4 after 'a', which gives Key_A + 4 = Key_E.
        const int key = ch == QLatin1Char('<') ? int(Qt::Key_Backspace) : Qt::Key_A + (ch.unicode() - 'a');
        const QString text = ch == QLatin1Char('<') ? QString() : QString(ch);
        // postEvent() takes ownership and deletes the event after delivery, so it has to come from
        // the heap.
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    QTRY_COMPARE(box->text(), field);
    // In the "back to four" row the field reads "Lind" before the posted keys arrive, so the wait
    // above can end at once. Waiting for the picker makes sure they have been handled.
    if (opens)
        QTRY_COMPARE(opened, 1);
    // Gives a late or second picker time to show up before the count is compared.
    QTest::qWait(50);
    watchModal->stop();
    QCOMPARE(opened, opens ? 1 : 0);
    if (opens)
        QCOMPARE(heldWhenOpened, QString("Lind"));
    QCOMPARE(box->text(), field);
    QVERIFY(f.lActivate);
}

void TestProjects::customerColumnSearch()
{
    App a;
    // By street the customers run mann, Maier, mann. "ma" fits all three projects, "mann" only A
    // and C.
    const int maier = a.add("KV", {{"NACHNAME", "Maier"}});
    const int mann = a.add("KV", {{"NACHNAME", "mann"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "A"}, {"KV_KNUEPF", mann}});
    a.add("PJ", {{"OBJEKTSTRASSE", "B"}, {"KV_KNUEPF", maier}});
    a.add("PJ", {{"OBJEKTSTRASSE", "C"}, {"KV_KNUEPF", mann}});
    frmProjekte f;
    f.show();
    MyHeader* h = f.grdProjekte->column(7)->MyHeader1;
    QCOMPARE(f.grdProjekte->model()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Kunde"));
    // Clicking the header asks for a search term; this is the answer to that question.
    Dialogs::answer(QString("ma"));
    h->Click();
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("A"));
    // The same term in other letters counts as unchanged, so the search goes on after A and finds
    // Maier in B.
    Dialogs::answer(QString("MA"));
    h->Click();
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("B"));
    // A new term starts from the top again.
    Dialogs::answer(QString("mann"));
    h->Click();
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("A"));
    Dialogs::answer(QString("mann"));
    h->Click();
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("C"));
    // No match is left after C. The search reports that and leaves the pointer on C instead of
    // starting over.
    Dialogs::answer(QString("mann"));
    h->Click();
    QVERIFY(Dialogs::shown().last().contains("nicht gefunden"));
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), QString("C"));
}

void TestProjects::notesCaptionTurnsRed()
{
    App a;
    const int with = a.add("PJ", {{"OBJEKTSTRASSE", "A"}, {"ANMERKUNG", "Achtung Hund"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "B"}});
    frmProjekte f({with});
    f.show();
    // The colour is set on refresh, so each move of the pointer is followed by one before the tab
    // is checked.
    f.Refresh();
    QCOMPARE(f.pgfMain->tabBar()->tabTextColor(4), QColor(255, 0, 0));
    f.table()->skip();
    f.Refresh();
    QCOMPARE(f.pgfMain->tabBar()->tabTextColor(4), QColor(0, 0, 0));
}

void TestProjects::itemsOrderAfterDelete()
{
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(3);
    Cursor* w = f.session().cursor("vKVWert");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(f.cmdNeu4, Qt::LeftButton);
    // New items are numbered on from the highest, so three clicks give 1, 2 and 3, and the last
    // one made is current.
    QCOMPARE(w->value("WT_ORDER").toInt(), 3);
    QCOMPARE(f.cboEinheit->Cbo1->currentText(), QString("St."));
    QCOMPARE(f.txtBeschreibung->Txt1->text(), QString("Bitte Text eingeben..."));
    // The cursor waits in the quantity box, so a new item can be filled in at once.
    QCOMPARE(f.focusWidget(), f.txtMenge->Txt1);
    QStringList units;
    for (int i = 0; i < f.cboEinheit->Cbo1->count(); ++i)
        units << f.cboEinheit->Cbo1->itemText(i);
    QCOMPARE(units, (QStringList{"St.", "Std.", "AW", "mtr", "kg"}));
    w->goTop();
    // Goes to the middle item, so that deleting it leaves a gap in the numbers.
    w->skip();
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(f.cmdDelete4, Qt::LeftButton);
    QTest::mouseClick(f.cmdNeu4, Qt::LeftButton);
    // Highest number plus one, 3 + 1 = 4. Counting the two remaining items would give 3, which is
    // already taken.
    QCOMPARE(w->value("WT_ORDER").toInt(), 4);
    f.pgfMain->setCurrentIndex(0);  // leaving the page stores the items
    QCOMPARE(a.scalar("SELECT group_concat(WT_ORDER) FROM (SELECT WT_ORDER FROM KVWERT ORDER BY WT_ORDER)").toString(), QString("1,3,4"));
}

void TestProjects::itemTotalsAreExact_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("menge");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("total");  // with one item 1 x 0,10 beside it
    QTest::newRow("1 -> 3 at 12,50") << 12.5 << "3" << "37,50" << "37,60";
    // As doubles, three times 0.1 is not exactly 0.3, so this row shows whether the sum is kept in
    // whole numbers.
    QTest::newRow("tenths add up exactly") << 0.1 << "3" << "0,30" << "0,40";
    // 99999.99 x 999.99 is 99998990.0001. The boxes show two decimals, so the line reads
    // 99.998.990,00 and the total with the other item 99.998.990,10.
    QTest::newRow("beyond 8.2 in the line") << 99999.99 << "999,99" << "99.998.990,00" << "99.998.990,10";
    QTest::newRow("ten thousand and more") << 5000.0 << "2,5" << "12.500,00" << "12.500,10";
}

void TestProjects::itemTotalsAreExact()
{
    QFETCH(double, price);
    QFETCH(QString, menge);
    QFETCH(QString, line);
    QFETCH(QString, total);
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 1}, {"WT_MENGE", 1}, {"WT_NETTO", 0.1}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 2}, {"WT_MENGE", 1}, {"WT_NETTO", price}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(3);
    Cursor* w = f.session().cursor("vKVWert");
    // The item with the price under test is the second; the refresh then shows it in the boxes
    // that are typed into.
    w->goBottom();
    f.Refresh();
    const qint64 before = f.GetGesamtKosten();
    typeInto(f.txtMenge->Txt1, menge);
    QCOMPARE(f.txtSumme->Txt1->text(), line);
    QCOMPARE(f.txtGesamt->Txt1->text(), total);
    // Row 1 is the second item and column 4 its sum. The grid has to show the new amount while the
    // edit is still pending.
    QCOMPARE(f.grdWert->model()->index(1, 4).data().toString(), line);
    for (int c : {0, 3, 4})  // amounts right-aligned, the text left
        QVERIFY(Qt::Alignment(f.grdWert->model()->index(1, c).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    QVERIFY(Qt::Alignment(f.grdWert->model()->index(1, 2).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignLeft);
    QCOMPARE(w->position(), 1);  // the total moves no pointer
    // Price and quantity have two decimals each, so their product needs four and the total counts
    // in ten-thousandths. Going from 1 to 3 at 12,50 adds 2 x 12.50 = 25.00, that is 250000. The
    // other rows change by other amounts and are left out.
    if (QTest::currentDataTag() == QByteArray("1 -> 3 at 12,50"))
        QCOMPARE(f.GetGesamtKosten() - before, qint64(250000));  // 25,00 in ten-thousandths
}

void TestProjects::amountsReadAsGermanNumbers_data()
{
    // '#' is the keypad's point.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("stored");
    QTest::newRow("thousands point and comma") << "WT_NETTO" << "1.500,00" << 1500.0;
    QTest::newRow("thousands point with cents") << "WT_NETTO" << "1.234,56" << 1234.56;
    // Three digits after a lone point make it a thousands point; two digits, as in the next row,
    // make it a decimal one.
    QTest::newRow("thousands point alone") << "WT_NETTO" << "1.500" << 1500.0;
    QTest::newRow("point before two digits") << "WT_NETTO" << "12.50" << 12.5;
    // The keypad's point enters a comma, so these keys spell "1,500", which is 1.5 and not 1500.
    QTest::newRow("keypad point is the comma") << "WT_NETTO" << "1#500" << 1.5;
    QTest::newRow("quantity with the keypad") << "WT_MENGE" << "2#5" << 2.5;
}

void TestProjects::amountsReadAsGermanNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(double, stored);
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 1}, {"WT_MENGE", 1}, {"WT_NETTO", 7}});
    frmProjekte f({src});
    f.show();
    f.activateWindow();
    // Focus changes only work in an active window, and the value is taken over when the box loses
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.pgfMain->setCurrentIndex(3);
    txt* box = field == QLatin1String("WT_MENGE") ? f.txtMenge->Txt1 : f.txtNetto->Txt1;
    box->setFocus();
    box->selectAll();
    // Each key is sent singly, so that the box handles it as typing. Only the keypad modifier
    // tells the keypad's point from the one on the main keys.
    for (QChar c : keys) {
        if (c == QLatin1Char('#'))
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Period, QStringLiteral("."), Qt::KeypadModifier);
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Leaving the box ends the edit and stores the amount in the item.
    f.txtBeschreibung->Txt1->setFocus();
    QVERIFY(Dialogs::shown().isEmpty());
    QCOMPARE(f.session().cursor("vKVWert")->value(field).toDouble(), stored);
}

void TestProjects::amountOutOfRangeNamesTheCaption()
{
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 1}, {"WT_MENGE", 1}, {"WT_NETTO", 7}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(3);
    // A point before three digits is a thousands point, so this is 1000 and lies above the limit
    // of 999,99. Read as 1.0 it would fit.
    typeInto(f.txtMenge->Txt1, "1.000");
    QCOMPARE(Dialogs::shown().value(0), QString("Info: Der Wert „1.000“ passt nicht in das Feld Menge: erlaubt sind -99,99 bis 999,99."));
    // The refused entry leaves the old quantity in the item.
    QCOMPARE(f.session().cursor("vKVWert")->value("WT_MENGE").toDouble(), 1.0);
}

void TestProjects::deletedItemNoLongerCounts()
{
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 1}, {"WT_MENGE", 2}, {"WT_NETTO", 10}});
    a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 2}, {"WT_MENGE", 1}, {"WT_NETTO", 5}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(3);
    // 2 x 10 + 1 x 5 = 25. The page opens on the first item, so deleting it leaves 5.
    QCOMPARE(f.txtGesamt->Txt1->text(), QString("25,00"));
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(f.cmdDelete4, Qt::LeftButton);
    QCOMPARE(f.txtGesamt->Txt1->text(), QString("5,00"));
    QCOMPARE(f.netDepth(), 0);
}

void TestProjects::page4FollowsTheCurrentProject()
{
    App a;
    const int one = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    const int two = a.add("PJ", {{"OBJEKTSTRASSE", "B"}});
    a.add("KVWERT", {{"PJ_KNUEPF", one}, {"WT_ORDER", 1}, {"WT_BESCHREIBUNG", "Eins"}});
    a.add("KVWERT", {{"PJ_KNUEPF", two}, {"WT_ORDER", 1}, {"WT_BESCHREIBUNG", "Zwei"}});
    a.add("KVWERT", {{"PJ_KNUEPF", two}, {"WT_ORDER", 2}, {"WT_BESCHREIBUNG", "Drei"}});
    frmProjekte f({one});
    f.show();
    f.pgfMain->setCurrentIndex(3);
    // The pointer is used to the end of the test: the cursor stays the same object when the items
    // of another project are read into it.
    Cursor* w = f.session().cursor("vKVWert");
    QCOMPARE(w->rowCount(), 1);
    // A pending edit is stored when the page is left, before another project's items are read.
    typeInto(f.txtBeschreibung->Txt1, "Eins geändert");
    f.pgfMain->setCurrentIndex(0);
    QCOMPARE(a.count("KVWERT", "WT_BESCHREIBUNG = 'Eins geändert'"), 1);
    f.table()->seek(two, "RECNO");
    // The project moved while another page was showing; opening the page has to bring the items of
    // the new one.
    f.pgfMain->setCurrentIndex(3);
    QCOMPARE(w->rowCount(), 2);
    QCOMPARE(f.txtBeschreibung->Txt1->text(), QString("Zwei"));
    QCOMPARE(f.grdWert->model()->rowCount(), 2);
    // The project moving while the page shows re-reads the items too.
    typeInto(f.txtBeschreibung->Txt1, "Zwei geändert");
    f.table()->seek(one, "RECNO");
    QCOMPARE(w->rowCount(), 1);
    // Re-reading drops what the cursor held, so the pending text has to be stored first, under the
    // old project.
    QCOMPARE(a.count("KVWERT", "WT_BESCHREIBUNG = 'Zwei geändert'"), 1);
}

void TestProjects::storingOnPage4WritesEachItemOnce()
{
    App a;
    a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    frmProjekte f;
    f.show();
    QTest::mouseClick(f.cmdNeu1, Qt::LeftButton);  // a new project, still pending
    f.pgfMain->setCurrentIndex(3);
    QTest::mouseClick(f.cmdNeu4, Qt::LeftButton);
    QTest::mouseClick(f.cmdNeu4, Qt::LeftButton);
    // The project, its form record and both items are pending together. Exactly two rows for two
    // clicks show that the items are not written a second time by another path.
    QVERIFY(f.storeChanges());
    QCOMPARE(a.count("PJ"), 2);
    QCOMPARE(a.count("KVWERT"), 2);
    QCOMPARE(f.session().cursor("vKVWert")->rowCount(), 2);
}

void TestProjects::newItemNeedsAProject()
{
    App a;
    frmProjekte f;
    f.show();
    f.pgfMain->setCurrentIndex(3);
    // Both buttons stay enabled; without a project no item is made, and deleting on the
    // empty list asks, then has nothing to mark.
    QVERIFY(f.cmdNeu4->isEnabled());
    QVERIFY(f.cmdDelete4->isEnabled());
    QTest::mouseClick(f.cmdNeu4, Qt::LeftButton);
    QCOMPARE(f.session().cursor("vKVWert")->rowCount(), 0);
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(f.cmdDelete4, Qt::LeftButton);
    // Only the question was shown, so the earlier click on the button for new items passed without
    // a message.
    QCOMPARE(Dialogs::shown(), QStringList{"Frage: Möchten Sie diesen Datensatz wirklich löschen?"});
    QCOMPARE(f.netDepth(), 0);
    QVERIFY(f.storeChanges());
    QCOMPARE(a.count("KVWERT"), 0);
}

void TestProjects::customerFormOpensTheProjectForm()
{
    App a;
    const QVariantMap none;
    const int kunde = a.add("KV", {{"NACHNAME", "Roth"}, {"STRASSE", "Weg 7"}, {"PLZ_ORT", "55555"}, {"ORT", "Ez"}});
    const int project = a.add("PJ", {{"OBJEKTSTRASSE", "Zweig 1"}, {"KV_KNUEPF", kunde}});
    a.add("PJ", {{"OBJEKTSTRASSE", "Ast 1"}});
    // The customer window knows the project window only through this hook; it reports whether a
    // window came up.
    frmKunden::openProjects = [](frmKunden* k, const QVariantList& params) { return openProjectForm(k, params) != nullptr; };
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* k = new frmKunden;
    k->showIn(&area);
    // The customer is chosen before its fifth page is opened, where the projects and their buttons
    // are.
    k->table()->seek(kunde, "RECNO");
    k->pgfMain->setCurrentIndex(4);
    QVERIFY(k->cmdAuswaehlen->isEnabled());
    QTest::mouseClick(k->cmdAuswaehlen, Qt::LeftButton);
    // Counts the windows afresh on each call, since the steps below close and open them.
    auto projectWindows = [&area] {
        QList<frmProjekte*> l;
        for (QMdiSubWindow* w : area.subWindowList())
            if (auto* f = qobject_cast<frmProjekte*>(w->widget()))
                l << f;
        return l;
    };
    QCOMPARE(projectWindows().size(), 1);
    QCOMPARE(projectWindows()[0]->table()->value("RECNO").toInt(), project);
    // Cancel opens nothing and leaves the open window alone.
    QPointer<frmProjekte> first = projectWindows()[0];
    Dialogs::answer(QMessageBox::Cancel);
    QTest::mouseClick(k->cmdNeuProjekt, Qt::LeftButton);
    QCOMPARE(projectWindows().size(), 1);
    QVERIFY(first);
    // An open window whose edits cannot be stored stays, and no second one opens.
    QVERIFY(first->table()->replace("GRUNDNAME", "Mine"));
    // Changes the row behind the open window, so its pending "Mine" can no longer be stored.
    a.app->database().connection().exec("UPDATE main.PJ SET GRUNDNAME = 'Theirs' WHERE RECNO = ?", {project});
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(k->cmdNeuProjekt, Qt::LeftButton);
    // A window closed with deleteLater() stays in the list until its deferred deletion is handled,
    // which a test has to force before it counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(projectWindows().size(), 1);
    QVERIFY(first);
    QCOMPARE(projectWindows()[0], first.data());
    QVERIFY(Dialogs::shown().join("\n").contains("Theirs"));
    // Gives up the edit that could not be stored; with it pending, the window would refuse to
    // close again.
    first->table()->revert();
    // Yes: the old window closes, a new project of this customer with its address opens on page 2.
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(k->cmdNeuProjekt, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(projectWindows().size(), 1);
    frmProjekte* f = projectWindows()[0];
    QVERIFY(f != first.data());
    QCOMPARE(f->pgfMain->currentIndex(), 1);
    QCOMPARE(f->table()->value("KV_KNUEPF").toInt(), kunde);
    QCOMPARE(rowText(f->table(), "OBJEKTSTRASSE"), QString("Weg 7"));
    // init() does not reset this hook. Left set, it would also let the later check that
    // registerProjects() installs it pass by itself.
    frmKunden::openProjects = nullptr;
    Q_UNUSED(none);
}

void TestProjects::letterButtonWithoutRecordDoesNothing()
{
    App a;
    frmProjekte f;
    f.show();
    int letters = 0;
    // With the hook set, letters are counted instead of opening a window. It refers to the local
    // counter, so it has to be cleared before the test ends.
    frmProjekte::letterWriter = [&letters](frmProjekte*, const cusWord&) { ++letters; };
    f.Refresh();
    f.Brief("PJ");
    f.Brief("KV");
    QCOMPARE(letters, 0);
    QVERIFY(!f.txtGrundName->Cmd1->isEnabled());
    a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    // A second form, because the first one opened before the project was added. The call reaches
    // the writer here, which shows that the missing record held it back above.
    frmProjekte g;
    g.Brief("PJ");
    QCOMPARE(letters, 1);
    frmProjekte::letterWriter = nullptr;
}

void TestProjects::letterButtonsAddressOwnerAndCustomer()
{
    App a;
    const int kunde = a.add("KV", {{"NACHNAME", "Roth"}});
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "Quelle 1"}, {"KV_KNUEPF", kunde}, {"GRUNDNAME", "Kühn"}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(2);
    struct Case {
        txtlblcmd* button;
        QString alias;
        int key;
        QString name1;
    };
    // The landowner's letter is built on the project record and names the field GRUNDNAME for the
    // name; the customer's uses the KV record and leaves the field name empty.
    for (const Case& c : {Case{f.txtGrundName, "PJ", src, "GRUNDNAME"}, Case{f.txtKundeName, "KV", kunde, ""}}) {
        QVERIFY(c.button->Cmd1->isEnabled());
        bool seen = false;
        cusWord got;
        int net = 0;
        // Armed before the click, since the letter window is modal. Its parameters are copied out
        // before it is closed, and netDepth() is read while it is still open.
        test::whenLetterForm(
            [&](frmSerienbrief* l) {
                got = l->oParam1;
                net = f.netDepth();
                QTest::mouseClick(l->cmdExit, Qt::LeftButton);
            },
            &seen);
        QTest::mouseClick(c.button->Cmd1, Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(got.cAlias, c.alias);
        QCOMPARE(got.nID, qint64(c.key));
        QCOMPARE(got.Name1, c.name1);
        QVERIFY(net > 0);
        // Closing the letter has to bring the depth down again, or the second round would start
        // with it raised.
        QCOMPARE(f.netDepth(), 0);
        QCOMPARE(Dialogs::shown(), QStringList());
    }
    // the landowner of a new project: the modal step stores the project first, so the letter has it
    f.pgfMain->setCurrentIndex(0);
    f.New();
    f.pgfMain->setCurrentIndex(2);
    bool seen = false;
    test::whenLetterForm([](frmSerienbrief*) {}, &seen);
    f.Brief("PJ");
    QTest::qWait(100);
    QVERIFY(seen);
    QCOMPARE(Dialogs::shown(), QStringList());
    // Nothing is left pending, so the new project was stored on the way to the letter.
    QVERIFY(!f.session().hasChanges());
}

void TestProjects::menuAndToolbarOpenOneWindow()
{
    QTemporaryDir dir;
    {
        Startup s(dir.path());
        s.splashMs = 0;
        // Both modules are registered, as the project module also installs the hook that the
        // customer window uses.
        s.registerScreens = [](MainWindow* w) {
            registerAddressBook(w);
            registerProjects(w);
        };
        QVERIFY(s.prepare());
        MainWindow* w = s.mainWindow();
        QAction* bar = w->action("barProjekte");
        QAction* button = w->toolbar()->findChild<QAction*>("Cmd1");
        QVERIFY(bar->isEnabled());
        QVERIFY(button->isEnabled());
        bar->trigger();
        // The second trigger has to bring up the window the first one opened, so the count below
        // stays at one.
        button->trigger();
        int count = 0;
        for (QMdiSubWindow* sub : w->area()->subWindowList())
            count += sub->objectName() == "frmProjekte";
        QCOMPARE(count, 1);
        QVERIFY(frmKunden::openProjects);
        frmKunden::openProjects = nullptr;
    }
    // Deleted only after the inner block has ended, so that the startup object and its main window
    // are gone before the application object.
    delete goApp;
}

void TestProjects::gridOpensPage2AndSeeksPerColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("street");  // of the project found
    QTest::newRow("street") << 0 << "Bu" << "Buchenweg 2";
    // The postcodes are not in street order: "2" fits 20000, which belongs to the first street,
    // while 10000 comes first by postcode.
    QTest::newRow("postcode") << 1 << "2" << "Amselweg 1";
    // A small "z" has to find "Zell", so the seek ignores case.
    QTest::newRow("town") << 2 << "z" << "Zederweg 3";
    QTest::newRow("user") << 3 << "k" << "Buchenweg 2";
    QTest::newRow("plot") << 4 << "F" << "Zederweg 3";
    QTest::newRow("area") << 5 << "n" << "Amselweg 1";
    QTest::newRow("meter") << 6 << "9" << "Buchenweg 2";
}

void TestProjects::gridOpensPage2AndSeeksPerColumn()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, street);
    App a;
    a.add("PJ", {{"OBJEKTSTRASSE", "Amselweg 1"}, {"OBJEKTPLZ", "20000"}, {"OBJEKTORT", "Aue"}, {"OBJEKTBAUGEBIET", "Nord"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "Buchenweg 2"}, {"OBJEKTPLZ", "10000"}, {"OBJEKTORT", "Berg"}, {"ANSCHLUSSNUTZER", "Kern"},
                 {"OBJEKTEVUNR", "9911"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "Zederweg 3"}, {"OBJEKTPLZ", "30000"}, {"OBJEKTORT", "Zell"}, {"OBJEKTFLUR", "Flur 7"}});
    frmProjekte f;
    f.show();
    grd* g = f.grdProjekte;
    QVERIFY(g->column(column)->Ingrid1->lIngridActive);
    // The customer column does not seek while typing; it has the search behind its header instead.
    QVERIFY(!g->column(7)->Ingrid1->lIngridActive);
    g->setFocus();
    // The column of the current cell decides which field the typed letters are looked up in.
    g->setCurrentIndex(g->model()->index(0, column));
    // The letters add up to one term: in the street column "B" and "u" together look for "Bu".
    for (QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, g, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(rowText(f.table(), "OBJEKTSTRASSE"), street);
    QCOMPARE(g->frozenColumns(), 2);
    // Return opens the found project on page 2, and a double click does the same from page 1
    // below.
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(f.pgfMain->currentIndex(), 1);
    QCOMPARE(f.txtStrasse->Txt1->text(), street);
    f.pgfMain->setCurrentIndex(0);
    g->DblClick();
    QCOMPARE(f.pgfMain->currentIndex(), 1);
}

void TestProjects::itemsThatCannotBeStoredAreReported()
{
    App a;
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "A"}});
    const int item = a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", 1}, {"WT_BESCHREIBUNG", "Eins"}});
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(3);
    typeInto(f.txtBeschreibung->Txt1, "Meins");
    // Another workstation changed the item meanwhile.
    a.app->database().connection().exec("UPDATE main.KVWERT SET WT_BESCHREIBUNG = 'Deins' WHERE WT_RECNO = ?", {item});
    // Leaving the page stores the items. The row no longer matches what the form read, so this
    // ends in a message.
    f.pgfMain->setCurrentIndex(0);
    QVERIFY(Dialogs::shown().join("\n").contains("nicht gespeichert"));
    Cursor* w = f.session().cursor("vKVWert");
    QVERIFY(w->hasChanges());  // nothing dropped
    QCOMPARE(w->value("WT_BESCHREIBUNG").toString(), QString("Meins"));
    // The other workstation's text is still in the database: the conflict overwrites neither side.
    QCOMPARE(a.count("KVWERT", "WT_BESCHREIBUNG = 'Deins'"), 1);
}

QTEST_MAIN(TestProjects)
#include "tst_projects.moc"
