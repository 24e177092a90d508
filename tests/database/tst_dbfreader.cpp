// Reading xBase tables: fixtures are written with dbfwriter into a temporary directory,
// some of them damaged on purpose afterwards.

#include "codepages.h"
#include "dbfreader.h"
#include "dbfwriter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace talvika;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool patchFile(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// Longer than several memo blocks, with umlauts and line breaks.
QString longMemo()
{
    QString text;
    for (int i = 1; i <= 40; ++i)
        text += QStringLiteral("Zeile %1: Müller, Straße, Größe\r\n").arg(i);
    return text;
}

// A Visual FoxPro table with a memo field, the base for the damage tests.
// The first memo written (record 0) starts right after the memo file header, at 512.
bool writeBaseTable(const QString& path)
{
    const QList<DbfColumn> fields = {
        {QStringLiteral("NAME"), 'C', 20},
        {QStringLiteral("BETRAG"), 'N', 10, 2},
        {QStringLiteral("DATUM"), 'D', 8},
        {QStringLiteral("NOTIZ"), 'M', 4},
    };
    const QList<QVariantList> rows = {
        {QStringLiteral("Müller"), 12.5, QDate(2020, 5, 17), QStringLiteral("Erste Notiz")},
        {QStringLiteral("Schmidt"), -3.0, QDate(), QString()},
        {QStringLiteral("Weiß"), QVariant(), QDate(2021, 1, 2), longMemo()},
    };
    return writeDbf(path, fields, rows);
}

} // namespace

class TestDbfReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codePages_data();
    void codePages();
    void languageDriverMarks_data();
    void languageDriverMarks();
    void vfpRoundTrip_data();
    void vfpRoundTrip();
    void vfpFieldTypesAndNulls();
    void olderFormats_data();
    void olderFormats();
    void deletedRecords();
    void lostValuesAreNamed_data();
    void lostValuesAreNamed();
    void memoFileFoundCaseInsensitively_data();
    void memoFileFoundCaseInsensitively();
    void recordCountClamped_data();
    void recordCountClamped();
    void openErrors_data();
    void openErrors();
    void readErrors_data();
    void readErrors();
    void damagedFilesNeverCrash_data();
    void damagedFilesNeverCrash();
};

void TestDbfReader::codePages_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1252 euro") << 1252 << 0x80 << QStringLiteral("€");
    QTest::newRow("1252 ä") << 1252 << 0xE4 << QStringLiteral("ä");
    QTest::newRow("1252 ß") << 1252 << 0xDF << QStringLiteral("ß");
    QTest::newRow("1252 Ö") << 1252 << 0xD6 << QStringLiteral("Ö");
    QTest::newRow("1252 unassigned keeps byte") << 1252 << 0x81 << QString(QChar(0x81));
    QTest::newRow("437 ä") << 437 << 0x84 << QStringLiteral("ä");
    QTest::newRow("437 ü") << 437 << 0x81 << QStringLiteral("ü");
    QTest::newRow("437 ß") << 437 << 0xE1 << QStringLiteral("ß");
    QTest::newRow("437 box drawing") << 437 << 0xC9 << QString(QChar(0x2554));
    QTest::newRow("850 ä") << 850 << 0x84 << QStringLiteral("ä");
    QTest::newRow("850 Ä") << 850 << 0x8E << QStringLiteral("Ä");
    QTest::newRow("850 Ü") << 850 << 0x9A << QStringLiteral("Ü");
    QTest::newRow("852 ł") << 852 << 0x88 << QStringLiteral("ł");
    QTest::newRow("1250 Ł") << 1250 << 0xA3 << QStringLiteral("Ł");
    QTest::newRow("1250 ä") << 1250 << 0xE4 << QStringLiteral("ä");
    QTest::newRow("1250 ř") << 1250 << 0xF8 << QStringLiteral("ř");
    QTest::newRow("ASCII unchanged") << 437 << 0x41 << QStringLiteral("A");
    QTest::newRow("unknown code page reads as 1252") << 12345 << 0x80 << QStringLiteral("€");
}

