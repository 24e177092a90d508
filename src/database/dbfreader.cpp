#include "dbfreader.h"

#include "codepages.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace talvika {

namespace {

enum class MemoFormat { None, Fpt, Dbt };

struct FieldInfo {
    DbfField field;
    int nullBit = -1;       // bit in _NullFlags telling the value is null
    int varLengthBit = -1;  // V/Q: bit telling the last byte holds the used length
    bool memo = false;      // the record holds a block number into the memo file
    bool hidden = false;    // system field such as _NullFlags
};

constexpr int kDescriptorSize = 32;
constexpr int kBacklinkSize = 263;
constexpr qint64 kMemoHeaderSize = 512;
constexpr int kMillisecondsPerDay = 86400000;

bool isVfpVersion(quint8 v)
{
    return v == 0x30 || v == 0x31 || v == 0x32;
}

// dBase IV memo files carry their block size in the header and a length in each block.
bool isDbase4Version(quint8 v)
{
    return v == 0x7B || v == 0x8B || v == 0x8E || v == 0xCB;
}

bool isFoxProVersion(quint8 v)
{
    return isVfpVersion(v) || v == 0xF5 || v == 0xFB;
}

bool isKnownVersion(quint8 v)
{
    switch (v) {
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x7B: case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
qint32 le32s(const char* p) { return qFromLittleEndian<qint32>(p); }
qint64 le64s(const char* p) { return qFromLittleEndian<qint64>(p); }
quint16 be16(const char* p) { return qFromBigEndian<quint16>(p); }
quint32 be32(const char* p) { return qFromBigEndian<quint32>(p); }

bool isPad(char c)
{
    return c == ' ' || c == '\0';
}

QByteArrayView trimRight(QByteArrayView v)
{
    qsizetype n = v.size();
    while (n > 0 && isPad(v[n - 1]))
        --n;
    return v.first(n);
}

QByteArrayView trimBoth(QByteArrayView v)
{
    v = trimRight(v);
    qsizetype start = 0;
    while (start < v.size() && isPad(v[start]))
        ++start;
    return v.sliced(start);
}

bool allDigits(QByteArrayView v)
{
    return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Memo extensions to look for, best guess first. FoxPro's own files pair the last
// letter X with T (.SCX/.SCT, .VCX/.VCT ...), a database container has a .DCT.
QStringList memoSuffixes(const QString& tableSuffix, quint8 version)
{
    const QString upper = tableSuffix.toUpper();
    if (upper == u"DBC")
        return {QStringLiteral("DCT")};
    if (upper != u"DBF" && upper.size() == 3 && upper.endsWith(u'X'))
        return {upper.left(2) + u'T'};
    if (isFoxProVersion(version))
        return {QStringLiteral("FPT"), QStringLiteral("DBT")};
    return {QStringLiteral("DBT"), QStringLiteral("FPT")};
}

// The value of a memo field: 4 bytes binary in Visual FoxPro, else 10 ASCII digits.
bool memoBlockNumber(QByteArrayView raw, quint64& block)
{
    if (raw.size() == 4) {
        block = le32(raw.data());
        return true;
    }
    const QByteArrayView digits = trimBoth(raw);
    if (!allDigits(digits))
        return false;
    block = 0;
    for (char c : digits)
        block = block * 10 + quint64(c - '0');
    return true;
}

} // namespace

struct DbfReader::Private {
    QString path;
    QString memoPath;
    QString error;
    QString backlink;
    QFile file;
    QFile memo;
    qint64 fileSize = 0;
    qint64 memoSize = 0;
    quint8 version = 0;
    quint8 tableFlags = 0;
    int codePage = 1252;
    int headerLength = 0;
    int recordLength = 0;
    int recordCount = 0;
    int headerRecordCount = 0;
    QList<FieldInfo> all;
    QList<DbfField> fields;
    QList<int> visible;  // index into `all` for each entry of `fields`
    int nullFlagsField = -1;
    MemoFormat memoFormat = MemoFormat::None;
    qint64 memoBlockSize = 0;
    bool open = false;
    QByteArray record;

    bool fail(const QString& message)
    {
        error = message;
        return false;
    }

    QString tableDamaged(const QString& why) const
    {
        return QStringLiteral("Die Tabellendatei %1 ist beschädigt: %2.").arg(native(path), why);
    }

    QString memoDamaged(const QString& why) const
    {
        return QStringLiteral("Die Memodatei %1 ist beschädigt: %2.").arg(native(memoPath), why);
    }

    // Reads exactly len bytes at pos; false when the file ends earlier or the read fails.
    static bool readAt(QFile& f, qint64 pos, qint64 len, QByteArray& out)
    {
        out.resize(len);
        if (len == 0)
            return true;
        if (!f.seek(pos))
            return false;
        return f.read(out.data(), len) == len;
    }

    bool parseHeader();
    bool parseField(const char* desc, int number, FieldInfo& info);
    bool openMemo();
    bool readMemo(quint64 block, QByteArray& out, QString& why);
    bool readDbtText(qint64 offset, QByteArray& out);
    // why: the record cannot be read; lost: the value is given as empty, the file's bytes were no value.
    bool decode(const FieldInfo& info, const char* rec, QVariant& value, QString& why, QString& lost);
    bool bitSet(const char* rec, int bit) const;
};

bool DbfReader::Private::parseHeader()
{
    fileSize = file.size();
    if (fileSize < kDescriptorSize)
        return fail(tableDamaged(QStringLiteral("die Datei ist kürzer als der Tabellenkopf (%1 Bytes)")
                                     .arg(fileSize)));
    QByteArray head;
    if (!readAt(file, 0, kDescriptorSize, head))
        return fail(tableDamaged(QStringLiteral("der Tabellenkopf kann nicht gelesen werden")));
    const char* h = head.constData();

    version = quint8(h[0]);
    if (version == 0x04)
        return fail(QStringLiteral("Die Tabellendatei %1 hat das Format dBase 7, das nicht unterstützt wird.")
                        .arg(native(path)));
    if (!isKnownVersion(version))
        return fail(QStringLiteral("Die Datei %1 ist keine bekannte dBase- oder FoxPro-Tabelle (Kennbyte 0x%2).")
                        .arg(native(path), QString::number(version, 16).rightJustified(2, u'0').toUpper()));

    const quint32 storedCount = le32(h + 4);
    headerRecordCount = int(std::min<quint32>(storedCount, std::numeric_limits<int>::max()));
    headerLength = le16(h + 8);
    recordLength = le16(h + 10);
    tableFlags = quint8(h[28]);
    codePage = codePageFromLanguageDriver(quint8(h[29]));

    if (headerLength < kDescriptorSize * 2 + 1)
        return fail(tableDamaged(QStringLiteral("die Kopflänge %1 ist zu klein").arg(headerLength)));
    if (headerLength > fileSize)
        return fail(tableDamaged(QStringLiteral("die Kopflänge %1 reicht über das Dateiende (%2 Bytes) hinaus")
                                     .arg(headerLength).arg(fileSize)));
    if (!readAt(file, 0, headerLength, head))
        return fail(tableDamaged(QStringLiteral("der Tabellenkopf kann nicht gelesen werden")));
    h = head.constData();

    int pos = kDescriptorSize;
    bool terminated = false;
    while (pos < headerLength) {
        if (h[pos] == 0x0D) {
            terminated = true;
            break;
        }
        if (pos + kDescriptorSize > headerLength)
            return fail(tableDamaged(QStringLiteral("die Feldbeschreibungen sind abgeschnitten")));
        FieldInfo info;
        if (!parseField(h + pos, int(all.size()) + 1, info))
            return false;
        all.append(info);
        pos += kDescriptorSize;
    }
    if (all.isEmpty())
        return fail(tableDamaged(QStringLiteral("die Tabelle hat keine Felder")));

    // Offsets follow from the lengths; the stored displacements are not needed.
    int offset = 0;
    for (FieldInfo& info : all) {
        info.field.offset = offset;
        offset += info.field.length;
    }
    if (offset + 1 > recordLength)
        return fail(tableDamaged(QStringLiteral("die Satzlänge %1 ist kleiner als die Felder zusammen (%2)")
                                     .arg(recordLength).arg(offset + 1)));

    if (isVfpVersion(version)) {
        // One bit per V/Q field for "shorter than the field", then one per nullable field.
        int bits = 0;
        for (int k = 0; k < all.size(); ++k) {
            FieldInfo& info = all[k];
            if (info.field.type == '0') {
                if (nullFlagsField < 0)
                    nullFlagsField = k;
                continue;
            }
            if (info.field.type == 'V' || info.field.type == 'Q')
                info.varLengthBit = bits++;
            if (info.field.flags & 0x02)
                info.nullBit = bits++;
        }
        if (nullFlagsField < 0) {
            for (FieldInfo& info : all)
                info.nullBit = info.varLengthBit = -1;
        } else if (bits > all[nullFlagsField].field.length * 8) {
            return fail(tableDamaged(QStringLiteral("das Feld _NullFlags ist zu kurz für %1 Kennzeichen").arg(bits)));
        }

        if (terminated && pos + 1 + kBacklinkSize <= headerLength) {
            QByteArrayView link(h + pos + 1, kBacklinkSize);
            const qsizetype nul = link.indexOf('\0');
            if (nul >= 0)
                link = link.first(nul);
            backlink = decodeSingleByte(trimRight(link), codePage);
        }
    }

    for (int k = 0; k < all.size(); ++k) {
        if (!all[k].hidden) {
            visible.append(k);
            fields.append(all[k].field);
        }
    }

    const qint64 available = (fileSize - headerLength) / recordLength;
    recordCount = int(std::min<qint64>(headerRecordCount, available));
    return true;
}

bool DbfReader::Private::parseField(const char* desc, int number, FieldInfo& info)
{
    QByteArrayView rawName(desc, 11);
    const qsizetype nul = rawName.indexOf('\0');
    if (nul >= 0)
        rawName = rawName.first(nul);
    DbfField& f = info.field;
    f.name = decodeSingleByte(trimRight(rawName), codePage).toUpper();
    f.type = desc[11];
    f.length = quint8(desc[16]);
    f.decimals = quint8(desc[17]);
    // Outside Visual FoxPro the flag byte is reserved and may hold anything.
    f.flags = isVfpVersion(version) ? quint8(desc[18]) : 0;

    if (f.name.isEmpty())
        return fail(tableDamaged(QStringLiteral("das Feld Nr. %1 hat keinen Namen").arg(number)));

    // FoxPro and Clipper keep character fields longer than 255 with the decimals byte as high byte.
    if (f.type == 'C') {
        f.length |= f.decimals << 8;
        f.decimals = 0;
    }

    const bool vfp = isVfpVersion(version);
    int wanted = 0;  // 0: any length from 1 on
    switch (f.type) {
    case 'C': case 'N': case 'F': case 'L': case 'V': case 'Q':
        break;
    case '0':
        info.hidden = true;
        break;
    case 'D': case 'T': case 'Y':
        wanted = 8;
        break;
    case 'I':
        wanted = 4;
        break;
    case 'B':
        if (vfp) {
            wanted = 8;
            break;
        }
        info.memo = true;
        break;
    case 'M': case 'G': case 'P': case 'W':
        info.memo = true;
        break;
    default:
        return fail(tableDamaged(QStringLiteral("das Feld %1 hat den unbekannten Typ „%2“")
                                     .arg(f.name, QString(QLatin1Char(f.type)))));
    }
    const bool lengthOk = info.memo ? (f.length == 4 || f.length == 10)
                                    : (wanted ? f.length == wanted : f.length > 0);
    if (!lengthOk)
        return fail(tableDamaged(QStringLiteral("das Feld %1 vom Typ %2 hat die ungültige Länge %3")
                                     .arg(f.name, QString(QLatin1Char(f.type)), QString::number(f.length))));
    if (vfp && (f.flags & 0x01))
        info.hidden = true;
    return true;
}

bool DbfReader::Private::openMemo()
{
    const QFileInfo table(path);
    const QString base = table.completeBaseName();
    const bool lowerCase = table.suffix() == table.suffix().toLower();
    const QStringList suffixes = memoSuffixes(table.suffix(), version);
    const QStringList entries = table.dir().entryList(QDir::Files | QDir::Hidden);

    QString found;
    QString foundSuffix;
    for (const QString& suffix : suffixes) {
        const QString wanted = base + u'.' + (lowerCase ? suffix.toLower() : suffix);
        for (const QString& entry : entries) {
            if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            found = entry;
            if (entry == wanted)
                break;
        }
        if (!found.isEmpty()) {
            foundSuffix = suffix;
            break;
        }
    }
    if (found.isEmpty()) {
        QStringList names;
        for (const QString& suffix : suffixes)
            names.append(base + u'.' + suffix);
        return fail(QStringLiteral("Zur Tabellendatei %1 fehlt die Memodatei (%2).")
                        .arg(native(path), names.join(QStringLiteral(" oder "))));
    }

    memoPath = table.dir().filePath(found);
    memo.setFileName(memoPath);
    if (!memo.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Die Memodatei %1 kann nicht geöffnet werden: %2.")
                        .arg(native(memoPath), memo.errorString()));
    memoSize = memo.size();
    QByteArray head;
    if (memoSize < kMemoHeaderSize || !readAt(memo, 0, kMemoHeaderSize, head))
        return fail(memoDamaged(QStringLiteral("die Datei ist kürzer als ihr Kopf (%1 von 512 Bytes)").arg(memoSize)));

    if (foundSuffix == u"DBT") {
        memoFormat = MemoFormat::Dbt;
        memoBlockSize = 512;
        if (isDbase4Version(version)) {
            const quint16 size = le16(head.constData() + 20);
            if (size != 0)
                memoBlockSize = size;
        }
    } else {
        memoFormat = MemoFormat::Fpt;
        // A stored 0 stands for byte-wise allocation (SET BLOCKSIZE TO 0).
        memoBlockSize = std::max<quint16>(be16(head.constData() + 6), 1);
    }
    return true;
}

// dBase III text runs until two end-of-file marks or the end of the file.
bool DbfReader::Private::readDbtText(qint64 offset, QByteArray& out)
{
    out.clear();
    if (!memo.seek(offset))
        return false;
    constexpr qint64 kChunk = 4096;
    qint64 pos = offset;
    while (pos < memoSize) {
        const qint64 want = std::min(kChunk, memoSize - pos);
        const qsizetype before = out.size();
        out.resize(before + want);
        if (memo.read(out.data() + before, want) != want)
            return false;
        pos += want;
        const qsizetype end = out.indexOf("\x1A\x1A", std::max<qsizetype>(before - 1, 0));
        if (end >= 0) {
            out.truncate(end);
            return true;
        }
    }
    if (out.endsWith('\x1A'))
        out.chop(1);
    return true;
}

bool DbfReader::Private::readMemo(quint64 block, QByteArray& out, QString& why)
{
    out.clear();
    if (block == 0)
        return true;
    // Block numbers have at most 10 digits and block sizes 16 bits: no overflow.
    const quint64 offset = block * quint64(memoBlockSize);
    if (offset < quint64(kMemoHeaderSize)) {
        why = QStringLiteral("Block %1 liegt im Dateikopf").arg(block);
        return false;
    }
    if (offset + 8 > quint64(memoSize)) {
        why = QStringLiteral("Block %1 liegt hinter dem Dateiende (%2 Bytes)").arg(block).arg(memoSize);
        return false;
    }
    const qint64 pos = qint64(offset);
    QByteArray head;
    if (!readAt(memo, pos, 8, head)) {
        why = QStringLiteral("Block %1 kann nicht gelesen werden").arg(block);
        return false;
    }
    const char* h = head.constData();
    const qint64 room = memoSize - pos - 8;

    if (memoFormat == MemoFormat::Fpt) {
        const quint32 length = be32(h + 4);
        if (length > room) {
            why = QStringLiteral("das Memo in Block %1 ist mit %2 Bytes länger als der Rest der Datei")
                      .arg(block).arg(length);
            return false;
        }
        if (!readAt(memo, pos + 8, length, out)) {
            why = QStringLiteral("Block %1 kann nicht gelesen werden").arg(block);
            return false;
        }
        return true;
    }

    // dBase IV blocks start with FF FF 08 00 and a length that counts these 8 bytes.
    if (quint8(h[0]) == 0xFF && quint8(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
        const quint32 length = le32(h + 4);
        if (length < 8 || length - 8 > room) {
            why = QStringLiteral("das Memo in Block %1 hat die ungültige Länge %2").arg(block).arg(length);
            return false;
        }
        if (!readAt(memo, pos + 8, length - 8, out)) {
            why = QStringLiteral("Block %1 kann nicht gelesen werden").arg(block);
            return false;
        }
        return true;
    }
    if (!readDbtText(pos, out)) {
        why = QStringLiteral("Block %1 kann nicht gelesen werden").arg(block);
        return false;
    }
    return true;
}

bool DbfReader::Private::bitSet(const char* rec, int bit) const
{
    const char* flags = rec + 1 + all[nullFlagsField].field.offset;
    return (quint8(flags[bit / 8]) >> (bit % 8)) & 1;
}

bool DbfReader::Private::decode(const FieldInfo& info, const char* rec, QVariant& value, QString& why, QString& lost)
{
    const DbfField& f = info.field;
    const QByteArrayView raw(rec + 1 + f.offset, f.length);

    if (info.nullBit >= 0 && bitSet(rec, info.nullBit)) {
        value = QVariant();
        return true;
    }

    if (info.memo) {
        quint64 block = 0;
        if (!memoBlockNumber(raw, block)) {
            why = QStringLiteral("ungültige Memo-Blocknummer „%1“").arg(QString::fromLatin1(raw));
            return false;
        }
        QByteArray data;
        QString memoWhy;
        if (!readMemo(block, data, memoWhy)) {
            why = memoDamaged(memoWhy);
            return false;
        }
        if (f.type == 'M' && !(f.flags & 0x04))
            value = decodeSingleByte(data, codePage);
        else
            value = data;
        return true;
    }

    switch (f.type) {
    case 'C':
        value = decodeSingleByte(trimRight(raw), codePage);
        return true;
    case 'V':
    case 'Q': {
        QByteArrayView used = raw;
        if (info.varLengthBit >= 0 && bitSet(rec, info.varLengthBit)) {
            const int n = quint8(raw[raw.size() - 1]);
            if (n >= raw.size()) {
                why = QStringLiteral("ungültige Längenangabe %1 im Feld").arg(n);
                return false;
            }
            used = raw.first(n);
        }
        if (f.type == 'V')
            value = decodeSingleByte(trimRight(used), codePage);
        else
            value = used.toByteArray();
        return true;
    }
    case 'N':
    case 'F': {
        const QByteArrayView text = trimBoth(raw);
        // Overflow is stored as asterisks; the value is lost, so it counts as empty.
        if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            value = QVariant();
            if (text.contains('*'))
                lost = QStringLiteral("war zu groß für das Feld und ist in der Datei nur als Sternchen gespeichert");
            return true;
        }
        QByteArray number = text.toByteArray();
        if (!number.contains('.'))
            number.replace(',', '.');
        bool ok = false;
        const double d = number.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            why = QStringLiteral("ungültige Zahl „%1“").arg(QString::fromLatin1(text));
            return false;
        }
        value = d;
        return true;
    }
    case 'D': {
        const QByteArrayView text = trimBoth(raw);
        QDate date;
        if (text.size() == 8 && allDigits(text)) {
            const int y = text.first(4).toInt();
            const int m = text.sliced(4, 2).toInt();
            const int d = text.sliced(6, 2).toInt();
            date = QDate(y, m, d);
            if (!date.isValid())
                date = QDate();
        }
        // Some writers leave an empty date as zeros.
        if (!date.isValid() && !text.isEmpty() && !std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; }))
            lost = QStringLiteral("ist kein gültiges Datum");
        value = date;
        return true;
    }
    case 'T': {
        QDateTime stamp;
        const qint32 day = le32s(raw.data());
        const qint32 ms = le32s(raw.data() + 4);
        if (!trimRight(raw).isEmpty() && day > 0 && ms >= 0 && ms < kMillisecondsPerDay) {
            const QDate date = QDate::fromJulianDay(day);
            if (date.isValid() && date.year() >= 1 && date.year() <= 9999)
                stamp = QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms), Qt::UTC);
        }
        if (!stamp.isValid() && !trimRight(raw).isEmpty())
            lost = QStringLiteral("ist keine gültige Zeitangabe");
        value = stamp;
        return true;
    }
    case 'L': {
        const char c = raw[0];
        value = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        return true;
    }
    case 'I':
        value = int(le32s(raw.data()));
        return true;
    case 'Y':
        value = double(le64s(raw.data())) / 10000.0;
        return true;
    case 'B':
        value = std::bit_cast<double>(qFromLittleEndian<quint64>(raw.data()));
        return true;
    default:
        value = raw.toByteArray();
        return true;
    }
}

