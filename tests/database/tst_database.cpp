/*
 * Exercises the database layer on real files: schema, sort keys, cursors, buffering, views, key
 * numbers, bulk loading and the ini functions. A test that needs data builds its own TestDb, opens
 * a DataSession on it and works through the cursors of that session, so the tests share no rows
 * and need no order among themselves. Changes go from a cursor's buffer through a commit into the
 * file, and are then checked through a second session, or through a second Database where another
 * workstation is meant. The _data methods supply the rows that the test of the same name fetches
 * with QFETCH.
 */
#include "testdb.h"
#include "germankey.h"
#include "inifile.h"
#include "values.h"

#include <QDate>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

using namespace talvika;
using talvika::test::TestDb;

// Qt Test finds the tests through the private slots, so a new test has to be declared here to run,
// and a _data slot is tied to its test by name alone.
class TestDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void schemaTablesFieldsAndTypes();
    void schemaUsableByTheSqliteShell();
    void germanSortKey_data();
    void germanSortKey();
    void seekByTag_data();
    void seekByTag();
    void kombiOrder();
    void birthdayKeys();
    void fmKombiKey();
    void shortenedTagNames();
    void markedRowsUnseen();
    void navigationBofEof();
    void widthsAndRanges_data();
    void widthsAndRanges();
    void unbufferedWritesAtOnce();
    void rowBufferingCommitsOnMove();
    void tableBufferingCommitAndRevert();
    void conflictBetweenWorkstations();
    void sessionCommitIsAllOrNothing();
    void relationsFollowTheParent();
    void viewsQueryAndSendBack();
    void viewConflictAndComputedColumn();
    void viewOrder();
    void viewKeepsUnsavedRows();
    void aggregateRule_data();
    void aggregateRule();
    void queryParametersAreBound();
    void compareModes();
    void locateAndFilter();
    void newKeyNeverReused();
    void lockRefusalsAreGerman();
    void newKeyAcrossProcesses_data();
    void newKeyAcrossProcesses();
    void keyBlocks();
    void firstRows();
    void bulkAppendRollsBackWithItsIndexes();
    void iniFile();
};

void TestDatabase::schemaTablesFieldsAndTypes()
{
    TestDb t;
    // The comparison includes the order of the tables, and the field counts below are matched to
    // these names by index.
    const QStringList expected{"KV", "PJ", "KVWERT", "KP", "KPKONTAKT", "INST", "FM", "DOVAR_ANMELDUNG_00",
                               "NUMMER", "BENUTZER", "FORMPOS", "KONSTANT", "INDI"};
    QCOMPARE(t.db.tables(), expected);
    QCOMPARE(t.db.views(), (QStringList{"VKPKONTAKT", "VKVWERT", "VKVPROJEKTE"}));
    const QList<int> counts{33, 30, 9, 15, 10, 14, 162, 178, 2, 8, 7, 9, 208};
    for (int i = 0; i < expected.size(); ++i) {
        // An underscore is a wildcard in LIKE, so it is escaped to leave out just the internal
        // columns such as _DELETED. The word notnull is quoted because SQLite also knows it as an
        // operator.
        Statement st(t.db.connection(), QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?, 'main') WHERE name NOT LIKE '\\_%' ESCAPE '\\'"));
        st.bind(1, expected[i]);
        int n = 0;
        while (st.step()) {
            // Compares name by name, so a field that has moved in the table definition or in the
            // file fails here, even if the count is right.
            QCOMPARE(st.text(0), tableDef(expected[i])->fields[n].name);
            QCOMPARE(st.int64(2), 1);  // no NULLs
            ++n;
        }
        // Catches a table with too few columns, which the loop above would pass without complaint.
        QCOMPARE(n, counts[i]);
    }
    auto declType = [&](const QString& table, const QString& col) {
        return t.db.connection().scalar(QStringLiteral("SELECT type FROM pragma_table_info(?, 'main') WHERE name = ?"), {table, col}).toString();
    };
    // SQLite takes these widths as mere declarations and does not enforce them. The limits are
    // kept by replace(), which widthsAndRanges() tests.
    QCOMPARE(declType("KV", "NACHNAME"), QString("CHAR(40)"));
    QCOMPARE(declType("KV", "GEBURTSTAG"), QString("DATE"));
    QCOMPARE(declType("KV", "ANMERKUNG"), QString("TEXT"));
    QCOMPARE(declType("KVWERT", "WT_MENGE"), QString("NUMERIC(6,2)"));
    QCOMPARE(declType("PJ", "ERLEDIGT"), QString("BOOLEAN"));
    QCOMPARE(declType("INDI", "NUM002"), QString("NUMERIC(10,2)"));
    QCOMPARE(declType("FM", "FELDLANG10"), QString("CHAR(254)"));
    QCOMPARE(declType("DOVAR_ANMELDUNG_00", "T6590"), QString("CHAR(30)"));
    QCOMPARE(declType("DOVAR_ANMELDUNG_00", "N705"), QString("NUMERIC(3,0)"));
    // family boundaries in their order
    const TableDef* fm = tableDef("FM");
    // FM has 162 fields, so index 161 is the last. A field added or lost in between shifts one of
    // these three names.
    QCOMPARE(fm->fields[5].name, QString("FM_TYP1"));
    QCOMPARE(fm->fields[136].name, QString("CHECKTEIL"));
    QCOMPARE(fm->fields[161].name, QString("ZS04"));
    const TableDef* dovar = tableDef("DOVAR_ANMELDUNG_00");
    QCOMPARE(dovar->fields.last().name, QString("T1106"));
    // sqlite_master keeps the text of the CREATE statement, so the German description can be read
    // from the file itself.
    QVERIFY(t.db.connection().scalar("SELECT sql FROM sqlite_master WHERE name='DOVAR_ANMELDUNG_00'").toString()
                .contains(QStringLiteral("Verknüpft mit Installateur (inst)")));
}

void TestDatabase::schemaUsableByTheSqliteShell()
{
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        QSKIP("sqlite3 shell not installed");
    TestDb t;
    // Closed so that the shell has the file to itself; it is opened again below.
    t.db.close();
    QProcess p;
    // The INSERT names two columns. All the others are NOT NULL and have to be filled from their
    // defaults, or the statement fails.
    p.start(shell, {t.db.filePath(),
                    "INSERT INTO KV (RECNO, NACHNAME) VALUES (99, 'Tool'); PRAGMA integrity_check; "
                    "SELECT NACHNAME FROM KV WHERE RECNO = 99; SELECT count(*) FROM VKVWERT;"});
    QVERIFY(p.waitForFinished(20000));
    // The error output is joined on, so a complaint from the shell breaks the comparison of the
    // three expected lines: ok from the integrity check, then the name, then the count of the
    // empty view.
    const QString out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(out.split('\n', Qt::SkipEmptyParts), (QStringList{"ok", "Tool", "0"}));
    // Our side recomputes the sort keys of rows a tool wrote.
    QVERIFY(t.db.open(t.folder()));
    QVERIFY(t.db.reindex("KV"));
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV");
    kv->setOrder("KOMBI");
    // TOO is a prefix of TOOL, the key that reindex() has to compute for the name Tool.
    QVERIFY(kv->seek("TOO"));
}

void TestDatabase::germanSortKey_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("key");
    // Umlauts become the plain vowel, not vowel and E, so Müller sorts next to Muller. The sharp s
    // becomes two letters, which makes a key longer than its text: Weiß has four characters, WEISS
    // five.
    QTest::newRow("umlauts") << QString("Müller") << QString("MULLER");
    QTest::newRow("capital umlaut") << QString("ÄRGER") << QString("ARGER");
    QTest::newRow("sharp s") << QString("Weiß") << QString("WEISS");
    QTest::newRow("accents") << QString("Séverine") << QString("SEVERINE");
    QTest::newRow("ascii") << QString("meier, klaus") << QString("MEIER, KLAUS");
}

