// One daten.db shared by several workstations and written by other tools: each
// workstation and each tool is a connection of its own to the same file.
#include "testdb.h"
#include "germankey.h"
#include "values.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace talvika;
using talvika::test::TestDb;

namespace {

// Another program writing the file with plain SQL, past the data layer.
struct OtherTool {
    // A connection apart from the one in the test's Database, so its writes reach the data layer
    // through the file alone. It also keeps TEMP tables alive from one run() to the next.
    SqliteConnection conn;
    // qFatal ends the whole program here. A QVERIFY would merely return from the constructor, and
    // the test would go on with a connection that is not open.
    explicit OtherTool(const TestDb& t)
    {
        if (!conn.open(QDir(t.folder()).filePath(QString::fromLatin1(Database::kFileName)), false, Database::kBusyTimeoutMs))
            qFatal("the other tool cannot open the file: %s", qPrintable(conn.lastError()));
    }
    // Takes several statements separated by semicolons, as the pack and the inserts below need.
    // The SQL goes in as written, so no value is normalized and no sort key is kept up to date.
    bool run(const QString& sql) { return conn.execScript(sql); }
    // Reads what the file holds, without the conversions a Cursor makes, so a test can tell a
    // stored form from the value shown for it.
    QVariant scalar(const QString& sql) { return conn.scalar(sql); }
};

// One row of ours, whose column the other tool then sets to an SQL value.
bool foreignRow(TestDb& t, OtherTool& tool, const QString& table, const QString& column, const QString& sql)
{
    // The session ends with this function, so the test has to read the changed row through a
    // session opened later and cannot see values cached here.
    DataSession s(t.db, CompareMode::Exact);
    s.openTable(table);
    // The UPDATE has no WHERE and relies on the new row being the only one in the table. The value
    // is pasted in as SQL text, so it may be an expression such as 'Anna' || char(0). If the add
    // fails, the tool is not run.
    return t.add(s, table, {}) > 0 && tool.run(QStringLiteral("UPDATE main.%1 SET %2 = %3").arg(table, column, sql));
}

// The expected KOMBI key of a customer: the surname filled with blanks to 40 characters, then the
// first name. "NEU" and "BERTA" give NEU, 37 blanks, BERTA. Callers pass the names already in
// capitals, since nothing is folded here.
QString kombi(const QString& surname, const QString& firstName)
{
    return surname.leftJustified(40, QLatin1Char(' ')) + firstName;
}

// An unreadable file gives a text instead of an empty array. Otherwise a deleted file would pass
// for the unchanged one in the case of 0 bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

// Each test works in a folder of its own, so none depends on what another left behind. A test with
// a _data function runs once for each row added there.
class TestSharedFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortKeysFollowTheStoredRow_data();
    void sortKeysFollowTheStoredRow();
    void foreignValuesStayEditable_data();
    void foreignValuesStayEditable();
    void foreignValueInAView();
    void conflictNamesTheField_data();
    void conflictNamesTheField();
    void staleEditFindsItsOwnRecord_data();
    void staleEditFindsItsOwnRecord();
    void missingSortKeysFilledOnOpen();
    void damagedFileRefused_data();
    void damagedFileRefused();
    void foreignDatabaseRefused();
};

void TestSharedFile::sortKeysFollowTheStoredRow_data()
{
    // The order of the two commits decides who stores last with an outdated copy of the other's
    // field, so both orders are run.
    QTest::addColumn<bool>("surnameFirst");
    QTest::newRow("surname stored first") << true;
    QTest::newRow("first name stored first") << false;
}