void TestDbfReader::codePages()
{
    QFETCH(int, codePage);
    QFETCH(int, byte);
    QFETCH(QString, expected);

    const QByteArray bytes(1, char(byte));
    QCOMPARE(decodeSingleByte(bytes, codePage), expected);

    // Every byte maps to its own character, so text survives the way back unchanged.
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    QCOMPARE(encodeSingleByte(decodeSingleByte(all, codePage), codePage), all);
}

void TestDbfReader::languageDriverMarks_data()
{
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("codePage");

    QTest::newRow("no mark") << 0x00 << 1252;
    QTest::newRow("DOS US") << 0x01 << 437;
    QTest::newRow("DOS international") << 0x02 << 850;
    QTest::newRow("Windows ANSI") << 0x03 << 1252;
    QTest::newRow("ANSI current") << 0x57 << 1252;
    QTest::newRow("DOS Eastern European") << 0x64 << 852;
    QTest::newRow("Windows Eastern European") << 0xC8 << 1250;
    QTest::newRow("unknown") << 0xEE << 1252;
}

void TestDbfReader::languageDriverMarks()
{
    QFETCH(int, mark);
    QFETCH(int, codePage);
    QCOMPARE(codePageFromLanguageDriver(quint8(mark)), codePage);
    QVERIFY(isSupportedCodePage(codePage));
}

void TestDbfReader::vfpRoundTrip_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::newRow("blocks of 64") << 64;
    QTest::newRow("blocks of 512") << 512;
    QTest::newRow("blocks of 33") << 33;
    QTest::newRow("byte-wise") << 1;
}

