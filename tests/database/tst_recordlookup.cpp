// Records found by field values, or stored at once when missing, on a real daten.db.
#include "testdb.h"

#include <QDate>
#include <QProcess>

using namespace talvika;
using talvika::test::TestDb;

class TestRecordLookup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foundByEveryFieldOfTheMatch();
    void storedOnceThenFound();
    void refusedNamesAndValues_data();
    void refusedNamesAndValues();
    void failedStoreLeavesNothing();
    void writeTogetherKeepsAllOrNothing();
    void workstationsAskingTogetherGetOneRecord();
};

namespace {
int count(TestDb& t, const QString& sql, const QVariantList& params = {})
{
    return t.db.connection().scalar(sql, params).toInt();
}

// FM rows in physical order: {RECNO, PJ_KNUEPF, FM_TYP, marked}.
void addForms(TestDb& t, const QList<QList<int>>& rows)
{
    BulkAppender a(t.db, *tableDef("FM"), {"RECNO", "PJ_KNUEPF", "FM_TYP"});
    for (const auto& r : rows)
        QVERIFY(a.append({r[0], r[1], r[2]}, r[3] != 0));
    QVERIFY(a.commit());
}
} // namespace

void TestRecordLookup::foundByEveryFieldOfTheMatch()
{
    TestDb t;
    // 4 is marked; 9 repeats 6's match later in the file, as a take-over can leave it.
    addForms(t, {{4, 7, 13, 1}, {5, 7, 11, 0}, {6, 7, 12, 0}, {8, 9, 11, 0}, {9, 7, 12, 0}});
    struct Case {
        QVariantMap match;
        qint64 key;
    };
    const QList<Case> cases{
        {{{"PJ_KNUEPF", 7}, {"FM_TYP", 12}}, 6},  // the first of two in physical order
        {{{"PJ_KNUEPF", 9}, {"FM_TYP", 11}}, 8},  // both fields count, not only the type
        {{{"pj_knuepf", 7}}, 5},                  // names in any case, one field alone
        {{{"PJ_KNUEPF", 7}, {"FM_TYP", 13}}, 0},  // a marked record is not found
        {{{"PJ_KNUEPF", "7"}, {"FM_TYP", 11.0}}, 5},  // values as the fields store them
        {{}, 5},                                  // no field: the first unmarked record
    };
    for (const Case& c : cases) {
        const RecordLookup r = t.db.findFirst("FM", c.match);
        QVERIFY2(r.ok(), qPrintable(r.message()));
        QCOMPARE(r.key, c.key);
        QVERIFY(!r.stored);
    }
    QCOMPARE(count(t, "SELECT count(*) FROM main.FM"), 5);  // a find stores nothing

    // All of them into a cursor of their own, in physical order.
    DataSession s(t.db, CompareMode::Exact);
    Cursor* all = s.queryRecords("Ans_Form", "FM", {{"PJ_KNUEPF", 7}}, {"RECNO", "fm_typ"});
    QVERIFY2(all, qPrintable(s.lastError()));
    QCOMPARE(all->fields().size(), 2);
    QCOMPARE(all->fields()[1].name, QString("FM_TYP"));
    QList<QList<int>> rows;
    for (int pos = 0; pos < all->rowCount(); ++pos)
        rows << QList<int>{all->valueAt(pos, 0).toInt(), all->valueAt(pos, 1).toInt()};
    QCOMPARE(rows, (QList<QList<int>>{{5, 11}, {6, 12}, {9, 12}}));
    Cursor* whole = s.queryRecords("Ans_Form", "FM", {{"PJ_KNUEPF", 9}, {"FM_TYP", 11}});
    QVERIFY(whole && whole->rowCount() == 1);
    QCOMPARE(whole->fields().size(), tableDef("FM")->fields.size());
    QCOMPARE(whole->value("RECNO").toInt(), 8);
    QVERIFY(!s.queryRecords("Ans_Form", "FM", {{"PJ_KNUEPF", 7}}, {"RECNO", "NOSUCH"}));
    QVERIFY2(s.lastError().contains("kein Feld NOSUCH"), qPrintable(s.lastError()));
    QVERIFY(!s.queryRecords("Ans_Form", "FM", {{"NOSUCH", 7}}));
}

