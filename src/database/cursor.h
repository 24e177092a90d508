#pragma once
// Cursors: an alias over a table, a query result or a view, with a current
// record, an order, seeks, a filter, buffered edits and their commit.

#include "schema.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace talvika {

class Database;
class DataSession;
class Cursor;

enum class Buffering { None = 1, Row = 3, Table = 5 };

// One row as seen by a predicate (filter, locate).
class RowRef {
public:
    RowRef(const Cursor& cursor, qint64 id) : m_cursor(cursor), m_id(id) {}
    QVariant value(const QString& field) const;
    QVariant value(int field) const;
    qint64 id() const { return m_id; }

private:
    const Cursor& m_cursor;
    qint64 m_id;
};
using RowPredicate = std::function<bool(const RowRef&)>;

struct FieldConflict {
    QString field;
    QVariant original;  // as this workstation read it
    QVariant mine;      // this workstation's edit
    QVariant stored;    // what is stored now
};

struct RowConflict {
    QString alias;
    QString keyField;
    QVariant key;
    bool deletedElsewhere = false;
    // The edit stays in the buffer (buffered cursors); an unbuffered write is given up instead.
    bool kept = true;
    QList<FieldConflict> fields;
    QString message() const;
};

struct CommitResult {
    bool ok = true;
    QString error;                 // a failure that is no conflict (locked file, bad value)
    QList<RowConflict> conflicts;
    QString message() const;       // German text for the user
};

class Cursor : public QObject {
    Q_OBJECT
public:
    ~Cursor() override;

    QString alias() const { return m_alias; }
    DataSession* session() const { return m_session; }
    // Table or view this cursor reads, empty for a query result.
    virtual QString sourceName() const = 0;
    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    const FieldDef* field(const QString& name) const;

    // Position.
    bool bof() const;
    bool eof() const;
    int position() const;   // index of the current row in order, -1 at EOF
    int rowCount() const;   // rows reachable by navigation
    qint64 recno() const;   // physical record number; negative for an appended row not yet stored; 0 at EOF
    virtual qint64 recCount() const = 0;  // physical rows, marked ones included
    bool goTop();
    bool goBottom();
    bool skip(int n = 1);
    bool goTo(qint64 recno);
    bool goToPosition(int pos);
    bool goEof();

    // Order and seek.
    bool setOrder(const QString& tag);  // empty: physical order
    QString order() const { return m_order; }
    // Moves to the first row whose key matches (in prefix sessions: begins with) the search
    // value; with near, a miss lands on the next greater key, else on EOF.
    bool seek(const QVariant& search, const QString& tag = {}, bool near = false);
    bool found() const { return m_found; }

    bool locate(const RowPredicate& pred);
    bool continueLocate();

    // Filter: rows for which it fails are invisible. The SQL form applies to table cursors only.
    void setFilter(const RowPredicate& pred);
    bool setSqlFilter(const QString& where, const QVariantList& params);
    void clearFilter();

    // Values of the current row; empty values at EOF.
    QVariant value(const QString& field) const;
    QVariant value(int field) const;
    QVariant valueAt(int pos, int field) const;
    QVariant valueById(qint64 id, int field) const;
    qint64 idAt(int pos) const { return pos >= 0 && pos < m_keys.size() ? m_keys[pos] : 0; }
    // Writes into the current row (into the buffer when buffered). A value that does not fit
    // is refused with lastError() naming the field; nothing is stored then.
    bool replace(const QString& field, const QVariant& value);
    bool replace(int field, const QVariant& value);
    bool replaceAll(const QVariantMap& values);  // all or nothing
    bool appendBlank();
    bool markDeleted();  // moves on to the next row, past the last to the last, else EOF

    // Buffering.
    Buffering buffering() const { return m_buffering; }
    virtual bool setBuffering(Buffering mode);
    bool hasChanges() const;
    bool rowHasChanges() const;
    // Field of the current row changed since it was read (buffered)?
    bool fieldChanged(int field) const;
    QVariant oldValue(int field) const;
    CommitResult commit();          // all buffered rows, one transaction
    CommitResult commitCurrentRow();
    void revert();

    // Re-reads the rows (for a view: queries again with the current parameter).
    virtual bool requery();
    // Re-reads the rows, keeping the current record where it still exists.
    bool refresh();

    QString lastError() const { return m_error; }
    const CommitResult& lastCommit() const { return m_lastCommit; }

    // Two-phase commit used by DataSession to commit several cursors in one transaction.
    bool prepareCommit(CommitResult& result, bool currentRowOnly = false);
    void finishCommit();
    void abandonCommit();

    // Rows this workstation writes to the cursor's table past the cursor (a copy made in one
    // transaction) count, for this scope, as the cursor's own: it then puts them into its order
    // when it meets them, without reading every key again.
    class OwnWrites {
    public:
        explicit OwnWrites(Cursor& cursor);
        ~OwnWrites();
        OwnWrites(const OwnWrites&) = delete;
        OwnWrites& operator=(const OwnWrites&) = delete;

