// A stored row takes its place in a cursor's order: rows this workstation commits are put
// where a fresh read would put them, and after anybody else's writes every row is read again,
// so the rows of other workstations appear when they did before.
#include "testdb.h"

#include <QDate>
#include <QDir>
#include <QTest>

using namespace talvika;
using talvika::test::TestDb;

namespace {

// Takes a const cursor and reads by position instead of goTop and skip, so the current row has not
// moved when a test looks at it afterwards.
QList<qint64> rowsOf(const Cursor* c)
{
    QList<qint64> ids;
    for (int i = 0; i < c->rowCount(); ++i)
        ids << c->idAt(i);
    return ids;
}

// The rows a cursor of a new session reads, in the same order.
QList<qint64> freshRows(Database& db, const QString& table, const QString& order)
{
    DataSession s(db, CompareMode::Exact);
    Cursor* c = s.openTable(table, {}, Buffering::None, order);
    // A failed open gives an empty list, which cannot match the cursor under test once rows are
    // seeded.
    return c ? rowsOf(c) : QList<qint64>{};
}

// Customers "Name 1".."Name n" with the same first name, so KOMBI ties break on the record number.
void seed(TestDb& t, const QStringList& surnames)
{
    DataSession s(t.db, CompareMode::Exact);
    s.openTable("KV", {}, Buffering::Row);
    for (const QString& n : surnames)
        QVERIFY(t.add(s, "KV", {{"NACHNAME", n}, {"VORNAME", "Anna"}, {"PLZ_ORT", "70000"}}) > 0);
}

// KOMBI sorts these as Adler, Becker, Meyer, Meyer, Müller, Özdemir, Schulz, Zorn, which are
// records 2, 5, 1, 6, 4, 7, 8, 3. The positions in the test rows count from 0 along that list, so
// another name here changes what those rows test.
const QStringList kSurnames{"Meyer", "Adler", "Zorn", "Müller", "Becker", "Meyer", "Özdemir", "Schulz"};

} // namespace

class TestCursorOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void committedRowsTakeTheirPlace_data();
    void committedRowsTakeTheirPlace();
    void othersRowsAppearOnTheNextCommit_data();
    void othersRowsAppearOnTheNextCommit();
    void seekFindsARowStoredPastTheCursor();
};

void TestCursorOrder::committedRowsTakeTheirPlace_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("buffering");
    QTest::addColumn<QString>("change");  // new:<surname>, edit:<position>:<surname>, both
    QTest::newRow("new row, name order, row buffering") << "KOMBI" << int(Buffering::Row) << "new:Kraus";
    QTest::newRow("new row before all") << "KOMBI" << int(Buffering::Row) << "new:Aaron";
    QTest::newRow("new row after all") << "KOMBI" << int(Buffering::Table) << "new:Zz";
    // The new Meyer has a higher record number than the Meyers with records 1 and 6, so it has to
    // land behind both, at position 4.
    QTest::newRow("new row, same key as two others") << "KOMBI" << int(Buffering::Table) << "new:Meyer";
    QTest::newRow("new row, physical order") << "" << int(Buffering::Row) << "new:Kraus";
    QTest::newRow("new row, numeric tag") << "RECNO" << int(Buffering::Row) << "new:Kraus";
    QTest::newRow("new row, postcode tag") << "PLZ_ORT" << int(Buffering::Table) << "new:Kraus";
    // Position 5 is Özdemir, sorted as OZDEMIR; as Abel it has to move ahead of Adler.
    QTest::newRow("renamed to the front") << "KOMBI" << int(Buffering::Row) << "edit:5:Abel";
    QTest::newRow("renamed to the end") << "KOMBI" << int(Buffering::Table) << "edit:0:Zuse";
    // Position 7 is Zorn, record 3. As Meyer it belongs between records 1 and 6, so putting it
    // behind all equal keys would be wrong.
    QTest::newRow("renamed onto a tie") << "KOMBI" << int(Buffering::Table) << "edit:7:Meyer";
    // Needs table buffering: with row buffering, leaving a changed row would store it, and there
    // would be more than one commit.
    QTest::newRow("two new rows and an edit, one commit") << "KOMBI" << int(Buffering::Table) << "both";
}

void TestCursorOrder::committedRowsTakeTheirPlace()
{
    QFETCH(QString, order);
    QFETCH(int, buffering);
    QFETCH(QString, change);
    TestDb t;
    seed(t, kSurnames);
    DataSession s(t.db, CompareMode::Exact);
    Cursor* kv = s.openTable("KV", {}, Buffering(buffering), order);
    QVERIFY(kv && kv->goTop());
    auto append = [&](const QString& surname) {
        QVERIFY(kv->appendBlank());
        // The postcode is lower than the 70000 that seed() writes, so under PLZ_ORT the new row
        // goes ahead of the eight old ones.
        QVERIFY(kv->replaceAll({{"RECNO", t.db.newKey("KV", "RECNO")}, {"NACHNAME", surname}, {"VORNAME", "Anna"}, {"PLZ_ORT", "10000"}}));
    };
    auto edit = [&](int position, const QString& surname) {
        QVERIFY(kv->goToPosition(position));
        QVERIFY(kv->replace("NACHNAME", surname));
    };
    // "edit:5:Abel" gives edit, 5 and Abel, while "both" has no colon and ends in the last branch.
    const QStringList parts = change.split(':');
    if (parts[0] == "new") {
        append(parts[1]);
    } else if (parts[0] == "edit") {
        edit(parts[1].toInt(), parts[2]);
    } else {
        // Position 2 is the first Meyer, which moves to the front as Aal. The appended Adler then
        // ties with record 2 and has to follow it.
        edit(2, "Aal");
        append("Nagel");
        append("Adler");
    }
    // Read before the commit, because placing the rows may give the current one another position.
    const QString current = kv->value("NACHNAME").toString();
    const CommitResult r = s.commitAll();
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(rowsOf(kv), freshRows(t.db, "KV", order));
    QCOMPARE(kv->value("NACHNAME").toString(), current);  // the current row stays current
    // The position must move along with the row, or value() and recno() would speak of different
    // rows.
    QCOMPARE(kv->idAt(kv->position()), kv->recno());
    // The next seek and skip work on the placed rows.
    QVERIFY(kv->goTop());
    QCOMPARE(kv->recno(), freshRows(t.db, "KV", order).first());
}

