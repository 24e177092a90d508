#pragma once
// Text rules that screens and queries share; the queries reach them as SQL functions
// registered on our own connections only (never in the schema).

#include <QString>

struct sqlite3;

namespace talvika {

// A street without its house number ("Hauptstraße 5a" -> "Hauptstraße"); numbers inside the name stay.
QString strNoDigit(const QString& street);
// Upper case that keeps ß (the search boxes compare in capitals).
QString upperKeepSharpS(const QString& text);
// A stored text as screens show and pages print it (the stored value stays as it is): control
// characters other than line breaks and tabs are dropped, and the bidirectional embeddings,
// overrides and isolates (U+202A-U+202E, U+2066-U+2069) too, so no text draws reversed.
QString displayText(const QString& text);
// STRNODIGIT(x) and UPPERDE(x) for the screens' queries.
bool registerSqlFunctions(sqlite3* db);

} // namespace talvika
