#include "germankey.h"
#include "schema.h"
#include "values.h"

#include <QDate>
#include <cstdio>

namespace talvika {

QString germanSortKey(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toUpper();

    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += c.toUpper();
            continue;
        }
        switch (u) {
        case u'ß': case u'ẞ': out += QLatin1String("SS"); continue;
        case u'Æ': case u'æ': out += QLatin1String("AE"); continue;
        case u'Œ': case u'œ': out += QLatin1String("OE"); continue;
        case u'Ø': case u'ø': out += QLatin1Char('O'); continue;
        case u'Đ': case u'đ': out += QLatin1Char('D'); continue;
        case u'Ł': case u'ł': out += QLatin1Char('L'); continue;
        case u'Þ': case u'þ': out += QLatin1String("TH"); continue;
        default: break;
        }
        if (c.decompositionTag() == QChar::Canonical) {
            const QString d = c.decomposition();
            if (!d.isEmpty()) {
                out += d.at(0).toUpper();
                continue;
            }
        }
        out += c.toUpper();
    }
    return out;
}

// QDate::toString with a format goes through the locale machinery; keys are plain digits.
static QString dateDigits(const QDate& d, bool withYear)
{
    char buf[12];
    const int n = withYear ? std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day())
                           : std::snprintf(buf, sizeof buf, "%02d%02d", d.month(), d.day());
    return QString::fromLatin1(buf, n);
}

static QString padRight(const QString& text, int width)
{
    const QString s = cutToWidth(text, width);  // "ß" grows to "SS", so a full field may overflow
    return s + QString(width - s.size(), QLatin1Char(' '));
}

static QString rtrimmed(QString s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

QString tagKey(const TagDef& tag, const TableDef& table, const QVariantList& values)
{
    const int i1 = table.fieldIndex(tag.field);
    const QVariant v1 = i1 >= 0 ? values.value(i1) : QVariant();
    switch (tag.kind) {
    case TagKind::Field:
        return germanSortKey(v1.toString());
    case TagKind::Kombi: {
        const int i2 = table.fieldIndex(tag.field2);
        const int width = table.fields[i1].width;
        return rtrimmed(padRight(germanSortKey(v1.toString()), width) + germanSortKey(values.value(i2).toString()));
    }
    case TagKind::MonthDay: {
        const QDate d = v1.toDate();
        return d.isValid() ? dateDigits(d, false) : QString();
    }
    case TagKind::DateText: {
        const QDate d = v1.toDate();
        return d.isValid() ? dateDigits(d, true) : QString();
    }
    case TagKind::FmKombi: {
        const int i2 = table.fieldIndex(tag.field2);
        return QStringLiteral("%1%2").arg(v1.toLongLong(), 10, 10, QLatin1Char('0')).arg(values.value(i2).toLongLong(), 2, 10, QLatin1Char('0'));
    }
    case TagKind::Deleted:
        break;
    }
    return {};
}

QVariant seekKey(const TagDef& tag, const TableDef& table, const QVariant& search)
{
    switch (tag.kind) {
    case TagKind::Field:
        if (!tag.textField) {
            const FieldDef* f = table.field(tag.field);
            if (f && f->type == FieldType::Date)
                return search.typeId() == QMetaType::QDate ? search.toDate().toString(Qt::ISODate) : search.toString();
            if (f && f->type == FieldType::Numeric)
                return search.toDouble();
            if (f && f->type == FieldType::Logical)
                return search.toBool() ? 1 : 0;
            return search.toLongLong();
        }
        return tag.collation == Collation::German ? germanSortKey(search.toString()) : search.toString();
    case TagKind::Kombi:
        return germanSortKey(search.toString());
    case TagKind::MonthDay:
    case TagKind::DateText:
    case TagKind::FmKombi:
        if (search.typeId() == QMetaType::QDate) {
            const QDate d = search.toDate();
            return tag.kind == TagKind::MonthDay ? d.toString(QStringLiteral("MMdd")) : d.toString(QStringLiteral("yyyyMMdd"));
        }
        return search.toString();
    case TagKind::Deleted:
        return search.toBool() ? 1 : 0;
    }
    return search;
}

} // namespace talvika

namespace talvika {

QStringList keyColumnNames(const TableDef& table)
{
    QStringList l;
    for (const auto& t : table.tags)
        if (t.hasKeyColumn())
            l << t.keyColumn();
    return l;
}

QVariantList keyColumnValues(const TableDef& table, const QVariantList& values)
{
    QVariantList l;
    for (const auto& t : table.tags)
        if (t.hasKeyColumn())
            l << tagKey(t, table, values);
    return l;
}

} // namespace talvika
