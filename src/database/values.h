#pragma once
// Values of typed, fixed-width fields: the empty value of each type, the check
// and conversion of what callers write, and the mapping to and from SQLite.

#include "schema.h"

#include <QVariant>

namespace talvika {

// Empty value of the field's type: "" for text and memo, 0, 0.0, invalid QDate, false.
QVariant emptyValue(const FieldDef& field);

// Brings a caller's value into the field's typed form (QString, int, double, QDate, bool).
// Text is cut to the field width and loses trailing blanks. A number that does not fit,
// a whole number out of range or a text that is no date is refused: returns false and
// error names the field and the reason in German.
bool normalizeValue(const FieldDef& field, const QVariant& in, QVariant& out, QString* error);

// Typed value -> value bound to SQLite.
QVariant toSql(const FieldDef& field, const QVariant& typed);
// Raw SQLite value -> typed value.
QVariant fromSql(const FieldDef& field, const QVariant& raw);

// Range of a numeric field, e.g. 6.2 -> -99.99 .. 999.99.
double numericMax(const FieldDef& field);
double numericMin(const FieldDef& field);

// Equality of two typed values of the field (texts ignoring trailing blanks).
bool sameValue(const FieldDef& field, const QVariant& a, const QVariant& b);

} // namespace talvika