// Each workstation changes one field of a row both have read. Whoever commits second still holds
// the old value of the other field: with the surname stored first, a key made from B's own copy
// would be ALT/BERTA, while the row by then says Neu|Berta. The key has to come from the row as
// stored.
void TestSharedFile::sortKeysFollowTheStoredRow()
{
    QFETCH(bool, surnameFirst);
    TestDb t;
    {
        // The row is added in a session that ends before the workstations open the table, so both
        // start from the same stored state.
        DataSession s(t.db, CompareMode::Exact);
        s.openTable("KV");
        QVERIFY(t.add(s, "KV", {{"NACHNAME", "Alt"}, {"VORNAME", "Anna"}}) > 0);
    }
    // A second Database on the same folder stands for the second workstation. It is declared
    // before the session using it, so it is destroyed after that session.
    Database second;
    QVERIFY(second.open(t.folder()));
    DataSession ws1(t.db, CompareMode::Exact);
    DataSession ws2(second, CompareMode::Exact);
    // One cursor uses table buffering and the other row buffering, so both kinds of commit have to
    // build the key from the stored row. In either mode the edit waits for commit().
    Cursor* a = ws1.openTable("KV", {}, Buffering::Table);
    Cursor* b = ws2.openTable("KV", {}, Buffering::Row);
    // Both cursors read the row before either one edits it. If B read after A's commit, nothing
    // would be outdated and the test would prove nothing.
    a->goTop();
    b->goTop();
    // both read Alt|Anna; A changes the surname, B the first name
    QVERIFY(a->replace("NACHNAME", "Neu"));
    QVERIFY(b->replace("VORNAME", "Berta"));
    for (Cursor* w : surnameFirst ? QList<Cursor*>{a, b} : QList<Cursor*>{b, a}) {
        // The second commit must succeed too: the two edits touch different fields, so a changed
        // row alone is no conflict.
        const CommitResult r = w->commit();
        QVERIFY2(r.ok, qPrintable(r.message()));
    }
    OtherTool tool(t);
    QCOMPARE(tool.scalar("SELECT NACHNAME || '|' || VORNAME FROM KV").toString(), QString("Neu|Berta"));
    QCOMPARE(tool.scalar("SELECT \"_K_KOMBI\" FROM main.KV").toString(), kombi("NEU", "BERTA"));
    // a third workstation finds the row by its stored names at once, without a reindex
    DataSession ws3(t.db, CompareMode::Exact);
    Cursor* c = ws3.openTable("KV", {}, Buffering::None, "KOMBI");
    QVERIFY(c->seek(kombi("NEU", "BERTA")));
    // and both workstations show the row as it is stored now
    for (Cursor* w : {a, b}) {
        // No requery() comes before this. The workstation that committed first has to show the
        // other's later change all the same.
        QCOMPARE(w->value("NACHNAME").toString(), QString("Neu"));
        QCOMPARE(w->value("VORNAME").toString(), QString("Berta"));
    }
}

