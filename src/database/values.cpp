#include "values.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <cmath>
#include <limits>

namespace talvika {

QVariant emptyValue(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo: return QVariant(QString(QLatin1String("")));
    case FieldType::Integer: return QVariant(0);
    case FieldType::Numeric: return QVariant(0.0);
    case FieldType::Date: return QVariant(QDate());
    case FieldType::Logical: return QVariant(f.defaultTrue);
    }
    return {};
}

static int integerDigits(const FieldDef& f)
{
    return f.decimals > 0 ? f.width - f.decimals - 1 : f.width;
}

double numericMax(const FieldDef& f)
{
    return std::pow(10.0, integerDigits(f)) - std::pow(10.0, -f.decimals);
}

double numericMin(const FieldDef& f)
{
    const int digits = integerDigits(f) - 1;  // one character goes to the sign
    if (digits <= 0)
        return f.decimals > 0 ? -(1.0 - std::pow(10.0, -f.decimals)) : 0.0;
    return -(std::pow(10.0, digits) - std::pow(10.0, -f.decimals));
}

static QString rtrim(const QString& s)
{
    int n = s.size();
    while (n > 0 && (s.at(n - 1) == QLatin1Char(' ') || s.at(n - 1) == QChar(0)))
        --n;
    return s.left(n);
}

namespace {

// A number as its decimal digits, so that rounding works on what was written.
struct Decimal {
    bool negative = false;
    QString whole;     // digits before the decimal sign, may be empty
    QString fraction;  // digits after it
};

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "1.234" or "12.345.678": a first group of 1 to 3 digits without a leading zero, then groups of 3.
bool isGrouped(QStringView s)
{
    const QList<QStringView> groups = s.split(u'.');
    if (groups.size() < 2 || groups[0].isEmpty() || groups[0].size() > 3 || groups[0][0] == u'0' || !allDigits(groups[0]))
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3 || !allDigits(groups[i]))
            return false;
    return true;
}

bool readGerman(const QString& text, Decimal& d)
{
    d = {};
    QStringView s = QStringView(text).trimmed();
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        d.negative = s[0] == u'-';
        s = s.mid(1);
    }
    QStringView whole = s;
    QStringView fraction;
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) {
        whole = s.left(comma);
        fraction = s.mid(comma + 1);
    } else if (s.count(u'.') == 1 && !isGrouped(s)) {
        const qsizetype point = s.indexOf(u'.');
        whole = s.left(point);
        fraction = s.mid(point + 1);
    }
    if (whole.contains(u'.') && !isGrouped(whole))
        return false;
    d.whole = whole.toString().remove(u'.');
    d.fraction = fraction.toString();
    return allDigits(d.whole) && allDigits(d.fraction) && !(d.whole.isEmpty() && d.fraction.isEmpty());
}

// The shortest decimal that reads back as v: 1.005 stays 1.005, not 1.00499999999999989...
bool decimalOf(double v, Decimal& d)
{
    if (!std::isfinite(v))
        return false;
    d = {};
    d.negative = std::signbit(v);
    const QString s = QString::number(std::fabs(v), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = s.indexOf(u'.');
    d.whole = point < 0 ? s : s.left(point);
    d.fraction = point < 0 ? QString() : s.mid(point + 1);
    return true;
}

// Any caller's value as decimal digits; empty values are 0.
bool readNumber(const QVariant& in, Decimal& d)
{
    d = {};
    switch (in.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return decimalOf(in.toDouble(), d);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool: {
        const QString s = in.typeId() == QMetaType::ULongLong ? QString::number(in.toULongLong()) : QString::number(in.toLongLong());
        d.negative = s.startsWith(u'-');
        d.whole = d.negative ? s.mid(1) : s;
        return true;
    }
    default:
        break;
    }
    if (!in.isValid() || in.isNull() || in.toString().trimmed().isEmpty())
        return true;
    return readGerman(in.toString(), d);
}

bool toDouble(const Decimal& d, double& out)
{
    QString s = d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
    if (!d.fraction.isEmpty())
        s += u'.' + d.fraction;
    bool ok = false;
    out = s.toDouble(&ok);  // C rules: the digits and one point, nothing else
    if (!ok || !std::isfinite(out))
        return false;
    if (d.negative && out != 0.0)
        out = -out;
    return true;
}

// Rounds half away from zero on the decimal digits, so no binary fraction tips the result.
bool roundTo(Decimal d, int decimals, double& out)
{
    if (d.fraction.size() > decimals) {
        const bool up = d.fraction.at(decimals) >= u'5';
        d.fraction.truncate(decimals);
        if (up) {
            QString digits = d.whole + d.fraction;
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits[i] == u'9')
                digits[i--] = u'0';
            if (i < 0)
                digits.prepend(u'1');
            else
                digits[i] = QChar(digits[i].unicode() + 1);
            d.whole = digits.left(digits.size() - decimals);
            d.fraction = digits.right(decimals);
        }
    }
    return toDouble(d, out);
}

// "1.2.27", "01.02.27": a two-digit year in the fixed window of shortYear.
QDate shortGermanDate(const QString& s)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(s);
    if (!m.hasMatch())
        return {};
    return QDate(shortYear(m.captured(3).toInt()), m.captured(2).toInt(), m.captured(1).toInt());
}

QDate dateFromText(const QString& s)
{
    QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = shortGermanDate(s);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    return d;
}

bool logicalFromText(const QString& text)
{
    const QString s = text.trimmed().toUpper();
    return s == QLatin1String("T") || s == QLatin1String(".T.") || s == QLatin1String("1") || s == QLatin1String("TRUE")
        || s == QLatin1String("J") || s == QLatin1String("Y");
}

} // namespace

