#pragma once
// A cursor's rows as a real .xlsx sheet (libxlsxwriter): a header row with the column names,
// texts, postcodes, phone numbers and keys as text (leading zeros survive), numbers as
// numbers, dates as dates, logicals as such, memos whole up to the cell limit.

#include <QString>

namespace talvika {

class Cursor;

struct SheetResult {
    bool ok = false;
    int cutMemos = 0;   // memo cells longer than a cell holds, cut to the limit
    QString error;      // German
};

inline constexpr int kCellLimit = 32767;

// The sheet's name: the file name without folder and extension, without []:*?/\ and cut to 31.
QString sheetName(const QString& path);
// Writes all rows of the cursor to path (.xlsx); tmpDir holds the writer's own scratch files;
// the sheet is named as sheetName(path) unless a name is given.
SheetResult writeSheet(const Cursor& cursor, const QString& path, const QString& tmpDir, const QString& name = {});

} // namespace talvika
