#pragma once
// Values of typed, fixed-width fields: the empty value of each type, the check
// and conversion of what callers write, and the mapping to and from SQLite.

#include "schema.h"

#include <QVariant>

namespace talvika {

// Empty value of the field's type: "" for text and memo, 0, 0.0, invalid QDate, false.
QVariant emptyValue(const FieldDef& field);

// Brings a caller's value into the field's typed form (QString, int, double, QDate, bool).
// Text is cut to the field width at a whole character and loses trailing blanks. Numbers
// given as text are German (see parseGermanNumber); a numeric value is rounded half away
// from zero to the field's decimals as written in decimal, not as its binary double. A value
// that is no number (also NaN and infinity), a number that does not fit, a whole number out
// of range or a text that is no date is refused: returns false and error names the field
// and the reason in German.
bool normalizeValue(const FieldDef& field, const QVariant& in, QVariant& out, QString* error);

// Typed value -> value bound to SQLite.
QVariant toSql(const FieldDef& field, const QVariant& typed);
// Raw SQLite value -> typed value. Values another tool stored in a form of its own are read
// as well as they can be: a date as 17.05.1980 or 19800517, a number with a decimal comma, a
// logical as T or J, a whole number beyond 32 bits as qlonglong.
QVariant fromSql(const FieldDef& field, const QVariant& raw);

// Range of a numeric field, e.g. 6.2 -> -99.99 .. 999.99.
double numericMax(const FieldDef& field);
double numericMin(const FieldDef& field);

// Equality of two typed values of the field (texts ignoring trailing blanks).
bool sameValue(const FieldDef& field, const QVariant& a, const QVariant& b);

// Reads a number written the German way, as users type and files bring it: the comma is the
// decimal sign and never groups thousands ("1,250" is 1.25); points group thousands in threes
// ("1.234,56", "1.234"). A single point that cannot group is a decimal point ("12.5", "0.125").
// Blanks around it are ignored; an exponent, a currency sign, NaN or infinity make it false.
bool parseGermanNumber(const QString& text, double& value);

// The century of a two-digit year in a date typed short ("1.2.27"): a fixed window, as POSIX
// reads %y: 00 to 68 are 2000 to 2068, 69 to 99 are 1969 to 1999. Dates are read as ISO
// (1980-05-17), d.m.yyyy, d.m.yy or yyyymmdd.
int shortYear(int yy);

// text cut to at most width UTF-16 units at the end of a whole character: a surrogate pair,
// a letter with its accents or a flag is never torn apart.
QString cutToWidth(const QString& text, int width);

} // namespace talvika
