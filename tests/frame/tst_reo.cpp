/*
 * Drives the reorganisation dialog and the Reorganisation class against a real SQLite database in
 * a temporary folder. App builds the application object and fills in sample rows; its run() ticks
 * the boxes, clicks the button and tells whether the dialog stayed open, which here means the run
 * was refused. The tests then compare the recorded dialog texts with what the tables hold. Tests
 * that need the single findings, orphans or failures call Reorganisation directly. The refusal
 * tests keep a second window, process or connection on the same data during the run.
 */
#include "dialogs.h"
#include "frameforms.h"
#include "frmreo.h"
#include "mainwindow.h"
#include "oapp.h"
#include "presence.h"
#include "reorganisation.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace talvika;

namespace {

// A program folder with goApp on a real daten.db holding a few marked and unmarked rows.
struct App {
    // Declared before app because members are destroyed in reverse order: the application object
    // goes first, then the folder its database lies in.
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    App()
    {
        app = std::make_unique<oApp>(dir.path());
        goApp = app.get();
        app->My1Time();
        app->ProfilCheck();
        // Drops whatever was recorded before, so that Dialogs::shown() holds the messages of this
        // test alone and its size can be compared.
        Dialogs::clear();
    }
    // The body runs before the members are destroyed, so goApp never points to an application
    // object that is already gone.
    ~App() { goApp = nullptr; }
    SqliteConnection& sql() { return app->database().connection(); }
    // QVERIFY2 returns from the enclosing function, which must therefore be void. A failing
    // statement marks the test as failed, but the caller carries on with its next line.
    void exec(const QString& s, const QVariantList& p = {}) { QVERIFY2(sql().exec(s, p), qPrintable(sql().lastError())); }
    // The argument is everything after "main.": a quoted table name, with a WHERE clause if
    // wanted. Rows marked as deleted are counted too unless the condition leaves them out.
    int count(const QString& where) { return sql().scalar(QStringLiteral("SELECT count(*) FROM main.") + where).toInt(); }
    // Customers 1 (marked) and 2, projects 10 (of customer 1) and 11 (marked, of customer 2)
    // with a form record each, two stored window positions. Keys as the program writes them:
    // a customer's KV_KNUEPF is its own RECNO, a project's PJ_KNUEPF stays 0.
    void fill()
    {
        // One row of KV and one of PJ are marked, so packing these tables removes 2 rows. That
        // leaves one orphan of each kind: project 10 loses customer 1, and form record 21 loses
        // project 11. The sort keys are not filled in here, so a test can see them being built.
        exec(QStringLiteral("INSERT INTO main.\"KV\" (\"RECNO\", \"KV_KNUEPF\", \"NACHNAME\", \"_DELETED\") VALUES (1, 1, 'Gelöscht', 1), (2, 2, 'Ähnlich', 0)"));
        exec(QStringLiteral("INSERT INTO main.\"PJ\" (\"RECNO\", \"KV_KNUEPF\", \"_DELETED\") VALUES (10, 1, 0), (11, 2, 1)"));
        exec(QStringLiteral("INSERT INTO main.\"FM\" (\"RECNO\", \"PJ_KNUEPF\", \"FM_TYP\") VALUES (20, 10, 1), (21, 11, 1)"));
        exec(QStringLiteral("INSERT INTO main.\"FORMPOS\" (\"FPNAME\", \"FPID\", \"FPLEFT\") VALUES ('frmKunden', 1, 10), ('frmKunden', 2, 20)"));
    }
    // Runs the dialog with the given boxes ticked, shown in an area so that its place is kept.
    bool run(bool dbc, bool dbf, bool formPos, QMdiArea* area = nullptr)
    {
        auto* f = new frmReo;
        // Two signs of closing are watched: the QPointer turns null once the form is deleted, and
        // the flag is set when the form is released but its object still exists.
        QPointer<frmReo> form(f);
        bool released = false;
        QObject::connect(f, &frmmain::released, f, [&released] { released = true; });
        QMdiArea own;
        f->showIn(area ? area : &own);
        f->chkDBC->setChecked(dbc);
        f->chkDBF->setChecked(dbf);
        f->chkFormPos->setChecked(formPos);
        QTest::mouseClick(f->cmdPgDn, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Taken before the clean-up below, since the Release() there would make a refused dialog
        // look like one that closed itself.
        const bool stillOpen = form && !released;
        if (form)
            form->Release();
        QCoreApplication::processEvents();
        return stillOpen;
    }
};

} // namespace

class TestReo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuBarOpensTheDialog();
    void dialogShowsItsBoxesAndTexts();
    void noBoxTickedOnlyCloses();
    void onlyFormPositionsEmptiesThePositionsAndNothingElse();
    void packRemovesMarkedRowsKeepsKeysAndReportsOrphans();
    void secondRunPacksNothing();
    void validationReportsAndRepairsNothing();
    void everyLinkIsCheckedByItsKey_data();
    void everyLinkIsCheckedByItsKey();
    void aCheckThatCannotBeMadeIsAFailure();
    void aFailedTableIsReportedAndTheOthersAreDone();
    void refusesWhileAnotherWindowHoldsTables();
    void refusesWhileAnotherProcessRunsOnTheData();
    void aCrashedProgramOfThisComputerDoesNotCount();
    void refusesWhenTheFileCannotBeLocked();
};

