#include "dbfwriter.h"

#include "codepages.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <bit>
#include <cmath>

namespace talvika {

namespace {

constexpr int kBacklinkSize = 263;
constexpr int kMemoHeaderSize = 512;
constexpr int kDbtBlockSize = 512;

bool isVfp(quint8 version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

bool isDbase4(quint8 version)
{
    return version == 0x7B || version == 0x8B || version == 0x8E || version == 0xCB;
}

bool isMemoType(char type, bool vfp)
{
    return type == 'M' || type == 'G' || type == 'P' || type == 'W' || (type == 'B' && !vfp);
}

int defaultLength(char type, bool vfp)
{
    switch (type) {
    case 'D': case 'T': case 'Y': return 8;
    case 'I': return 4;
    case 'L': return 1;
    case 'B': return vfp ? 8 : 10;
    case 'M': case 'G': case 'P': case 'W': return vfp ? 4 : 10;
    default: return 0;
    }
}

bool fail(const QString& why)
{
    qWarning().noquote() << "writeDbf:" << why;
    return false;
}

template<typename T>
void putLe(QByteArray& bytes, qsizetype at, T value)
{
    qToLittleEndian(value, bytes.data() + at);
}

template<typename T>
void putBe(QByteArray& bytes, qsizetype at, T value)
{
    qToBigEndian(value, bytes.data() + at);
}

void padTo(QByteArray& bytes, qsizetype multiple)
{
    const qsizetype rest = bytes.size() % multiple;
    if (rest != 0)
        bytes.append(multiple - rest, '\0');
}

// Collects the memo file while the records are written.
class MemoWriter {
public:
    enum Kind { Fpt, Dbt3, Dbt4 };

    MemoWriter(Kind kind, int blockSize)
        : m_kind(kind), m_blockSize(kind == Fpt ? blockSize : kDbtBlockSize), m_data(kMemoHeaderSize, '\0')
    {
        padTo(m_data, m_blockSize);
    }

    quint32 add(const QByteArray& content, bool text)
    {
        const auto block = quint32(m_data.size() / m_blockSize);
        switch (m_kind) {
        case Fpt: {
            QByteArray head(8, '\0');
            putBe<quint32>(head, 0, text ? 1 : 0);
            putBe<quint32>(head, 4, quint32(content.size()));
            m_data += head + content;
            break;
        }
        case Dbt3:
            m_data += content + "\x1A\x1A";
            break;
        case Dbt4: {
            QByteArray head("\xFF\xFF\x08\x00", 4);
            head.resize(8);
            putLe<quint32>(head, 4, quint32(content.size() + 8));
            m_data += head + content;
            break;
        }
        }
        padTo(m_data, m_blockSize);
        return block;
    }

    QByteArray finish()
    {
        const auto next = quint32(m_data.size() / m_blockSize);
        if (m_kind == Fpt) {
            putBe<quint32>(m_data, 0, next);
            putBe<quint16>(m_data, 6, quint16(m_blockSize));
        } else {
            putLe<quint32>(m_data, 0, next);
            if (m_kind == Dbt3)
                m_data[16] = 0x03;
            else
                putLe<quint16>(m_data, 20, quint16(m_blockSize));
        }
        return m_data;
    }

private:
    Kind m_kind;
    int m_blockSize;
    QByteArray m_data;
};

struct Column {
    DbfColumn def;
    int offset = 0;  // after the deletion flag
    bool memo = false;
    int varLengthBit = -1;
    int nullBit = -1;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace

QString dbfMemoPath(const QString& dbfPath, bool dbaseMemo)
{
    const QFileInfo info(dbfPath);
    const bool lower = info.suffix() == info.suffix().toLower() && !info.suffix().isEmpty();
    QString suffix = dbaseMemo ? QStringLiteral("DBT") : QStringLiteral("FPT");
    if (lower)
        suffix = suffix.toLower();
    return info.path() + u'/' + info.completeBaseName() + u'.' + suffix;
}

bool writeDbf(const QString& dbfPath, const QList<DbfColumn>& fields, const QList<QVariantList>& rows,
              const QList<bool>& deleted, const DbfWriteOptions& options)
{
    const bool vfp = isVfp(options.version);
    const int codePage = codePageFromLanguageDriver(options.codePageMark);
    if (fields.isEmpty())
        return fail(QStringLiteral("no fields"));
    if (!deleted.isEmpty() && deleted.size() != rows.size())
        return fail(QStringLiteral("%1 deletion flags for %2 rows").arg(deleted.size()).arg(rows.size()));
    if (options.memoBlockSize < 1 || options.memoBlockSize > 0xFFFF)
        return fail(QStringLiteral("memo block size %1").arg(options.memoBlockSize));

    QList<Column> columns;
    int offset = 0;
    int bits = 0;
    bool hasMemo = false;
    for (const DbfColumn& field : fields) {
        Column c;
        c.def = field;
        if (c.def.length == 0)
            c.def.length = defaultLength(field.type, vfp);
        if (field.name.isEmpty() || field.name.size() > 10 || c.def.length < 1
            || c.def.length > (field.type == 'C' ? 0xFFFF : 0xFF))
            return fail(QStringLiteral("bad field %1").arg(field.name));
        c.offset = offset;
        c.memo = isMemoType(field.type, vfp);
        hasMemo = hasMemo || c.memo;
        if (vfp) {
            if (field.type == 'V' || field.type == 'Q')
                c.varLengthBit = bits++;
            if (field.flags & 0x02)
                c.nullBit = bits++;
        }
        offset += c.def.length;
        columns.append(c);
    }
    const int userColumns = int(columns.size());
    int nullFlagsOffset = -1;
    if (bits > 0) {
        Column c;
        c.def = {QStringLiteral("_NullFlags"), '0', (bits + 7) / 8, 0, 0x05};
        c.offset = nullFlagsOffset = offset;
        offset += c.def.length;
        columns.append(c);
    }
    const int recordLength = 1 + offset;
    if (recordLength > 0xFFFF)
        return fail(QStringLiteral("record length %1").arg(recordLength));

    const int headerLength = 32 + 32 * int(columns.size()) + 1 + (vfp ? kBacklinkSize : 0);
    QByteArray header(headerLength, '\0');
    header[0] = char(options.version);
    const QDate today = QDate::currentDate();
    header[1] = char((today.year() - 1900) & 0xFF);
    header[2] = char(today.month());
    header[3] = char(today.day());
    putLe<quint32>(header, 4, quint32(rows.size()));
    putLe<quint16>(header, 8, quint16(headerLength));
    putLe<quint16>(header, 10, quint16(recordLength));
    quint8 tableFlags = 0;
    if (vfp && hasMemo)
        tableFlags |= 0x02;
    if (vfp && !options.backlink.isEmpty())
        tableFlags |= 0x04;
    header[28] = char(tableFlags);
    header[29] = char(options.codePageMark);

    for (int k = 0; k < columns.size(); ++k) {
        const DbfColumn& def = columns[k].def;
        const qsizetype at = 32 + 32 * k;
        const QByteArray name = def.name.toUpper().toLatin1();
        header.replace(at, name.size(), name);
        header[at + 11] = def.type;
        if (vfp)
            putLe<quint32>(header, at + 12, quint32(1 + columns[k].offset));
        header[at + 16] = char(def.length & 0xFF);
        // Long character fields keep the high byte of their length in the decimals byte.
        header[at + 17] = char(def.type == 'C' ? (def.length >> 8) : def.decimals);
        if (vfp)
            header[at + 18] = char(def.flags);
    }
    const qsizetype terminator = 32 + 32 * columns.size();
    header[terminator] = 0x0D;
    if (vfp) {
        const QByteArray link = encodeSingleByte(options.backlink, codePage).left(kBacklinkSize);
        header.replace(terminator + 1, link.size(), link);
    }

    MemoWriter::Kind memoKind = MemoWriter::Fpt;
    if (options.dbaseMemo)
        memoKind = isDbase4(options.version) ? MemoWriter::Dbt4 : MemoWriter::Dbt3;
    MemoWriter memo(memoKind, options.memoBlockSize);

    QByteArray body;
    body.reserve(qsizetype(rows.size()) * recordLength + 1);
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows[r];
        if (row.size() != userColumns)
            return fail(QStringLiteral("row %1 has %2 values for %3 fields").arg(r).arg(row.size()).arg(userColumns));
        QByteArray rec(recordLength, ' ');
        rec[0] = !deleted.isEmpty() && deleted[r] ? '*' : ' ';
        if (nullFlagsOffset >= 0)
            rec.replace(1 + nullFlagsOffset, columns.last().def.length, QByteArray(columns.last().def.length, '\0'));
        const auto setBit = [&](int bit) {
            char& byte = rec[1 + nullFlagsOffset + bit / 8];
            byte = char(quint8(byte) | (1u << (bit % 8)));
        };

        for (int k = 0; k < userColumns; ++k) {
            const Column& c = columns[k];
            const QVariant& v = row[k];
            const int len = c.def.length;
            const qsizetype at = 1 + c.offset;
            const auto put = [&](const QByteArray& bytes) { rec.replace(at, bytes.size(), bytes); };

            if (!v.isValid() && c.nullBit >= 0) {
                setBit(c.nullBit);
                continue;
            }
            if (c.memo) {
                const bool binary = v.typeId() == QMetaType::QByteArray;
                const QByteArray content = binary ? v.toByteArray() : encodeSingleByte(v.toString(), codePage);
                const quint32 block = content.isEmpty() ? 0 : memo.add(content, !binary);
                if (len == 4) {
                    QByteArray number(4, '\0');
                    putLe<quint32>(number, 0, block);
                    put(number);
                } else if (block != 0) {
                    put(QByteArray::number(block).rightJustified(len, ' '));
                }
                continue;
            }
            if (v.typeId() == QMetaType::QByteArray && c.def.type != 'Q') {
                const QByteArray raw = v.toByteArray();
                if (raw.size() > len)
                    return fail(QStringLiteral("raw value too long for %1").arg(c.def.name));
                put(raw);
                continue;
            }

            switch (c.def.type) {
            case 'C': {
                const QByteArray text = encodeSingleByte(v.toString(), codePage);
                if (text.size() > len)
                    return fail(QStringLiteral("text too long for %1").arg(c.def.name));
                put(text);
                break;
            }
            case 'V':
            case 'Q': {
                const QByteArray bytes = c.def.type == 'V' ? encodeSingleByte(v.toString(), codePage) : v.toByteArray();
                if (bytes.size() > len)
                    return fail(QStringLiteral("value too long for %1").arg(c.def.name));
                QByteArray stored = bytes;
                stored.resize(len, '\0');
                if (bytes.size() < len) {
                    if (c.varLengthBit < 0)
                        return fail(QStringLiteral("%1 is not a VFP table").arg(c.def.name));
                    stored[len - 1] = char(bytes.size());
                    setBit(c.varLengthBit);
                }
                put(stored);
                break;
            }
            case 'N':
            case 'F':
                if (v.isValid()) {
                    const QByteArray number = QByteArray::number(v.toDouble(), 'f', c.def.decimals);
                    if (number.size() > len)
                        return fail(QStringLiteral("number too wide for %1").arg(c.def.name));
                    put(number.rightJustified(len, ' '));
                }
                break;
            case 'D':
                if (v.toDate().isValid())
                    put(v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1());
                break;
            case 'L':
                if (v.isValid())
                    rec[at] = v.toBool() ? 'T' : 'F';
                break;
            case 'I': {
                QByteArray bytes(4, '\0');
                putLe<qint32>(bytes, 0, v.toInt());
                put(bytes);
                break;
            }
            case 'Y': {
                QByteArray bytes(8, '\0');
                putLe<qint64>(bytes, 0, qint64(std::llround(v.toDouble() * 10000.0)));
                put(bytes);
                break;
            }
            case 'B': {
                QByteArray bytes(8, '\0');
                putLe<quint64>(bytes, 0, std::bit_cast<quint64>(v.toDouble()));
                put(bytes);
                break;
            }
            case 'T': {
                QByteArray bytes(8, '\0');
                const QDateTime stamp = v.toDateTime();
                if (stamp.isValid()) {
                    putLe<qint32>(bytes, 0, qint32(stamp.date().toJulianDay()));
                    putLe<qint32>(bytes, 4, qint32(stamp.time().msecsSinceStartOfDay()));
                }
                put(bytes);
                break;
            }
            default:
                return fail(QStringLiteral("no value conversion for type %1").arg(QLatin1Char(c.def.type)));
            }
        }
        body += rec;
    }
    if (options.endOfFileMark)
        body += '\x1A';

    if (!writeFile(dbfPath, header + body))
        return false;
    if (hasMemo && !writeFile(dbfMemoPath(dbfPath, options.dbaseMemo), memo.finish()))
        return false;
    return true;
}

} // namespace talvika
