#pragma once
// Money without rounding drift: a two-decimal field value is held as whole cents, the
// product of two such values (quantity x unit price) as ten-thousandths, exactly, in 64 bits.
// Sums keep every decimal; only the text shown rounds to cents.

#include <QString>
#include <QVariant>

namespace talvika::money {

// A field value with two decimals as cents (the stored double is the nearest binary value).
qint64 cents(const QVariant& value);
// Quantity x price of two cent values, in ten-thousandths.
inline qint64 product(qint64 aCents, qint64 bCents) { return aCents * bCents; }
// Ten-thousandths rounded half away from zero to cents, in German format: "12.345,67".
QString german(qint64 tenThousandths);
// Cents in German format.
QString germanCents(qint64 cents);

} // namespace talvika::money
