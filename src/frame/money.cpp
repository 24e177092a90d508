#include "money.h"

#include <cmath>

namespace talvika::money {

qint64 cents(const QVariant& value) { return std::llround(value.toDouble() * 100.0); }

QString germanCents(qint64 c)
{
    const bool negative = c < 0;
    const quint64 a = negative ? quint64(-(c + 1)) + 1 : quint64(c);
    QString whole = QString::number(a / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',')
        + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString german(qint64 t)
{
    const qint64 rounded = t >= 0 ? (t + 50) / 100 : -((-t + 50) / 100);
    return germanCents(rounded);
}

} // namespace talvika::money