void TestDbfReader::vfpRoundTrip()
{
    QFETCH(int, blockSize);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("KUNDEN.DBF"));

    const QList<DbfColumn> defs = {
        {QStringLiteral("NAME"), 'C', 30},
        {QStringLiteral("BETRAG"), 'N', 10, 2},
        {QStringLiteral("MENGE"), 'N', 5},
        {QStringLiteral("NR"), 'I', 4},
        {QStringLiteral("DATUM"), 'D', 8},
        {QStringLiteral("BEZAHLT"), 'L', 1},
        {QStringLiteral("NOTIZ"), 'M', 4},
    };
    const QList<QVariantList> rows = {
        {QStringLiteral("Müller, Straße"), 1234.5, -7, 42, QDate(2023, 12, 31), true, QStringLiteral("Kurz")},
        {QStringLiteral("  Führend"), -0.25, QVariant(), -1, QDate(), false, QString()},
        {QStringLiteral("€ und Ä"), QVariant(), 0, 2147483647, QDate(1999, 1, 1), QByteArray("?"), longMemo()},
    };
    DbfWriteOptions options;
    options.memoBlockSize = blockSize;
    options.backlink = QStringLiteral("DATEN.DBC");
    QVERIFY(writeDbf(path, defs, rows, {}, options));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.version(), quint8(0x30));
    QCOMPARE(reader.codePage(), 1252);
    QCOMPARE(reader.recordCount(), 3);
    QCOMPARE(reader.backlink(), QStringLiteral("DATEN.DBC"));
    QVERIFY(reader.tableFlags() & 0x04);
    QVERIFY(reader.memoPath().endsWith(QStringLiteral("KUNDEN.FPT")));

    const QList<DbfField>& fields = reader.fields();
    QCOMPARE(fields.size(), defs.size());
    int offset = 0;
    for (int k = 0; k < defs.size(); ++k) {
        QCOMPARE(fields[k].name, defs[k].name);
        QCOMPARE(fields[k].type, defs[k].type);
        QCOMPARE(fields[k].length, defs[k].length);
        QCOMPARE(fields[k].decimals, defs[k].decimals);
        QCOMPARE(fields[k].offset, offset);
        offset += defs[k].length;
    }
    QCOMPARE(reader.fieldIndex(QStringLiteral("betrag")), 1);
    QCOMPARE(reader.fieldIndex(QStringLiteral("FEHLT")), -1);

    QVariantList v;
    bool deleted = true;
    QVERIFY2(reader.readRecord(0, v, deleted), qPrintable(reader.error()));
    QVERIFY(!deleted);
    QCOMPARE(v.size(), defs.size());
    QCOMPARE(v[0], QVariant(QStringLiteral("Müller, Straße")));
    QCOMPARE(v[1].typeId(), int(QMetaType::Double));
    QCOMPARE(v[1].toDouble(), 1234.5);
    QCOMPARE(v[2].toDouble(), -7.0);
    QCOMPARE(v[3], QVariant(42));
    QCOMPARE(v[4], QVariant(QDate(2023, 12, 31)));
    QCOMPARE(v[5], QVariant(true));
    QCOMPARE(v[6], QVariant(QStringLiteral("Kurz")));

    QVERIFY2(reader.readRecord(1, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[0], QVariant(QStringLiteral("  Führend")));  // leading blanks are data
    QCOMPARE(v[1].toDouble(), -0.25);
    QVERIFY(!v[2].isValid());                                // blank number: empty
    QCOMPARE(v[3], QVariant(-1));
    QCOMPARE(v[4].typeId(), int(QMetaType::QDate));
    QVERIFY(v[4].toDate().isNull());
    QCOMPARE(v[5], QVariant(false));
    QCOMPARE(v[6].typeId(), int(QMetaType::QString));
    QVERIFY(v[6].toString().isEmpty());

    QVERIFY2(reader.readRecord(2, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[0], QVariant(QStringLiteral("€ und Ä")));
    QVERIFY(!v[1].isValid());
    QCOMPARE(v[2].toDouble(), 0.0);
    QCOMPARE(v[3], QVariant(2147483647));
    QCOMPARE(v[5], QVariant(false));                         // '?' is not true
    QCOMPARE(v[6].toString(), longMemo());
}

void TestDbfReader::vfpFieldTypesAndNulls()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("typen.dbf"));

    const QList<DbfColumn> defs = {
        {QStringLiteral("KURS"), 'Y'},
        {QStringLiteral("WERT"), 'B'},
        {QStringLiteral("ZEIT"), 'T'},
        {QStringLiteral("KUERZEL"), 'V', 10, 0, 0x02},
        {QStringLiteral("DATEN"), 'Q', 6},
        {QStringLiteral("ANZAHL"), 'I', 4, 0, 0x02},
        {QStringLiteral("NAME"), 'C', 10, 0, 0x02},
        {QStringLiteral("BILD"), 'G'},
        {QStringLiteral("ROH"), 'M', 4, 0, 0x04},
    };
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 30, 250), Qt::UTC);
    const QByteArray picture("\x00\xFFPNG", 5);
    const QList<QVariantList> rows = {
        {12.3456, 3.25, stamp, QStringLiteral("Ä-B"), QByteArray("\x01\x02", 2), 5, QStringLiteral("x"),
         picture, QByteArray("bin\0ary", 7)},
        {-0.5, -1e100, QDateTime(), QStringLiteral("ABCDEFGHIJ"), QByteArray("123456"), QVariant(), QVariant(),
         QByteArray(), QByteArray()},
        {0.0, 0.0, QDateTime(), QVariant(), QByteArray(), 0, QString(), QByteArray(), QByteArray()},
    };
    QVERIFY(writeDbf(path, defs, rows));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.fields().size(), defs.size());  // _NullFlags stays hidden
    QCOMPARE(reader.fieldIndex(QStringLiteral("_NULLFLAGS")), -1);

    QVariantList v;
    bool deleted = false;
    QVERIFY2(reader.readRecord(0, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[0].toDouble(), 12.3456);
    QCOMPARE(v[1], QVariant(3.25));
    QCOMPARE(v[2].toDateTime(), stamp);
    QCOMPARE(v[3], QVariant(QStringLiteral("Ä-B")));
    QCOMPARE(v[4], QVariant(QByteArray("\x01\x02", 2)));
    QCOMPARE(v[5], QVariant(5));
    QCOMPARE(v[6], QVariant(QStringLiteral("x")));
    QCOMPARE(v[7], QVariant(picture));
    QCOMPARE(v[8], QVariant(QByteArray("bin\0ary", 7)));

    QVERIFY2(reader.readRecord(1, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[0].toDouble(), -0.5);
    QCOMPARE(v[1].toDouble(), -1e100);
    QCOMPARE(v[2].typeId(), int(QMetaType::QDateTime));
    QVERIFY(v[2].toDateTime().isNull());
    QCOMPARE(v[3], QVariant(QStringLiteral("ABCDEFGHIJ")));  // full length: no length byte
    QCOMPARE(v[4], QVariant(QByteArray("123456")));
    QVERIFY(!v[5].isValid());
    QVERIFY(!v[6].isValid());
    QVERIFY(v[7].toByteArray().isEmpty());

    QVERIFY2(reader.readRecord(2, v, deleted), qPrintable(reader.error()));
    QVERIFY(!v[3].isValid());                                 // nullable varchar, null
    QCOMPARE(v[4], QVariant(QByteArray()));
    QCOMPARE(v[5], QVariant(0));                              // zero is not null
    QCOMPARE(v[6], QVariant(QString()));

    // The bits of _NullFlags, lowest first: KUERZEL length, KUERZEL null, DATEN length,
    // ANZAHL null, NAME null. _NullFlags is the last byte of the record.
    reader.close();
    const QByteArray original = fileBytes(path);
    const int headerLength = qFromLittleEndian<quint16>(original.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(original.constData() + 10);
    QVERIFY(patchFile(path, headerLength + recordLength - 1, QByteArray(1, char(0x12))));
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QVERIFY2(reader.readRecord(0, v, deleted), qPrintable(reader.error()));
    QVERIFY(!v[3].isValid());
    QCOMPARE(v[4], QVariant(QByteArray("\x01\x02\0\0\0\x02", 6)));  // no length bit: all 6 bytes
    QCOMPARE(v[5], QVariant(5));
    QVERIFY(!v[6].isValid());
}

void TestDbfReader::olderFormats_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("dbaseMemo");
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("memoSuffix");

    QTest::newRow("dBase III, DBT, CP437") << 0x83 << true << 0x01 << 437 << QStringLiteral("DBT");
    QTest::newRow("dBase IV, DBT, CP850") << 0x8B << true << 0x02 << 850 << QStringLiteral("DBT");
    QTest::newRow("FoxPro 2, FPT, Windows-1252") << 0xF5 << false << 0x03 << 1252 << QStringLiteral("FPT");
    QTest::newRow("FoxPro 2, FPT, Windows-1250") << 0xF5 << false << 0xC8 << 1250 << QStringLiteral("FPT");
    QTest::newRow("FoxPro 2, FPT, no mark") << 0xF5 << false << 0x00 << 1252 << QStringLiteral("FPT");
}

void TestDbfReader::olderFormats()
{
    QFETCH(int, version);
    QFETCH(bool, dbaseMemo);
    QFETCH(int, mark);
    QFETCH(int, codePage);
    QFETCH(QString, memoSuffix);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ALT.DBF"));
    const QString name = QStringLiteral("Müller, Straße Äöü");
    const QString longName = QString(290, u'x') + QStringLiteral("Ende");  // FoxPro long character field
    const QString memo = longMemo() + longMemo();  // several 512-byte blocks

    const QList<DbfColumn> defs = {
        {QStringLiteral("NAME"), 'C', 20},
        {QStringLiteral("LANG"), 'C', 300},
        {QStringLiteral("BETRAG"), 'N', 8, 2},
        {QStringLiteral("DATUM"), 'D', 8},
        {QStringLiteral("NOTIZ"), 'M', 10},
        {QStringLiteral("OK"), 'L', 1},
    };
    const QList<QVariantList> rows = {
        {name, longName, 99.99, QDate(1998, 7, 1), memo, true},
        {QStringLiteral("Leer"), QString(), QVariant(), QDate(), QString(), QByteArray("y")},
        {QStringLiteral("Kurz"), QStringLiteral("k"), -1.5, QDate(2001, 2, 3), QStringLiteral("Ölwechsel"), false},
    };
    DbfWriteOptions options;
    options.version = quint8(version);
    options.dbaseMemo = dbaseMemo;
    options.codePageMark = quint8(mark);
    QVERIFY(writeDbf(path, defs, rows, {}, options));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(int(reader.version()), version);
    QCOMPARE(reader.codePage(), codePage);
    QVERIFY(reader.memoPath().endsWith(QStringLiteral("ALT.") + memoSuffix));
    QCOMPARE(reader.fields().at(1).length, 300);
    QCOMPARE(reader.fields().at(4).length, 10);
    QVERIFY(reader.backlink().isEmpty());

    // Memo references are right-aligned ASCII block numbers, blank for none.
    const QByteArray raw = fileBytes(path);
    const int headerLength = qFromLittleEndian<quint16>(raw.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(raw.constData() + 10);
    const int memoAt = 1 + reader.fields().at(4).offset;
    const QByteArray ref0 = raw.mid(headerLength + memoAt, 10);
    const QByteArray ref1 = raw.mid(headerLength + recordLength + memoAt, 10);
    QVERIFY2(ref0.startsWith(' ') && ref0.trimmed().toInt() > 0, ref0.constData());
    QCOMPARE(ref1, QByteArray(10, ' '));

    QVariantList v;
    bool deleted = false;
    QVERIFY2(reader.readRecord(0, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[0], QVariant(name));
    QCOMPARE(v[1], QVariant(longName));
    QCOMPARE(v[2].toDouble(), 99.99);
    QCOMPARE(v[3], QVariant(QDate(1998, 7, 1)));
    QCOMPARE(v[4].toString(), memo);
    QCOMPARE(v[5], QVariant(true));

    QVERIFY2(reader.readRecord(1, v, deleted), qPrintable(reader.error()));
    QVERIFY(v[1].toString().isEmpty());
    QVERIFY(!v[2].isValid());
    QVERIFY(v[3].toDate().isNull());
    QVERIFY(v[4].toString().isEmpty());
    QCOMPARE(v[5], QVariant(true));

    QVERIFY2(reader.readRecord(2, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[2].toDouble(), -1.5);
    QCOMPARE(v[4], QVariant(QStringLiteral("Ölwechsel")));
    QCOMPARE(v[5], QVariant(false));
}

void TestDbfReader::deletedRecords()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("geloescht.dbf"));
    const QList<bool> flags = {false, true, false, true, true};
    QList<QVariantList> rows;
    for (int i = 0; i < flags.size(); ++i)
        rows.append(QVariantList{i});
    DbfWriteOptions options;
    options.version = 0x03;
    QVERIFY(writeDbf(path, {{QStringLiteral("NR"), 'N', 3}}, rows, flags, options));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.recordCount(), flags.size());
    for (int i = 0; i < flags.size(); ++i) {
        QVariantList v;
        bool deleted = !flags[i];
        QVERIFY2(reader.readRecord(i, v, deleted), qPrintable(reader.error()));
        QCOMPARE(deleted, flags[i]);
        QCOMPARE(v[0].toInt(), i);  // deleted records still give their values
    }
}

void TestDbfReader::lostValuesAreNamed_data()
{
    QTest::addColumn<char>("type");
    QTest::addColumn<QVariant>("written");  // a QByteArray goes into the record as it is
    QTest::addColumn<QString>("lost");      // the reason given, empty: nothing lost

    QTest::newRow("date that does not exist") << 'D' << QVariant(QByteArray("20240231")) << "ist kein gültiges Datum";
    QTest::newRow("date as text") << 'D' << QVariant(QByteArray("31.12.99")) << "ist kein gültiges Datum";
    QTest::newRow("empty date") << 'D' << QVariant(QDate()) << QString();
    QTest::newRow("empty date as zeros") << 'D' << QVariant(QByteArray("00000000")) << QString();
    QTest::newRow("valid date") << 'D' << QVariant(QDate(2024, 2, 29)) << QString();
    QTest::newRow("overflow asterisks") << 'N' << QVariant(QByteArray("  ******")) << "Sternchen";
    QTest::newRow("empty number") << 'N' << QVariant() << QString();
    QTest::newRow("number") << 'N' << QVariant(12.5) << QString();
    QTest::newRow("time that cannot be") << 'T' << QVariant(QByteArray("\x01\x00\x00\x00\xFF\xFF\xFF\x7F", 8)) << "keine gültige Zeitangabe";
    QTest::newRow("empty time") << 'T' << QVariant() << QString();
}

void TestDbfReader::lostValuesAreNamed()
{
    QFETCH(char, type);
    QFETCH(QVariant, written);
    QFETCH(QString, lost);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WERTE.DBF"));
    QVERIFY(writeDbf(path, {{QStringLiteral("NAME"), 'C', 10}, {QStringLiteral("WERT"), type, type == 'N' ? 8 : 0, type == 'N' ? 2 : 0}},
                     {{QStringLiteral("Zeile"), written}}));
    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QVariantList v;
    bool deleted = false;
    QList<DbfLostValue> lostValues{DbfLostValue{0, QStringLiteral("alt"), QStringLiteral("alt")}};
    QVERIFY2(reader.readRecord(0, v, deleted, &lostValues), qPrintable(reader.error()));
    QCOMPARE(v.size(), 2);
    QCOMPARE(v[0].toString(), QStringLiteral("Zeile"));
    if (lost.isEmpty()) {
        QCOMPARE(lostValues.size(), 0);
        return;
    }
    QVERIFY(v[1].toString().isEmpty());  // given as empty
    QCOMPARE(lostValues.size(), 1);
    QCOMPARE(lostValues[0].field, 1);
    QVERIFY2(lostValues[0].why.contains(lost), qPrintable(lostValues[0].why));
    if (written.typeId() == QMetaType::QByteArray && type != 'T')
        QCOMPARE(lostValues[0].stored, QString::fromLatin1(written.toByteArray().trimmed()));
    QVERIFY(!lostValues[0].stored.isEmpty());
}

void TestDbfReader::memoFileFoundCaseInsensitively_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("memo");
    QTest::newRow("upper table, lower memo") << QStringLiteral("KV.DBF") << QStringLiteral("kv.fpt");
    QTest::newRow("lower table, upper memo") << QStringLiteral("kv.dbf") << QStringLiteral("KV.FPT");
    QTest::newRow("mixed") << QStringLiteral("Kv.Dbf") << QStringLiteral("kV.fPt");
}

