#pragma once
// Reads xBase tables (.DBF) and their memo files (.FPT, .DBT): the Visual FoxPro tables of
// the previous release, and plain dBase III / FoxPro 2 files. Used to take over old data.
//
// The files are untrusted: every length and offset is checked against the file size, and a
// damaged file gives a German message in error() instead of a crash.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace talvika {

struct DbfField {
    QString name;      // upper case, as stored (max 10 chars), NUL padding removed
    char type = 'C';   // 'C','N','F','D','L','M','I','B','Y','T','G','V','Q','W','P','0'
    int length = 0;    // bytes in the record (C fields may exceed 255, FoxPro style)
    int decimals = 0;
    int offset = 0;    // byte offset inside the record (after the deletion flag byte)
    quint8 flags = 0;  // VFP field flags: 0x01 system, 0x02 nullable, 0x04 binary
};

// A value the file holds in a form that cannot be kept (an impossible date, a number that
// overflowed into asterisks): readRecord gives it as empty and names it here.
struct DbfLostValue {
    int field = -1;   // index into fields()
    QString stored;   // the field's bytes as they stand in the file
    QString why;      // German, completing "Der Wert „…“ im Feld X …": "ist kein gültiges Datum"
};

class DbfReader {
public:
    DbfReader();
    ~DbfReader();
    DbfReader(const DbfReader&) = delete;
    DbfReader& operator=(const DbfReader&) = delete;

    // Opens the table and, if it has memo fields, its memo file (.FPT or .DBT next to it,
    // matched case-insensitively; .DCT for a .DBC, .SCT for a .SCX and so on).
    // On failure returns false and error() tells, in German, what is wrong.
    bool open(const QString& dbfPath);
    void close();
    bool isOpen() const;
    QString error() const;

    QString path() const;
    QString memoPath() const;             // empty when the table has no memo fields
    quint8 version() const;               // header byte 0
    quint8 tableFlags() const;            // header byte 28 (VFP: 0x02 memo, 0x04 database)
    int codePage() const;                 // from the language driver byte
    int recordCount() const;              // from the header, clamped to what the file really holds
    int headerRecordCount() const;        // as the header states it
    // Database container the table belongs to (VFP backlink), empty for free tables.
    QString backlink() const;

    const QList<DbfField>& fields() const; // without system fields such as _NullFlags
    int fieldIndex(const QString& name) const; // case-insensitive; -1 if unknown

    // Reads record i (0-based). values get one QVariant per field in fields() order:
    //  C, V -> QString, trailing blanks and NULs removed, decoded from the code page
    //  N, F -> double; blank -> QVariant() (also for overflow asterisks: the value is lost)
    //  I -> int; Y -> double (int64 / 10000); B -> double in VFP tables, memo bytes in dBase
    //  D -> QDate (blank or invalid -> null QDate)
    //  T -> QDateTime, wall-clock time as stored, given as UTC so no DST shift alters it
    //       (blank or invalid -> null QDateTime)
    //  Asterisks, an invalid date or time, given as empty, are listed in lost when it is given.
    //  L -> bool (T,t,Y,y true; anything else false)
    //  M -> QString from the memo file (QByteArray for binary memos, flag 0x04)
    //  G, P, W -> QByteArray from the memo file; block 0 / blank -> empty
    //  Q -> QByteArray
    //  A field whose bit in _NullFlags is set gives QVariant().
    // deleted = true when the record's flag byte is '*'.
    // Returns false with error() on a read or decode failure (e.g. memo block outside the memo file).
    bool readRecord(int i, QVariantList& values, bool& deleted, QList<DbfLostValue>* lost = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace talvika