void TestReo::menuBarOpensTheDialog()
{
    QTemporaryDir dir;
    // Goes through Startup instead of App because the entry belongs to the main window, which
    // prepare() must have made before mainWindow() is used.
    Startup s(dir.path());
    s.splashMs = 0;
    QVERIFY(s.prepare());
    QAction* bar = s.mainWindow()->action(QStringLiteral("barReo"));
    QVERIFY(bar);
    QVERIFY(bar->isEnabled());
    // The ampersand is Qt's mark for the keyboard shortcut and is part of the text.
    QCOMPARE(bar->text(), QStringLiteral("&Reorganisation"));
    s.mainWindow()->close();
}

void TestReo::dialogShowsItsBoxesAndTexts()
{
    App a;
    frmReo f;
    QCOMPARE(f.lblHeader->text(), QStringLiteral("Reorganisation"));
    QCOMPARE(f.chkDBC->text(), QStringLiteral("Datenbankcontainer reorganisieren"));
    QCOMPARE(f.chkDBF->text(), QStringLiteral("DBF-Dateien packen und indizieren"));
    QCOMPARE(f.chkFormPos->text(), QStringLiteral("Maskenpositionen- und Größen löschen"));
    // The defaults matter to the user: checking and packing are ticked, while deleting the window
    // positions has to be chosen.
    QVERIFY(f.chkDBC->isChecked());
    QVERIFY(f.chkDBF->isChecked());
    QVERIFY(!f.chkFormPos->isChecked());
    QCOMPARE(f.cmdPgDn->text(), QStringLiteral("Ausführen"));
    QVERIFY(f.Edt1->toPlainText().startsWith(QStringLiteral("Die Reorganisation Ihrer Daten kann nur fehlerfrei ausgeführt werden")));
    // the warning is readable text, not greyed out like a control out of use, and stays as it is
    QMdiArea area;
    // A second dialog, made on the heap and ended with Release() like those in App::run, because
    // this part needs a form shown in an area.
    frmReo* shown = new frmReo;
    shown->showIn(&area);
    shown->Refresh();
    QVERIFY(shown->Edt1->isEnabled());
    QVERIFY(shown->Edt1->isReadOnly());
    const QString warning = shown->Edt1->toPlainText();
    shown->Edt1->setFocus();
    // The keys are sent to the focused field itself, so an unchanged text shows that it refuses
    // typing, not that the keys went elsewhere.
    QTest::keyClicks(shown->Edt1, "abc");
    QCOMPARE(shown->Edt1->toPlainText(), warning);
    shown->Release();
    QCoreApplication::processEvents();

    // The dialog must hold no tables itself: open aliases in a window are what makes the run
    // refuse in refusesWhileAnotherWindowHoldsTables.
    QVERIFY(f.session().aliases().isEmpty());
}