void TestDbfReader::memoFileFoundCaseInsensitively()
{
    QFETCH(QString, table);
    QFETCH(QString, memo);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(table);
    QVERIFY(writeDbf(path, {{QStringLiteral("NOTIZ"), 'M'}}, {{QStringLiteral("Gefunden")}}));
    QVERIFY(QFile::rename(dbfMemoPath(path, false), dir.filePath(memo)));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(QFileInfo(reader.memoPath()).fileName(), memo);
    QVariantList v;
    bool deleted = false;
    QVERIFY2(reader.readRecord(0, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[0], QVariant(QStringLiteral("Gefunden")));
}

void TestDbfReader::recordCountClamped_data()
{
    QTest::addColumn<bool>("cutLastRecord");
    QTest::addColumn<int>("expected");
    QTest::newRow("header claims 1000 records") << false << 3;
    QTest::newRow("last record cut off") << true << 2;
}

void TestDbfReader::recordCountClamped()
{
    QFETCH(bool, cutLastRecord);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("KURZ.DBF"));
    QVERIFY(writeBaseTable(path));

    QByteArray bytes = fileBytes(path);
    qToLittleEndian<quint32>(1000, bytes.data() + 4);
    if (cutLastRecord) {
        const int recordLength = qFromLittleEndian<quint16>(bytes.constData() + 10);
        bytes.chop(1 + recordLength / 2);  // end-of-file mark and half the last record
    }
    QVERIFY(putBytes(path, bytes));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.headerRecordCount(), 1000);
    QCOMPARE(reader.recordCount(), expected);
    QVariantList v;
    bool deleted = false;
    for (int i = 0; i < expected; ++i)
        QVERIFY2(reader.readRecord(i, v, deleted), qPrintable(reader.error()));
    QVERIFY(!reader.readRecord(expected, v, deleted));
    QVERIFY2(reader.error().contains(QStringLiteral("gibt es")), qPrintable(reader.error()));
    QVERIFY(v.isEmpty());
}

