#pragma once
// The structure of the database DATEN: its 13 tables with their fields and
// index tags in creation order, and its 3 parameterised views.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace talvika {

enum class FieldType { Text, Integer, Numeric, Date, Logical, Memo };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int width = 0;      // characters for text, total width for numeric
    int decimals = 0;
    bool updatable = true;     // false for computed view columns
    bool defaultTrue = false;  // logical fields defaulting to true (none so far)
    QString comment;

    QString sqlType() const;   // CHAR(n), INTEGER, NUMERIC(w,d), DATE, BOOLEAN, TEXT
    QString typeText() const;  // "text 40", "numeric 6.2", ... for messages
};

enum class Collation { German, Binary };

enum class TagKind {
    Field,     // the field's own value
    Kombi,     // last name in 40 characters followed by first name
    MonthDay,  // MMDD of a date
    DateText,  // YYYYMMDD of a date
    Deleted,   // the deletion mark
    FmKombi,   // project key as 10 digits followed by the form type as 2 digits
};

struct TagDef {
    QString name;
    TagKind kind = TagKind::Field;
    QString field;           // source field (Kombi: last name field, FmKombi: project key field)
    QString field2;          // second source field (Kombi: first name, FmKombi: type field)
    Collation collation = Collation::Binary;

    // Column that holds the key: the field itself, or a sort-key column kept by the data layer.
    QString keyColumn() const;
    // True when the data layer computes and stores the key in a column of its own.
    bool hasKeyColumn() const;
    // True when the key is text, so that prefix seeks apply.
    bool isTextKey() const;

    bool textField = false;  // filled from the table: the source field holds text
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<TagDef> tags;
    QString keyField;   // the key handed out by NeueNr, empty if none

    int fieldIndex(const QString& name) const;  // case-insensitive, -1 if unknown
    const FieldDef* field(const QString& name) const;
    const TagDef* tag(const QString& name) const;
    QString createSql() const;
    QStringList indexSql() const;

private:
    friend const QList<TableDef>& tableDefs();
    QHash<QString, int> m_index;
    void buildIndex();
};

struct ViewDef {
    QString name;
    QString baseTable;
    QString filterField;       // field of the base table compared with the parameter
    QString paramAlias;        // alias of the parent cursor the parameter is read from
    QString paramField;        // field of the parent's current row
    QStringList orderBy;       // fields, ascending
    QString keyField;
    QList<FieldDef> extraColumns;  // computed, read-only
    QStringList extraExpressions;  // SQL for each extra column

    QString createSql() const;
};

// The tables in the order of the database (creation and take-over follow it).
const QList<TableDef>& tableDefs();
const TableDef* tableDef(const QString& name);
const QList<ViewDef>& viewDefs();
const ViewDef* viewDef(const QString& name);

// Names of the bookkeeping columns every table carries.
inline constexpr const char* kRecnoColumn = "_RECNO";
inline constexpr const char* kDeletedColumn = "_DELETED";

// Schema version stored in PRAGMA user_version.
inline constexpr int kSchemaVersion = 1;

} // namespace talvika
