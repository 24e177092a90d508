// Values as typed and imported: German numbers, exact amounts, refused non-numbers
// and texts cut at their width.
#include "testdb.h"
#include "germankey.h"
#include "textfunctions.h"
#include "values.h"

#include <QDate>
#include <QTest>
#include <limits>

using namespace talvika;
using talvika::test::TestDb;

namespace {

// Exact equality of doubles: QCOMPARE compares them fuzzily.
QString exact(double d) { return QString::number(d, 'g', 17); }

// A field definition without a table or a file. The width counts the sign and the decimal comma as
// well as the digits, as the ranges further down show.
FieldDef numeric(int width, int decimals) { return FieldDef{QStringLiteral("BETRAG"), FieldType::Numeric, width, decimals}; }

} // namespace

// Most tests here call the conversion functions directly. Those on refused numbers and on cut
// texts also go through a cursor, to prove that the same rules hold for what reaches the file.
class TestValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void germanNumbers_data();
    void germanNumbers();
    void amountsRoundAsWritten_data();
    void amountsRoundAsWritten();
    void displayTextDropsControls_data();
    void displayTextDropsControls();
    void germanDates_data();
    void germanDates();
    void rangeMessagesWriteGermanNumbers_data();
    void rangeMessagesWriteGermanNumbers();
    void notANumberRefused_data();
    void notANumberRefused();
    void textCutAtWholeCharacters_data();
    void textCutAtWholeCharacters();
    void sortKeyCutAtWholeCharacters();
};

void TestValues::germanNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal comma") << "1,25" << true << 1.25;
    // The comma is the decimal sign whatever follows it. Read in the English way, this would be
    // 1250, a thousand times too much.
    QTest::newRow("comma before three digits is no grouping") << "1,250" << true << 1.25;
    QTest::newRow("0,125") << "0,125" << true << 0.125;
    QTest::newRow("3,000") << "3,000" << true << 3.0;
    QTest::newRow("grouped with decimals") << "1.234,56" << true << 1234.56;
    QTest::newRow("two groups") << "-1.234.567,8" << true << -1234567.8;
    // A point with exactly three digits behind it groups thousands, so this is 1234 and not 1.234.
    QTest::newRow("grouped whole number") << "1.234" << true << 1234.0;
    QTest::newRow("plain whole number") << "1250" << true << 1250.0;
    QTest::newRow("blanks around") << "  12,5 " << true << 12.5;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("comma first") << ",5" << true << 0.5;
    // One digit after the point cannot be a group, so the point is taken as a decimal sign.
    QTest::newRow("point that cannot group") << "12.5" << true << 12.5;
    // Three digits follow here too, but no grouped number starts with a lone zero, so this stays
    // 0.125.
    QTest::newRow("point after a zero") << "0.125" << true << 0.125;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    QTest::newRow("English grouping") << "1,234.56" << false << 0.0;
    // The comma settles that the point must be grouping, and a group of two digits is an error.
    QTest::newRow("bad group") << "1.23,4" << false << 0.0;
    QTest::newRow("bad group without comma") << "12.345.6" << false << 0.0;
    QTest::newRow("exponent") << "1e5" << false << 0.0;
    QTest::newRow("letters") << "zwölf" << false << 0.0;
    QTest::newRow("currency") << "12,50 €" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("only a sign") << "-" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TestValues::germanNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // A start value that none of the rows expects, so a parser that returns true without setting
    // the result is noticed.
    double got = -42;
    QCOMPARE(parseGermanNumber(text, got), ok);
    if (ok)
        QCOMPARE(exact(got), exact(value));
    // what a user types into a numeric field is read the same way
    QVariant out;
    QString error;
    // Twelve places with three decimals just hold the longest number above, -1234567.800, so no
    // row fails for its range.
    const bool accepted = normalizeValue(numeric(12, 3), text, out, &error);
    // Empty text is the one difference: it is no number for the parser, but a field accepts it as
    // being left empty.
    QCOMPARE(accepted, ok || text.isEmpty());
    if (ok)
        QCOMPARE(exact(out.toDouble()), exact(value));
    else if (!accepted)
        QVERIFY2(error.contains(QStringLiteral("keine Zahl")), qPrintable(error));
}