void TestSharedFile::foreignValuesStayEditable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");   // written by the other tool ...
    QTest::addColumn<QString>("written");  // ... as this SQL value
    QTest::addColumn<QVariant>("shown");   // what this program reads there
    QTest::addColumn<QString>("field");    // edited here
    QTest::addColumn<QVariant>("value");
    // The byte FC cannot begin a character in UTF-8, so it is shown as the replacement sign
    // U+FFFD. The edit must still be stored, although the text shown no longer has the bytes of
    // the file.
    QTest::newRow("invalid UTF-8") << "KV" << "NACHNAME" << "CAST(X'4DFC6C6C6572' AS TEXT)"
                                   << QVariant(QString::fromUtf16(u"M\uFFFDller")) << "NACHNAME" << QVariant("Müller");
    // char(0) adds a NUL that the value shown here lacks. A comparison of the shown "Anna" with
    // the stored text would fail and look like a change by somebody else.
    QTest::newRow("trailing NUL") << "KV" << "VORNAME" << "'Anna' || char(0)" << QVariant("Anna") << "VORNAME" << QVariant("Berta");
    QTest::newRow("trailing blanks") << "KV" << "ORT" << "'Ulm   '" << QVariant("Ulm") << "ORT" << QVariant("Bonn");
    QTest::newRow("German date") << "KV" << "GEBURTSTAG" << "'17.05.1980'" << QVariant(QDate(1980, 5, 17)) << "GEBURTSTAG"
                                 << QVariant(QDate(1980, 5, 18));
    QTest::newRow("date as digits") << "KV" << "GEBURTSTAG" << "19800517" << QVariant(QDate(1980, 5, 17)) << "GEBURTSTAG"
                                    << QVariant(QDate(1981, 1, 1));
    // 3000000000 is beyond 2147483647, the largest signed 32-bit integer. Here the edit goes to
    // ORT, so the large key must neither hinder storing another field nor be rewritten along with
    // it.
    QTest::newRow("key above 2^31") << "KV" << "RECNO" << "3000000000" << QVariant(qlonglong(3000000000)) << "ORT" << QVariant("Bonn");
    QTest::newRow("integer above 2^31") << "KV" << "KV_KNUEPF" << "3000000000" << QVariant(qlonglong(3000000000)) << "KV_KNUEPF"
                                        << QVariant(7);
    // SQLite does not turn '12,5' into a number because of the comma, so reading it as 12.5 is up
    // to the data layer.
    QTest::newRow("numeric with comma") << "KVWERT" << "WT_MENGE" << "'12,5'" << QVariant(12.5) << "WT_MENGE" << QVariant(3.0);
    QTest::newRow("logical as letter") << "PJ" << "ERLEDIGT" << "'T'" << QVariant(true) << "ERLEDIGT" << QVariant(false);
}

void TestSharedFile::foreignValuesStayEditable()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, written);
    QFETCH(QVariant, shown);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    TestDb t;
    OtherTool tool(t);
    QVERIFY(foreignRow(t, tool, table, column, written));
    // The order matters: the row-buffered pass replaces the foreign value by ours, then the
    // unbuffered pass replaces ours by the field's empty value. The check after the loop expects
    // that empty value.
    for (Buffering buffering : {Buffering::Row, Buffering::None}) {
        // A new session for each pass makes the second one read from the file what the first one
        // stored.
        DataSession s(t.db, CompareMode::Exact);
        Cursor* c = s.openTable(table, {}, buffering);
        QVERIFY(c->goTop());
        if (buffering == Buffering::Row) {
            // The value shown is checked in the first pass only, since the edit may replace it
            // afterwards.
            QCOMPARE(c->value(column), shown);
            QVERIFY(c->replace(field, value));
            const CommitResult r = c->commit();
            QVERIFY2(r.ok, qPrintable(r.message()));
        } else {
            // edited once more, unbuffered: the value stored a moment ago is read as written
            QVERIFY2(c->replace(field, emptyValue(*c->field(field))), qPrintable(c->lastError()));
        }
    }
    DataSession check(t.db, CompareMode::Exact);
    Cursor* c = check.openTable(table);
    // The empty value depends on the field's type, so it is taken from the field definition and
    // not written out for each row of data.
    QCOMPARE(c->value(field), emptyValue(*c->field(field)));
    // IS compares the column with the same SQL expression that was written, and unlike = it gives
    // 0 or 1 even for NULL. Where the edited column is the foreign one, its value is gone and
    // there is nothing to compare.
    if (column != field)  // the other tool's value is left as it wrote it
        QCOMPARE(tool.scalar(QStringLiteral("SELECT %1 IS %2 FROM main.%3").arg(column, written, table)).toInt(), 1);
}

