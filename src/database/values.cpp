#include "values.h"

#include <QDate>
#include <QLocale>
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

static bool parseNumber(const QVariant& in, double& out)
{
    bool ok = false;
    switch (in.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        out = in.toDouble(&ok);
        return ok;
    default:
        break;
    }
    if (!in.isValid() || in.isNull()) {
        out = 0.0;
        return true;
    }
    const QString s = in.toString().trimmed();
    if (s.isEmpty()) {
        out = 0.0;
        return true;
    }
    out = QLocale::c().toDouble(s, &ok);
    if (!ok)
        out = QLocale(QLocale::German, QLocale::Germany).toDouble(s, &ok);
    return ok && std::isfinite(out);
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
    return QLocale::c().toString(v, 'f', decimals);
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
        QString s = in.typeId() == QMetaType::QDate ? in.toDate().toString(QStringLiteral("dd.MM.yyyy")) : in.toString();
        if (s.size() > f.width)
            s.truncate(f.width);
        out = rtrim(s);
        return true;
    }
    case FieldType::Memo:
        out = in.isValid() ? in.toString() : QString(QLatin1String(""));
        return true;
    case FieldType::Integer: {
        double d = 0;
        if (!parseNumber(in, d))
            return fail(QStringLiteral("keine Zahl."));
        if (d != std::floor(d))
            return fail(QStringLiteral("nur ganze Zahlen sind erlaubt."));
        if (d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
            return fail(QStringLiteral("die Zahl ist zu groß."));
        out = QVariant(int(d));
        return true;
    }
    case FieldType::Numeric: {
        double d = 0;
        if (!parseNumber(in, d))
            return fail(QStringLiteral("keine Zahl."));
        const double scale = std::pow(10.0, f.decimals);
        // A hair towards away-from-zero, so 1.005 (binary 1.00499...) rounds as written.
        d = std::round(d * scale + (d >= 0 ? 1e-7 : -1e-7)) / scale;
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
        QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
        if (!d.isValid())
            d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            return fail(QStringLiteral("kein gültiges Datum."));
        out = QVariant(d);
        return true;
    }
    case FieldType::Logical: {
        if (in.typeId() == QMetaType::QString) {
            const QString s = in.toString().trimmed().toUpper();
            out = QVariant(s == QLatin1String("T") || s == QLatin1String(".T.") || s == QLatin1String("1")
                           || s == QLatin1String("TRUE") || s == QLatin1String("J") || s == QLatin1String("Y"));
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
    case FieldType::Integer: return QVariant(int(raw.toLongLong()));
    case FieldType::Numeric: return QVariant(raw.toDouble());
    case FieldType::Date: {
        const QString s = raw.toString();
        return QVariant(s.isEmpty() ? QDate() : QDate::fromString(s, Qt::ISODate));
    }
    case FieldType::Logical: return QVariant(raw.toLongLong() != 0);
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