void TestDbfReader::openErrors_data()
{
    QTest::addColumn<QString>("target");  // "dbf" or "fpt"
    QTest::addColumn<QString>("action");  // "delete", "truncate" (to `at` bytes) or "patch"
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString dbf = QStringLiteral("dbf");
    const QString fpt = QStringLiteral("fpt");
    const QString del = QStringLiteral("delete");
    const QString cut = QStringLiteral("truncate");
    const QString patch = QStringLiteral("patch");
    // Field descriptors: NAME at 32, BETRAG at 64, DATUM at 96, NOTIZ at 128.
    QTest::newRow("missing table") << dbf << del << qint64(0) << QByteArray() << QStringLiteral("wurde nicht gefunden");
    QTest::newRow("empty file") << dbf << cut << qint64(0) << QByteArray() << QStringLiteral("kürzer als der Tabellenkopf");
    QTest::newRow("shorter than header") << dbf << cut << qint64(20) << QByteArray()
                                         << QStringLiteral("kürzer als der Tabellenkopf");
    QTest::newRow("header length beyond file") << dbf << patch << qint64(8) << QByteArray("\xFF\xFF")
                                               << QStringLiteral("reicht über das Dateiende");
    QTest::newRow("header length too small") << dbf << patch << qint64(8) << QByteArray("\x10\x00", 2)
                                             << QStringLiteral("Kopflänge 16 ist zu klein");
    QTest::newRow("descriptors cut off") << dbf << patch << qint64(8) << QByteArray("\x4A\x00", 2)
                                         << QStringLiteral("abgeschnitten");
    QTest::newRow("record length too small") << dbf << patch << qint64(10) << QByteArray("\x05\x00", 2)
                                             << QStringLiteral("Satzlänge 5");
    QTest::newRow("unknown version") << dbf << patch << qint64(0) << QByteArray("\x99")
                                     << QStringLiteral("keine bekannte dBase- oder FoxPro-Tabelle (Kennbyte 0x99)");
    QTest::newRow("dBase 7") << dbf << patch << qint64(0) << QByteArray("\x04") << QStringLiteral("dBase 7");
    QTest::newRow("unknown field type") << dbf << patch << qint64(64 + 11) << QByteArray("X")
                                        << QStringLiteral("BETRAG hat den unbekannten Typ „X“");
    QTest::newRow("date of wrong length") << dbf << patch << qint64(96 + 16) << QByteArray("\x05")
                                          << QStringLiteral("DATUM vom Typ D hat die ungültige Länge 5");
    QTest::newRow("field without name") << dbf << patch << qint64(32) << QByteArray(11, '\0')
                                        << QStringLiteral("Feld Nr. 1 hat keinen Namen");
    QTest::newRow("memo file missing") << fpt << del << qint64(0) << QByteArray()
                                       << QStringLiteral("fehlt die Memodatei (BASIS.FPT oder BASIS.DBT)");
    QTest::newRow("memo file shorter than its header") << fpt << cut << qint64(100) << QByteArray()
                                                       << QStringLiteral("kürzer als ihr Kopf");
}