// The same demand as for tables, made of a view: an edit is committed through it into KVWERT
// although the row holds values in a foreign form.
void TestSharedFile::foreignValueInAView()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("PJ");
    s.openTable("KVWERT");
    QVERIFY(t.add(s, "PJ", {{"RECNO", 5}}) > 0);
    QVERIFY(t.add(s, "KVWERT", {{"PJ_KNUEPF", 5}, {"WT_ORDER", 1}, {"WT_NETTO", 10.0}}) > 0);
    OtherTool tool(t);
    // WT_MENGE is the field edited below. WT_RECNO is left alone, but its value does not fit 32
    // bits and must not stop the commit either.
    QVERIFY(tool.run("UPDATE main.KVWERT SET WT_MENGE = '2,5', WT_RECNO = 3000000000"));
    s.cursor("PJ")->goTop();
    ViewCursor* v = s.openView("VKVWERT");
    QVERIFY(v->requery());
    QCOMPARE(v->value("WT_MENGE").toDouble(), 2.5);
    // The view shows 2.5 while the file holds the text '2,5'. The commit must recognize the two as
    // the same unchanged value, or it would report a conflict nobody caused.
    QVERIFY(v->replace("WT_MENGE", 4));
    CommitResult r = v->commit();
    QVERIFY2(r.ok, qPrintable(r.message()));
    // and again, now from what this program stored itself
    QVERIFY(v->replace("WT_MENGE", 5));
    r = v->commit();
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(tool.scalar("SELECT WT_MENGE FROM KVWERT").toDouble(), 5.0);
}

void TestSharedFile::conflictNamesTheField_data()
{
    // In each row both forms read as the same value here, so a comparison of values as shown would
    // find no difference. The conflict still has to be noticed and put down to the right field.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");  // as the other tool wrote it first
    QTest::addColumn<QString>("after");   // and then, a form that reads the same
    QTest::addColumn<QVariant>("value");
    // FC and F6 are both invalid at this place in UTF-8, so both texts are shown with the same
    // replacement sign although their bytes differ.
    QTest::newRow("invalid UTF-8 bytes") << "KV" << "NACHNAME" << "CAST(X'4DFC6C6C6572' AS TEXT)" << "CAST(X'4DF66C6C6572' AS TEXT)"
                                         << QVariant("Müller");
    QTest::newRow("trailing NUL dropped") << "KV" << "VORNAME" << "'Anna' || char(0)" << "'Anna'" << QVariant("Berta");
    // Both forms read as 17 May 1980; only the text in the file has changed.
    QTest::newRow("date as ISO") << "KV" << "GEBURTSTAG" << "'17.05.1980'" << "'1980-05-17'" << QVariant(QDate(1990, 1, 1));
    QTest::newRow("numeric as number") << "KVWERT" << "WT_NETTO" << "'12,5'" << "12.5" << QVariant(3.0);
    QTest::newRow("blanks added") << "KV" << "ORT" << "'Ulm'" << "'Ulm  '" << QVariant("Bonn");
}

void TestSharedFile::conflictNamesTheField()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QVariant, value);
    TestDb t;
    OtherTool tool(t);
    QVERIFY(foreignRow(t, tool, table, field, before));
    DataSession s(t.db, CompareMode::Exact);
    Cursor* c = s.openTable(table, {}, Buffering::Table);
    QVERIFY(c->goTop());
    // Kept from before the edit, because afterwards value() gives the new input. The conflict must
    // report this as the original.
    const QVariant read = c->value(field);
    QVERIFY(c->replace(field, value));
    // The tool writes between our reading and our commit. Any earlier and the cursor would have
    // read the new form, any later and the edit would already be stored.
    QVERIFY(tool.run(QStringLiteral("UPDATE main.%1 SET %2 = %3").arg(table, field, after)));
    const CommitResult r = c->commit();
    QVERIFY(!r.ok);
    // Exactly one record and one field: the other columns did not change and must not be listed.
    QCOMPARE(r.conflicts.size(), 1);
    QCOMPARE(r.conflicts[0].fields.size(), 1);
    QCOMPARE(r.conflicts[0].fields[0].field, field);
    QCOMPARE(r.conflicts[0].fields[0].original, read);
    QVERIFY2(r.message().contains(field + QStringLiteral(": Ihre Eingabe")), qPrintable(r.message()));
    // nothing was overwritten
    QCOMPARE(tool.scalar(QStringLiteral("SELECT %1 IS %2 FROM main.%3").arg(field, after, table)).toInt(), 1);
    // A refused commit keeps the edit in the buffer, so the user's input is not lost.
    QVERIFY(c->hasChanges());
}

