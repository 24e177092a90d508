#include "dbfwriter.h"
#include "gendbcx.h"
#include "datasession.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace talvika;

namespace {

// Answers the program's questions the way a test says, and records what it showed.
class ScriptedUi : public GenDbcUi {
public:
    bool answer = true;
    QString escapeAfter;  // Esc is "pressed" once this progress line was shown
    int questions = 0;
    QStringList progress;
    QStringList printed;
    bool askOverwrite(const QString& text, const QString& title) override
    {
        ++questions;
        lastQuestion = text;
        lastTitle = title;
        return answer;
    }
    void print(const QString& line) override { printed << line; }
    void showProgress() override {}
    void setProgress(const QString& t) override { progress << t; }
    bool escapePressed() override { return !escapeAfter.isEmpty() && !progress.isEmpty() && progress.last() == escapeAfter; }
    void hideProgress() override {}
    void report(const QString&, bool) override {}
    QString lastQuestion, lastTitle;
};

// A workplace: base/DATA (the earlier data) and base/NEU (where the program runs).
struct Workplace {
    QTemporaryDir base;
    QString data() const { return base.filePath("DATA"); }
    QString neu() const { return base.filePath("NEU"); }
    Workplace()
    {
        QDir(base.path()).mkpath("DATA");
        QDir(base.path()).mkpath("NEU");
    }
    void writeEarlierTables()
    {
        const QString d = data();
        // KV without GESCHAEFT, with a field we do not know, a memo, a marked row
        QVERIFY(writeDbf(d + "/KV.DBF",
                         {{"RECNO", 'I'}, {"KV_KNUEPF", 'I'}, {"NACHNAME", 'C', 40}, {"VORNAME", 'C', 40},
                          {"GEBURTSTAG", 'D'}, {"ALTFELD", 'C', 10}, {"ANMERKUNG", 'M'}, {"FA_POSITIO", 'C', 30}},
                         {{7, 7, "Müller", "Hans", QDate(1970, 5, 1), "weg", "Notiz mit Umlauten: äöüß", "Chef"},
                          {9, 9, "Gelöscht", "", QDate(), "", "", ""}},
                         {false, true}));
        // PJ with the 10-character names of the previous release's table file
        QVERIFY(writeDbf(d + "/PJ.DBF",
                         {{"RECNO", 'I'}, {"KV_KNUEPF", 'I'}, {"OBJEKTSTRA", 'C', 40}, {"ANSCHLUSSN", 'C', 30},
                          {"ERLEDIGT", 'L'}, {"TERMIN", 'D'}},
                         {{3, 7, "Hauptstraße 1", "Nutzer", true, QDate(2024, 2, 29)}}));
        QVERIFY(writeDbf(d + "/KVWERT.DBF",
                         {{"WT_RECNO", 'I'}, {"PJ_KNUEPF", 'I'}, {"WT_MENGE", 'N', 8, 2}, {"WT_NETTO", 'N', 8, 2}},
                         {{1, 3, 2.5, 10.0}, {2, 3, 5000.0, 1.0}}, {}, {0xF5, 0x03}));
        QVERIFY(writeDbf(d + "/FORMPOS.DBF", {{"FPID", 'I'}, {"FPNAME", 'C', 100}}, {{1, "frmKunden"}}));
        QVERIFY(writeDbf(d + "/KONSTANT.DBF", {{"NAME1", 'C', 40}}, {{"Elektro Weiß GmbH"}}));
        QVERIFY(writeDbf(d + "/BENUTZER.DBF", {{"ID", 'I'}, {"NAME", 'C', 40}}, {{4, "Meister"}}));
        QVERIFY(writeDbf(d + "/INDI.DBF", {{"ID", 'I'}, {"ID_PROJ", 'I'}, {"ID_FORM", 'I'}, {"MEMO001", 'M'}},
                         {{11, 3, -2, QString("Langer Text ").repeated(40)}}));
    }
};

int count(Database& db, const QString& sqlCount)
{
    return db.connection().scalar(sqlCount).toInt();
}

bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// An earlier daten.db with customers enough to fill many pages.
bool writeEarlierDatabase(const QString& folder, int customers)
{
    Database earlier;
    if (!earlier.openOrCreate(folder))
        return false;
    BulkAppender a(earlier, *tableDef("KV"), {"RECNO", "NACHNAME", "ANMERKUNG"});
    for (int i = 1; i <= customers; ++i)
        if (!a.append({i, QString("Kunde %1").arg(i), QString("Notiz ").repeated(40)}))
            return false;
    return a.commit();
}

} // namespace