void TestRecordLookup::storedOnceThenFound()
{
    TestDb t;
    addForms(t, {{4, 7, 13, 1}, {9, 7, 12, 0}});
    const QVariantMap match{{"PJ_KNUEPF", 7}, {"FM_TYP", 13}};
    const RecordLookup first = t.db.findOrStore("FM", match);
    QVERIFY2(first.ok(), qPrintable(first.message()));
    QVERIFY(first.stored);
    QCOMPARE(first.key, 10);  // from the key counter: beyond every key, the marked ones too
    const RecordLookup again = t.db.findOrStore("FM", match);
    QVERIFY(again.ok());
    QVERIFY(!again.stored);
    QCOMPARE(again.key, first.key);
    QCOMPARE(t.db.findFirst("FM", match).key, first.key);
    QCOMPARE(count(t, "SELECT count(*) FROM main.FM WHERE PJ_KNUEPF = 7 AND FM_TYP = 13 AND _DELETED = 0"), 1);
    // A new record holds its key and the match only.
    QCOMPARE(count(t, "SELECT count(*) FROM main.FM WHERE RECNO = 10 AND FM_FELD01 = '' AND CHECK16 = 0"), 1);

    // A text is matched as its field stores it, and the new record is found by its tag at once.
    const RecordLookup customer = t.db.findOrStore("KV", {{"NACHNAME", "Müller  "}, {"VORNAME", "Anna"}});
    QVERIFY2(customer.ok() && customer.stored, qPrintable(customer.message()));
    QCOMPARE(t.db.findFirst("KV", {{"nachname", "Müller"}, {"VORNAME", "Anna"}}).key, customer.key);
    QCOMPARE(t.db.findFirst("KV", {{"NACHNAME", "Müller"}, {"VORNAME", "Anne"}}).key, 0);
    // Fields read along with the key; a name the table lacks is refused there too.
    const RecordLookup read = t.db.findFirst("KV", {{"RECNO", customer.key}}, {"vorname", "GEBURTSTAG"});
    QCOMPARE(read.values, (QVariantMap{{"VORNAME", "Anna"}, {"GEBURTSTAG", QDate()}}));
    const RecordLookup unknown = t.db.findFirst("KV", {{"RECNO", customer.key}}, {"NACHNAME", "NOSUCH"});
    QVERIFY(!unknown.ok() && unknown.message().contains("NOSUCH") && unknown.values.isEmpty());
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV", {}, Buffering::None, "KOMBI");
    QVERIFY(kv && kv->seek("MULLER"));
    QCOMPARE(kv->value("RECNO").toLongLong(), customer.key);
}

void TestRecordLookup::refusedNamesAndValues_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVariantMap>("match");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("findRefuses");  // else only the store refuses
    QTest::newRow("unknown table") << "NOSUCH" << QVariantMap{{"ID", 1}} << "Die Tabelle NOSUCH gibt es" << true;
    QTest::newRow("unknown field") << "FM" << QVariantMap{{"PJ_KNUEPF", 1}, {"NOSUCH", 1}} << "kein Feld NOSUCH" << true;
    QTest::newRow("SQL as a field name") << "FM" << QVariantMap{{"FM_TYP\" = 1 OR \"FM_TYP", 1}} << "kein Feld FM_TYP\"" << true;
    QTest::newRow("SQL as a table name") << "FM\" WHERE 1 --" << QVariantMap{{"FM_TYP", 1}} << "gibt es in der Datenbank nicht" << true;
    QTest::newRow("no field at all") << "INDI" << QVariantMap{} << "kein Feld angegeben" << false;
    QTest::newRow("no key field") << "KONSTANT" << QVariantMap{{"NAME1", "Firma"}} << "kein Schlüsselfeld" << true;
    QTest::newRow("no number") << "FM" << QVariantMap{{"FM_TYP", "zwölf"}} << "FM_TYP" << true;
    QTest::newRow("too long a text") << "KV" << QVariantMap{{"NACHNAME", QString(41, 'x')}} << "länger als das Feld NACHNAME" << true;
}

void TestRecordLookup::refusedNamesAndValues()
{
    QFETCH(QString, table);
    QFETCH(QVariantMap, match);
    QFETCH(QString, message);
    QFETCH(bool, findRefuses);
    TestDb t;
    const int counters = count(t, "SELECT count(*) FROM main.NUMMER");
    QCOMPARE(t.db.findFirst(table, match).ok(), !findRefuses);
    QList<RecordLookup> refused{t.db.findOrStore(table, match)};
    if (findRefuses)
        refused << t.db.findFirst(table, match);
    for (const RecordLookup& r : refused) {
        QVERIFY(!r.ok());
        QVERIFY2(r.message().contains(message), qPrintable(r.message()));
        QCOMPARE(r.key, 0);
        QVERIFY(!r.stored);
    }
    if (tableDef(table))
        QCOMPARE(count(t, QStringLiteral("SELECT count(*) FROM main.%1").arg(tableDef(table)->name)),
                 table == "KONSTANT" ? 1 : 0);
    QCOMPARE(count(t, "SELECT count(*) FROM main.NUMMER"), counters);  // no key drawn
}