void TestDbfReader::openErrors()
{
    QFETCH(QString, target);
    QFETCH(QString, action);
    QFETCH(qint64, at);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("BASIS.DBF"));
    QVERIFY(writeBaseTable(path));
    const QString file = target == u"dbf" ? path : dbfMemoPath(path, false);
    if (action == u"delete")
        QVERIFY(QFile::remove(file));
    else if (action == u"truncate")
        QVERIFY(QFile::resize(file, at));
    else
        QVERIFY(patchFile(file, at, bytes));

    DbfReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY(!reader.isOpen());
    QVERIFY2(reader.error().contains(expected), qPrintable(reader.error()));
    QVERIFY2(reader.error().contains(QStringLiteral("BASIS.")), qPrintable(reader.error()));
    QVariantList v;
    bool deleted = false;
    QVERIFY(!reader.readRecord(0, v, deleted));
}

void TestDbfReader::readErrors_data()
{
    QTest::addColumn<QString>("field");    // field of record 0 to overwrite, or empty
    QTest::addColumn<qint64>("memoAt");    // memo file offset to overwrite, or -1
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("memo block beyond the memo file")
        << QStringLiteral("NOTIZ") << qint64(-1) << le32(100000)
        << QStringLiteral("Block 100000 liegt hinter dem Dateiende");
    QTest::newRow("memo block inside the memo header")
        << QStringLiteral("NOTIZ") << qint64(-1) << le32(1) << QStringLiteral("Block 1 liegt im Dateikopf");
    QTest::newRow("memo block number at the limit")
        << QStringLiteral("NOTIZ") << qint64(-1) << le32(0xFFFFFFFF) << QStringLiteral("hinter dem Dateiende");
    QTest::newRow("memo longer than the memo file")
        << QString() << qint64(512 + 4) << be32(0x7FFFFFFF) << QStringLiteral("länger als der Rest der Datei");
    QTest::newRow("invalid number")
        << QStringLiteral("BETRAG") << qint64(-1) << QByteArray("   12x.50 ") << QStringLiteral("ungültige Zahl „12x.50“");
}