void TestDatabase::germanSortKey()
{
    QFETCH(QString, in);
    QFETCH(QString, key);
    // The namespace is needed because inside the class the plain name means this test method.
    QCOMPARE(talvika::germanSortKey(in), key);
}

void TestDatabase::seekByTag_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("found");
    QTest::newRow("KOMBI MÜL finds Müller") << "KV" << "KOMBI" << "MÜL" << true;
    // The search text goes through the same key as the stored name, so MÜL and MUL both become MUL
    // and find MULLER.
    QTest::newRow("KOMBI MUL finds Müller") << "KV" << "KOMBI" << "MUL" << true;
    QTest::newRow("VORNAME HANS") << "KV" << "VORNAME" << "HANS" << true;
    QTest::newRow("INST NAME MÜL") << "INST" << "NAME" << "MÜL" << true;
    QTest::newRow("INST VORNAME HANS") << "INST" << "VORNAME" << "HANS" << true;
    QTest::newRow("byte-order TEL digits") << "KV" << "TEL" << "0711" << true;
    QTest::newRow("byte-order TEL other digits") << "KV" << "TEL" << "0712" << false;
    QTest::newRow("byte-order PLZ") << "INST" << "PLZ_ORT" << "70" << true;
    // BENUTZER NAME compares the bytes as stored, without the sort key, so case counts here: MÜL
    // misses and Mül in the next row is found.
    QTest::newRow("byte-order BENUTZER NAME upper") << "BENUTZER" << "NAME" << "MÜL" << false;
    QTest::newRow("byte-order BENUTZER NAME as stored") << "BENUTZER" << "NAME" << "Mül" << true;
    QTest::newRow("no such prefix") << "KV" << "KOMBI" << "XYZ" << false;
}

void TestDatabase::seekByTag()
{
    QFETCH(QString, table);
    QFETCH(QString, tag);
    QFETCH(QString, search);
    QFETCH(bool, found);
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable(table);
    if (table == "KV") {
        // Sorts ahead of Müller, so a seek that merely stops on the first row fails the name check
        // at the end.
        t.add(s, "KV", {{"NACHNAME", "Anton"}, {"VORNAME", "Zora"}});
        t.add(s, "KV", {{"NACHNAME", "Müller"}, {"VORNAME", "Hans"}, {"TEL", "0711 123"}});
    } else if (table == "INST") {
        t.add(s, "INST", {{"NAME", "Müller"}, {"VORNAME", "Hans"}, {"PLZ_ORT", "70173"}});
    } else {
        t.add(s, "BENUTZER", {{"NAME", "Müller"}});
    }
    Cursor* c = s.cursor(table);
    QVERIFY(c->setOrder(tag));
    QCOMPARE(c->seek(search), found);
    QCOMPARE(c->found(), found);
    // A miss leaves the cursor at the end of the file, not on the row it stood on before.
    QCOMPARE(c->eof(), !found);
    if (found)
        QVERIFY(c->value(table == "KV" ? "NACHNAME" : "NAME").toString().startsWith("Mül"));
}

// The KOMBI key is the surname filled up to 40 characters, then the first name. A blank sorts
// before a letter, so both Meiers come before Meierhof, and case plays no part between meier and
// Meier, where Bernd and Klaus decide.
void TestDatabase::kombiOrder()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("KV");
    t.add(s, "KV", {{"NACHNAME", "Meierhof"}, {"VORNAME", "Anna"}});
    t.add(s, "KV", {{"NACHNAME", "Meier"}, {"VORNAME", "Klaus"}});
    t.add(s, "KV", {{"NACHNAME", "meier"}, {"VORNAME", "Bernd"}});
    t.add(s, "KV", {{"NACHNAME", "Mayer"}, {"VORNAME", "Zoe"}});
    Cursor* kv = s.cursor("KV");
    QVERIFY(kv->setOrder("KOMBI"));
    QStringList order;
    for (kv->goTop(); !kv->eof(); kv->skip())
        order << kv->value("NACHNAME").toString() + ", " + kv->value("VORNAME").toString();
    QCOMPARE(order, (QStringList{"Mayer, Zoe", "meier, Bernd", "Meier, Klaus", "Meierhof, Anna"}));
    // Both Meiers begin with this prefix; the seek has to stop on the first of them in key order.
    QVERIFY(kv->seek("MEIER"));
    QCOMPARE(kv->value("VORNAME").toString(), QString("Bernd"));
    // a seek on another tag finds the row and keeps the order
    QVERIFY(kv->seek(1, "RECNO"));
    QCOMPARE(kv->order(), QString("KOMBI"));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Meierhof"));
    // Positions count from 0, so 3 is the last of the four rows. The row was found by its key and
    // then placed within KOMBI.
    QCOMPARE(kv->position(), 3);
    // exact comparison: the full 80-character key is compared, trailing blanks ignored
    DataSession exact(t.db, CompareMode::Exact);
    Cursor* e = exact.openTable("KV");
    e->setOrder("KOMBI");
    // In exact mode MEIER is compared with the whole key, where a first name follows, so it does
    // not match.
    QVERIFY(!e->seek("MEIER"));
    // MEIER gets 35 blanks to fill its 40 places, so that KLAUS starts where the first name starts
    // in the key.
    QVERIFY(e->seek(QString(QString("MEIER").leftJustified(40, QLatin1Char(' ')) + "KLAUS")));
    QCOMPARE(e->value("VORNAME").toString(), QString("Klaus"));
}

void TestDatabase::birthdayKeys()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("KV");
    t.add(s, "KV", {{"NACHNAME", "B"}, {"GEBURTSTAG", QDate(1980, 3, 7)}});
    t.add(s, "KV", {{"NACHNAME", "A"}});
    t.add(s, "KV", {{"NACHNAME", "C"}, {"GEBURTSTAG", QDate(1975, 3, 7)}});
    t.add(s, "KV", {{"NACHNAME", "D"}, {"GEBURTSTAG", QDate(1990, 1, 2)}});
    Cursor* kv = s.cursor("KV");
    // Leaves the cursor at the end of the file, so the checks after it have to seek first.
    auto names = [&] {
        QString r;
        for (kv->goTop(); !kv->eof(); kv->skip())
            r += kv->value("NACHNAME").toString();
        return r;
    };
    QVERIFY(kv->setOrder("DTOSGEB"));
    // The keys are year, month and day: 19750307 for C, 19800307 for B, 19900102 for D. A has no
    // birthday and comes first.
    QCOMPARE(names(), QString("ACBD"));
    QVERIFY(kv->seek("1980"));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("B"));
    QVERIFY(kv->setOrder("MONATTAG"));
    // Without the year, D has 0102 and both B and C have 0307. Their tie is settled by the record
    // number, so B comes before C although C is older.
    QCOMPARE(names(), QString("ADBC"));
    QVERIFY(kv->seek("0307"));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("B"));  // same day and month share the key
    QVERIFY(kv->skip());
    QCOMPARE(kv->value("NACHNAME").toString(), QString("C"));
}

