#pragma once
// Rows as a real .xlsx sheet (libxlsxwriter): a bold, frozen header row with the column names,
// texts, postcodes, phone numbers and keys as text (leading zeros survive), numbers as
// numbers, dates as dates, logicals as such, memos whole up to the cell limit; every column
// as wide as its content (within a limit). Rows are written as they are read, so a statement
// streams straight into the file and memory stays flat for any size.

#include "schema.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace talvika {

class Cursor;
class Statement;

struct SheetResult {
    bool ok = false;
    int cutMemos = 0;   // memo cells longer than a cell holds, cut to the limit
    QString error;      // German
};

inline constexpr int kCellLimit = 32767;

// Where a sheet's rows come from, one row after the other.
class SheetRows {
public:
    virtual ~SheetRows() = default;
    virtual const QList<FieldDef>& fields() const = 0;
    // Moves to the next row; false at the end, or on a failure that error() names.
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    virtual QString error() const { return {}; }
};

// The sheet's name: the file name without folder and extension, without []:*?/\ and cut to 31.
QString sheetName(const QString& path);
// Writes all rows to path (.xlsx); tmpDir holds the writer's own scratch files; the sheet is
// named as sheetName(path) unless a name is given.
SheetResult writeSheet(SheetRows& rows, const QString& path, const QString& tmpDir, const QString& name = {});
// All rows of a cursor.
SheetResult writeSheet(const Cursor& cursor, const QString& path, const QString& tmpDir, const QString& name = {});
// The rows of a prepared, bound statement, read as the fields say (dates as ISO text,
// logicals as 0 and 1, the way the tables store them).
SheetResult writeSheet(Statement& statement, const QList<FieldDef>& fields, const QString& path, const QString& tmpDir,
                       const QString& name = {});

} // namespace talvika
