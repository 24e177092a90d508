/*
 * Runs SQL on a SQLite database and converts between Qt values and SQLite's column types. A
 * Statement either prepares its own handle or borrows one from the connection's cache, which is
 * keyed by the SQL text, and gives a borrowed one back when destroyed. Values are bound first,
 * then rows are stepped and read one at a time. Errors stay in the statement and are also passed
 * to the connection. A borrowing Statement must be gone before its connection closes, because
 * closing finalizes the cached handles. WriteTransaction brackets a group of writes and undoes
 * them if it began the transaction and is destroyed uncommitted.
 */
#include "sqlite.h"

#include <sqlite3.h>
#include <QByteArray>
#include <QDate>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace talvika {

namespace {

// SQLite's own texts are English; the one a user meets daily, a file another workstation
// holds, is told in German.
QString errorText(sqlite3* db, int rc)
{
    // The low byte is the primary result code and higher bits refine it: 517, a busy variant, is 2
    // * 256 + 5 and so still matches SQLITE_BUSY, which is 5.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return lockedMessage();
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("SQLite-Fehler %1").arg(rc);
}

} // namespace

QString lockedMessage()
{
    return QStringLiteral("Die Datenbank ist gerade gesperrt, weil ein anderer Arbeitsplatz oder ein anderes Programm sie verwendet. "
                          "Bitte versuchen Sie es in einigen Sekunden noch einmal.");
}

QString quoteIdent(const QString& name)
{
    QString q = name;
    // Doubling inner quotes keeps them part of the name: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Statement::Statement(SqliteConnection& db, const QString& sql, bool cached) : m_db(&db)
{
    if (cached) {
        // A null result means the cached handle is in use or the SQL failed to prepare. Both cases
        // fall through to a private prepare, which in the second case also records the error in
        // this statement.
        m_stmt = db.borrow(sql);
        if (m_stmt) {
            m_borrowed = true;
            return;
        }
    }
    const QByteArray utf8 = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr); rc != SQLITE_OK) {
        m_error = errorText(db.handle(), rc);
        db.setLastError(m_error);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    if (m_stmt && m_borrowed)
        m_db->giveBack(m_stmt);
    else if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& o) noexcept
    : m_stmt(o.m_stmt), m_db(o.m_db), m_error(std::move(o.m_error)), m_borrowed(o.m_borrowed)
{
    // Emptying the source is enough to pass on ownership: its destructor tests m_stmt first, so
    // the m_borrowed flag left behind has no effect.
    o.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        if (m_stmt && m_borrowed)
            m_db->giveBack(m_stmt);
        else if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = o.m_stmt;
        m_db = o.m_db;
        m_error = std::move(o.m_error);
        m_borrowed = o.m_borrowed;
        o.m_stmt = nullptr;
    }
    return *this;
}