void TestDatabase::fmKombiKey()
{
    const TableDef* fm = tableDef("FM");
    // tagKey() takes a whole row in the order of the fields, so the row is first filled with empty
    // values and then two of them are set.
    QVariantList row;
    for (const auto& f : fm->fields)
        row << emptyValue(f);
    row[fm->fieldIndex("PJ_KNUEPF")] = 42;
    row[fm->fieldIndex("FM_TYP")] = 13;
    // 42 fills ten digits and 13 fills two: 0000000042 and 13.
    QCOMPARE(tagKey(*fm->tag("KOMBI"), *fm, row), QString("000000004213"));
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    s.openTable("FM");
    t.add(s, "FM", {{"PJ_KNUEPF", 42}, {"FM_TYP", 13}});
    t.add(s, "FM", {{"PJ_KNUEPF", 42}, {"FM_TYP", 1}});
    t.add(s, "FM", {{"PJ_KNUEPF", 7}, {"FM_TYP", 1}});
    Cursor* c = s.cursor("FM");
    c->setOrder("KOMBI");
    c->goTop();
    // Project 7 comes before 42 because of the leading zeros. As plain text, 7 would sort after
    // 42.
    QCOMPARE(c->value("PJ_KNUEPF").toInt(), 7);
    // The type has its leading zero too: 42 and type 1 end in 4201. The skip after it reaches
    // 4213.
    QVERIFY(c->seek("000000004201"));
    QCOMPARE(c->value("FM_TYP").toInt(), 1);
    c->skip();
    QCOMPARE(c->value("FM_TYP").toInt(), 13);
}

void TestDatabase::shortenedTagNames()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* pj = s.openTable("PJ");
    // Tag names end after ten characters, so these are field names cut short, such as OBJEKTSTRA
    // for OBJEKTSTRASSE.
    for (const char* tag : {"ANSCHLUSSN", "OBJEKTORTS", "OBJEKTSTRA", "OBJEKTEVUN", "OBJEKTBAUG"})
        QVERIFY2(pj->setOrder(tag), tag);
    // The full field name is not accepted in place of the short tag name, and the refusal leaves
    // an error text.
    QVERIFY(!pj->setOrder("ANSCHLUSSNUTZER"));
    QVERIFY(!pj->lastError().isEmpty());
    t.add(s, "PJ", {{"OBJEKTSTRASSE", "Hauptstraße 5"}});
    QVERIFY(pj->setOrder("OBJEKTSTRA"));
    // The sharp s in the stored street became SS in the key, so this spelling finds it.
    QVERIFY(pj->seek("HAUPTSTRASSE"));
    for (const auto& tag : tableDef("PJ")->tags)
        QVERIFY(tag.name.size() <= 10);
}

void TestDatabase::markedRowsUnseen()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV");
    t.add(s, "KV", {{"NACHNAME", "Keep"}});
    t.add(s, "KV", {{"NACHNAME", "Gone"}});
    kv->setOrder("KOMBI");
    QVERIFY(kv->seek("GONE"));
    // Read before the row is marked, because the cursor moves on afterwards and would give the key
    // of Keep.
    const int key = kv->value("RECNO").toInt();
    QVERIFY(kv->markDeleted());
    // rowCount() leaves out marked rows and recCount() counts them: one row is seen, two are in
    // the file.
    QCOMPARE(kv->rowCount(), 1);
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Keep"));  // moved on
    QCOMPARE(kv->recCount(), 2);  // still in the file
    DataSession other(t.db, CompareMode::Prefix);
    Cursor* o = other.openTable("KV");
    QCOMPARE(o->rowCount(), 1);
    QVERIFY(!o->seek(key, "RECNO"));
    QVERIFY(!o->seek("GONE", "KOMBI"));
    // The SQL says nothing about marked rows, yet the query must not return one.
    Cursor* q = other.query("Ans_x", "SELECT * FROM KV WHERE RECNO = ?", {key});
    QVERIFY(q);
    QCOMPARE(q->rowCount(), 0);
    // The result holds the one column asked for, so hiding the marked rows must not add a column.
    QCOMPARE(other.query("Ans_n", "SELECT NACHNAME FROM KV")->fields().size(), 1);
    // packing removes it for good and renumbers the rest
    QVERIFY(t.db.pack("KV"));
    QCOMPARE(other.openTable("KV")->recCount(), 1);
    QCOMPARE(other.cursor("KV")->recno(), 1);
}

void TestDatabase::navigationBofEof()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    Cursor* inst = s.openTable("INST");
    // An empty table is at both ends at once, goTop() fails, and reading a field gives an empty
    // value instead of an error.
    QVERIFY(inst->bof() && inst->eof());
    QVERIFY(!inst->goTop());
    QCOMPARE(inst->value("NAME").toString(), QString());
    t.add(s, "INST", {{"NAME", "A"}});
    t.add(s, "INST", {{"NAME", "B"}});
    inst->setOrder("NAME");
    QVERIFY(inst->goTop());
    // The two ends differ. Before the first row, bof() is set but A stays current; after the last
    // row there is no current row, and recno() is 0.
    QVERIFY(!inst->skip(-1));
    QVERIFY(inst->bof());
    QCOMPARE(inst->value("NAME").toString(), QString("A"));
    QVERIFY(inst->goBottom());
    QVERIFY(!inst->skip(1));
    QVERIFY(inst->eof());
    QCOMPARE(inst->recno(), 0);
    QVERIFY(inst->goTo(1));
    QCOMPARE(inst->value("NAME").toString(), QString("A"));
    // goTo() takes a record number, not a position, and fails for a number that does not exist.
    QVERIFY(!inst->goTo(77));
}

void TestDatabase::widthsAndRanges_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text cut to width") << "KV" << "PLZ_ORT" << QVariant("701734") << true << QVariant("70173");
    QTest::newRow("text trailing blanks") << "KV" << "ORT" << QVariant("Ulm   ") << true << QVariant("Ulm");
    // Width 6 counts the point and the sign, so 999.99 and -99.99 both fill it. 1000.00 and
    // -100.00 need seven characters and are refused.
    QTest::newRow("numeric 6.2 max") << "KVWERT" << "WT_MENGE" << QVariant(999.99) << true << QVariant(999.99);
    QTest::newRow("numeric 6.2 over") << "KVWERT" << "WT_MENGE" << QVariant(1000.0) << false << QVariant(0.0);
    QTest::newRow("numeric 6.2 min") << "KVWERT" << "WT_MENGE" << QVariant(-99.99) << true << QVariant(-99.99);
    QTest::newRow("numeric 6.2 under") << "KVWERT" << "WT_MENGE" << QVariant(-100.0) << false << QVariant(0.0);
    // The double for 1.005 lies slightly below that number, so simple binary rounding would give
    // 1.00. Expected is the decimal result.
    QTest::newRow("numeric rounds") << "KVWERT" << "WT_NETTO" << QVariant(1.005) << true << QVariant(1.01);
    QTest::newRow("numeric german text") << "KVWERT" << "WT_NETTO" << QVariant("12,50") << true << QVariant(12.5);
    QTest::newRow("numeric 1.0 holds 9") << "KP" << "TYP" << QVariant(9) << true << QVariant(9.0);
    QTest::newRow("numeric 1.0 refuses 10") << "KP" << "TYP" << QVariant(10) << false << QVariant(0.0);
    // One character leaves no room for a sign, so the range of this field is 0 to 9.
    QTest::newRow("numeric 1.0 refuses -1") << "KP" << "TYP" << QVariant(-1) << false << QVariant(0.0);
    QTest::newRow("numeric not a number") << "KVWERT" << "WT_NETTO" << QVariant("zwölf") << false << QVariant(0.0);
    // Two to the power of 40 does not fit into 32 bits. It has to be refused, not cut.
    QTest::newRow("integer out of range") << "KVWERT" << "WT_ORDER" << QVariant(qint64(1) << 40) << false << QVariant(0);
    // An integer field refuses a fraction, while a numeric field rounds to its decimals.
    QTest::newRow("integer fraction") << "KVWERT" << "WT_ORDER" << QVariant(1.5) << false << QVariant(0);
    QTest::newRow("date german") << "KV" << "GEBURTSTAG" << QVariant("24.12.1970") << true << QVariant(QDate(1970, 12, 24));
    QTest::newRow("date invalid") << "KV" << "GEBURTSTAG" << QVariant("31.02.1970") << false << QVariant(QDate());
    // Empty text is accepted as the empty date, but a day that does not exist, as in the row
    // above, is an error.
    QTest::newRow("date empty") << "KV" << "GEBURTSTAG" << QVariant("") << true << QVariant(QDate());
}