void TestSharedFile::staleEditFindsItsOwnRecord_data()
{
    QTest::addColumn<int>("buffering");
    QTest::addColumn<QString>("edited");  // the customer whose name is edited
    QTest::addColumn<QString>("meanwhile");  // what the other tool does to that customer after the pack
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("said");  // parts of the message
    const int table = int(Buffering::Table), none = int(Buffering::None);
    // The pack turns Anton 1, Berta 2, Cäsar 3 into Berta 1, Cäsar 2. Cäsar's old number 3 is then
    // free, while Berta's old number 2 now belongs to Cäsar, so an edit of Berta stored by number
    // alone would hit the wrong customer.
    QTest::newRow("buffered, own record renumbered") << table << "Cäsar" << "" << true << QStringList();
    QTest::newRow("buffered, another record at its old place") << table << "Berta" << "" << true << QStringList();
    QTest::newRow("buffered, own record changed") << table << "Berta" << "NACHNAME = 'Dort'" << false
                                                  << QStringList{"NACHNAME: Ihre Eingabe „Neu“, dort gespeichert „Dort“", "noch vorhanden"};
    QTest::newRow("buffered, own record marked") << table << "Berta" << "_DELETED = 1" << false << QStringList{"gelöscht"};
    QTest::newRow("unbuffered, another record at its old place") << none << "Berta" << "" << true << QStringList();
    // An unbuffered edit has no buffer to wait in, so the message has to say that the input was
    // dropped and that the stored value is shown again.
    QTest::newRow("unbuffered, own record changed") << none << "Berta" << "NACHNAME = 'Dort'" << false
                                                    << QStringList{"NACHNAME: Ihre Eingabe „Neu“ wurde verworfen, dort gespeichert ist „Dort“.",
                                                                   "Angezeigt wird wieder, was dort gespeichert ist."};
    // The tool stored the very value typed here and changed the first name as well. The edit is
    // still refused, but the message says the value is already there instead of setting two equal
    // ones against each other.
    QTest::newRow("unbuffered, the same value stored meanwhile") << none << "Berta" << "NACHNAME = 'Neu', VORNAME = 'X'" << false
                                                                 << QStringList{"NACHNAME: „Neu“ ist dort bereits gespeichert."};
}

