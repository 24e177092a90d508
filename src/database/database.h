#pragma once
// The database DATEN: one SQLite file, daten.db, in the data folder.
// Rollback journal (WAL does not work on network shares), a busy timeout so that
// several workstations queue for the write lock, and short write transactions.

#include "schema.h"
#include "sqlite.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace talvika {

// A record looked up by the values of some of its fields (a project's form record by project
// and form number): its key (the table's key field), 0 when none matched or on failure.
struct RecordLookup {
    qint64 key = 0;
    bool stored = false;  // stored new by this look-up
    QVariantMap values;   // the fields asked for, as the record holds them (empty when none matched)
    QString error;        // a refused name or value, a locked file, a failed store
    bool ok() const { return error.isEmpty(); }
    QString message() const { return error; }
};

class Database {
public:
    static constexpr const char* kFileName = "daten.db";
    static constexpr int kBusyTimeoutMs = 10000;
    static constexpr int kCacheKiB = 7813;  // the page cache of everyday work

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens daten.db in folder; it must exist and carry our tables. An empty file, or one that is
    // no SQLite database, is refused with a German message naming it, and left as it is.
    bool open(const QString& folder);
    // Creates an empty file (an existing daten.db is replaced) without tables.
    bool createEmpty(const QString& folder);
    // Opens daten.db, creating it with all tables, tags, views and its first rows when missing.
    // An existing file that lacks one of our tables is refused as well, and left as it is.
    bool openOrCreate(const QString& folder);
    void close();
    bool isOpen() const;

    QString folder() const { return m_folder; }
    QString filePath() const;
    QString lastError() const { return m_error; }
    SqliteConnection& connection() { return m_conn; }

    // Schema steps.
    bool createTable(const TableDef& table);
    bool dropTable(const QString& name);
    bool createView(const ViewDef& view);
    bool dropView(const QString& name);
    bool createAll();  // the 13 tables in database order, then the 3 views
    // Tables of the database in its order (the order they were created in).
    QStringList tables();
    QStringList views();
    bool hasTable(const QString& name);

    // One KONSTANT row and, with no profile, one default profile, so that a first start works.
    bool ensureFirstRows();

    // Next key for a table's key field, unique across processes and never handed out twice,
    // also after marked rows were packed away. 0 and lastError() on failure.
    int newKey(const QString& alias, const QString& field);
    // The first of count consecutive keys, all taken in one write transaction (an import's
    // rows): unique across processes like newKey. 0 and lastError() on failure.
    int newKeys(const QString& alias, const QString& field, int count);

    // The first unmarked record, in physical order, whose fields hold all the values of match
    // (field name -> value, compared as the field stores it; none: the table's first unmarked
    // record). Table and field names must be
    // those of the schema; anything else, or a value the field cannot hold, is refused before
    // any SQL is made. values gets the fields named in fields, typed.
    RecordLookup findFirst(const QString& table, const QVariantMap& match, const QStringList& fields = {});
    // As findFirst, and when none matches a new record with those values and the next key is
    // stored at once, inside the same short write transaction: two workstations asking together
    // wait for each other and end up with one record. Its other fields stay empty. The match
    // needs a field and must leave out the key, which the key counter hands out.
    RecordLookup findOrStore(const QString& table, const QVariantMap& match);
    // Runs steps (keys drawn, rows appended) inside one short write transaction: what they
    // store stays only when they return an empty text and the commit succeeds. The result is
    // empty then, else the steps' own text or why the transaction failed.
    QString writeTogether(const std::function<QString()>& steps);

    // Removes the marked rows of a table for good and renumbers the physical record numbers.
    bool pack(const QString& table);
    // Recomputes every sort-key column of a table (rows written by other tools) and rebuilds
    // its indexes; a table whose indexes were just built anew (by pack) can skip that. With
    // packFirst the table is packed while its keys are computed, in one transaction.
    bool reindex(const QString& table, bool rebuildIndexes = true, bool packFirst = false);
    // Computes the sort keys of the rows that where selects (SQL on the table's columns with its
    // values bound) from the values they hold now, inside the caller's transaction: only the
    // keys fed by one of sourceFields (indexes of the table's fields), all of them when empty.
    bool updateSortKeys(const TableDef& table, const QString& where, const QVariantList& params,
                        const QList<int>& sourceFields = {});
    // Gives the unmarked rows that another tool wrote without sort keys their keys, so that seeks
    // find them; a few index probes when no row lacks one. False only when the keys cannot be written.
    bool fillMissingSortKeys(const TableDef& table);

    // Attaches the shadow views that hide marked rows from plain queries on this connection.
    bool installQueryViews();

    void setError(const QString& e) { m_error = e; }

private:
    bool configure();
    SqliteConnection m_conn;
    QString m_folder;
    QString m_error;
};

// The value a bulk write stores for in: as normalizeValue makes it, but a value that does not
// fit leaves the field empty instead of refusing the row. When the stored value differs from
// in (refused, or a text cut at the field width), note gets one German sentence naming the
// field and the value; otherwise note is left empty.
QVariant storedValue(const FieldDef& field, const QVariant& in, QString* note);

// A larger page cache for one long bulk step (a take-over, the reorganisation); the
// everyday size again when it ends.
class LargeCache {
public:
    LargeCache(SqliteConnection& c, int kib);
    ~LargeCache();
    LargeCache(const LargeCache&) = delete;
    LargeCache& operator=(const LargeCache&) = delete;

private:
    SqliteConnection& m_c;
};

// Appends many rows to one table in one transaction: the take-over, imports, benchmarks.
class BulkAppender {
public:
    BulkAppender(Database& db, const TableDef& table, const QStringList& fields = {});
    ~BulkAppender();
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    // values in the order of the fields given to the constructor (default: all fields of the table).
    // Each value is stored as storedValue() makes it; notes get its sentence for every value
    // changed on the way in. Returns false only when the row could not be written.
    bool append(const QVariantList& values, bool deleted = false, QStringList* notes = nullptr);
    bool commit();
    int count() const { return m_count; }

private:
    Database& m_db;
    const TableDef& m_table;
    QList<int> m_map;  // position in values -> field index
    std::unique_ptr<WriteTransaction> m_tx;
    std::unique_ptr<LargeCache> m_cache;
    Statement m_insert;
    QVariantList m_row;
    QVariantList m_empty;
    bool m_valid = false;
    bool m_rebuildIndexes = false;
    int m_count = 0;
    QString m_error;
};

} // namespace talvika
