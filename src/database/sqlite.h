#pragma once
// Thin RAII layer over the SQLite C API: one connection, prepared statements,
// values bound by position. Every SQL text of the program passes through here,
// and user data only ever travels as bound parameters.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace talvika {

class SqliteConnection;

// A stored text byte for byte, as SQLite holds it: another tool may have written bytes that
// are no valid UTF-8, which a QString cannot carry. Bound again, it is the same text.
struct StoredText {
    QByteArray bytes;
};

class Statement {
public:
    Statement() = default;
    // cached: borrows a prepared statement of the connection's cache instead of preparing anew.
    Statement(SqliteConnection& db, const QString& sql, bool cached = false);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    QString error() const { return m_error; }

    void bind(int index, const QVariant& value);  // 1-based
    void bindText(int index, const QString& text);
    void bindAll(const QVariantList& values);
    // true while a row is available; false at the end or on error (see error()).
    bool step();
    // Runs to the end; true on success.
    bool exec();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    QVariant value(int i) const;      // integer -> qlonglong, real -> double, text -> QString, null -> QVariant()
    QVariant storedValue(int i) const;  // as value(), but text as StoredText: binds back as the very value stored
    qint64 int64(int i) const;
    double real(int i) const;
    QString text(int i) const;
    QByteArray bytes(int i) const;  // a text as its UTF-8 bytes, without decoding it
    bool isNull(int i) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    SqliteConnection* m_db = nullptr;
    QString m_error;
    bool m_borrowed = false;
};

class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool open(const QString& path, bool create, int busyTimeoutMs);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    QString path() const { return m_path; }

    // Executes one or more statements without parameters (schema work, pragmas).
    bool execScript(const QString& sql);
    // Executes one statement with bound parameters.
    bool exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertRowId() const;
    int changes() const;
    QString lastError() const { return m_lastError; }
    void setLastError(const QString& e) { m_lastError = e; }
    bool inTransaction() const;

    // How many row changes (insert, update, delete) the table has had through this connection,
    // rolled back ones too; with dataVersion() a cursor tells its own writes from all others.
    quint64 tableChanges(const QString& table) const;
    // Changes whenever another connection (another workstation) has committed to the file.
    qint64 dataVersion();

private:
    friend class Statement;
    sqlite3_stmt* borrow(const QString& sql);
    void giveBack(sqlite3_stmt* stmt);
    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    QHash<QString, Cached> m_cache;
    static void noteChange(void* self, int op, const char* database, const char* table, long long rowid);
    std::unordered_map<std::string, quint64> m_changes;  // by table name; nodes stay where they are
    const std::string* m_lastTable = nullptr;
    quint64* m_lastCount = nullptr;
    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_lastError;
};

// A write transaction taken at once (BEGIN IMMEDIATE), so concurrent writers
// queue on the busy timeout instead of failing half way. Rolls back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(SqliteConnection& db);
    ~WriteTransaction();
    bool isActive() const { return m_active; }
    bool commit();
    void rollback();
    QString error() const { return m_error; }

private:
    SqliteConnection& m_db;
    bool m_active = false;
    bool m_nested = false;
    QString m_error;
};

QString quoteIdent(const QString& name);

// The German text of every refusal because another connection holds the file.
QString lockedMessage();

} // namespace talvika

Q_DECLARE_METATYPE(talvika::StoredText)