// A record is read, the table is packed behind the cursor's back, and then the edit is made. The
// pack first turns every _RECNO negative, so that a new number cannot meet an old one not yet
// moved: 2 and 3 become -2 and -3, then 1 and 2.
void TestSharedFile::staleEditFindsItsOwnRecord()
{
    QFETCH(int, buffering);
    QFETCH(QString, edited);
    QFETCH(QString, meanwhile);
    QFETCH(bool, stored);
    QFETCH(QStringList, said);
    TestDb t;
    OtherTool tool(t);
    {
        DataSession s(t.db, CompareMode::Exact);
        s.openTable("KV");
        for (const char* name : {"Anton", "Berta", "Cäsar"})
            QVERIFY(t.add(s, "KV", {{"NACHNAME", QString::fromUtf8(name)}}) > 0);
    }
    // Marked before the cursor opens, so the pack has a row to remove ahead of the other two and
    // their numbers shift.
    QVERIFY(tool.run("UPDATE main.KV SET _DELETED = 1 WHERE NACHNAME = 'Anton'"));
    DataSession s(t.db, CompareMode::Exact);
    Cursor* kv = s.openTable("KV", {}, Buffering(buffering));
    QVERIFY(kv->locate([&](const RowRef& r) { return r.value("NACHNAME").toString() == edited; }));
    // Makes sure the record has been read under its old number before the pack changes the
    // numbers.
    QCOMPARE(kv->value("NACHNAME").toString(), edited);
    // The pack as it leaves the table: marked rows gone, the others numbered 1..n again.
    QVERIFY(tool.run("DELETE FROM main.KV WHERE _DELETED = 1;"
                     "CREATE TEMP TABLE m AS SELECT _RECNO AS o, row_number() OVER (ORDER BY _RECNO) AS n FROM main.KV;"
                     "UPDATE main.KV SET _RECNO = -_RECNO;"
                     "UPDATE main.KV SET _RECNO = (SELECT n FROM m WHERE o = -main.KV._RECNO);"));
    if (!meanwhile.isEmpty())
        QVERIFY(tool.run(QStringLiteral("UPDATE main.KV SET %1 WHERE NACHNAME = '%2'").arg(meanwhile, edited)));
    QString message;
    // Without buffering replace() stores at once, so a refusal shows here and its text is in
    // lastError(). With buffering it merely fills the buffer, and the refusal comes from commit()
    // below.
    bool ok = kv->replace("NACHNAME", "Neu");
    if (!ok) {
        message = kv->lastError();
    } else if (buffering != int(Buffering::None)) {
        const CommitResult r = kv->commit();
        ok = r.ok;
        message = r.message();
    }
    QCOMPARE(ok, stored);
    for (const QString& part : said)
        QVERIFY2(message.contains(part), qPrintable(message));
    // RECNO differs between customers, so its name in the message would mean that the edit was
    // compared with the record now at the old place.
    QVERIFY2(!message.contains("RECNO:"), qPrintable(message));  // never the values of another record
    if (buffering == int(Buffering::None))
        QVERIFY2(!message.contains("noch vorhanden"), qPrintable(message));
    // Only the edited customer's record took the edit, and only when it was stored.
    const QStringList others = QStringList{"Berta", "Cäsar"}.filter(QRegularExpression("^(?!" + edited + "$)"));
    // The filter's negative lookahead leaves out the edited name: for Berta only Cäsar remains.
    // That customer must still be there once, under the old name.
    for (const QString& other : others)
        QCOMPARE(tool.scalar(QStringLiteral("SELECT count(*) FROM main.KV WHERE NACHNAME = '%1'").arg(other)).toInt(), 1);
    // In the case of the same value the tool itself wrote 'Neu', so one such row is expected
    // although our edit was refused.
    QCOMPARE(tool.scalar("SELECT count(*) FROM main.KV WHERE NACHNAME = 'Neu'").toInt(), stored || meanwhile.contains("'Neu'") ? 1 : 0);
}