void TestValues::amountsRoundAsWritten_data()
{
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("stored");
    QTest::newRow("1,005 text") << QVariant("1,005") << 8 << 2 << 1.01;
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. Rounding has to follow the decimal digits as written, which gives 1.01.
    QTest::newRow("1.005 double") << QVariant(1.005) << 8 << 2 << 1.01;
    QTest::newRow("2.675 double") << QVariant(2.675) << 8 << 2 << 2.68;
    // Halves go away from zero on the negative side too: -2.68, not -2.67.
    QTest::newRow("-2.675 double") << QVariant(-2.675) << 8 << 2 << -2.68;
    QTest::newRow("just below half a cent") << QVariant("0,004999999") << 8 << 2 << 0.0;
    QTest::newRow("just below half a cent, double") << QVariant(0.004999999) << 8 << 2 << 0.0;
    // As a double this text would become 0.005 and round up to 0.01. It must be rounded from its
    // digits before any conversion.
    QTest::newRow("many digits, text") << QVariant("0,00499999999999999999999") << 8 << 2 << 0.0;
    QTest::newRow("large amount") << QVariant("9.999.999,994") << 10 << 2 << 9999999.99;
    QTest::newRow("large double") << QVariant(5000000.005) << 10 << 2 << 5000000.01;
    QTest::newRow("0,1 + nothing") << QVariant("0,1") << 8 << 2 << 0.1;
    // A half goes up to 3. Rounding halves to the even neighbour would give 2.
    QTest::newRow("no decimals") << QVariant("2,5") << 3 << 0 << 3.0;
    QTest::newRow("negative zero") << QVariant("-0,001") << 8 << 2 << 0.0;
}

void TestValues::amountsRoundAsWritten()
{
    QFETCH(QVariant, in);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(double, stored);
    QVariant out;
    QString error;
    QVERIFY2(normalizeValue(numeric(width, decimals), in, out, &error), qPrintable(error));
    QCOMPARE(exact(out.toDouble()), exact(stored));
    // -0.0 equals 0.0 in a comparison, so the sign bit is tested by itself. The second half of the
    // condition lets true negative amounts such as -2.68 pass.
    QVERIFY(!std::signbit(out.toDouble()) || stored != 0.0);
}

void TestValues::displayTextDropsControls_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Hauptstraße 5" << "Hauptstraße 5";
    QTest::newRow("bell and escape") << QString::fromUtf8("Haupt\x07stra\x1bße") << "Hauptstraße";
    QTest::newRow("line breaks and tabs stay") << "eins\r\nzwei\tdrei" << "eins\r\nzwei\tdrei";
    // Only the two direction marks go. The letters keep the order in which they are stored and are
    // not turned round.
    QTest::newRow("right-to-left override") << QString::fromUtf8("Ort \u202Egnilgnu\u202C") << "Ort gnilgnu";
    QTest::newRow("isolates") << QString::fromUtf8("\u2067abc\u2069") << "abc";
    QTest::newRow("C1 and DEL") << QString::fromUtf8("a\u0085b\x7f") << "ab";
    // Text that runs from right to left by its own letters is left as it is; it is the invisible
    // control characters that are removed.
    QTest::newRow("Hebrew letters stay") << QString::fromUtf8("שלום") << QString::fromUtf8("שלום");
}

void TestValues::displayTextDropsControls()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(displayText(stored), shown);
}

