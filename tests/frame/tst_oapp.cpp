/*
 * Checks the application object on a fresh temporary folder per test: settings kept in an ini
 * file, the data folder and database made from them, and record numbers handed out. GetDataFromIni
 * runs before ConnectDatabase, because it fills cDatenPfad, the folder in which daten.db is then
 * expected.
 */
#include "oapp.h"
#include "inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace talvika;

class TestOApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsFromIni();
    void connectDatabaseCreatesTheDataFolder();
    void keysThroughTheApplicationObject();
};

void TestOApp::settingsFromIni()
{
    QTemporaryDir dir;
    oApp app(dir.path());
    QCOMPARE(app.oVar.cNameINI, QDir(dir.path()).filePath("talvika.ini"));
    app.GetDataFromIni();
    QCOMPARE(app.oVar.nMenuPos, 0);
    QCOMPARE(app.oVar.cDatenPfad, QDir(dir.path()).filePath("data"));
    // Mode 2 stores a value and returns it, mode 1 below reads it back. The stored values are
    // expected in oVar after the next GetDataFromIni.
    QCOMPARE(app.HandleIni("INFO", "MenuPos", {}, 2, "3"), QString("3"));
    app.HandleIni("INFO", "Datenpfad", {}, 2, "gemeinsam/daten");
    app.GetDataFromIni();
    QCOMPARE(app.oVar.nMenuPos, 3);
    QCOMPARE(app.oVar.cDatenPfad, QDir(dir.path()).filePath("gemeinsam/daten"));
    QCOMPARE(app.HandleIni("INFO", "MenuPos", {}, 1), QString("3"));
}

void TestOApp::connectDatabaseCreatesTheDataFolder()
{
    QTemporaryDir dir;
    oApp app(dir.path());
    app.GetDataFromIni();
    // With true the folder is made but the database stays closed; the call without an argument
    // opens it.
    QVERIFY(app.ConnectDatabase(true));
    QVERIFY(QFileInfo(app.oVar.cDatenPfad).isDir());
    QVERIFY(!app.database().isOpen());
    QVERIFY(app.ConnectDatabase());
    QVERIFY(QFileInfo::exists(QDir(app.oVar.cDatenPfad).filePath("daten.db")));
    QCOMPARE(app.mainSession().compareMode(), CompareMode::Exact);
    QVERIFY(app.mainSession().openTable("KONSTANT"));
    QCOMPARE(app.mainSession().cursor("KONSTANT")->rowCount(), 1);
    // a data folder that cannot be made is reported
    QFile blocker(dir.filePath("datei"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    oApp other(dir.path(), dir.filePath("anders.ini"));
    // The path lies below a plain file, so no folder can be made there. It must be stored before
    // other reads its settings.
    handleIni("INFO", "Datenpfad", dir.filePath("anders.ini"), 2, dir.filePath("datei/unter"));
    other.GetDataFromIni();
    QVERIFY(!other.ConnectDatabase());
    QVERIFY(other.lastError().contains("Datenordner"));
}

void TestOApp::keysThroughTheApplicationObject()
{
    QTemporaryDir dir;
    oApp app(dir.path());
    QCOMPARE(goApp, &app);
    app.GetDataFromIni();
    QVERIFY(app.ConnectDatabase());
    QCOMPARE(goApp->NeueNr("KV", "RECNO"), 1);
    QCOMPARE(goApp->NeueNr("KV", "RECNO"), 2);
    QCOMPARE(goApp->NeueNr("BENUTZER", "ID"), 2);  // the default profile holds 1
    // An unknown field gives 0 and an error text instead of a number.
    QCOMPARE(goApp->NeueNr("KV", "FALSCH"), 0);
    QVERIFY(!goApp->lastError().isEmpty());
}

QTEST_GUILESS_MAIN(TestOApp)
#include "tst_oapp.moc"