DbfReader::DbfReader()
    : d(std::make_unique<Private>())
{
}

DbfReader::~DbfReader() = default;

bool DbfReader::open(const QString& dbfPath)
{
    close();
    d->path = QFileInfo(dbfPath).absoluteFilePath();
    if (!QFileInfo::exists(dbfPath))
        return d->fail(QStringLiteral("Die Tabellendatei %1 wurde nicht gefunden.").arg(native(d->path)));
    d->file.setFileName(d->path);
    if (!d->file.open(QIODevice::ReadOnly))
        return d->fail(QStringLiteral("Die Tabellendatei %1 kann nicht geöffnet werden: %2.")
                           .arg(native(d->path), d->file.errorString()));
    if (!d->parseHeader()) {
        const QString message = d->error;
        close();
        d->error = message;
        return false;
    }
    const bool needsMemo = std::any_of(d->all.cbegin(), d->all.cend(),
                                       [](const FieldInfo& info) { return info.memo; });
    if (needsMemo && !d->openMemo()) {
        const QString message = d->error;
        close();
        d->error = message;
        return false;
    }
    d->open = true;
    return true;
}

void DbfReader::close()
{
    d = std::make_unique<Private>();
}

bool DbfReader::isOpen() const { return d->open; }
QString DbfReader::error() const { return d->error; }
QString DbfReader::path() const { return d->path; }
QString DbfReader::memoPath() const { return d->memoPath; }
quint8 DbfReader::version() const { return d->version; }
quint8 DbfReader::tableFlags() const { return d->tableFlags; }
int DbfReader::codePage() const { return d->codePage; }
int DbfReader::recordCount() const { return d->recordCount; }
int DbfReader::headerRecordCount() const { return d->headerRecordCount; }
QString DbfReader::backlink() const { return d->backlink; }
const QList<DbfField>& DbfReader::fields() const { return d->fields; }