class TestGenDbc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyFolderCreatesEverythingWithoutAsking();
    void existingFilesAskAndNoLeavesThemAlone();
    void takeOverFromTableFiles();
    void escapeStopsAndSaysWhatIsMissing();
    void refusesToRunInTheEarlierDataFolder();
    void takeOverFromAnEarlierDatabase();
    void damagedEarlierDatabaseIsAFailure_data();
    void damagedEarlierDatabaseIsAFailure();
    void truncatedTableFileIsReported();
    void changedValuesAreReported();
    void singleSteps_data();
    void singleSteps();
};

void TestGenDbc::emptyFolderCreatesEverythingWithoutAsking()
{
    Workplace w;
    ScriptedUi ui;
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QVERIFY2(gen.run({}), qPrintable(gen.error()));
    QCOMPARE(ui.questions, 0);
    QCOMPARE(gen.database().tables().size(), 13);
    QCOMPARE(gen.database().views().size(), 3);
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM KONSTANT"), 1);
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM BENUTZER"), 1);
    QVERIFY(gen.takeoverReport().complete());
}

void TestGenDbc::existingFilesAskAndNoLeavesThemAlone()
{
    Workplace w;
    QVERIFY(writeDbf(w.neu() + "/irgendwas.dbf", {{"X", 'C', 5}}, {{"a"}}));
    const QStringList before = QDir(w.neu()).entryList(QDir::Files);
    ScriptedUi ui;
    ui.answer = false;
    {
        GenDBCX gen(ui, w.neu());
        QVERIFY(!gen.Init());
    }
    QCOMPARE(ui.questions, 1);
    QCOMPARE(ui.lastTitle, QString("GenDBCX Warnung..."));
    QCOMPARE(ui.lastQuestion, QString("Warnung!  Dieses Programm wird Ihre vorhandene Datenbank und die Tabellen überschreiben!  Fortfahren?"));
    QCOMPARE(QDir(w.neu()).entryList(QDir::Files), before);
    // an earlier daten.db is asked about too
    ScriptedUi yes;
    GenDBCX first(yes, w.neu());
    QVERIFY(first.Init() && first.run("GenerateAll()"));
    ScriptedUi again;
    again.answer = false;
    GenDBCX second(again, w.neu());
    QVERIFY(!second.Init());
    QCOMPARE(again.questions, 1);
}

