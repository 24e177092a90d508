#pragma once
// Writes small xBase tables as test fixtures: Visual FoxPro (0x30), dBase III (0x03/0x83),
// dBase IV (0x8B) and FoxPro 2 (0xF5), with their memo file when there are memo fields.
//
// Values per field type (an invalid QVariant writes the empty value, or sets the null bit
// of a nullable VFP field):
//  C, V     QString, encoded in the code page of codePageMark (V: shorter values are flagged
//           in _NullFlags, as VFP does)
//  N, F     number, written with `decimals` decimals, right-aligned
//  D        QDate;  T QDateTime (VFP);  L bool;  I int;  Y double;  B double (VFP)
//  M        QString (text block) or QByteArray (binary block); empty -> no block
//  G, P, W  QByteArray, into the memo file; B outside VFP is a memo field too
//  Q        QByteArray
// A QByteArray value for any non-memo field is written as it is (padded with blanks), to
// produce odd or damaged contents.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace talvika {

struct DbfColumn {
    QString name;
    char type = 'C';
    int length = 0;     // 0: the usual length of fixed-size types (D 8, I 4, L 1, M 4 or 10 ...)
    int decimals = 0;
    quint8 flags = 0;   // VFP only: 0x02 nullable, 0x04 binary
};

struct DbfWriteOptions {
    quint8 version = 0x30;       // 0x30 VFP, 0x03/0x83 dBase III, 0x8B dBase IV, 0xF5 FoxPro 2
    quint8 codePageMark = 0x03;  // header byte 29; text is encoded in its code page
    int memoBlockSize = 64;      // .FPT block size; .DBT files always use 512
    bool dbaseMemo = false;      // write a .DBT (dBase III, or dBase IV for 0x8B) instead of an .FPT
    QString backlink;            // VFP: database container path; also sets the table flag 0x04
    bool endOfFileMark = true;   // 0x1A after the last record
};

// Writes dbfPath and, when a field needs one, the memo file next to it (same base name,
// extension .FPT or .DBT in the case of the table's extension). rows hold one value per
// field; deleted, when given, one flag per row. Returns false (with a warning) on bad input.
bool writeDbf(const QString& dbfPath, const QList<DbfColumn>& fields, const QList<QVariantList>& rows,
              const QList<bool>& deleted = {}, const DbfWriteOptions& options = {});

// Path of the memo file writeDbf() writes for dbfPath.
QString dbfMemoPath(const QString& dbfPath, bool dbaseMemo);

} // namespace talvika