void TestDatabase::widthsAndRanges()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    Cursor* c = s.openTable(table);
    // Adds a blank row, so a refused value has to leave the field at its empty value, which is
    // what the stored column lists for those rows.
    t.add(s, table, {});
    QCOMPARE(c->replace(field, value), accepted);
    if (!accepted) {
        // The message has to name the field, and below also the table, so that the user can tell
        // which value was refused.
        QVERIFY2(c->lastError().contains(field), qPrintable(c->lastError()));
        QVERIFY(c->lastError().contains(table));
    }
    // what is stored, read by another session
    DataSession other(t.db, CompareMode::Exact);
    Cursor* o = other.openTable(table);
    o->goTop();
    QCOMPARE(o->value(field), stored);
}

void TestDatabase::unbufferedWritesAtOnce()
{
    TestDb t;
    DataSession a(t.db, CompareMode::Exact);
    Cursor* indi = a.openTable("INDI");
    QVERIFY(indi->appendBlank());
    // Without buffering the blank row is stored right away and has a real record number. Under
    // table buffering it would be negative until the commit.
    QVERIFY(indi->recno() > 0);
    QVERIFY(indi->replaceAll({{"ID", 5}, {"ID_FORM", -2}, {"MEMO001", "Zeile 1\nZeile 2"}}));
    DataSession b(t.db, CompareMode::Exact);
    Cursor* other = b.openTable("INDI");
    QCOMPARE(other->rowCount(), 1);
    QCOMPARE(other->value("ID_FORM").toInt(), -2);
    QCOMPARE(other->value("MEMO001").toString(), QString("Zeile 1\nZeile 2"));
    QVERIFY(indi->markDeleted());
    // The other cursor holds the rows it read earlier, so it has to be refreshed before the marked
    // row disappears from it.
    other->refresh();
    QCOMPARE(other->rowCount(), 0);
    QVERIFY(!indi->hasChanges());
}

void TestDatabase::rowBufferingCommitsOnMove()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV", {}, Buffering::Row);
    t.add(s, "KV", {{"NACHNAME", "A"}});
    t.add(s, "KV", {{"NACHNAME", "B"}});
    kv->goTop();
    QVERIFY(kv->replace("ORT", "Ulm"));
    DataSession other(t.db, CompareMode::Prefix);
    // The edit is still in the buffer, so no row matches. A lone aggregate over no rows gives an
    // empty cursor here, as aggregateRule() shows, and its value reads as 0.
    QCOMPARE(other.query("q", "SELECT count(*) AS n FROM KV WHERE ORT = 'Ulm'")->value(0).toInt(), 0);
    // Leaving the row is what stores it; there is no call to commit().
    QVERIFY(kv->skip());
    QVERIFY(!kv->hasChanges());
    QCOMPARE(other.query("q", "SELECT count(*) AS n FROM KV WHERE ORT = 'Ulm'")->value(0).toInt(), 1);
    // a marked row is left at once, so it is stored at once
    QVERIFY(kv->markDeleted());
    QVERIFY(!kv->hasChanges());
    QCOMPARE(other.query("q", "SELECT count(*) AS n FROM KV")->value(0).toInt(), 1);
}

void TestDatabase::tableBufferingCommitAndRevert()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV", {}, Buffering::Table);
    QVERIFY(kv->appendBlank());
    // The temporary number is negative, so it cannot be mistaken for a stored record.
    QVERIFY(kv->recno() < 0);  // not stored yet
    QVERIFY(kv->replaceAll({{"RECNO", t.db.newKey("KV", "RECNO")}, {"NACHNAME", "Neu"}}));
    QVERIFY(kv->appendBlank());
    QVERIFY(kv->replace("NACHNAME", "Zweiter"));
    QCOMPARE(kv->rowCount(), 2);
    // Drops both appended rows in one call, as neither has reached the table.
    kv->revert();
    QCOMPARE(kv->rowCount(), 0);
    QVERIFY(!kv->hasChanges());

    QVERIFY(kv->appendBlank());
    QVERIFY(kv->replace("NACHNAME", "Neu"));
    QVERIFY(kv->appendBlank());
    QVERIFY(kv->replace("NACHNAME", "Zweiter"));
    const CommitResult r = kv->commit();
    QVERIFY2(r.ok, qPrintable(r.message()));
    // The commit replaces the temporary number with the stored one, and the cursor stays on the
    // row appended last.
    QVERIFY(kv->recno() > 0);
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Zweiter"));
    DataSession other(t.db, CompareMode::Prefix);
    QCOMPARE(other.openTable("KV")->rowCount(), 2);

    // edit, delete and revert bring the stored state back
    kv->goTop();
    QVERIFY(kv->replace("NACHNAME", "Geändert"));
    QVERIFY(kv->markDeleted());
    QCOMPARE(kv->rowCount(), 1);
    // Takes back the mark as well as the edit of the same row, so the old name returns along with
    // the row.
    kv->revert();
    QCOMPARE(kv->rowCount(), 2);
    kv->goTop();
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Neu"));
}

void TestDatabase::conflictBetweenWorkstations()
{
    TestDb t;
    {
        // The block ends this session before the two workstations read the row, so both start from
        // the same stored values.
        DataSession s(t.db, CompareMode::Exact);
        s.openTable("KV");
        t.add(s, "KV", {{"NACHNAME", "Mayer"}, {"ANMERKUNG", "alt"}, {"TEL", "1"}});
    }
    Database second;  // another workstation: its own connection to the same file
    QVERIFY(second.open(t.folder()));
    DataSession ws1(t.db, CompareMode::Prefix);
    DataSession ws2(second, CompareMode::Prefix);
    // Both cursors read Mayer before either one changes it. Without that order there would be no
    // conflict to find.
    Cursor* a = ws1.openTable("KV", {}, Buffering::Table);
    Cursor* b = ws2.openTable("KV", {}, Buffering::Row);
    a->goTop();
    b->goTop();
    QVERIFY(a->replace("NACHNAME", "Maier"));
    QVERIFY(a->replace("ANMERKUNG", "von A"));
    QVERIFY(b->replace("NACHNAME", "Meyer"));
    QVERIFY(b->replace("ANMERKUNG", "von B"));
    QVERIFY(b->commit().ok);  // first one wins

    // The commit compares the values that a read earlier with what is stored now. Both of its
    // fields have since been changed by b, so the whole commit is refused.
    CommitResult r = a->commit();
    QVERIFY(!r.ok);
    QCOMPARE(r.conflicts.size(), 1);
    const RowConflict& c = r.conflicts.first();
    QCOMPARE(c.alias, QString("KV"));
    QCOMPARE(c.keyField, QString("RECNO"));
    QCOMPARE(c.key.toInt(), 1);
    QStringList fields;
    // Lists just the fields in conflict: TEL was not edited and does not appear.
    for (const auto& f : c.fields)
        fields << f.field;
    QCOMPARE(fields, (QStringList{"NACHNAME", "ANMERKUNG"}));  // memos take part
    QCOMPARE(c.fields[0].mine.toString(), QString("Maier"));
    QCOMPARE(c.fields[0].stored.toString(), QString("Meyer"));
    QVERIFY(r.message().contains("Maier") && r.message().contains("Meyer"));
    // nothing overwritten, and A's edit is still in its buffer
    QCOMPARE(ws2.query("q", "SELECT NACHNAME FROM KV")->value(0).toString(), QString("Meyer"));
    QVERIFY(a->hasChanges());
    QCOMPARE(a->value("NACHNAME").toString(), QString("Maier"));

    // a field nobody else touched commits fine after the other's change
    Cursor* a2 = ws1.openTable("KV", "KV2", Buffering::Row);
    a2->goTop();
    QVERIFY(a2->replace("TEL", "2"));
    QVERIFY(a2->commit().ok);

    // a row deleted elsewhere is reported as such
    QVERIFY(b->markDeleted());
    QVERIFY(b->commit().ok);
    // The same edit is tried again without being entered anew, because the refused commit left it
    // in the buffer.
    r = a->commit();
    QVERIFY(!r.ok);
    QVERIFY(r.conflicts.first().deletedElsewhere);
}