void TestGenDbc::takeOverFromTableFiles()
{
    Workplace w;
    w.writeEarlierTables();
    ScriptedUi ui;
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QVERIFY(!gen.run({}));  // one value did not fit: not reported as done
    const TakeoverReport& r = gen.takeoverReport();
    QVERIFY(!r.complete());
    QVERIFY(r.allRowsTaken());
    QCOMPARE(r.failures, QStringList());
    QCOMPARE(r.changed.size(), 1);
    QVERIFY2(r.changed[0].contains("KVWERT") && r.changed[0].contains("WT_MENGE") && r.changed[0].contains("Satz 2"),
             qPrintable(r.changed[0]));
    QVERIFY(ui.progress.contains("Bearbeite Tabelle KV.DBF"));
    QVERIFY(!ui.progress.contains("Bearbeite Tabelle FORMPOS.DBF"));

    Database& db = gen.database();
    DataSession s(db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV");
    QCOMPARE(kv->rowCount(), 1);            // the marked row stays marked
    QCOMPARE(kv->recCount(), 2);
    QCOMPARE(kv->value("RECNO").toInt(), 7);  // keys kept
    QCOMPARE(kv->value("GESCHAEFT").toString(), QString());
    QCOMPARE(kv->value("ANMERKUNG").toString(), QString("Notiz mit Umlauten: äöüß"));
    QCOMPARE(kv->value("FA_POSITION").toString(), QString("Chef"));  // 10-character name matched
    QVERIFY(kv->setOrder("KOMBI") && kv->seek("MÜL"));
    Cursor* pj = s.openTable("PJ");
    QCOMPARE(pj->value("OBJEKTSTRASSE").toString(), QString("Hauptstraße 1"));
    QCOMPARE(pj->value("ANSCHLUSSNUTZER").toString(), QString("Nutzer"));
    QCOMPARE(pj->value("TERMIN").toDate(), QDate(2024, 2, 29));
    QVERIFY(pj->value("ERLEDIGT").toBool());
    QVERIFY(s.setRelation("PJ", "KV_KNUEPF", "KV", "RECNO"));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Müller"));  // links hold
    Cursor* wert = s.openTable("KVWERT");
    QCOMPARE(wert->rowCount(), 2);  // the row stays, its bad value empty
    wert->goBottom();
    QCOMPARE(wert->value("WT_MENGE").toDouble(), 0.0);
    QCOMPARE(wert->value("WT_NETTO").toDouble(), 1.0);
    QCOMPARE(count(db, "SELECT count(*) FROM FORMPOS"), 0);
    QCOMPARE(count(db, "SELECT count(*) FROM KONSTANT"), 1);  // the earlier row, no second blank one
    QCOMPARE(s.query("q", "SELECT NAME1 FROM KONSTANT")->value(0).toString(), QString("Elektro Weiß GmbH"));
    QCOMPARE(count(db, "SELECT count(*) FROM BENUTZER"), 1);  // no default profile beside the earlier one
    QCOMPARE(s.query("q", "SELECT MEMO001 FROM INDI")->value(0).toString(), QString("Langer Text ").repeated(40));
    // new keys go beyond the taken-over ones
    QCOMPARE(db.newKey("KV", "RECNO"), 10);
}

void TestGenDbc::escapeStopsAndSaysWhatIsMissing()
{
    Workplace w;
    w.writeEarlierTables();
    ScriptedUi ui;
    ui.escapeAfter = "Bearbeite Tabelle PJ.DBF";
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QVERIFY(!gen.run({}));
    const TakeoverReport& r = gen.takeoverReport();
    QVERIFY(r.cancelled);
    QCOMPARE(r.notTaken, (QStringList{"KVWERT", "KP", "KPKONTAKT", "INST", "FM", "DOVAR_ANMELDUNG_00", "NUMMER",
                                      "BENUTZER", "KONSTANT", "INDI"}));
    QVERIFY(r.text().contains("KVWERT, KP"));
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM PJ"), 1);
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM KVWERT"), 0);
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM INDI"), 0);
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM KONSTANT"), 1);  // the first start still works
}

void TestGenDbc::refusesToRunInTheEarlierDataFolder()
{
    Workplace w;
    w.writeEarlierTables();
    const QStringList before = QDir(w.data()).entryList(QDir::Files);
    ScriptedUi ui;
    GenDBCX gen(ui, w.data());
    QVERIFY(gen.Init());  // it asks first, as every run does
    QVERIFY(!gen.run({}));
    QVERIFY(gen.error().contains("bisherigen Daten"));
    QCOMPARE(QDir(w.data()).entryList(QDir::Files), before);
    QVERIFY(!QFileInfo::exists(w.data() + "/daten.db"));
}

void TestGenDbc::takeOverFromAnEarlierDatabase()
{
    Workplace w;
    {
        Database earlier;
        QVERIFY(earlier.openOrCreate(w.data()));
        DataSession s(earlier, CompareMode::Exact);
        Cursor* kv = s.openTable("KV");
        kv->appendBlank();
        kv->replaceAll({{"RECNO", 41}, {"NACHNAME", "Schäfer"}, {"GEBURTSTAG", QDate(1980, 1, 2)}});
        kv->appendBlank();
        kv->replaceAll({{"RECNO", 42}, {"NACHNAME", "Weg"}});
        kv->markDeleted();
        Cursor* f = s.openTable("FORMPOS");
        f->appendBlank();
        f->replace("FPNAME", "frmKunden");
    }
    ScriptedUi ui;
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QVERIFY2(gen.run({}), qPrintable(gen.takeoverReport().text()));
    DataSession s(gen.database(), CompareMode::Prefix);
    Cursor* kv = s.openTable("KV");
    QCOMPARE(kv->rowCount(), 1);
    QCOMPARE(kv->recCount(), 2);
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Schäfer"));
    QCOMPARE(kv->value("GEBURTSTAG").toDate(), QDate(1980, 1, 2));
    QVERIFY(kv->setOrder("DTOSGEB") && kv->seek("1980"));
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM FORMPOS"), 0);
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM BENUTZER"), 1);  // the earlier default profile
}

void TestGenDbc::damagedEarlierDatabaseIsAFailure_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");  // part of the failure
    QTest::newRow("no database at all") << "garbage" << "daten.db";
    QTest::newRow("empty file") << "empty" << "daten.db";
    QTest::newRow("another program's database") << "foreign" << "daten.db";
    QTest::newRow("cut off after its first pages") << "truncated" << "daten.db";
    QTest::newRow("pages of a table overwritten") << "overwritten" << "KV: ";
}