void TestReo::noBoxTickedOnlyCloses()
{
    App a;
    a.fill();
    // False without any message: the dialog closed, and the marked customer and both stored
    // positions are still there.
    QVERIFY(!a.run(false, false, false));
    QVERIFY(Dialogs::shown().isEmpty());
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmKunden'")), 2);
}

void TestReo::onlyFormPositionsEmptiesThePositionsAndNothingElse()
{
    App a;
    a.fill();
    // A fingerprint of name, mark and sort key of the KV rows. ifnull is needed because NULL would
    // swallow the whole concatenated value, and group_concat skips NULL, so a row without a key
    // would drop out of the comparison.
    const QString before = a.sql().scalar(QStringLiteral("SELECT group_concat(\"NACHNAME\" || \"_DELETED\" || ifnull(\"_K_KOMBI\", '-')) FROM main.\"KV\"")).toString();
    QMdiArea area;
    QVERIFY(!a.run(false, false, true, &area));
    QCOMPARE(Dialogs::shown(), QStringList{QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")});
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\"")), 0);  // the dialog did not store its own place again
    QCOMPARE(a.sql().scalar(QStringLiteral("SELECT group_concat(\"NACHNAME\" || \"_DELETED\" || ifnull(\"_K_KOMBI\", '-')) FROM main.\"KV\"")).toString(), before);
    QCOMPARE(a.count(QStringLiteral("\"PJ\" WHERE \"_DELETED\" = 1")), 1);
    // without that box the dialog keeps its place as every window does
    Dialogs::clear();
    // Checking alone changes no positions, so after this run the table holds the one row for
    // frmReo that closing the dialog wrote.
    QVERIFY(!a.run(true, false, false, &area));
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmReo'")), 1);
}