void TestDbfReader::readErrors()
{
    QFETCH(QString, field);
    QFETCH(qint64, memoAt);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("BASIS.DBF"));
    QVERIFY(writeBaseTable(path));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    if (!field.isEmpty()) {
        const QByteArray raw = fileBytes(path);
        const int headerLength = qFromLittleEndian<quint16>(raw.constData() + 8);
        const int k = reader.fieldIndex(field);
        QVERIFY(k >= 0);
        QVERIFY(patchFile(path, headerLength + 1 + reader.fields().at(k).offset, bytes));
    } else {
        QVERIFY(patchFile(dbfMemoPath(path, false), memoAt, bytes));
    }
    reader.close();
    QVERIFY2(reader.open(path), qPrintable(reader.error()));

    QVariantList v;
    bool deleted = false;
    QVERIFY(!reader.readRecord(0, v, deleted));
    QVERIFY2(reader.error().contains(expected), qPrintable(reader.error()));
    QVERIFY2(reader.error().startsWith(QStringLiteral("Datensatz 1, Feld ")), qPrintable(reader.error()));
    QVERIFY(v.isEmpty());
    // One bad record does not spoil the others.
    QVERIFY2(reader.readRecord(2, v, deleted), qPrintable(reader.error()));
    QCOMPARE(v[3].toString(), longMemo());
}