int shortYear(int yy) { return yy < 69 ? 2000 + yy : 1900 + yy; }

bool parseGermanNumber(const QString& text, double& value)
{
    Decimal d;
    return readGerman(text, d) && toDouble(d, value);
}

QString cutToWidth(const QString& text, int width)
{
    if (text.size() <= width)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(std::max(0, width));
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, graphemes.position()));
}

static QString shown(const QVariant& in)
{
    QString s = in.toString();
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("…");
    return s;
}

static QString formatRange(double v, int decimals)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(v, 'f', decimals);
}

bool normalizeValue(const FieldDef& f, const QVariant& in, QVariant& out, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Der Wert „%1“ passt nicht in das Feld %2: %3").arg(shown(in), f.name, why);
        return false;
    };
    switch (f.type) {
    case FieldType::Text: {
        const QString s = in.typeId() == QMetaType::QDate ? in.toDate().toString(QStringLiteral("dd.MM.yyyy")) : in.toString();
        out = rtrim(cutToWidth(s, f.width));
        return true;
    }
    case FieldType::Memo:
        out = in.isValid() ? in.toString() : QString(QLatin1String(""));
        return true;
    case FieldType::Integer: {
        Decimal n;
        if (!readNumber(in, n))
            return fail(QStringLiteral("keine Zahl."));
        if (n.fraction.count(u'0') != n.fraction.size())
            return fail(QStringLiteral("nur ganze Zahlen sind erlaubt."));
        qsizetype lead = 0;
        while (lead < n.whole.size() && n.whole[lead] == u'0')
            ++lead;
        const QString digits = n.whole.mid(lead);
        bool ok = digits.isEmpty();
        const qint64 v = ok ? 0 : digits.size() <= 12 ? digits.toLongLong(&ok) : 0;
        const qint64 limit = n.negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
        if (!ok || v > limit)
            return fail(QStringLiteral("die Zahl ist zu groß."));
        out = QVariant(int(n.negative ? -v : v));
        return true;
    }
    case FieldType::Numeric: {
        Decimal n;
        double d = 0;
        if (!readNumber(in, n) || !roundTo(n, f.decimals, d))
            return fail(QStringLiteral("keine Zahl."));
        if (d > numericMax(f) + 1e-9 || d < numericMin(f) - 1e-9)
            return fail(QStringLiteral("erlaubt sind %1 bis %2.")
                            .arg(formatRange(numericMin(f), f.decimals), formatRange(numericMax(f), f.decimals)));
        if (d == 0.0)
            d = 0.0;  // no negative zero
        out = QVariant(d);
        return true;
    }
    case FieldType::Date: {
        if (!in.isValid() || in.isNull()) {
            out = QVariant(QDate());
            return true;
        }
        if (in.typeId() == QMetaType::QDate) {
            out = QVariant(in.toDate());
            return true;
        }
        if (in.typeId() == QMetaType::QDateTime) {
            out = QVariant(in.toDateTime().date());
            return true;
        }
        const QString s = in.toString().trimmed();
        if (s.isEmpty() || s == QLatin1String("..") || s == QLatin1String("  .  .    ")) {
            out = QVariant(QDate());
            return true;
        }
        const QDate d = dateFromText(s);
        if (!d.isValid())
            return fail(QStringLiteral("kein gültiges Datum."));
        out = QVariant(d);
        return true;
    }
    case FieldType::Logical: {
        if (in.typeId() == QMetaType::QString) {
            out = QVariant(logicalFromText(in.toString()));
            return true;
        }
        out = QVariant(in.toBool());
        return true;
    }
    }
    return false;
}

QVariant toSql(const FieldDef& f, const QVariant& v)
{
    switch (f.type) {
    case FieldType::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(Qt::ISODate) : QString(QLatin1String(""));
    }
    case FieldType::Logical: return v.toBool() ? 1 : 0;
    case FieldType::Integer: return v.toLongLong();
    case FieldType::Numeric: return v.toDouble();
    default: return v.isValid() ? v.toString() : QString(QLatin1String(""));
    }
}

QVariant fromSql(const FieldDef& f, const QVariant& raw)
{
    switch (f.type) {
    case FieldType::Text: return rtrim(raw.toString());
    case FieldType::Memo: return raw.isValid() ? raw.toString() : QString(QLatin1String(""));
    case FieldType::Integer: {
        const qint64 v = raw.toLongLong();
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max() ? QVariant(int(v)) : QVariant(qlonglong(v));
    }
    case FieldType::Numeric: {
        double d = 0.0;
        if (raw.typeId() == QMetaType::QString && !parseGermanNumber(raw.toString(), d))
            d = 0.0;
        return QVariant(raw.typeId() == QMetaType::QString ? d : raw.toDouble());
    }
    case FieldType::Date: {
        const QString s = raw.toString().trimmed();
        return QVariant(s.isEmpty() ? QDate() : dateFromText(s));
    }
    case FieldType::Logical:
        return QVariant(raw.typeId() == QMetaType::QString ? logicalFromText(raw.toString()) : raw.toLongLong() != 0);
    }
    return raw;
}

bool sameValue(const FieldDef& f, const QVariant& a, const QVariant& b)
{
    switch (f.type) {
    case FieldType::Text: return rtrim(a.toString()) == rtrim(b.toString());
    case FieldType::Memo: return a.toString() == b.toString();
    case FieldType::Integer: return a.toLongLong() == b.toLongLong();
    case FieldType::Numeric: return std::fabs(a.toDouble() - b.toDouble()) < 1e-9;
    case FieldType::Date: return a.toDate() == b.toDate();
    case FieldType::Logical: return a.toBool() == b.toBool();
    }
    return a == b;
}

} // namespace talvika