void TestDatabase::sessionCommitIsAllOrNothing()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("KP");
    t.add(s, "KP", {{"FIRMA1", "Netz AG"}});
    Database second;
    QVERIFY(second.open(t.folder()));
    DataSession form(t.db, CompareMode::Prefix);
    Cursor* kp = form.openTable("KP", {}, Buffering::Table);
    Cursor* inst = form.openTable("INST", {}, Buffering::Table);
    kp->goTop();
    QVERIFY(kp->replace("ORT", "Bonn"));
    QVERIFY(inst->appendBlank());
    QVERIFY(inst->replace("NAME", "Elektro Weiß"));
    DataSession other(second, CompareMode::Prefix);
    Cursor* o = other.openTable("KP");
    // This cursor is unbuffered, so Köln is in the file at once and the waiting edit to Bonn can
    // no longer be stored.
    QVERIFY(o->replace("ORT", "Köln"));
    QVERIFY(!form.commitAll().ok);
    QCOMPARE(other.query("q", "SELECT count(*) FROM INST")->value(0).toInt(), 0);  // the insert was rolled back
    // After the rollback both buffers have to be as they were, the one for INST too, although
    // nothing was wrong with its row.
    QVERIFY(inst->hasChanges() && kp->hasChanges());
    // Giving up the KP edit removes the conflict, and the waiting INST row goes through with the
    // next commit.
    kp->revert();
    QVERIFY(form.commitAll().ok);
    QCOMPARE(other.query("q", "SELECT count(*) FROM INST")->value(0).toInt(), 1);
}

void TestDatabase::relationsFollowTheParent()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("KV");
    s.openTable("PJ", {}, Buffering::Row);
    t.add(s, "KV", {{"RECNO", 10}, {"NACHNAME", "Kunde Zehn"}});
    t.add(s, "KV", {{"RECNO", 20}, {"NACHNAME", "Kunde Zwanzig"}});
    t.add(s, "PJ", {{"KV_KNUEPF", 20}});
    t.add(s, "PJ", {{"KV_KNUEPF", 0}});
    t.add(s, "PJ", {{"KV_KNUEPF", 99}});
    Cursor* pj = s.cursor("PJ");
    Cursor* kv = s.cursor("KV");
    // From here on, each move in PJ looks up KV_KNUEPF under the RECNO tag of KV and moves KV to
    // that row, or to the end when there is none.
    QVERIFY(s.setRelation("PJ", "KV_KNUEPF", "KV", "RECNO"));
    pj->goTop();
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Kunde Zwanzig"));
    pj->skip();
    QVERIFY(kv->eof());  // key 0
    pj->skip();
    QVERIFY(kv->eof());  // missing target
    pj->goTop();
    QVERIFY(pj->replace("KV_KNUEPF", 10));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Kunde Zwanzig"));  // an edit does not move the child
    // skip(0) stays on the row but evaluates the relation again, which is the way to bring KV
    // along after an edit.
    pj->skip(0);
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Kunde Zehn"));
}

void TestDatabase::viewsQueryAndSendBack()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("KP");
    s.openTable("KPKONTAKT");
    t.add(s, "KP", {{"RECNO", 1}, {"KP_KNUEPF", 1}, {"FIRMA1", "Netz AG"}});
    t.add(s, "KP", {{"RECNO", 2}, {"KP_KNUEPF", 2}, {"FIRMA1", "Strom GmbH"}});
    t.add(s, "KPKONTAKT", {{"KP_KNUEPF", 1}, {"KONT_NAME", "Frau Eins"}});
    t.add(s, "KPKONTAKT", {{"KP_KNUEPF", 2}, {"KONT_NAME", "Herr Zwei"}});
    ViewCursor* v = s.openView("VKPKONTAKT");
    // Opening gives the view its fields but no rows. These come with the first requery().
    QCOMPARE(v->rowCount(), 0);  // opened without data
    QCOMPARE(v->fields().size(), 10);
    Cursor* kp = s.cursor("KP");
    // The view takes its parameter from the current KP row, so KP has to be placed before the
    // query.
    kp->goTop();
    QVERIFY(v->requery());
    QCOMPARE(v->rowCount(), 1);
    QCOMPARE(v->value("KONT_NAME").toString(), QString("Frau Eins"));
    // edit, append with key and link, delete in the buffer; nothing stored before the commit
    QVERIFY(v->replace("KONT_TEL", "0228 1"));
    QVERIFY(v->appendBlank());
    // The new row needs its own link to the parent. The view does not supply one here, and without
    // it the row would not belong to KP 1.
    QVERIFY(v->replaceAll({{"KONT_ORDER", t.db.newKey("KPKONTAKT", "KONT_ORDER")}, {"KP_KNUEPF", kp->value("KP_KNUEPF")},
                           {"KONT_NAME", "Herr Neu"}}));
    DataSession other(t.db, CompareMode::Prefix);
    QCOMPARE(other.query("q", "SELECT count(*) FROM KPKONTAKT")->value(0).toInt(), 2);
    const CommitResult r = v->commit();
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(other.query("q", "SELECT KONT_NAME FROM KPKONTAKT WHERE KP_KNUEPF = 1 AND KONT_TEL = '0228 1'")->value(0).toString(),
             QString("Frau Eins"));
    // Frau Eins and Herr Neu: the edit and the new row went out with one commit.
    QCOMPARE(other.query("q", "SELECT count(*) FROM KPKONTAKT WHERE KP_KNUEPF = 1")->value(0).toInt(), 2);
    v->goTop();
    QVERIFY(v->markDeleted());
    QVERIFY(v->commit().ok);
    QCOMPARE(other.query("q", "SELECT count(*) FROM KPKONTAKT WHERE KP_KNUEPF = 1")->value(0).toInt(), 1);
    // the parameter follows the parent row at the moment of the query
    kp->skip();
    QVERIFY(v->requery());
    QCOMPARE(v->rowCount(), 1);
    QCOMPARE(v->value("KONT_NAME").toString(), QString("Herr Zwei"));
    // With no current parent row the link is empty. The query still succeeds and returns nothing.
    kp->goEof();
    QVERIFY(v->requery());
    QCOMPARE(v->rowCount(), 0);
}