void TestReo::packRemovesMarkedRowsKeepsKeysAndReportsOrphans()
{
    App a;
    a.fill();
    // partners written by another tool without sort keys, marked ones among them
    a.exec(QStringLiteral("INSERT INTO main.\"KP\" (\"RECNO\", \"KP_KNUEPF\", \"FIRMA1\", \"_DELETED\") VALUES "
                          "(1, 1, 'Zuerst', 1), (2, 2, 'Bleibt', 0), (3, 3, 'Weg', 1), (4, 4, 'Auch', 0), (5, 5, 'Ende', 0)"));
    // The sharp s tests the German sort key, which spells it as SS: 'Straße' has to become STRASSE
    // below.
    a.exec(QStringLiteral("UPDATE main.\"KP\" SET \"FIRMA1\" = 'Straße' WHERE \"RECNO\" = 5"));
    QVERIFY(!a.run(true, true, false));
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString msg = Dialogs::shown().first();
    QVERIFY2(msg.startsWith(QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")), qPrintable(msg));
    // The 4 are customer 1, project 11 and partners 1 and 3.
    QVERIFY2(msg.contains(QStringLiteral("Endgültig entfernte gelöschte Datensätze: 4")), qPrintable(msg));
    // renumbered 1..n, each row with its own keys
    QCOMPARE(a.sql().scalar(QStringLiteral("SELECT group_concat(\"_RECNO\" || ':' || \"RECNO\" || ':' || ifnull(\"_K_FIRMA1\", '-'), ' ') "
                                           "FROM (SELECT * FROM main.\"KP\" ORDER BY \"_RECNO\")"))
                 .toString(),
             QStringLiteral("1:2:BLEIBT 2:4:AUCH 3:5:STRASSE"));
    // Project 10 still names customer 1, who was packed away. The next line counts form record 21,
    // whose project 11 went the same way.
    QVERIFY(msg.contains(QStringLiteral("1 Projekt(e), deren Kunde nicht mehr vorhanden ist")));
    QVERIFY(msg.contains(QStringLiteral("1 Formulardatensätze (FM) gelöschter Projekte")));
    QCOMPARE(a.count(QStringLiteral("\"KV\"")), 1);
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"RECNO\" = 2")), 1);
    QCOMPARE(a.sql().scalar(QStringLiteral("SELECT \"KV_KNUEPF\" FROM main.\"PJ\"")).toInt(), 1);  // keeps its customer's key
    QCOMPARE(a.count(QStringLiteral("\"PJ\"")), 1);
    QCOMPARE(a.count(QStringLiteral("\"FM\"")), 2);  // orphans are reported, never deleted
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmKunden'")), 2);
    // the row written without sort keys got its German key
    QCOMPARE(a.sql().scalar(QStringLiteral("SELECT \"_K_KOMBI\" FROM main.\"KV\"")).toString().left(7), QStringLiteral("AHNLICH"));
    // SQLite answers with the single row "ok" when it finds no damage, so reading one value is
    // enough.
    QCOMPARE(a.sql().scalar(QStringLiteral("PRAGMA main.integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(Reorganisation(a.app->database()).validate(), QStringList());  // every index is back
    QVERIFY2(msg.contains(QStringLiteral("Geprüft wurden der Aufbau der Datenbankdatei (Seiten, Datensätze und Indizes) und ob alle "
                                         "Tabellen, Felder, Indizes und Ansichten vorhanden sind.")),
             qPrintable(msg));
    // the run let go of its lock: another workstation writes at once
    SqliteConnection other;
    QVERIFY(other.open(a.app->database().filePath(), false, 0));
    // BEGIN IMMEDIATE asks for the write lock at the start, so a lock left behind by the run would
    // make this script fail.
    QVERIFY2(other.execScript(QStringLiteral("BEGIN IMMEDIATE; DELETE FROM \"FORMPOS\"; COMMIT")), qPrintable(other.lastError()));
}

void TestReo::secondRunPacksNothing()
{
    App a;
    a.fill();
    QVERIFY(!a.run(true, true, false));
    Dialogs::clear();
    QVERIFY(!a.run(true, true, false));
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shown().first().startsWith(QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")));
    // With nothing left to remove, the line about removed rows is left out of the message instead
    // of showing 0.
    QVERIFY(!Dialogs::shown().first().contains(QStringLiteral("Endgültig entfernte")));
    QCOMPARE(a.count(QStringLiteral("\"KV\"")), 1);
    // the indexes were rebuilt again: a key spoiled by another tool is right afterwards
    a.exec(QStringLiteral("UPDATE main.\"KV\" SET \"_K_KOMBI\" = NULL"));
    Reorganisation reo(a.app->database());
    // Names the presence file of this very program, which must not be taken for another program
    // working on the data.
    reo.ownPresence = a.app->presence()->filePath();
    QStringList told;
    reo.progress = [&](const QString& t) { told << t; };
    // The first flag asks for the check, the second for packing and indexing.
    const ReoResult r = reo.run({false, true, false});
    QVERIFY2(r.done(), qPrintable(r.message()));
    QVERIFY(told.contains(QStringLiteral("Reorganisiere KV.DBF")));
    QVERIFY(told.contains(QStringLiteral("Reorganisiere PJ.DBF")));
    QCOMPARE(told.size(), a.app->database().tables().size() + 1);  // one per table, then the file
    QVERIFY(!a.sql().scalar(QStringLiteral("SELECT \"_K_KOMBI\" FROM main.\"KV\"")).isNull());
}

void TestReo::validationReportsAndRepairsNothing()
{
    App a;
    a.fill();
    // Index names carry their table in front, as in KV.VORNAME; the finding names the two parts
    // separately.
    a.exec(QStringLiteral("DROP INDEX main.\"KV.VORNAME\""));
    // The opposite case to the dropped index: something extra in the file instead of something
    // missing. Together they give exactly the 2 findings counted below.
    a.exec(QStringLiteral("ALTER TABLE main.\"INST\" ADD COLUMN \"FREMD\" TEXT"));
    Reorganisation reo(a.app->database());
    reo.ownPresence = a.app->presence()->filePath();
    QStringList told;
    reo.progress = [&](const QString& t) { told << t; };
    const ReoResult r = reo.run({true, false, false});
    QVERIFY(r.done());
    QCOMPARE(told, QStringList{QStringLiteral("Datenbankcontainer wird reorganisiert!")});
    QVERIFY(r.findings.contains(QStringLiteral("Der Tabelle KV fehlt der Index VORNAME.")));
    QVERIFY(r.findings.contains(QStringLiteral("Die Tabelle INST hat die unbekannte Spalte FREMD.")));
    QCOMPARE(r.findings.size(), 2);
    // Still 0 after the run: the missing index is reported but not made again.
    QCOMPARE(a.count(QStringLiteral("sqlite_master WHERE name = 'KV.VORNAME'")), 0);
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);  // validating packs nothing
    QVERIFY(r.message().contains(QStringLiteral("Die Prüfung der Datenbank ergab (nichts wurde verändert):\n- Der Tabelle KV fehlt der Index VORNAME.")));
}

void TestReo::everyLinkIsCheckedByItsKey_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    // The row name is built from child and field, so that pair has to be unique in the list; a
    // child with two links, such as FM, gets two rows. The line is converted as UTF-8 because it
    // holds umlauts, while the identifiers are plain ASCII.
    const auto row = [](const char* c, const char* f, const char* p, const char* k, const char* line) {
        QTest::addRow("%s.%s", c, f) << QString::fromLatin1(c) << QString::fromLatin1(f) << QString::fromLatin1(p) << QString::fromLatin1(k)
                                    << QString::fromUtf8(line);
    };
    // The last value is the report line without its number, which the test puts in front. The key
    // differs by parent: PJ and KV are matched by RECNO, KP by KP_KNUEPF for its contacts but by
    // RECNO for projects, INST by IN_KNUEPF and BENUTZER by ID.
    row("FM", "PJ_KNUEPF", "PJ", "RECNO", "Formulardatensätze (FM) gelöschter Projekte");
    row("KVWERT", "PJ_KNUEPF", "PJ", "RECNO", "Aufwandspositionen (KVWERT) gelöschter Projekte");
    row("INDI", "ID_PROJ", "PJ", "RECNO", "Formulardatensätze (INDI) gelöschter Projekte");
    row("PJ", "KV_KNUEPF", "KV", "RECNO", "Projekt(e), deren Kunde nicht mehr vorhanden ist");
    row("PJ", "KP_KNUEPF", "KP", "RECNO", "Projekt(e), deren Netzbetreiber nicht mehr vorhanden ist");
    row("KPKONTAKT", "KP_KNUEPF", "KP", "KP_KNUEPF", "Ansprechpartner (KPKONTAKT) gelöschter Partner");
    row("FM", "IN_KNUEPF", "INST", "IN_KNUEPF", "Formulardatensätze (FM), deren Installateur nicht mehr vorhanden ist");
    row("INDI", "ID_INST", "INST", "IN_KNUEPF", "Formulardatensätze (INDI), deren Installateur nicht mehr vorhanden ist");
    row("FORMPOS", "FPID", "BENUTZER", "ID", "Maskenpositionen (FORMPOS) gelöschter Profile");
}

// Parents 501 (live) and 502 (marked), each holding its key in the key field only; children
// linked to 501, 502, to 503 that never was, and to 0, which is no link. Only the children of
// 502 and 503 have lost their parent, and nothing is deleted.
void TestReo::everyLinkIsCheckedByItsKey()
{
    QFETCH(QString, child);
    QFETCH(QString, field);
    QFETCH(QString, parent);
    QFETCH(QString, key);
    QFETCH(QString, line);
    App a;
    // Both tables are emptied first, so that rows from the set-up, such as the default profile in
    // BENUTZER, cannot change the counts.
    a.exec(QStringLiteral("DELETE FROM main.%1").arg(quoteIdent(parent)));
    a.exec(QStringLiteral("DELETE FROM main.%1").arg(quoteIdent(child)));
    a.exec(QStringLiteral("INSERT INTO main.%1 (%2, \"_DELETED\") VALUES (501, 0), (502, 1)").arg(quoteIdent(parent), quoteIdent(key)));
    a.exec(QStringLiteral("INSERT INTO main.%1 (%2) VALUES (501), (502), (503), (0), (0)").arg(quoteIdent(child), quoteIdent(field)));
    Reorganisation reo(a.app->database());
    reo.ownPresence = a.app->presence()->filePath();
    const ReoResult r = reo.run({true, false, false});
    QVERIFY2(r.done(), qPrintable(r.message()));
    // The whole list is compared, so a line from any other link check would fail the test as well.
    // The 2 stands for the children of 502 and 503.
    QCOMPARE(r.orphans, QStringList{QStringLiteral("2 ") + line});
    QCOMPARE(a.count(quoteIdent(child)), 5);
    // packed, the marked parent is gone and its child still points to it
    const ReoResult packed = reo.run({false, true, false});
    QVERIFY2(packed.done(), qPrintable(packed.message()));
    QCOMPARE(packed.orphans, QStringList{QStringLiteral("2 ") + line});
    QCOMPARE(a.count(quoteIdent(child)), 5);
}

void TestReo::aCheckThatCannotBeMadeIsAFailure()
{
    App a;
    a.fill();
    // Project 99 does not exist, so this row would be an orphan if its link could still be read.
    a.exec(QStringLiteral("INSERT INTO main.\"INDI\" (\"ID\", \"ID_PROJ\") VALUES (1, 99)"));
    {
        // The inner block closes this connection before the run starts, so it cannot get in the
        // way of the lock.
        SqliteConnection tool;  // another tool renamed a link field
        QVERIFY(tool.open(a.app->database().filePath(), false, 1000));
        QVERIFY2(tool.execScript(QStringLiteral("ALTER TABLE \"INDI\" RENAME COLUMN \"ID_PROJ\" TO \"FREMD\"")), qPrintable(tool.lastError()));
    }
    Reorganisation reo(a.app->database());
    reo.ownPresence = a.app->presence()->filePath();
    const ReoResult r = reo.run({true, false, false});
    QVERIFY(!r.done());
    // One failure only: the renamed field spoils a single check, while the other link of INDI,
    // ID_INST, can still be followed.
    QCOMPARE(r.failed.size(), 1);
    // The entry names the link as child.field and parent.key, followed by the reason.
    QVERIFY2(r.failed.first().startsWith(QStringLiteral("Prüfung auf verwaiste Datensätze (INDI.ID_PROJ \u2192 PJ.RECNO): ")), qPrintable(r.failed.first()));
    QVERIFY(r.message().startsWith(QStringLiteral("Die Reorganisation wurde nicht vollständig ausgeführt.")));
    QVERIFY(r.orphans.contains(QStringLiteral("1 Formulardatensätze (FM) gelöschter Projekte")));  // the other checks were made
}

void TestReo::aFailedTableIsReportedAndTheOthersAreDone()
{
    App a;
    a.fill();
    // One marked and one live row: had INST been packed, 1 row would be left instead of the 2
    // expected below.
    a.exec(QStringLiteral("INSERT INTO main.\"INST\" (\"IN_KNUEPF\", \"_DELETED\") VALUES (5, 1), (6, 0)"));
    // Another tool took a sort-key column of INST away: its keys cannot be rebuilt.
    {
        SqliteConnection tool;
        QVERIFY(tool.open(a.app->database().filePath(), false, 1000));
        // Looks the column up in the table itself instead of fixing a name. The underscore is a
        // wildcard in LIKE, hence the escape; without it other names with a K in second place
        // would match too.
        const QString key = tool.scalar(QStringLiteral("SELECT name FROM pragma_table_info('INST') WHERE name LIKE '\\_K\\_%' ESCAPE '\\' LIMIT 1")).toString();
        QVERIFY(!key.isEmpty());
        QStringList indexes;
        {
            // SQLite refuses to drop a column that an index uses, so the indexes containing it are
            // collected here and dropped first. The block ends the statement before that, so no
            // read is pending while the schema changes.
            Statement idx(tool, QStringLiteral("SELECT DISTINCT l.name FROM pragma_index_list('INST') l, pragma_index_info(l.name) i WHERE i.name = ?"));
            idx.bind(1, key);
            while (idx.step())
                indexes << idx.text(0);
        }
        for (const QString& i : indexes)
            QVERIFY2(tool.execScript(QStringLiteral("DROP INDEX %1").arg(quoteIdent(i))), qPrintable(tool.lastError()));
        QVERIFY2(tool.execScript(QStringLiteral("ALTER TABLE \"INST\" DROP COLUMN %1").arg(quoteIdent(key))), qPrintable(tool.lastError()));
    }

    // A failed table does not keep the dialog open: unlike a refusal, the run took place, and its
    // message lists what went wrong.
    QVERIFY(!a.run(false, true, false));
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString msg = Dialogs::shown().first();
    QVERIFY2(msg.startsWith(QStringLiteral("Talvika: Die Reorganisation wurde nicht vollständig ausgeführt. Fehlgeschlagen:\n- Tabelle INST: ")), qPrintable(msg));
    QVERIFY(!msg.contains(QStringLiteral("wurde ausgeführt.")));
    QCOMPARE(a.count(QStringLiteral("\"INST\"")), 2);  // the failed table is left as it was
    QCOMPARE(a.count(QStringLiteral("\"KV\"")), 1);    // the others are packed
    QCOMPARE(a.count(QStringLiteral("\"PJ\"")), 1);
    // Customer 1 and project 11. The marked row of INST is not counted, because its table was left
    // alone.
    QVERIFY2(msg.contains(QStringLiteral("Endgültig entfernte gelöschte Datensätze: 2")), qPrintable(msg));
}

void TestReo::refusesWhileAnotherWindowHoldsTables()
{
    App a;
    a.fill();
    // Creating this form is enough to open tables, as the next line confirms; without open aliases
    // the test would prove nothing.
    frmBenutzer other;
    QVERIFY(!other.session().aliases().isEmpty());
    QVERIFY(a.run(true, true, true));  // stays open
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().contains(QStringLiteral("solange weitere Fenster Daten geöffnet haben")), qPrintable(Dialogs::shown().first()));
    // The message names the window in the way by its title, so the user knows what to close.
    QVERIFY(Dialogs::shown().first().contains(QStringLiteral("Profile / Benutzer")));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
    // All three boxes were ticked, yet the positions are untouched as well: a refusal comes before
    // any part of the work.
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmKunden'")), 2);
}

