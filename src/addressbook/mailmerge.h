#pragma once
// The mail merge done by the program: a .docx template's MERGEFIELDs (simple and complex
// forms, also where Word split a field code across runs) filled once per data row, all rows
// in one document, one section per row. Field names match the columns case-insensitively;
// a field without a column becomes empty.

#include "docx.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace talvika {

struct MergeData {
    QStringList columns;
    QList<QStringList> rows;  // texts in column order
};

struct MergeResult {
    bool ok = false;
    int fields = 0;   // merge fields found in the main document
    QString error;    // German
    QString message() const { return error; }
};

// Merges into the template's package in place; each row's section gets its own copies of the
// headers and footers that hold merge fields.
MergeResult mergeDocument(docx::Package& package, const MergeData& data);

} // namespace talvika