void TestValues::germanDates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");  // invalid: refused
    QTest::newRow("d.m.yy") << "1.2.27" << QDate(2027, 2, 1);
    QTest::newRow("dd.mm.yy") << "01.02.27" << QDate(2027, 2, 1);
    // Two-digit years cover 1969 to 2068: 68 becomes 2068, and 69 in the next row becomes 1969.
    QTest::newRow("last year of the window") << "31.12.68" << QDate(2068, 12, 31);
    QTest::newRow("first year before it") << "1.1.69" << QDate(1969, 1, 1);
    QTest::newRow("a birthday") << "17.05.80" << QDate(1980, 5, 17);
    // This date exists in 2000 but not in 1900, which was no leap year, so it also proves the
    // century.
    QTest::newRow("year 00") << "29.2.00" << QDate(2000, 2, 29);
    QTest::newRow("dd.mm.yyyy") << "01.02.2027" << QDate(2027, 2, 1);
    // A year of four digits is taken as written and not moved into the window for short years.
    QTest::newRow("d.m.yyyy") << "1.2.1927" << QDate(1927, 2, 1);
    QTest::newRow("ISO") << "2027-02-01" << QDate(2027, 2, 1);
    QTest::newRow("no such day") << "30.2.27" << QDate();
    QTest::newRow("three-digit year") << "1.2.027" << QDate();
    QTest::newRow("one-digit year") << "1.2.7" << QDate();
    QTest::newRow("no year") << "1.2." << QDate();
}

void TestValues::germanDates()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    const FieldDef f{QStringLiteral("PJ.TERMIN"), FieldType::Date, 8, 0};
    QVariant out;
    QString error;
    // An invalid date in the data stands for a refusal, so its validity is also the expected
    // return value.
    QCOMPARE(normalizeValue(f, typed, out, &error), date.isValid());
    if (date.isValid())
        QCOMPARE(out.toDate(), date);
    else
        QVERIFY(error.contains(QStringLiteral("kein gültiges Datum")));
}

void TestValues::rangeMessagesWriteGermanNumbers_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("range");
    // Six places hold 999,99. A minus sign takes one of them, which leaves -99,99 as the lower
    // limit.
    QTest::newRow("6.2") << 6 << 2 << "1000" << "erlaubt sind -99,99 bis 999,99.";
    // The grouping points belong to the message alone: 99.999,99 has nine characters, but the
    // stored 99999.99 fills just the eight places.
    QTest::newRow("8.2") << 8 << 2 << "-10000" << "erlaubt sind -9.999,99 bis 99.999,99.";
    // A single place has no room for a sign, so the range starts at 0.
    QTest::newRow("1.0") << 1 << 0 << "10" << "erlaubt sind 0 bis 9.";
}

void TestValues::rangeMessagesWriteGermanNumbers()
{
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    QFETCH(QString, range);
    QVariant out;
    QString error;
    QVERIFY(!normalizeValue(numeric(width, decimals), typed, out, &error));
    QVERIFY2(error.endsWith(range), qPrintable(error));
}

void TestValues::notANumberRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("numeric NaN") << "WT_NETTO" << QVariant(nan);
    QTest::newRow("numeric infinity") << "WT_NETTO" << QVariant(inf);
    QTest::newRow("numeric minus infinity") << "WT_MENGE" << QVariant(-inf);
    // A float reaches the check as a QVariant of another type than a double and must not slip past
    // it.
    QTest::newRow("numeric float NaN") << "WT_MENGE" << QVariant(std::numeric_limits<float>::quiet_NaN());
    QTest::newRow("numeric text nan") << "WT_NETTO" << QVariant("NaN");
    QTest::newRow("integer NaN") << "WT_ORDER" << QVariant(nan);
    QTest::newRow("integer infinity") << "WT_ORDER" << QVariant(inf);
}

void TestValues::notANumberRefused()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    Cursor* c = s.openTable("KVWERT");
    // Three different values, so the last line can tell that the refused field kept its own.
    QVERIFY(t.add(s, "KVWERT", {{"WT_MENGE", 1}, {"WT_NETTO", 2}, {"WT_ORDER", 3}}) > 0);
    QVERIFY(!c->replace(field, value));
    // The message quotes the value as QVariant writes it, and names the field together with its
    // table.
    QCOMPARE(c->lastError(), QStringLiteral("Der Wert „%1“ passt nicht in das Feld KVWERT.%2: keine Zahl.").arg(value.toString(), field));
    // and nothing is stored, in the table buffer or in the file
    QVERIFY(!c->hasChanges());
    // A second session reads from the file, so it would notice a value that had got past the
    // buffer.
    DataSession other(t.db, CompareMode::Exact);
    Cursor* o = other.openTable("KVWERT");
    QCOMPARE(o->value(field).toDouble(), field == "WT_MENGE" ? 1.0 : field == "WT_NETTO" ? 2.0 : 3.0);
}