namespace {

QString workerPath()
{
    // The environment variable can point to the folder of the helper program; otherwise it is
    // looked for beside the test program.
    return QDir(qEnvironmentVariable("TALVIKA_TEST_BIN", QCoreApplication::applicationDirPath())).filePath("presence_worker");
}

// Starts "the program in another window" on the data folder; it keeps its presence file
// until its input closes.
bool startWorker(QProcess& worker, const QString& folder)
{
    worker.start(workerPath(), {folder});
    // True once the helper has started and its first line is "bereit". Waiting for that line keeps
    // the test from running ahead of the helper's start-up. Each wait ends after 5 seconds.
    return worker.waitForStarted(5000) && worker.waitForReadyRead(5000) && worker.readLine().trimmed() == "bereit";
}

// A presence file as another workstation writes it.
void writePresence(const QString& folder, const QString& name, const QByteArray& text, const QDateTime& touched)
{
    QFile f(QDir(Presence::folderOf(folder)).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    // The buffered bytes must reach the file before its time is set; written later, on closing,
    // they would move the modification time back to now.
    f.flush();
    QVERIFY(f.setFileTime(touched, QFileDevice::FileModificationTime));
}

} // namespace

void TestReo::refusesWhileAnotherProcessRunsOnTheData()
{
    App a;
    a.fill();
    const QString folder = a.app->oVar.cDatenPfad;
    {
        // another window of the program on this computer, its user unknown
        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are removed since the user name comes from one or the other depending on
        // the platform. The message then has to do without a name and must not show "(?)".
        env.remove("USER");
        env.remove("USERNAME");
        worker.setProcessEnvironment(env);
        QVERIFY(startWorker(worker, folder));
        // The result is only stored here and checked after the helper has ended, so a failing
        // check does not leave it running. Closing its input is the signal to finish.
        const bool stillOpen = a.run(true, true, false);
        worker.closeWriteChannel();
        QVERIFY(worker.waitForFinished(5000));
        QVERIFY(stillOpen);
        QCOMPARE(Dialogs::shown().size(), 1);
        const QString msg = Dialogs::shown().first();
        QVERIFY2(msg.contains(QStringLiteral("auf diesem Computer in einem weiteren Programmfenster")), qPrintable(msg));
        QVERIFY2(!msg.contains(QStringLiteral("anderen Arbeitsplatz")), qPrintable(msg));
        QVERIFY2(!msg.contains(QStringLiteral("(?)")), qPrintable(msg));
        QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
    }
    {
        // another workstation: named, with the time from which a crashed program no longer counts
        const QDateTime beat = QDateTime::currentDateTime().addSecs(-30);
        writePresence(folder, "BUERO2_77_1.txt", "BUERO2 (meier)\n2026-01-01T00:00:00\nhost=BUERO2\npid=77\n", beat);
        Dialogs::clear();
        QVERIFY(a.run(true, true, false));
        const QString msg = Dialogs::shown().value(0);
        QVERIFY2(msg.contains(QStringLiteral("an einem anderen Arbeitsplatz: BUERO2 (meier)")), qPrintable(msg));
        // Adding 59 seconds rounds the end of the 120 up to a full minute, since the format cuts
        // the seconds off. A sign of life at 10:00:30 runs out at 10:02:30; 179 seconds later it
        // is 10:03:29, shown as 10:03.
        const QString at = beat.addSecs(120 + 59).toString(QStringLiteral("HH:mm"));
        QVERIFY2(msg.contains(QStringLiteral("ist die Reorganisation ab %1 Uhr möglich").arg(at)), qPrintable(msg));
        QVERIFY(msg.contains(QStringLiteral("Bitte beenden Sie das Programm dort")));
        // two minutes without a sign of life: that workstation ended without tidying up
        writePresence(folder, "BUERO2_77_1.txt", "BUERO2 (meier)\n2026-01-01T00:00:00\nhost=BUERO2\npid=77\n",
                      QDateTime::currentDateTime().addSecs(-600));
    }
    Dialogs::clear();
    QVERIFY(!a.run(true, true, false));
    QVERIFY2(Dialogs::shown().first().startsWith(QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")), qPrintable(Dialogs::shown().first()));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 0);
}

void TestReo::aCrashedProgramOfThisComputerDoesNotCount()
{
    App a;
    a.fill();
    const QString folder = a.app->oVar.cDatenPfad;
    QProcess worker;
    QVERIFY(startWorker(worker, folder));
    worker.kill();  // SIGKILL: its file stays behind, fresh
    QVERIFY(worker.waitForFinished(5000));
    const QStringList left = QDir(Presence::folderOf(folder)).entryList({"*.txt"}, QDir::Files);
    // Makes sure the stale file is really there. It is also too fresh to be passed over for its
    // age, so the run has to recognise that its process no longer exists.
    QCOMPARE(left.size(), 2);  // ours and the crashed one's
    QVERIFY(!a.run(true, true, false));
    QVERIFY2(Dialogs::shown().first().startsWith(QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")), qPrintable(Dialogs::shown().first()));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 0);
}

void TestReo::refusesWhenTheFileCannotBeLocked()
{
    App a;
    a.fill();
    SqliteConnection reader;
    QVERIFY(reader.open(a.app->database().filePath(), false, 100));
    // A plain BEGIN takes no lock yet; the SELECT takes the read lock, and the open transaction
    // holds it until the ROLLBACK. That is what keeps the run from getting the file to itself.
    QVERIFY(reader.execScript(QStringLiteral("BEGIN; SELECT count(*) FROM \"KV\";")));
    QVERIFY(a.run(true, true, false));
    reader.execScript(QStringLiteral("ROLLBACK"));
    // Once the reader has let go, writing must work, which shows that the refused run left no lock
    // of its own behind.
    QVERIFY2(reader.execScript(QStringLiteral("BEGIN IMMEDIATE; DELETE FROM \"FORMPOS\"; COMMIT")), qPrintable(reader.lastError()));
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().contains(QStringLiteral("kann nicht für die Reorganisation gesperrt werden")), qPrintable(Dialogs::shown().first()));
    // The English wording of SQLite's own error must not reach the user.
    QVERIFY2(!Dialogs::shown().first().contains(QStringLiteral("locked")), qPrintable(Dialogs::shown().first()));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
}

// These tests create widgets and so need the full application object, unlike tst_oapp.cpp, which
// gets by with the main function without a GUI.
QTEST_MAIN(TestReo)
#include "tst_reo.moc"