void TestSharedFile::missingSortKeysFilledOnOpen()
{
    TestDb t;
    OtherTool tool(t);
    // rows of another tool: our fields only, no sort keys
    QVERIFY(tool.run("INSERT INTO main.KV (RECNO, NACHNAME, VORNAME, STRASSE) VALUES (7, 'Tool', 'Tina', 'Hauptstraße 1');"
                     "INSERT INTO main.FM (RECNO, PJ_KNUEPF, FM_TYP) VALUES (8, 42, 11);"));
    // The INSERT names no key column, so the key is NULL. This shows that the keys found below
    // were filled by opening the table.
    QCOMPARE(tool.scalar("SELECT count(*) FROM main.KV WHERE \"_K_KOMBI\" IS NULL").toInt(), 1);
    // With prefix comparison the surname alone finds a key that goes on with blanks and the first
    // name.
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV", {}, Buffering::None, "KOMBI");
    QVERIFY(kv->seek("TOOL"));
    // The key writes ß as SS, so "Hauptstraße 1" is found under HAUPTSTRASSE.
    QVERIFY(kv->seek("HAUPTSTRASSE", "STRASSE"));
    QCOMPARE(tool.scalar("SELECT \"_K_KOMBI\" FROM main.KV").toString(), kombi("TOOL", "TINA"));
    // ORT was not given by the tool. Its key must be filled even so, as NULL would go on meaning
    // that the key is missing.
    QCOMPARE(tool.scalar("SELECT count(*) FROM main.KV WHERE \"_K_VORNAME\" IS NULL OR \"_K_ORT\" IS NULL").toInt(), 0);
    Cursor* fm = s.openTable("FM", {}, Buffering::None, "KOMBI");
    // The key is PJ_KNUEPF filled with zeros to ten digits, then FM_TYP: 42 and 11 give 0000000042
    // and 11.
    QVERIFY(fm->seek("000000004211"));
    // a row another tool adds later is found after the cursor reads its rows again
    QVERIFY(tool.run("INSERT INTO main.KV (RECNO, NACHNAME) VALUES (9, 'Später')"));
    QVERIFY(kv->requery());
    // The key of "Später" has A for ä. The row came without a key after the table was opened, so
    // requery() must have filled it.
    QVERIFY(kv->seek("SPATER"));
    QCOMPARE(kv->value("RECNO").toInt(), 9);
}

void TestSharedFile::damagedFileRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("says");
    // SQLite takes an empty file for a new, empty database, so this case needs a check of its own
    // before anything is created in it.
    QTest::newRow("0 bytes") << QByteArray() << "leer";
    QTest::newRow("text file") << QByteArray("Dies ist keine Datenbank.\n").repeated(200) << "beschädigt";
    // The length is given because the closing NUL belongs to the 16 bytes of SQLite's signature.
    // The rest of the 100-byte header is absent.
    QTest::newRow("cut header") << QByteArray("SQLite format 3\0", 16) << "beschädigt";
    QByteArray page("SQLite format 3\0", 16);
    // A full page of 4096 bytes with a proper signature, so looking at the first 16 bytes is not
    // enough to find the damage.
    page += QByteArray(4096 - 16, '\xA5');
    QTest::newRow("garbled header") << page << "beschädigt";
}

void TestSharedFile::damagedFileRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(Database::kFileName));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // openOrCreate() goes first, being the call that might write into the file or replace it.
    // open() must then refuse the same file in the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Database db;
        QVERIFY(attempt == 0 ? !db.openOrCreate(dir.path()) : !db.open(dir.path()));
        QVERIFY(!db.isOpen());
        const QString message = db.lastError();
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        // SQLite's own English wording must not reach the user.
        QVERIFY2(!message.contains(QLatin1String("no such table")) && !message.contains(QLatin1String("not a database")), qPrintable(message));
    }
    // nothing changed: the same bytes, no journal, no new file
    QCOMPARE(fileBytes(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(Database::kFileName)});
}

void TestSharedFile::foreignDatabaseRefused()
{
    // a sound SQLite file of another program
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(Database::kFileName));
    {
        // The block closes this connection before the bytes are read, so the copy compared later
        // is the finished file.
        SqliteConnection other;
        QVERIFY(other.open(path, true, Database::kBusyTimeoutMs));
        QVERIFY(other.execScript("CREATE TABLE ADRESSEN (NAME TEXT); INSERT INTO ADRESSEN VALUES ('Fremd');"));
    }
    const QByteArray content = fileBytes(path);
    Database db;
    // openOrCreate() creates what is absent, yet here it must not add its tables to a database
    // that belongs to another program.
    QVERIFY(!db.openOrCreate(dir.path()));
    QVERIFY(!db.isOpen());
    const QString message = db.lastError();
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("keine Talvika-Datenbank")) && message.contains(QLatin1String("KV")), qPrintable(message));
    QCOMPARE(fileBytes(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(Database::kFileName)});
}

QTEST_GUILESS_MAIN(TestSharedFile)
#include "tst_sharedfile.moc"