void TestValues::textCutAtWholeCharacters_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("stored");
    // KV.PLZ_ORT holds 5 characters
    QTest::newRow("plain cut") << "701734" << "70173";
    // The emoji takes two UTF-16 units, so the text has six. A cut after five would leave half a
    // surrogate pair, which is no valid text; the whole character goes, and one place stays
    // unused.
    QTest::newRow("emoji across the width") << QString("1234") + QString::fromUtf16(u"😀") << "1234";
    // Here the pair lies before the limit: 1, 2, two units and 4 make five, so only the last digit
    // is dropped.
    QTest::newRow("emoji inside the width") << QString::fromUtf16(u"12😀45") << QString::fromUtf16(u"12😀4");
    // The accent is the sixth unit and belongs to the e before it. Keeping the e alone would
    // change the letter, so both go.
    QTest::newRow("accent composed after its letter") << QString::fromUtf16(u"1234e\u0301") << "1234";
    // A flag is made of two letters with two units each. Five units would hold just the first of
    // them, which is a different sign.
    QTest::newRow("flag of two letters") << QString::fromUtf16(u"123🇩🇪") << "123";
    QTest::newRow("fits as it is") << QString::fromUtf16(u"1😀34") << QString::fromUtf16(u"1😀34");
}

void TestValues::textCutAtWholeCharacters()
{
    QFETCH(QString, in);
    QFETCH(QString, stored);
    TestDb t;
    DataSession s(t.db, CompareMode::Exact);
    Cursor* c = s.openTable("KV");
    QVERIFY(t.add(s, "KV", {}) > 0);
    // Text too long for the field is shortened here and not refused, so replace() has to succeed
    // in every row.
    QVERIFY(c->replace("PLZ_ORT", in));
    DataSession other(t.db, CompareMode::Exact);
    Cursor* o = other.openTable("KV");
    QCOMPARE(o->value("PLZ_ORT").toString(), stored);
    // byte for byte: no half character was written as a replacement sign
    QCOMPARE(t.db.connection().scalar("SELECT hex(PLZ_ORT) FROM main.KV").toString(), QString(stored.toUtf8().toHex().toUpper()));
    // The function called directly must cut at the same place as the field did.
    QCOMPARE(cutToWidth(in, 5), stored);
}

void TestValues::sortKeyCutAtWholeCharacters()
{
    // "ß" grows to "SS" in the key, so the key of a full surname is longer than the field
    const TableDef* kv = tableDef("KV");
    // tagKey() takes the values in the order of the table's fields, so the row needs an entry for
    // each field, not only for the two that are in the key.
    QVariantList row;
    for (const auto& f : kv->fields)
        row << emptyValue(f);
    // One ß, 37 A and the two units of the emoji fill the 40 places of the field. In the key ß
    // becomes SS, which makes 41, so a plain cut at 40 would split the emoji.
    row[kv->fieldIndex("NACHNAME")] = QString(QString::fromUtf16(u"ß") + QString(37, QLatin1Char('A')) + QString::fromUtf16(u"😀"));
    row[kv->fieldIndex("VORNAME")] = QStringLiteral("Eva");
    const QString key = tagKey(*kv->tag("KOMBI"), *kv, row);
    // Half a surrogate pair left at the cut would make this false.
    QVERIFY(QStringView(key).isValidUtf16());
    // Without the emoji 39 characters remain. One blank fills the surname's part to 40, so the
    // first name still starts at its fixed place.
    QCOMPARE(key, QStringLiteral("SS") + QString(37, QLatin1Char('A')) + QStringLiteral(" EVA"));
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
