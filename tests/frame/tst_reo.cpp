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
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    App()
    {
        app = std::make_unique<oApp>(dir.path());
        goApp = app.get();
        app->My1Time();
        app->ProfilCheck();
        Dialogs::clear();
    }
    ~App() { goApp = nullptr; }
    SqliteConnection& sql() { return app->database().connection(); }
    void exec(const QString& s, const QVariantList& p = {}) { QVERIFY2(sql().exec(s, p), qPrintable(sql().lastError())); }
    int count(const QString& where) { return sql().scalar(QStringLiteral("SELECT count(*) FROM main.") + where).toInt(); }
    // Customers 1 (marked) and 2, projects 10 (of customer 1) and 11 (marked, of customer 2)
    // with a form record each, two stored window positions.
    void fill()
    {
        exec(QStringLiteral("INSERT INTO main.\"KV\" (\"KV_KNUEPF\", \"NACHNAME\", \"_DELETED\") VALUES (1, 'Gelöscht', 1), (2, 'Ähnlich', 0)"));
        exec(QStringLiteral("INSERT INTO main.\"PJ\" (\"PJ_KNUEPF\", \"KV_KNUEPF\", \"_DELETED\") VALUES (10, 1, 0), (11, 2, 1)"));
        exec(QStringLiteral("INSERT INTO main.\"FM\" (\"PJ_KNUEPF\", \"FM_TYP\") VALUES (10, 2), (11, 2)"));
        exec(QStringLiteral("INSERT INTO main.\"FORMPOS\" (\"FPNAME\", \"FPID\", \"FPLEFT\") VALUES ('frmKunden', 1, 10), ('frmKunden', 2, 20)"));
    }
    // Runs the dialog with the given boxes ticked, shown in an area so that its place is kept.
    bool run(bool dbc, bool dbf, bool formPos, QMdiArea* area = nullptr)
    {
        auto* f = new frmReo;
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
    void aFailedTableIsReportedAndTheOthersAreDone();
    void refusesWhileAnotherWindowHoldsTables();
    void refusesWhileAnotherProcessRunsOnTheData();
    void refusesWhenTheFileCannotBeLocked();
};

void TestReo::menuBarOpensTheDialog()
{
    QTemporaryDir dir;
    Startup s(dir.path());
    s.splashMs = 0;
    QVERIFY(s.prepare());
    QAction* bar = s.mainWindow()->action(QStringLiteral("barReo"));
    QVERIFY(bar);
    QVERIFY(bar->isEnabled());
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
    QVERIFY(f.chkDBC->isChecked());
    QVERIFY(f.chkDBF->isChecked());
    QVERIFY(!f.chkFormPos->isChecked());
    QCOMPARE(f.cmdPgDn->text(), QStringLiteral("Ausführen"));
    QVERIFY(f.Edt1->toPlainText().startsWith(QStringLiteral("Die Reorganisation Ihrer Daten kann nur fehlerfrei ausgeführt werden")));
    QVERIFY(f.session().aliases().isEmpty());
}

void TestReo::noBoxTickedOnlyCloses()
{
    App a;
    a.fill();
    QVERIFY(!a.run(false, false, false));
    QVERIFY(Dialogs::shown().isEmpty());
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmKunden'")), 2);
}

void TestReo::onlyFormPositionsEmptiesThePositionsAndNothingElse()
{
    App a;
    a.fill();
    const QString before = a.sql().scalar(QStringLiteral("SELECT group_concat(\"NACHNAME\" || \"_DELETED\" || ifnull(\"_K_KOMBI\", '-')) FROM main.\"KV\"")).toString();
    QMdiArea area;
    QVERIFY(!a.run(false, false, true, &area));
    QCOMPARE(Dialogs::shown(), QStringList{QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")});
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\"")), 0);  // the dialog did not store its own place again
    QCOMPARE(a.sql().scalar(QStringLiteral("SELECT group_concat(\"NACHNAME\" || \"_DELETED\" || ifnull(\"_K_KOMBI\", '-')) FROM main.\"KV\"")).toString(), before);
    QCOMPARE(a.count(QStringLiteral("\"PJ\" WHERE \"_DELETED\" = 1")), 1);
    // without that box the dialog keeps its place as every window does
    Dialogs::clear();
    QVERIFY(!a.run(true, false, false, &area));
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmReo'")), 1);
}