void TestGenDbc::damagedEarlierDatabaseIsAFailure()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    Workplace w;
    const QString file = w.data() + "/daten.db";
    if (damage == "garbage") {
        QVERIFY(putBytes(file, QByteArray("Dies ist keine Datenbank, nur Text. ").repeated(200)));
    } else if (damage == "empty") {
        QVERIFY(putBytes(file, QByteArray()));
    } else if (damage == "foreign") {
        SqliteConnection c;
        QVERIFY(c.open(file, true, 1000));
        QVERIFY(c.execScript("CREATE TABLE kunden (name TEXT); INSERT INTO kunden VALUES ('Fremd');"));
    } else {
        QVERIFY(writeEarlierDatabase(w.data(), 3000));
        QFile f(file);
        QVERIFY(f.size() > 400000);
        if (damage == "truncated") {
            QVERIFY(f.resize(f.size() / 3));
        } else {
            // The customers' pages lie in the middle; the schema on the first pages stays readable.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(f.size() / 3));
            QVERIFY(f.write(QByteArray(int(f.size() / 3), '\xFF')) > 0);
        }
    }
    ScriptedUi ui;
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QVERIFY(!gen.run({}));  // a failed read is no success
    const TakeoverReport& r = gen.takeoverReport();
    QVERIFY(!r.complete());
    QVERIFY(!r.allRowsTaken());
    QVERIFY2(!r.failures.isEmpty() && r.failures.join("\n").contains(expected), qPrintable(r.text()));
    QVERIFY2(r.text().startsWith("Die Daten wurden NICHT vollständig übernommen."), qPrintable(r.text()));
    QVERIFY(!r.text().contains("KV: 0 Datensätze"));
    // the new database still starts
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM KONSTANT"), 1);
}

void TestGenDbc::truncatedTableFileIsReported()
{
    Workplace w;
    QList<QVariantList> rows;
    for (int i = 1; i <= 5; ++i)
        rows << QVariantList{i, QString("Kunde %1").arg(i)};
    const QString file = w.data() + "/KV.DBF";
    QVERIFY(writeDbf(file, {{"RECNO", 'I'}, {"NACHNAME", 'C', 40}}, rows));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const int recordLength = qFromLittleEndian<quint16>(f.read(12).constData() + 10);
    f.close();
    QVERIFY(f.resize(f.size() - 1 - recordLength * 5 / 2));  // end-of-file mark and two and a half records

    ScriptedUi ui;
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QVERIFY(!gen.run({}));
    const TakeoverReport& r = gen.takeoverReport();
    QCOMPARE(r.failures.size(), 1);
    QVERIFY2(r.failures[0].startsWith("KV: ") && r.failures[0].contains("laut Tabellenkopf 5 Datensätze, gelesen 2"),
             qPrintable(r.failures[0]));
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM KV"), 2);  // what was there is kept
}