void TestDatabase::viewConflictAndComputedColumn()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("PJ");
    s.openTable("KVWERT");
    t.add(s, "PJ", {{"RECNO", 5}});
    t.add(s, "KVWERT", {{"PJ_KNUEPF", 5}, {"WT_ORDER", 2}, {"WT_MENGE", 2.5}, {"WT_NETTO", 10.0}});
    t.add(s, "KVWERT", {{"PJ_KNUEPF", 5}, {"WT_ORDER", 1}, {"WT_MENGE", 3}, {"WT_NETTO", 1.1}});
    s.cursor("PJ")->goTop();
    ViewCursor* v = s.openView("VKVWERT");
    QVERIFY(v->requery());
    QCOMPARE(v->rowCount(), 2);
    // This item was added second, so the order comes from the view and not from the table.
    QCOMPARE(v->value("WT_ORDER").toInt(), 1);
    // The column is computed by the view as quantity times net price: 3 times 1.1. QCOMPARE allows
    // for the small rounding error of doubles.
    QCOMPARE(v->value("sum_gesamt").toDouble(), 3.3);
    QCOMPARE(v->field("sum_gesamt")->width, 8);
    QVERIFY(!v->field("sum_gesamt")->updatable);
    // the screen writes the new total itself; it never reaches the table
    QVERIFY(v->replace("WT_MENGE", 4));
    // Writing to the computed column is allowed in the buffer, and the commit has to leave it out,
    // or it would fail on a column the table does not have.
    QVERIFY(v->replace("sum_gesamt", 4.4));
    QVERIFY(v->commit().ok);
    QCOMPARE(s.query("q", "SELECT WT_MENGE FROM KVWERT WHERE WT_ORDER = 1")->value(0).toDouble(), 4.0);

    // another workstation changes the same item: the view's update of that row fails
    Database second;
    QVERIFY(second.open(t.folder()));
    // Goes past the cursors on a second connection, so the view cannot know of the change until
    // its commit compares the stored value.
    QVERIFY(second.connection().exec("UPDATE main.KVWERT SET WT_NETTO = 9 WHERE WT_ORDER = 1"));
    QVERIFY(v->replace("WT_NETTO", 2.0));
    const CommitResult r = v->commit();
    QVERIFY(!r.ok);
    QCOMPARE(r.conflicts.size(), 1);
    // The conflict names the key field of the table behind the view, so the user can be told which
    // item it is.
    QCOMPARE(r.conflicts[0].keyField, QString("WT_RECNO"));
    QCOMPARE(r.conflicts[0].fields[0].field, QString("WT_NETTO"));
    QCOMPARE(r.conflicts[0].fields[0].stored.toDouble(), 9.0);
    QVERIFY(v->hasChanges());
}

// The view sorts by street, then postcode, then place. The rows are added out of order so that
// each step decides once: 10000 comes before 20000 although place Z follows B, and between the two
// 10000 rows the place decides. The project of customer 4 has to stay out.
void TestDatabase::viewOrder()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("KV");
    s.openTable("PJ");
    t.add(s, "KV", {{"RECNO", 3}});
    t.add(s, "PJ", {{"KV_KNUEPF", 3}, {"OBJEKTSTRASSE", "Weg 1"}, {"OBJEKTPLZ", "20000"}, {"OBJEKTORT", "B"}});
    t.add(s, "PJ", {{"KV_KNUEPF", 3}, {"OBJEKTSTRASSE", "Allee 2"}, {"OBJEKTPLZ", "90000"}});
    t.add(s, "PJ", {{"KV_KNUEPF", 3}, {"OBJEKTSTRASSE", "Weg 1"}, {"OBJEKTPLZ", "10000"}, {"OBJEKTORT", "Z"}});
    t.add(s, "PJ", {{"KV_KNUEPF", 3}, {"OBJEKTSTRASSE", "Weg 1"}, {"OBJEKTPLZ", "10000"}, {"OBJEKTORT", "A"}});
    t.add(s, "PJ", {{"KV_KNUEPF", 4}, {"OBJEKTSTRASSE", "Anderer"}});
    s.cursor("KV")->goTop();
    ViewCursor* v = s.openView("VKVPROJEKTE");
    QVERIFY(v->requery());
    QStringList got;
    for (v->goTop(); !v->eof(); v->skip())
        got << v->value("OBJEKTSTRASSE").toString() + "/" + v->value("OBJEKTPLZ").toString() + "/" + v->value("OBJEKTORT").toString();
    QCOMPARE(got, (QStringList{"Allee 2/90000/", "Weg 1/10000/A", "Weg 1/10000/Z", "Weg 1/20000/B"}));
}

void TestDatabase::viewKeepsUnsavedRows()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    s.openTable("KP");
    t.add(s, "KP", {{"RECNO", 1}, {"KP_KNUEPF", 1}});
    ViewCursor* v = s.openView("VKPKONTAKT");
    QVERIFY(v->requery());
    QVERIFY(v->appendBlank());
    QVERIFY(v->replaceAll({{"KONT_ORDER", 7}, {"KP_KNUEPF", 1}, {"KONT_NAME", "Neu"}}));
    QVERIFY(v->recno() < 0);
    // a row not yet stored is found like any other
    v->goTop();
    // The row sits in the buffer alone, so a search in the table could not find it. NEU finds Neu,
    // so case does not matter here either.
    QVERIFY(v->seek("NEU", "KONT_NAME"));
    QCOMPARE(v->value("KONT_ORDER").toInt(), 7);
    // a new query would drop it: refused until it is stored
    QVERIFY(!v->requery());
    QVERIFY(v->lastError().contains("ungespeicherte"));
    QCOMPARE(v->rowCount(), 1);
    QVERIFY(v->commit().ok);
    // Now the row comes back from the table, because its KP_KNUEPF matches the current KP row.
    QVERIFY(v->requery());
    QCOMPARE(v->rowCount(), 1);
}

void TestDatabase::aggregateRule_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    // Plain SQL returns one row for an aggregate even when nothing matches. Here that row is
    // dropped when the select list holds nothing but aggregates, so the caller sees an empty
    // result.
    QTest::newRow("max over nothing") << "SELECT max(WT_ORDER) FROM KVWERT WHERE PJ_KNUEPF = 99" << 0;
    QTest::newRow("count over nothing") << "SELECT count(*) AS n FROM KVWERT WHERE PJ_KNUEPF = 99" << 0;
    QTest::newRow("two aggregates") << "SELECT sum(WT_MENGE), min ( WT_ORDER ) FROM KVWERT WHERE PJ_KNUEPF = 99" << 0;
    QTest::newRow("max over rows") << "SELECT max(WT_ORDER) FROM KVWERT WHERE PJ_KNUEPF = 1" << 1;
    // With GROUP BY the rule has nothing to drop: the one stored item forms one group.
    QTest::newRow("grouped") << "SELECT PJ_KNUEPF, count(*) FROM KVWERT GROUP BY PJ_KNUEPF" << 1;
    // The constant beside the aggregate switches the rule off, and the single row of plain SQL
    // remains.
    QTest::newRow("not only aggregates") << "SELECT 1, max(WT_ORDER) FROM KVWERT WHERE PJ_KNUEPF = 99" << 1;
    // The comma and the word FROM inside the string must not be taken for the end of a column or
    // of the select list.
    QTest::newRow("subquery comma and string") << "SELECT max(WT_ORDER) FROM KVWERT WHERE WT_EINHEIT IN ('a,FROM', 'b') " << 0;
}

void TestDatabase::aggregateRule()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    s.openTable("KVWERT");
    t.add(s, "KVWERT", {{"PJ_KNUEPF", 1}, {"WT_ORDER", 4}});
    Cursor* q = s.query("Ans_x", sql);
    QVERIFY2(q, qPrintable(s.lastError()));
    QCOMPARE(q->rowCount(), rows);
}

