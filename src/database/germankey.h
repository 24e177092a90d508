#pragma once
// Sort keys for German-collation tags. They are plain text compared byte by byte,
// so any SQLite tool can use the indexes: case folded, umlauts as their base
// letters and ß as SS (DIN 5007 dictionary order).

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QStringList>

namespace talvika {

struct TableDef;
struct TagDef;

QString germanSortKey(const QString& text);

// The stored key of a tag with a key column, from a row's typed values in field order.
QString tagKey(const TagDef& tag, const TableDef& table, const QVariantList& values);

// The key a seek compares with, from what the caller searches for.
QVariant seekKey(const TagDef& tag, const TableDef& table, const QVariant& search);

} // namespace talvika

namespace talvika {
// Names of a table's sort-key columns, in tag order.
QStringList keyColumnNames(const TableDef& table);
// Their values for a row's typed values in field order.
QVariantList keyColumnValues(const TableDef& table, const QVariantList& values);
}