void TestGenDbc::changedValuesAreReported()
{
    Workplace w;
    const QString longName = QString("Sehr langer Nachname, der nicht in vierzig Zeichen passt");
    QVERIFY(writeDbf(w.data() + "/KV.DBF", {{"RECNO", 'I'}, {"NACHNAME", 'C', 60}, {"GEBURTSTAG", 'D'}},
                     {{1, longName, QDate(1970, 1, 1)},
                      {2, "Kurz", QByteArray("20240231")},
                      {3, "Text", QByteArray("31.12.99")},
                      {4, "Leer", QDate()}}));
    QVERIFY(writeDbf(w.data() + "/KVWERT.DBF", {{"WT_RECNO", 'I'}, {"WT_MENGE", 'N', 8, 2}},
                     {{1, QByteArray("********")}, {2, 3.5}, {3, QVariant()}}));
    ScriptedUi ui;
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QVERIFY(!gen.run({}));  // values changed: not reported as done
    const TakeoverReport& r = gen.takeoverReport();
    QVERIFY2(r.allRowsTaken(), qPrintable(r.text()));
    QCOMPARE(r.changed.size(), 4);
    const auto names = [&](int i, const QString& table, const QString& field, const QString& value) {
        const QString& c = r.changed.at(i);
        return c.startsWith(table) && c.contains(field) && c.contains(QStringLiteral("„") + value + QStringLiteral("“"));
    };
    QVERIFY2(names(0, "KV, Satz 1: ", "NACHNAME", longName), qPrintable(r.changed[0]));
    QVERIFY2(names(1, "KV, Satz 2: ", "GEBURTSTAG", "20240231"), qPrintable(r.changed[1]));
    QVERIFY2(names(2, "KV, Satz 3: ", "GEBURTSTAG", "31.12.99"), qPrintable(r.changed[2]));
    QVERIFY2(names(3, "KVWERT, Satz 1: ", "WT_MENGE", "********"), qPrintable(r.changed[3]));
    QVERIFY(r.text().contains(r.changed[3]));
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM KV"), 4);
    QCOMPARE(count(gen.database(), "SELECT count(*) FROM KVWERT"), 3);
    QCOMPARE(gen.database().connection().scalar("SELECT NACHNAME FROM KV WHERE RECNO = 1").toString(), longName.left(40));

    // From an earlier database: a text wider than its field there.
    Workplace w2;
    QVERIFY(writeEarlierDatabase(w2.data(), 2));
    {
        SqliteConnection c;
        QVERIFY(c.open(w2.data() + "/daten.db", false, 1000));
        QVERIFY(c.exec("UPDATE KV SET NACHNAME = ? WHERE RECNO = 2", {longName}));
    }
    ScriptedUi ui2;
    GenDBCX gen2(ui2, w2.neu());
    QVERIFY(gen2.Init());
    QVERIFY(!gen2.run({}));
    const TakeoverReport& r2 = gen2.takeoverReport();
    QVERIFY2(r2.allRowsTaken(), qPrintable(r2.text()));
    QCOMPARE(r2.changed.size(), 1);
    QVERIFY2(r2.changed[0].startsWith("KV, Satz 2: ") && r2.changed[0].contains(longName), qPrintable(r2.changed[0]));
}

void TestGenDbc::singleSteps_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kvRows");
    QTest::newRow("table step pass 1 empties KV") << "tbKV(1)" << true << 0;
    QTest::newRow("table step pass 2") << "tbKV(2)" << true << 1;
    QTest::newRow("case and blanks") << "  TBkv( 1 ) " << true << 0;
    QTest::newRow("view step") << "vwVKVWERT()" << true << 1;
    QTest::newRow("create views") << "CreateViews" << true << 1;
    QTest::newRow("remove table") << "RemoveTable('KV', '..\\data\\kv.dbf')" << true << -1;
    QTest::newRow("unknown pass") << "tbKV(3)" << false << 1;
    QTest::newRow("unknown table") << "tbNOSUCH(1)" << false << 1;
    QTest::newRow("not a method") << "Quit" << false << 1;
    QTest::newRow("no code is run") << "tbKV(1); DROP TABLE PJ" << false << 1;
    QTest::newRow("no expression") << "CreateViews() + Quit()" << false << 1;
}

void TestGenDbc::singleSteps()
{
    QFETCH(QString, method);
    QFETCH(bool, ok);
    QFETCH(int, kvRows);
    Workplace w;
    {
        ScriptedUi ui;
        GenDBCX gen(ui, w.neu());
        QVERIFY(gen.Init() && gen.run("GenerateAll"));
        gen.database().connection().exec("INSERT INTO main.KV (RECNO) VALUES (1)");
    }
    ScriptedUi ui;
    GenDBCX gen(ui, w.neu());
    QVERIFY(gen.Init());
    QCOMPARE(ui.questions, 1);  // single steps ask too
    QCOMPARE(gen.run(method), ok);
    if (!ok)
        QVERIFY(!gen.error().isEmpty());
    Database& db = gen.database();
    if (kvRows < 0)
        QVERIFY(!db.hasTable("KV"));
    else
        QCOMPARE(count(db, "SELECT count(*) FROM main.KV"), kvRows);
    QVERIFY(db.hasTable("PJ"));
    QCOMPARE(db.views().size(), 3);
}

QTEST_GUILESS_MAIN(TestGenDbc)
#include "tst_gendbc.moc"