void Statement::bind(int index, const QVariant& v)
{
    if (!m_stmt)
        return;
    if (v.metaType() == QMetaType::fromType<StoredText>()) {
        const QByteArray& b = static_cast<const StoredText*>(v.constData())->bytes;
        // The bytes are already UTF-8 and go in without conversion. A null pointer would bind SQL
        // NULL, so empty text is given a literal; SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(m_stmt, index, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    if (!v.isValid() || v.isNull()) {
        // QString() and QDate() are null too, but they mean "empty value", never SQL NULL.
        switch (v.typeId()) {
        case QMetaType::QString:
            sqlite3_bind_text(m_stmt, index, "", 0, SQLITE_STATIC);
            return;
        case QMetaType::QDate:
            sqlite3_bind_text(m_stmt, index, "", 0, SQLITE_STATIC);
            return;
        default:
            sqlite3_bind_null(m_stmt, index);
            return;
        }
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(m_stmt, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        sqlite3_bind_int64(m_stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_stmt, index, v.toDouble());
        break;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        char buf[16];
        // Zero-padded year-month-day text sorts in date order: 5 March 2024 becomes 2024-03-05,
        // which compares below 2024-11-01.
        const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        sqlite3_bind_text(m_stmt, index, buf, n, SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString: {
        const QString& str = *static_cast<const QString*>(v.constData());
        bindText(index, str);
        break;
    }
    default:
        bindText(index, v.toString());
        break;
    }
}

void Statement::bindText(int index, const QString& str)
{
    if (str.isEmpty()) {
        sqlite3_bind_text(m_stmt, index, "", 0, SQLITE_STATIC);
        return;
    }
    const QByteArray utf8 = str.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bindAll(const QVariantList& values)
{
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1. The list must cover all
    // parameters of the SQL: a cached handle keeps its earlier bindings through a reset, and a
    // shorter list would leave old values in place.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
}

bool Statement::step()
{
    if (!m_stmt)
        return false;
    // False stands for both the end of the rows and a failure. A caller that must tell them apart
    // looks at the error text, as exec does.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_error = errorText(sqlite3_db_handle(m_stmt), rc);
        if (m_db)
            m_db->setLastError(m_error);
    }
    return false;
}

bool Statement::exec()
{
    // Leaving before m_error is cleared keeps the message from a failed prepare readable.
    if (!m_stmt)
        return false;
    m_error.clear();
    while (step()) {
    }
    return m_error.isEmpty();
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);  // every bind is replaced before the next step
    m_error.clear();
}

int Statement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString Statement::columnDeclType(int i) const
{
    const char* t = sqlite3_column_decltype(m_stmt, i);
    return t ? QString::fromUtf8(t) : QString();
}

QVariant Statement::value(int i) const
{
    // The type comes from the stored value, not from the column's declaration. A bool bound as 1
    // therefore returns as a 64-bit integer, a date as its text, and SQL NULL as an invalid
    // QVariant.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT:
        return QVariant(text(i));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(m_stmt, i)));
    }
    default:
        return QVariant();
    }
}

// Keeps text as raw UTF-8 so that bind can write it to another row without decoding and encoding
// it again. Other types go through value.
QVariant Statement::storedValue(int i) const
{
    if (sqlite3_column_type(m_stmt, i) != SQLITE_TEXT)
        return value(i);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QVariant::fromValue(StoredText{QByteArray(p, sqlite3_column_bytes(m_stmt, i))});
}

qint64 Statement::int64(int i) const { return sqlite3_column_int64(m_stmt, i); }
double Statement::real(int i) const { return sqlite3_column_double(m_stmt, i); }

QString Statement::text(int i) const
{
    // The pointer is fetched before the length because sqlite3_column_text may convert the value,
    // and the byte count has to describe the converted text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QByteArray Statement::bytes(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, i)) : QByteArray();
}

bool Statement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

SqliteConnection::~SqliteConnection() { close(); }

sqlite3_stmt* SqliteConnection::borrow(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        if (it->inUse)
            return nullptr;  // in use further up the stack: the caller prepares its own
        it->inUse = true;
        return it->stmt;
    }
    // At 64 entries all idle handles are dropped at once, while those in use stay because a
    // Statement still points at them. With 2 of 64 in use, 62 are finalized and the new one makes
    // 3, so 64 is a trigger rather than a hard limit.
    if (m_cache.size() >= 64) {
        for (auto c = m_cache.begin(); c != m_cache.end();)
            if (!c->inUse) {
                sqlite3_finalize(c->stmt);
                c = m_cache.erase(c);
            } else {
                ++c;
            }
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr); rc != SQLITE_OK) {
        m_lastError = errorText(m_db, rc);
        return nullptr;
    }
    // Entered as already in use, since the caller receives it straight away. SQL that fails to
    // prepare is not cached.
    m_cache.insert(sql, Cached{stmt, true});
    return stmt;
}

void SqliteConnection::giveBack(sqlite3_stmt* stmt)
{
    // Resetting ends a query that was left part-way, as scalar does after its first row. Otherwise
    // it could keep its read lock while sitting in the cache.
    sqlite3_reset(stmt);
    for (auto& c : m_cache)
        if (c.stmt == stmt) {
            c.inUse = false;
            return;
        }
    sqlite3_finalize(stmt);
}