    private:
        Cursor& m_cursor;
        quint64 m_before;
    };

Q_SIGNALS:
    void moved();        // the current record changed
    void rowsReset();    // rows, order or filter changed
    // One row put in or taken out at a place, told before and after, so that a view of 100k rows
    // need not lay every row out again after each stored record.
    void rowAboutToBeInserted(int at);
    void rowInserted();
    void rowAboutToBeRemoved(int at);
    void rowRemoved();
    // A row moved from one place to another (to: where it stands now); the number of rows stays.
    void rowMoved(int from, int to);
    void valueChanged(int field);
    void commitFailed(const talvika::CommitResult& result);

public:
    // A row in the buffer: as read, as edited, and its fate at the next commit.
    struct BufferedRow {
        QVariantList orig;
        QVariantList cur;
        // The stored values exactly as read along with orig (Statement::storedValue), which the
        // optimistic check compares with what is stored at the commit; empty when not known.
        QVariantList raw;
        bool isNew = false;
        bool isDeleted = false;
    };

protected:
    friend class DataSession;

    Cursor(DataSession* session, const QString& alias, const QList<FieldDef>& fields);

    // Backend hooks.
    virtual bool loadKeys(QVector<qint64>& out) = 0;
    // Reads one row's typed values and, when raw is given, its stored values as they are.
    virtual bool fetch(qint64 id, QVariantList& out, QVariantList* raw) const = 0;
    // Stores one buffered row inside the open write transaction. newId gets the id of an inserted row.
    virtual bool writeRow(qint64 id, const BufferedRow& row, CommitResult& result, qint64& newId) = 0;
    virtual void afterWrite(qint64 id, qint64 newId, const BufferedRow& row) { }
    // Finds the id of the first row matching the search on a tag; 0 when none. With near, a
    // miss gives the next greater key's row and sets nearMiss (ids of unstored rows are negative).
    virtual qint64 seekId(const QString& tag, const QVariant& search, bool near, bool prefix, bool& nearMiss) = 0;
    virtual bool hasTag(const QString& tag) const = 0;
    virtual bool supportsSqlFilter() const { return false; }
    virtual bool needsTransaction() const { return true; }
    virtual qint64 newRowId();
    // Whether the current order's key is computed from this field.
    virtual bool orderDependsOn(int field) const;
    // Puts stored rows this workstation wrote at their places in the order (a row not yet in
    // the rows is inserted, one that is moves); false when the rows must be read again instead:
    // another workstation or another cursor has written to the table since they were read, or
    // a filter decides which rows belong.
    // present: the rows are among the rows already (else they are not); lastAt gets the place of
    // the last one.
    virtual bool placeRows(const QList<qint64>& ids, bool present, int* lastAt = nullptr)
    {
        Q_UNUSED(ids);
        Q_UNUSED(present);
        Q_UNUSED(lastAt);
        return false;
    }
    // The field holding the record's key, -1 when there is none.
    virtual int keyFieldIndex() const { return -1; }
    // Changes of the cursor's table through this connection, for OwnWrites; 0 when it has none.
    virtual quint64 tableChanges() const { return 0; }
    quint64 m_ownChanges = 0;  // changes of the table since its rows were read that are this cursor's
    bool m_relocated = false;  // a row was written under another physical number (after a pack)

    bool rebuild(qint64 keepId);
    FieldDef qualified(int field) const;
    bool leaveRow();
    void setCurrentIndex(int index);
    // Index of a row in the order, -1 when it is not among the rows. Right after the rows changed
    // a scan answers; lookups that follow one another build the table of positions once.
    int positionOf(qint64 id) const;
    void invalidatePositions()
    {
        m_posValid = false;
        m_posScans = 0;
    }
    // A row put into or taken out of the order, told to the views before and after.
    void insertKey(int at, qint64 id);
    void removeKey(int at);
    // A row stored under a new physical number keeps its place.
    void renumberKey(qint64 id, qint64 newId);
    bool passesFilter(qint64 id) const;
    void setError(const QString& e) { m_error = e; }
    bool isPrefixCompare() const;
    QVariantList emptyRow() const;
    const BufferedRow* buffered(qint64 id) const;
    BufferedRow& bufferFor(qint64 id);  // creates the entry from the stored row
    bool writeThrough(qint64 id);    // unbuffered: store at once
    void forgetStored(qint64 id, qint64 newId);  // after a write: the row is read again

    DataSession* m_session;
    QString m_alias;
    QList<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;
    Buffering m_buffering = Buffering::None;
    QString m_order;
    RowPredicate m_filter;
    QString m_sqlFilter;
    QVariantList m_sqlFilterParams;