void TestReo::packRemovesMarkedRowsKeepsKeysAndReportsOrphans()
{
    App a;
    a.fill();
    QVERIFY(!a.run(true, true, false));
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString msg = Dialogs::shown().first();
    QVERIFY2(msg.startsWith(QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")), qPrintable(msg));
    QVERIFY2(msg.contains(QStringLiteral("Endgültig entfernte gelöschte Datensätze: 2")), qPrintable(msg));
    QVERIFY(msg.contains(QStringLiteral("1 Projekt(e), deren Kunde nicht mehr vorhanden ist")));
    QVERIFY(msg.contains(QStringLiteral("1 Formulardatensätze (FM) gelöschter Projekte")));
    QCOMPARE(a.count(QStringLiteral("\"KV\"")), 1);
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"KV_KNUEPF\" = 2")), 1);
    QCOMPARE(a.sql().scalar(QStringLiteral("SELECT \"KV_KNUEPF\" FROM main.\"PJ\"")).toInt(), 1);  // keeps its customer's key
    QCOMPARE(a.count(QStringLiteral("\"PJ\"")), 1);
    QCOMPARE(a.count(QStringLiteral("\"FM\"")), 2);  // orphans are reported, never deleted
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmKunden'")), 2);
    // the row written without sort keys got its German key
    QCOMPARE(a.sql().scalar(QStringLiteral("SELECT \"_K_KOMBI\" FROM main.\"KV\"")).toString().left(7), QStringLiteral("AHNLICH"));
    QCOMPARE(a.sql().scalar(QStringLiteral("PRAGMA main.integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(Reorganisation(a.app->database()).validate(), QStringList());  // every index is back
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
    QVERIFY(!Dialogs::shown().first().contains(QStringLiteral("Endgültig entfernte")));
    QCOMPARE(a.count(QStringLiteral("\"KV\"")), 1);
    // the indexes were rebuilt again: a key spoiled by another tool is right afterwards
    a.exec(QStringLiteral("UPDATE main.\"KV\" SET \"_K_KOMBI\" = NULL"));
    Reorganisation reo(a.app->database());
    reo.ownPresence = a.app->presence()->filePath();
    QStringList told;
    reo.progress = [&](const QString& t) { told << t; };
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
    a.exec(QStringLiteral("DROP INDEX main.\"KV.VORNAME\""));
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
    QCOMPARE(a.count(QStringLiteral("sqlite_master WHERE name = 'KV.VORNAME'")), 0);
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);  // validating packs nothing
    QVERIFY(r.message().contains(QStringLiteral("Die Prüfung der Datenbank ergab (nichts wurde verändert):\n- Der Tabelle KV fehlt der Index VORNAME.")));
}

void TestReo::aFailedTableIsReportedAndTheOthersAreDone()
{
    App a;
    a.fill();
    a.exec(QStringLiteral("INSERT INTO main.\"INST\" (\"IN_KNUEPF\", \"_DELETED\") VALUES (5, 1), (6, 0)"));
    // Another tool took a sort-key column of INST away: its keys cannot be rebuilt.
    {
        SqliteConnection tool;
        QVERIFY(tool.open(a.app->database().filePath(), false, 1000));
        const QString key = tool.scalar(QStringLiteral("SELECT name FROM pragma_table_info('INST') WHERE name LIKE '\\_K\\_%' ESCAPE '\\' LIMIT 1")).toString();
        QVERIFY(!key.isEmpty());
        QStringList indexes;
        {
            Statement idx(tool, QStringLiteral("SELECT DISTINCT l.name FROM pragma_index_list('INST') l, pragma_index_info(l.name) i WHERE i.name = ?"));
            idx.bind(1, key);
            while (idx.step())
                indexes << idx.text(0);
        }
        for (const QString& i : indexes)
            QVERIFY2(tool.execScript(QStringLiteral("DROP INDEX %1").arg(quoteIdent(i))), qPrintable(tool.lastError()));
        QVERIFY2(tool.execScript(QStringLiteral("ALTER TABLE \"INST\" DROP COLUMN %1").arg(quoteIdent(key))), qPrintable(tool.lastError()));
    }

    QVERIFY(!a.run(false, true, false));
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString msg = Dialogs::shown().first();
    QVERIFY2(msg.startsWith(QStringLiteral("Talvika: Die Reorganisation wurde nicht vollständig ausgeführt. Fehlgeschlagen:\n- Tabelle INST: ")), qPrintable(msg));
    QVERIFY(!msg.contains(QStringLiteral("wurde ausgeführt.")));
    QCOMPARE(a.count(QStringLiteral("\"INST\"")), 2);  // the failed table is left as it was
    QCOMPARE(a.count(QStringLiteral("\"KV\"")), 1);    // the others are packed
    QCOMPARE(a.count(QStringLiteral("\"PJ\"")), 1);
    QVERIFY2(msg.contains(QStringLiteral("Endgültig entfernte gelöschte Datensätze: 2")), qPrintable(msg));
}

void TestReo::refusesWhileAnotherWindowHoldsTables()
{
    App a;
    a.fill();
    frmBenutzer other;
    QVERIFY(!other.session().aliases().isEmpty());
    QVERIFY(a.run(true, true, true));  // stays open
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().contains(QStringLiteral("solange weitere Fenster Daten geöffnet haben")), qPrintable(Dialogs::shown().first()));
    QVERIFY(Dialogs::shown().first().contains(QStringLiteral("Profile / Benutzer")));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
    QCOMPARE(a.count(QStringLiteral("\"FORMPOS\" WHERE \"FPNAME\" = 'frmKunden'")), 2);
}