void TestRecordLookup::failedStoreLeavesNothing()
{
    TestDb t;
    // The key is handed out by the counter: a match naming it cannot be stored.
    const RecordLookup keyed = t.db.findOrStore("FM", {{"RECNO", 3}, {"FM_TYP", 1}});
    QVERIFY(!keyed.ok());
    QVERIFY2(keyed.message().contains("RECNO"), qPrintable(keyed.message()));
    QCOMPARE(t.db.findFirst("FM", {{"RECNO", 3}}).key, 0);  // a find may name it
    const int indexes = count(t, "SELECT count(*) FROM main.sqlite_master WHERE type = 'index' AND tbl_name = 'FM'");
    QVERIFY(t.db.connection().execScript("CREATE TRIGGER main.refuse BEFORE INSERT ON FM BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END"));
    const RecordLookup r = t.db.findOrStore("FM", {{"PJ_KNUEPF", 1}, {"FM_TYP", 11}});
    QVERIFY(!r.ok());
    QVERIFY2(r.message().contains("abgelehnt"), qPrintable(r.message()));
    QCOMPARE(r.key, 0);
    QVERIFY(!r.stored);
    QCOMPARE(count(t, "SELECT count(*) FROM main.FM"), 0);
    QCOMPARE(count(t, "SELECT count(*) FROM main.sqlite_master WHERE type = 'index' AND tbl_name = 'FM'"), indexes);
    QVERIFY(!t.db.connection().inTransaction());
    QVERIFY(t.db.connection().execScript("DROP TRIGGER main.refuse"));
    QCOMPARE(t.db.newKey("FM", "RECNO"), 1);  // the key drawn for the failed store went back too
}

void TestRecordLookup::writeTogetherKeepsAllOrNothing()
{
    TestDb t;
    for (bool fail : {true, false}) {
        const QString result = t.db.writeTogether([&]() -> QString {
            const int key = t.db.newKey("KV", "RECNO");
            BulkAppender a(t.db, *tableDef("KV"), {"RECNO", "NACHNAME"});
            if (key == 0 || !a.append({key, "Zusammen"}) || !a.commit())
                return QStringLiteral("unerwartet");
            return fail ? QStringLiteral("abgebrochen") : QString();
        });
        QCOMPARE(result, fail ? QString("abgebrochen") : QString());
        QCOMPARE(count(t, "SELECT count(*) FROM main.KV"), fail ? 0 : 1);
        QVERIFY(!t.db.connection().inTransaction());
    }
    QCOMPARE(count(t, "SELECT RECNO FROM main.KV"), 1);  // the first attempt's key was given back
}

void TestRecordLookup::workstationsAskingTogetherGetOneRecord()
{
    TestDb t;
    const QString worker = QDir(qEnvironmentVariable("TALVIKA_TEST_BIN", QCoreApplication::applicationDirPath())).filePath("record_worker");
    QVERIFY2(QFileInfo::exists(worker), qPrintable(worker));
    constexpr int processes = 4, projects = 30;
    QList<QProcess*> ps;
    for (int i = 0; i < processes; ++i) {
        auto* p = new QProcess(this);
        p->start(worker, {t.folder()});
        QVERIFY(p->waitForStarted(10000));
        ps << p;
    }
    // Each record is asked for by all processes at the same moment, this one included.
    for (int p = 1; p <= projects; ++p)
        for (int type : {1, 11}) {
            const QByteArray ask = QByteArray::number(p) + ' ' + QByteArray::number(type) + '\n';
            for (QProcess* w : ps) {
                w->write(ask);
                QVERIFY(w->waitForBytesWritten(10000));
            }
            const RecordLookup mine = t.db.findOrStore("FM", {{"PJ_KNUEPF", p}, {"FM_TYP", type}});
            QVERIFY2(mine.ok(), qPrintable(mine.message()));
            QVERIFY(mine.key != 0);
            int stored = mine.stored ? 1 : 0;
            for (QProcess* w : ps) {
                while (!w->canReadLine())
                    QVERIFY2(w->waitForReadyRead(30000), w->readAllStandardError().constData());
                const QList<QByteArray> answer = w->readLine().trimmed().split(' ');
                QCOMPARE(answer.size(), 4);
                QCOMPARE(answer[2].toLongLong(), mine.key);
                stored += answer[3].toInt();
            }
            QCOMPARE(stored, 1);
        }
    for (QProcess* w : ps) {
        w->closeWriteChannel();
        QVERIFY(w->waitForFinished(30000));
        QCOMPARE(w->exitCode(), 0);
    }
    QCOMPARE(count(t, "SELECT count(*) FROM main.FM"), projects * 2);
    QCOMPARE(count(t, "SELECT count(DISTINCT PJ_KNUEPF || '-' || FM_TYP) FROM main.FM"), projects * 2);
}

QTEST_GUILESS_MAIN(TestRecordLookup)
#include "tst_recordlookup.moc"