    QVector<qint64> m_keys;
    // Where each row stands: by physical number where those are dense (as they are after every
    // pack), so that a million rows are placed in milliseconds; the rest in a hash.
    mutable std::vector<int> m_posDense;
    mutable qint64 m_posBase = 0;
    mutable QHash<qint64, int> m_pos;
    mutable bool m_posValid = false;
    mutable int m_posScans = 0;  // scans since the rows changed
    int m_current = 0;
    bool m_bof = true;
    bool m_found = false;
    RowPredicate m_locate;

    QHash<qint64, BufferedRow> m_buffer;
    struct ReadRow {
        QVariantList values;
        QVariantList raw;
    };
    mutable QHash<qint64, ReadRow> m_cache;
    qint64 m_nextNewId = -1;
    QHash<qint64, qint64> m_pendingIds;  // buffered id -> stored id, until finishCommit
    QList<qint64> m_pendingDone;         // ids whose buffer entries the commit consumed
    QString m_error;
    CommitResult m_lastCommit;
};

// A cursor over a stored table of DATEN.
class TableCursor : public Cursor {
    Q_OBJECT
public:
    TableCursor(DataSession* session, const TableDef& table, const QString& alias);
    QString sourceName() const override { return m_table.name; }
    const TableDef& table() const { return m_table; }
    qint64 recCount() const override;
    // Re-reads the rows, after giving rows another tool wrote their missing sort keys.
    bool requery() override;

protected:
    bool loadKeys(QVector<qint64>& out) override;
    bool fetch(qint64 id, QVariantList& out, QVariantList* raw) const override;
    bool writeRow(qint64 id, const BufferedRow& row, CommitResult& result, qint64& newId) override;
    qint64 seekId(const QString& tag, const QVariant& search, bool near, bool prefix, bool& nearMiss) override;
    bool hasTag(const QString& tag) const override;
    bool supportsSqlFilter() const override { return true; }
    bool orderDependsOn(int field) const override;
    bool placeRows(const QList<qint64>& ids, bool present, int* lastAt = nullptr) override;
    quint64 tableChanges() const override;
    int keyFieldIndex() const override { return m_table.keyField.isEmpty() ? -1 : m_table.fieldIndex(m_table.keyField); }

private:
    Database& db() const;
    // The row's place in the order: its tag key and its record number; false for a row that is
    // gone or marked.
    struct OrderKey {
        QVariant key;
        qint64 id = 0;
    };
    bool orderKey(qint64 id, OrderKey& out) const;
    // The place in the order of the rows: the first index whose row does not come before (key, id).
    int lowerBound(const QVariant& key, qint64 id, int end, bool* failed) const;
    mutable QString m_orderKeySql, m_orderKeySqlFor;  // orderKey's statement, for the order it was made for
    quint64 m_loadedChanges = 0;  // tableChanges() when the rows were read
    qint64 m_loadedVersion = -1;  // the file's data version then
    const TableDef& m_table;
    QString m_selectSql;
};

// Rows held in memory: query results, and (via ViewCursor) view rows.
class MemoryCursor : public Cursor {
    Q_OBJECT
public:
    MemoryCursor(DataSession* session, const QString& alias, const QList<FieldDef>& fields);
    QString sourceName() const override { return {}; }
    qint64 recCount() const override { return m_rows.size(); }
    // Replaces all rows (typed values in field order); raw: the stored values as read, when the
    // rows come from a table (Statement::storedValue), for the optimistic check of their commit.
    void setRows(const QList<QVariantList>& rows, const QList<QVariantList>& raw = {});

protected:
    bool loadKeys(QVector<qint64>& out) override;
    bool fetch(qint64 id, QVariantList& out, QVariantList* raw) const override;
    bool writeRow(qint64 id, const BufferedRow& row, CommitResult& result, qint64& newId) override;
    void afterWrite(qint64 id, qint64 newId, const BufferedRow& row) override;
    qint64 seekId(const QString& tag, const QVariant& search, bool near, bool prefix, bool& nearMiss) override;
    bool hasTag(const QString& tag) const override;
    bool needsTransaction() const override { return false; }
    qint64 newRowId() override;

    struct MemRow {
        QVariantList values;
        QVariantList raw;  // a view row's stored values, for its optimistic check
        bool deleted = false;
    };
    QVector<MemRow> m_rows;  // id = index + 1
};

// A parameterised view: opens empty, queries with the parent's current key, and
// sends its changed, appended and deleted rows back to the base table by key.
class ViewCursor : public MemoryCursor {
    Q_OBJECT
public:
    ViewCursor(DataSession* session, const ViewDef& view, const QString& alias);
    QString sourceName() const override { return m_view.name; }
    const ViewDef& view() const { return m_view; }
    bool requery() override;
    QVariant parameter() const;

protected:
    bool writeRow(qint64 id, const BufferedRow& row, CommitResult& result, qint64& newId) override;
    bool needsTransaction() const override { return true; }

private:
    const ViewDef& m_view;
    const TableDef& m_base;
};

} // namespace talvika