void TestDbfReader::damagedFilesNeverCrash_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("overwrite");  // false: cut the file at every length
    QTest::newRow("table cut") << QStringLiteral("dbf") << false;
    QTest::newRow("memo file cut") << QStringLiteral("fpt") << false;
    QTest::newRow("table bytes overwritten") << QStringLiteral("dbf") << true;
    QTest::newRow("memo file bytes overwritten") << QStringLiteral("fpt") << true;
}

void TestDbfReader::damagedFilesNeverCrash()
{
    QFETCH(QString, target);
    QFETCH(bool, overwrite);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("BASIS.DBF"));
    QVERIFY(writeBaseTable(path));
    const QString file = target == u"dbf" ? path : dbfMemoPath(path, false);
    const QByteArray original = fileBytes(file);
    QVERIFY(!original.isEmpty());

    int failures = 0;
    for (qsizetype n = 0; n < original.size(); ++n) {
        QByteArray damaged = original;
        if (overwrite)
            damaged[n] = char(~quint8(damaged[n]));
        else
            damaged.truncate(n);
        QVERIFY(putBytes(file, damaged));
        DbfReader reader;
        bool ok = reader.open(path);
        for (int i = 0; ok && i < reader.recordCount(); ++i) {
            QVariantList values;
            bool deleted = false;
            ok = reader.readRecord(i, values, deleted);
            if (ok)
                QCOMPARE(values.size(), reader.fields().size());
        }
        if (!ok) {
            ++failures;
            QVERIFY2(!reader.error().isEmpty(), qPrintable(QStringLiteral("no message at byte %1").arg(n)));
        }
    }
    QVERIFY(failures > 0);
}

QTEST_GUILESS_MAIN(TestDbfReader)
#include "tst_dbfreader.moc"