void TestCursorOrder::othersRowsAppearOnTheNextCommit_data()
{
    QTest::addColumn<QString>("other");
    QTest::newRow("another workstation adds a customer") << "workstation insert";
    QTest::newRow("another workstation renames one") << "workstation rename";
    QTest::newRow("another form of this workstation adds one") << "session insert";
}

void TestCursorOrder::othersRowsAppearOnTheNextCommit()
{
    QFETCH(QString, other);
    TestDb t;
    seed(t, kSurnames);
    DataSession s(t.db, CompareMode::Exact);
    Cursor* kv = s.openTable("KV", {}, Buffering::Row, "KOMBI");
    QVERIFY(kv && kv->goTop());
    if (other.startsWith("workstation")) {
        // Declared before its session, so it is destroyed after it. A Database of its own stands
        // for the other workstation, because it has its own connection to the file.
        Database elsewhere;
        QVERIFY(elsewhere.open(t.folder()));
        DataSession o(elsewhere, CompareMode::Exact);
        Cursor* c = o.openTable("KV", {}, Buffering::Row, "KOMBI");
        if (other.endsWith("insert")) {
            QVERIFY(c->appendBlank());
            QVERIFY(c->replaceAll({{"RECNO", elsewhere.newKey("KV", "RECNO")}, {"NACHNAME", "Dort"}}));
        } else {
            // The last row is Zorn. As Aalto it has to go from the end to the front, ahead of
            // Adler.
            QVERIFY(c->goBottom());
            QVERIFY(c->replace("NACHNAME", "Aalto"));
        }
        QVERIFY(o.commitAll().ok);
    } else {
        // This session shares the Database with kv but not its cursor, so kv still has to learn of
        // the row.
        DataSession o(t.db, CompareMode::Exact);
        Cursor* c = o.openTable("KV", {}, Buffering::Row);
        QVERIFY(c->appendBlank());
        QVERIFY(c->replaceAll({{"RECNO", t.db.newKey("KV", "RECNO")}, {"NACHNAME", "Nebenan"}}));
        QVERIFY(o.commitAll().ok);
    }
    // There is no refresh() on kv up to here: its own commit has to bring in the other row along
    // with its own.
    QVERIFY(kv->appendBlank());
    QVERIFY(kv->replaceAll({{"RECNO", t.db.newKey("KV", "RECNO")}, {"NACHNAME", "Hier"}}));
    QVERIFY(s.commitAll().ok);
    QCOMPARE(rowsOf(kv), freshRows(t.db, "KV", "KOMBI"));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Hier"));
}

void TestCursorOrder::seekFindsARowStoredPastTheCursor()
{
    TestDb t;
    seed(t, kSurnames);
    DataSession s(t.db, CompareMode::Exact);
    Cursor* kv = s.openTable("KV", {}, Buffering::Row, "KOMBI");
    QVERIFY(kv && kv->goTop());
    const int key = t.db.newKey("KV", "RECNO");
    {
        // Written in one transaction past the cursor, as a copy is, and declared as its own.
        const Cursor::OwnWrites own(*kv);
        // The appender commits while the OwnWrites object above is still alive; both end with this
        // block.
        BulkAppender a(t.db, *tableDef("KV"), {"RECNO", "NACHNAME", "VORNAME"});
        QVERIFY(a.append({key, "Kopie", "Anna"}) && a.commit());
    }
    // Nothing was committed or refreshed through kv, so the seek itself has to notice the new row.
    // Seeking by RECNO leaves the order on KOMBI, which the comparison below relies on.
    QVERIFY(kv->seek(key, "RECNO"));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Kopie"));
    QCOMPARE(rowsOf(kv), freshRows(t.db, "KV", "KOMBI"));
    // Not declared: read again, and the row is there all the same.
    const int second = t.db.newKey("KV", "RECNO");
    {
        BulkAppender a(t.db, *tableDef("KV"), {"RECNO", "NACHNAME", "VORNAME"});
        QVERIFY(a.append({second, "Fremd", "Anna"}) && a.commit());
    }
    QVERIFY(kv->seek(second, "RECNO"));
    QCOMPARE(rowsOf(kv), freshRows(t.db, "KV", "KOMBI"));
}

QTEST_GUILESS_MAIN(TestCursorOrder)
#include "tst_cursororder.moc"