void TestDatabase::queryParametersAreBound()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    s.openTable("KV");
    t.add(s, "KV", {{"NACHNAME", "O'Brien"}});
    // Holds a quote and a second statement. Bound as a parameter it is compared as text, so the
    // query returns just O'Brien and the table still exists.
    const QString evil = "x'; DROP TABLE KV; --";
    Cursor* q = s.query("Ans_x", "SELECT NACHNAME FROM KV WHERE NACHNAME = ? OR NACHNAME = ?", {evil, "O'Brien"});
    QVERIFY(q);
    QCOMPARE(q->rowCount(), 1);
    QVERIFY(t.db.hasTable("KV"));
    // Writing has to bind the value as well: the text must come back unchanged, quote included.
    QVERIFY(s.cursor("KV")->replace("NACHNAME", evil));
    QCOMPARE(s.query("q", "SELECT NACHNAME FROM KV")->value(0).toString(), evil);
}

void TestDatabase::compareModes()
{
    TestDb t;
    DataSession main(t.db, CompareMode::Exact);
    DataSession screen(t.db, CompareMode::Prefix);
    // The order of the arguments matters. In prefix mode the first text may be longer than the
    // second but not the other way round, and an empty second text matches. In exact mode trailing
    // blanks are ignored.
    QVERIFY(!main.textEquals("Müller", "Mül"));
    QVERIFY(screen.textEquals("Müller", "Mül"));
    QVERIFY(screen.textEquals("Müller", ""));
    QVERIFY(!screen.textEquals("Mül", "Müller"));
    QVERIFY(main.textEquals("Ulm  ", "Ulm"));
}

void TestDatabase::locateAndFilter()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kp = s.openTable("KP");
    t.add(s, "KP", {{"FIRMA1", "EVU A"}, {"TYP", 1}});
    t.add(s, "KP", {{"FIRMA1", "Architekt"}, {"TYP", 2}});
    t.add(s, "KP", {{"FIRMA1", "EVU B"}, {"TYP", 1}});
    QVERIFY(kp->locate([](const RowRef& r) { return r.value("TYP").toInt() == 1; }));
    QCOMPARE(kp->value("FIRMA1").toString(), QString("EVU A"));
    // Goes on behind the current row with the same condition, so the predicate has to stay valid
    // after locate() has returned. When no more rows match, the cursor is left at the end.
    QVERIFY(kp->continueLocate());
    QCOMPARE(kp->value("FIRMA1").toString(), QString("EVU B"));
    QVERIFY(!kp->continueLocate());
    QVERIFY(kp->eof());
    QVERIFY(kp->setSqlFilter("TYP = ?", {1}));
    // Two of the three rows have TYP 1. The filter stays in force for seeks and for rows added
    // later.
    QCOMPARE(kp->rowCount(), 2);
    kp->setOrder("FIRMA1");
    QVERIFY(!kp->seek("ARCH"));  // filtered away
    // a new grid operator shows under the filter after its commit
    kp->setBuffering(Buffering::Row);
    QVERIFY(kp->appendBlank());
    QVERIFY(kp->replaceAll({{"FIRMA1", "EVU C"}, {"TYP", 1}}));
    QVERIFY(kp->commit().ok);
    QCOMPARE(kp->rowCount(), 3);
    QCOMPARE(kp->value("FIRMA1").toString(), QString("EVU C"));
    kp->clearFilter();
    QCOMPARE(kp->rowCount(), 4);
    // A predicate can filter as well as SQL can. Of the four rows, Architekt drops out and the
    // three EVU rows remain.
    kp->setFilter([](const RowRef& r) { return r.value("FIRMA1").toString().startsWith("EVU"); });
    QCOMPARE(kp->rowCount(), 3);
}

// Another program holds the file: every refusal the user can meet is German and says that
// waiting helps, never SQLite's "database is locked".
void TestDatabase::lockRefusalsAreGerman()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    Cursor* kv = s.openTable("KV", {}, Buffering::Row);
    QVERIFY(kv);
    QVERIFY(t.add(s, "KV", {{"NACHNAME", "Vorher"}}) > 0);
    QVERIFY(kv->goTop());
    // The edit is made before the file is locked and waits in the buffer, so the commit below has
    // something to write.
    QVERIFY(kv->replace("NACHNAME", "Nachher"));
    SqliteConnection other;
    QVERIFY(other.open(t.db.filePath(), false, 100));
    QVERIFY(other.execScript("BEGIN EXCLUSIVE"));
    // Fifty milliseconds keep the test short, since each of the calls below waits this long before
    // it gives up.
    QVERIFY(t.db.connection().execScript("PRAGMA busy_timeout = 50"));

    // 0 is how newKey() reports a failure, so it can never be a valid key. The reason is in
    // lastError(), which is read at once, before another call can replace it.
    QCOMPARE(t.db.newKey("KV", "RECNO"), 0);
    QStringList errors{t.db.lastError()};
    const CommitResult r = kv->commit();
    QVERIFY(!r.ok);
    errors << r.message();
    // The statements sent directly to the connection are checked too, so the translation has to
    // sit below the cursors.
    QVERIFY(!t.db.connection().exec("UPDATE main.KV SET NACHNAME = 'x'"));
    errors << t.db.connection().lastError();
    QVERIFY(!t.db.connection().execScript("BEGIN IMMEDIATE"));
    errors << t.db.connection().lastError();
    for (const QString& e : std::as_const(errors)) {
        QVERIFY2(e.contains(lockedMessage()), qPrintable(e));
        QVERIFY2(!e.contains("locked", Qt::CaseInsensitive), qPrintable(e));
    }
    QVERIFY(other.execScript("ROLLBACK"));
    QVERIFY2(kv->commit().ok, qPrintable(kv->commit().message()));  // the edit waited in its buffer
}

void TestDatabase::newKeyNeverReused()
{
    TestDb t;
    QCOMPARE(t.db.newKey("KV", "RECNO"), 1);
    // Table and field names are matched without regard to case, so this draws from the same
    // counter as the line above. PJ has its own and starts at 1.
    QCOMPARE(t.db.newKey("kv", "recno"), 2);
    QCOMPARE(t.db.newKey("PJ", "RECNO"), 1);
    DataSession s(t.db, CompareMode::Exact);
    s.openTable("KV");
    t.add(s, "KV", {{"RECNO", 3}});
    t.add(s, "KV", {{"RECNO", 500}});  // a taken-over key beyond the counter
    // The next key is one above the larger of the counter and the highest stored key, here 500.
    QCOMPARE(t.db.newKey("KV", "RECNO"), 501);
    s.cursor("KV")->goBottom();
    s.cursor("KV")->markDeleted();
    QVERIFY(t.db.pack("KV"));
    // Row 500 is gone from the table, but 501 was already handed out. Only the counter still knows
    // that, so it must not be worked out again from the rows.
    QCOMPARE(t.db.newKey("KV", "RECNO"), 502);
    // A marked row not yet packed keeps its key taken.
    t.add(s, "KV", {{"RECNO", 900}});
    QVERIFY(t.db.connection().exec("UPDATE main.KV SET _DELETED = 1 WHERE RECNO = 900"));
    QCOMPARE(t.db.newKey("KV", "RECNO"), 901);
    // A text field and an unknown table have no keys to give: the answer is 0 and not a number
    // starting at 1.
    QCOMPARE(t.db.newKey("KV", "NACHNAME"), 0);
    QCOMPARE(t.db.newKey("NOSUCH", "ID"), 0);
    QVERIFY(!t.db.lastError().isEmpty());
}

void TestDatabase::newKeyAcrossProcesses_data()
{
    QTest::addColumn<int>("block");  // the other processes draw blocks of this many keys
    QTest::newRow("single keys") << 1;
    QTest::newRow("blocks of keys") << 7;
}