int DbfReader::fieldIndex(const QString& name) const
{
    for (int k = 0; k < d->fields.size(); ++k) {
        if (d->fields[k].name.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}

bool DbfReader::readRecord(int i, QVariantList& values, bool& deleted, QList<DbfLostValue>* lost)
{
    values.clear();
    deleted = false;
    if (lost)
        lost->clear();
    if (!d->open)
        return d->fail(QStringLiteral("Es ist keine Tabelle geöffnet."));
    if (i < 0 || i >= d->recordCount)
        return d->fail(QStringLiteral("Datensatz %1 gibt es in der Tabellendatei %2 nicht (Anzahl der Datensätze: %3).")
                           .arg(QString::number(qint64(i) + 1), native(d->path), QString::number(d->recordCount)));
    const qint64 pos = d->headerLength + qint64(i) * d->recordLength;
    if (!Private::readAt(d->file, pos, d->recordLength, d->record))
        return d->fail(QStringLiteral("Datensatz %1 der Tabellendatei %2 kann nicht gelesen werden: %3.")
                           .arg(QString::number(i + 1), native(d->path), d->file.errorString()));
    const char* rec = d->record.constData();
    deleted = rec[0] == '*';

    values.reserve(d->visible.size());
    for (int k : d->visible) {
        const FieldInfo& info = d->all[k];
        QVariant value;
        QString why, lostWhy;
        if (!d->decode(info, rec, value, why, lostWhy)) {
            values.clear();
            if (lost)
                lost->clear();
            if (!why.endsWith(u'.'))
                why += u'.';
            return d->fail(QStringLiteral("Datensatz %1, Feld %2 der Tabellendatei %3: %4")
                               .arg(QString::number(i + 1), info.field.name, native(d->path), why));
        }
        if (lost && !lostWhy.isEmpty()) {
            const QByteArrayView raw(rec + 1 + info.field.offset, info.field.length);
            const QString stored = info.field.type == 'T' ? QString::fromLatin1(raw.toByteArray().toHex(' '))
                                                          : decodeSingleByte(trimBoth(raw), d->codePage);
            lost->append(DbfLostValue{int(values.size()), stored, lostWhy});
        }
        values.append(value);
    }
    return true;
}

} // namespace talvika