void TestReo::refusesWhileAnotherProcessRunsOnTheData()
{
    App a;
    a.fill();
    QProcess worker;
    worker.start(QDir(qEnvironmentVariable("TALVIKA_TEST_BIN", QCoreApplication::applicationDirPath())).filePath("presence_worker"),
                 {a.app->oVar.cDatenPfad});
    QVERIFY(worker.waitForStarted(5000));
    QVERIFY(worker.waitForReadyRead(5000));
    QCOMPARE(worker.readLine().trimmed(), QByteArray("bereit"));
    const bool stillOpen = a.run(true, true, false);
    worker.closeWriteChannel();
    QVERIFY(worker.waitForFinished(5000));
    QVERIFY(stillOpen);
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().contains(QStringLiteral("an einem anderen Arbeitsplatz")), qPrintable(Dialogs::shown().first()));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
    // the worker's file went with it; a file left by a program that ended long ago does not count
    QFile stale(QDir(Presence::folderOf(a.app->oVar.cDatenPfad)).filePath("alt_1_1.txt"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("ALT (x)\n");
    stale.flush();
    QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    stale.close();
    Dialogs::clear();
    QVERIFY(!a.run(true, true, false));
    QVERIFY2(Dialogs::shown().first().startsWith(QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")), qPrintable(Dialogs::shown().first()));
    QVERIFY(Dialogs::shown().first().startsWith(QStringLiteral("Talvika: Die Reorganisation wurde ausgeführt.")));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 0);
}

void TestReo::refusesWhenTheFileCannotBeLocked()
{
    App a;
    a.fill();
    SqliteConnection reader;
    QVERIFY(reader.open(a.app->database().filePath(), false, 100));
    QVERIFY(reader.execScript(QStringLiteral("BEGIN; SELECT count(*) FROM \"KV\";")));
    QVERIFY(a.run(true, true, false));
    reader.execScript(QStringLiteral("ROLLBACK"));
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().contains(QStringLiteral("kann nicht für die Reorganisation gesperrt werden")), qPrintable(Dialogs::shown().first()));
    QCOMPARE(a.count(QStringLiteral("\"KV\" WHERE \"_DELETED\" = 1")), 1);
}

QTEST_MAIN(TestReo)
#include "tst_reo.moc"