void TestDatabase::newKeyAcrossProcesses()
{
    QFETCH(int, block);
    TestDb t;
    // The helper program is looked for in the folder named by the environment variable, or else
    // beside this test.
    const QString worker = QDir(qEnvironmentVariable("TALVIKA_TEST_BIN", QCoreApplication::applicationDirPath())).filePath("neuenr_worker");
    QVERIFY2(QFileInfo::exists(worker), qPrintable(worker));
    constexpr int processes = 4, keys = 150;
    QList<QProcess*> ps;
    for (int i = 0; i < processes; ++i) {
        auto* p = new QProcess(this);
        // All workers are started before this process draws its own keys, so that the draws can
        // overlap.
        p->start(worker, {t.folder(), QString::number(keys), QString::number(block)});
        ps << p;
    }
    QSet<int> seen;
    for (int i = 0; i < keys; ++i)
        seen.insert(t.db.newKey("INST", "IN_KNUEPF"));
    for (QProcess* p : ps) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        const QStringList lines = QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Each worker prints one key per line, so blocks of 7 give 150 times 7, that is 1050
        // lines.
        QCOMPARE(lines.size(), keys * block);
        for (const auto& l : lines) {
            QVERIFY2(!seen.contains(l.toInt()), qPrintable(l));
            seen.insert(l.toInt());
        }
    }
    // This process draws single keys in both cases, which is the 1 in the sum: 750 keys for single
    // draws, 4350 for blocks of 7. A duplicate among its own keys makes the set too small.
    QCOMPARE(seen.size(), (processes * block + 1) * keys);
    QVERIFY(!seen.contains(0));
}

void TestDatabase::keyBlocks()
{
    TestDb t;
    // newKeys() returns the first key of the block. Keys 1 to 5 belong to the caller, so the next
    // single key is 6.
    QCOMPARE(t.db.newKeys("KV", "RECNO", 5), 1);
    QCOMPARE(t.db.newKey("KV", "RECNO"), 6);
    DataSession s(t.db, CompareMode::Exact);
    s.openTable("KV");
    t.add(s, "KV", {{"RECNO", 900}});  // a taken-over key beyond the counter
    // The block starts above the stored 900 and covers 901 to 1000.
    QCOMPARE(t.db.newKeys("KV", "RECNO", 100), 901);
    QCOMPARE(t.db.newKey("KV", "RECNO"), 1001);
    for (int refused : {0, -3}) {
        QCOMPARE(t.db.newKeys("KV", "RECNO", refused), 0);
        QVERIFY(!t.db.lastError().isEmpty());
    }
    QCOMPARE(t.db.newKeys("KV", "NACHNAME", 2), 0);
    // A block reaching beyond the largest key is refused whole, and the counter stays.
    t.add(s, "KV", {{"RECNO", std::numeric_limits<qint32>::max() - 2}});
    QCOMPARE(t.db.newKeys("KV", "RECNO", 3), 0);
    QVERIFY(t.db.lastError().contains("erschöpft"));
    QCOMPARE(t.db.newKeys("KV", "RECNO", 2), std::numeric_limits<qint32>::max() - 1);
}

void TestDatabase::firstRows()
{
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    // A newly created database already has one row in each of these two tables.
    QCOMPARE(s.openTable("KONSTANT")->rowCount(), 1);
    Cursor* b = s.openTable("BENUTZER");
    QCOMPARE(b->rowCount(), 1);
    QCOMPARE(b->value("ID").toInt(), 1);
    QCOMPARE(b->value("COL_FELD").toInt(), 8454143);
    // opening again adds nothing
    t.db.close();
    // openOrCreate() meets an existing file here. It must not add the first rows a second time.
    QVERIFY(t.db.openOrCreate(t.folder()));
    DataSession s2(t.db, CompareMode::Exact);
    QCOMPARE(s2.openTable("KONSTANT")->rowCount(), 1);
    QCOMPARE(s2.openTable("BENUTZER")->rowCount(), 1);
}

void TestDatabase::bulkAppendRollsBackWithItsIndexes()
{
    TestDb t;
    // Reads the number of indexes from the file, because a bulk load must leave the table with the
    // ones it had, whether it is committed or abandoned.
    auto indexes = [&] {
        return t.db.connection().scalar("SELECT count(*) FROM main.sqlite_master WHERE type='index' AND tbl_name='KV'").toInt();
    };
    const int before = indexes();
    QCOMPARE(before, 14);
    {
        BulkAppender a(t.db, *tableDef("KV"), {"RECNO", "NACHNAME", "GEBURTSTAG"});
        QVERIFY(a.isValid());
        QStringList errors;
        // The invalid date is reported in the list while append() still returns true, so a caller
        // who needs to know has to pass the list.
        QVERIFY(a.append({1, "Müller", "kein Datum"}, false, &errors));
        QCOMPARE(errors.size(), 1);  // the value is refused, the row kept
        QVERIFY(errors[0].contains("GEBURTSTAG"));
    }  // not committed
    QCOMPARE(indexes(), before);
    // Leaving the block without commit() undoes the append. main.KV is counted directly, so a
    // marked row would show here as well.
    QCOMPARE(t.db.connection().scalar("SELECT count(*) FROM main.KV").toInt(), 0);
    {
        BulkAppender a(t.db, *tableDef("KV"), {"RECNO", "NACHNAME"});
        QVERIFY(a.append({1, "Müller"}) && a.append({2, "Schäfer"}, true) && a.commit());
    }
    QCOMPARE(indexes(), before);
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* kv = s.openTable("KV", {}, Buffering::None, "KOMBI");
    // Two rows were appended, but the one passed with true does not show in the cursor.
    QCOMPARE(kv->rowCount(), 1);
    // The key of Müller is MULLER, so the spelling with UE is not found.
    QVERIFY(kv->seek("MUELLER") == false && kv->seek("MÜLLER"));
}

void TestDatabase::iniFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("talvika.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("; Kommentar\r\n[Info]\r\nmenupos=3\r\n\r\n[ANDERE]\r\nX=1\r\n");
    // Closed before handleIni() reads the path, so that the text has really been written to the
    // file.
    f.close();
    // 1 as the fourth argument reads and 2 writes. Section and key are found whatever their case,
    // and a missing key gives the default passed in.
    QCOMPARE(handleIni("INFO", "MenuPos", path, 1), QString("3"));
    QCOMPARE(handleIni("INFO", "Fehlt", path, 1, "vorgabe"), QString("vorgabe"));
    handleIni("INFO", "MenuPos", path, 2, "1");
    handleIni("INFO", "Datenpfad", path, 2, "/srv/daten; mit Komma, und = Zeichen");
    // A missing section is created. The line break in the value becomes a blank, since it would
    // otherwise start a new line in the file.
    handleIni("NEU", "Schlüssel", path, 2, "Wert\nzweite Zeile");
    QCOMPARE(handleIni("info", "MENUPOS", path, 1), QString("1"));
    // The text is split at the first equals sign alone, and a semicolon within a value does not
    // start a comment.
    QCOMPARE(handleIni("INFO", "Datenpfad", path, 1), QString("/srv/daten; mit Komma, und = Zeichen"));
    QCOMPARE(handleIni("NEU", "Schlüssel", path, 1), QString("Wert zweite Zeile"));
    QCOMPARE(handleIni("ANDERE", "X", path, 1), QString("1"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old key keeps its place and spelling, the comment and the CRLF line ends stay, and the
    // new key goes right behind the last one of its section.
    QVERIFY(f.readAll().startsWith("; Kommentar\r\n[Info]\r\nmenupos=1\r\nDatenpfad="));
}

// Runs with a QCoreApplication and no display, which applicationDirPath() and the child processes
// above can work with.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