bool SqliteConnection::open(const QString& path, bool create, int busyTimeoutMs)
{
    // Memory statistics take a global mutex on every allocation; nothing here reads them.
    static const bool initialised = [] {
        // SQLite accepts this setting only before it is initialised, so it comes first and runs
        // once per process, at the first open.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    Q_UNUSED(initialised);
    close();
    // SQLITE_OPEN_NOMUTEX drops the connection's own lock, so two threads must not use one
    // connection at the same time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr); rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed. It is null when SQLite could not allocate one.
        m_lastError = m_db ? errorText(m_db, rc) : QStringLiteral("Nicht genug Arbeitsspeicher");
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    m_path = path;
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_update_hook(m_db, &SqliteConnection::noteChange, this);
    return true;
}

void SqliteConnection::noteChange(void* self, int, const char*, const char* table, long long)
{
    // Called for every row written: the table of the last call is the likely one again.
    auto* c = static_cast<SqliteConnection*>(self);
    if (!c->m_lastTable || strcasecmp(c->m_lastTable->c_str(), table) != 0) {
        std::string name(table);
        for (char& ch : name)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        // Names are folded to upper case so that spellings differing in case share one counter.
        // The two pointers kept below stay valid as the map grows, because its elements do not
        // move.
        auto it = c->m_changes.try_emplace(std::move(name), 0).first;
        c->m_lastTable = &it->first;
        c->m_lastCount = &it->second;
    }
    ++*c->m_lastCount;
}

// Counts rows written through this connection, including rows rolled back later, and closing does
// not reset it. Compare two readings to see whether a table was touched.
quint64 SqliteConnection::tableChanges(const QString& table) const
{
    auto it = m_changes.find(table.toUpper().toStdString());
    return it == m_changes.end() ? 0 : it->second;
}

// SQLite changes this number when another connection commits, not for this connection's own
// writes, which tableChanges covers. A failed query gives -1.
qint64 SqliteConnection::dataVersion()
{
    Statement st(*this, QStringLiteral("PRAGMA main.data_version"), true);
    return st.step() ? st.int64(0) : -1;
}

void SqliteConnection::close()
{
    // Cached handles go before the connection they belong to. Uncached statements still alive are
    // tolerated by sqlite3_close_v2, which delays the real close until they are finalized.
    for (auto& c : m_cache)
        sqlite3_finalize(c.stmt);
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteConnection::execScript(const QString& sql)
{
    char* err = nullptr;
    if (const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        // The lock message takes precedence over SQLite's own text, which is used for other errors
        // when sqlite3_exec supplied one.
        m_lastError = primary == SQLITE_BUSY || primary == SQLITE_LOCKED || !err ? errorText(m_db, rc) : QString::fromUtf8(err);
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool SqliteConnection::exec(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql, true);
    if (!st.isValid())
        return false;
    st.bindAll(params);
    return st.exec();
}

// Returns the first column of the first row. No row, SQL NULL and a failure all come back as an
// invalid QVariant.
QVariant SqliteConnection::scalar(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql, true);
    if (!st.isValid())
        return {};
    st.bindAll(params);
    if (st.step())
        return st.value(0);
    return {};
}

qint64 SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int SqliteConnection::changes() const { return sqlite3_changes(m_db); }
bool SqliteConnection::inTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

WriteTransaction::WriteTransaction(SqliteConnection& db) : m_db(db)
{
    if (db.inTransaction()) {
        // Joins the caller's transaction: the outermost one commits.
        m_nested = true;
        m_active = true;
        return;
    }
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
    // before any work is done, rather than at the first write.
    m_active = db.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active)
        m_error = db.lastError();
}

WriteTransaction::~WriteTransaction()
{
    if (m_active && !m_nested)
        rollback();
}

bool WriteTransaction::commit()
{
    if (!m_active)
        return false;
    // A joined transaction writes nothing to disk here; its changes last only if the outermost one
    // commits.
    if (m_nested) {
        m_active = false;
        return true;
    }
    if (!m_db.execScript(QStringLiteral("COMMIT"))) {
        // The message is saved first because the ROLLBACK that follows may replace the
        // connection's last error.
        m_error = m_db.lastError();
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void WriteTransaction::rollback()
{
    // SQLite ends the transaction by itself after some errors, such as a full disk, and a ROLLBACK
    // would then fail. A joined transaction undoes nothing here and leaves that to the outer one.
    if (m_active && !m_nested && m_db.inTransaction())
        m_db.execScript(QStringLiteral("ROLLBACK"));
    m_active = false;
}

} // namespace talvika
