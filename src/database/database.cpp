/*
 * Creates, checks and maintains a SQLite file whose tables follow TableDef descriptions: rows
 * carry a "_DELETED" mark, a physical number "_RECNO" and, for some tags, stored sort keys in
 * columns of their own. A connection must be opened first; opening configures it and lays
 * temporary views over the defined tables, so plain names show unmarked rows while the code here
 * addresses main."TABLE". Rows enter through BulkAppender, which computes their sort keys on the
 * way in, and reindex, updateSortKeys and fillMissingSortKeys bring stored keys back in line with
 * the fields. Failures are reported by a false or 0 result with the text left in an error member.
 */
#include "database.h"

#include <QRegularExpression>
#include "germankey.h"
#include "textfunctions.h"
#include "values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <thread>
#include <vector>

namespace talvika {

namespace {

// The names come out in the order of the definition. updateSortKeys depends on that order, because
// it reads the result columns by field position.
QString columnList(const TableDef& t, bool withBookkeeping)
{
    QStringList cols;
    for (const auto& f : t.fields)
        cols << quoteIdent(f.name);
    if (withBookkeeping) {
        cols << QStringLiteral("\"_DELETED\"");
        for (const auto& k : keyColumnNames(t))
            cols << quoteIdent(k);
    }
    return cols.join(QStringLiteral(", "));
}

} // namespace

Database::Database() = default;
Database::~Database() { close(); }

QString Database::filePath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(kFileName));
}

bool Database::isOpen() const { return m_conn.isOpen(); }

void Database::close() { m_conn.close(); }

// With temp_store=MEMORY the temporary views and the copy made by pack live in memory, so packing
// needs room for the kept rows. With foreign keys off, createAll can drop and rebuild tables in
// list order without regard to references between them.
bool Database::configure()
{
    // SQLite holds such functions per connection, not in the file, so they have to be registered
    // again after each open.
    registerSqlFunctions(m_conn.handle());
    // 8,000,000 bytes of page cache, given in KiB.
    if (!m_conn.execScript(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA cache_size=-%1; "
                                          "PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY;")
                               .arg(kCacheKiB))) {
        m_error = m_conn.lastError();
        return false;
    }
    return true;
}

// The previous connection is closed and m_folder replaced before the first check, so a failed open
// does not leave the earlier database in use.
bool Database::open(const QString& folder)
{
    close();
    m_folder = QDir(folder).absolutePath();
    const QString shown = QDir::toNativeSeparators(filePath());
    const QFileInfo info(filePath());
    if (!info.exists()) {
        m_error = QStringLiteral("Die Datenbank %1 wurde nicht gefunden.").arg(shown);
        return false;
    }
    // A file that is no database is refused before SQLite opens it, so nothing is written to it.
    if (info.size() == 0) {
        m_error = QStringLiteral("Die Datenbank %1 ist leer (0 Bytes). Die Datei wurde nicht verändert.").arg(shown);
        return false;
    }
    const QString damaged = QStringLiteral("Die Datenbank %1 ist beschädigt oder keine Datenbank. Die Datei wurde nicht verändert.").arg(shown);
    {
        // The enclosing block ends the life of this plain file handle before SQLite opens the same
        // path.
        QFile f(filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("Die Datenbank %1 kann nicht gelesen werden: %2").arg(shown, f.errorString());
            return false;
        }
        const QByteArray header = f.read(100);  // the fixed header of every SQLite file
        // The length 16 is given explicitly so that the closing NUL counts as part of the
        // signature: 15 visible characters plus one. A 40-byte text file already fails on the size
        // test.
        if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16))) {
            m_error = damaged;
            return false;
        }
    }
    if (!m_conn.open(filePath(), false, kBusyTimeoutMs)) {
        m_error = QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden: %2").arg(shown, m_conn.lastError());
        return false;
    }
    // SQLite reads the file lazily, so a successful open proves little. This first query on the
    // schema makes it read the file, and damage behind a good header shows up here.
    if (!m_conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).isValid()) {
        m_error = damaged;
        close();
        return false;
    }
    if (!configure() || !installQueryViews()) {
        // m_error already holds the reason from configure() or installQueryViews() and is wrapped
        // here. The two-argument arg() fills both places in one pass, so a percent sign in the
        // path is not taken for a placeholder.
        m_error = QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden: %2").arg(shown, m_error);
        close();
        return false;
    }
    return true;
}

// Deletes a database already present in the folder and leaves a new one without tables; createAll
// has to follow. openOrCreate comes here after finding no file.
bool Database::createEmpty(const QString& folder)
{
    close();
    m_folder = QDir(folder).absolutePath();
    QDir().mkpath(m_folder);
    // The journal has to go with the file: SQLite would take a leftover one as belonging to the
    // new database of the same name and try to roll it back into it.
    for (const char* suffix : {"", "-journal"}) {
        const QString p = filePath() + QString::fromLatin1(suffix);
        if (QFileInfo::exists(p) && !QFile::remove(p)) {
            m_error = QStringLiteral("Die vorhandene Datei %1 kann nicht ersetzt werden.").arg(QDir::toNativeSeparators(p));
            return false;
        }
    }
    if (!m_conn.open(filePath(), true, kBusyTimeoutMs)) {
        m_error = QStringLiteral("Die Datenbank %1 kann nicht angelegt werden: %2")
                      .arg(QDir::toNativeSeparators(filePath()), m_conn.lastError());
        return false;
    }
    if (!configure())
        return false;
    m_conn.execScript(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    return true;
}

// An existing file is opened and checked, never rebuilt; a missing one is created with its tables.
// Both ways end in ensureFirstRows, so an existing database that lacks its starting rows gets them
// too.
bool Database::openOrCreate(const QString& folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    if (QFileInfo::exists(path)) {
        if (!open(folder))
            return false;
        // A sound SQLite file of another program: left as it is.
        const QStringList present = tables();
        // Checks for the presence of the defined tables, not for their columns. Additional tables
        // in the file do no harm.
        for (const auto& t : tableDefs())
            if (!present.contains(t.name, Qt::CaseInsensitive)) {
                m_error = QStringLiteral("Die Datei %1 ist keine Talvika-Datenbank: die Tabelle %2 fehlt. Die Datei wurde nicht verändert.")
                              .arg(QDir::toNativeSeparators(path), t.name);
                close();
                return false;
            }
        return ensureFirstRows();
    }
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("Der Datenordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // The order matters: createAll needs the open connection, and ensureFirstRows needs the
    // tables, including the counter table NUMMER.
    return createEmpty(folder) && createAll() && ensureFirstRows();
}

// Table and indexes are made in one transaction, so a failing index does not leave a table without
// it. The query views follow after the commit, because they are built from the list of existing
// tables.
bool Database::createTable(const TableDef& table)
{
    WriteTransaction tx(m_conn);
    if (!tx.isActive()) {
        m_error = tx.error();
        return false;
    }
    QString sql = table.createSql();
    for (const auto& f : table.fields)
        if (!f.comment.isEmpty()) {
            // SQLite keeps no column comments; the schema text carries it for any tool to read.
            const QString def = quoteIdent(f.name) + QLatin1Char(' ') + f.sqlType();
            sql.replace(def, def + QStringLiteral(" /* ") + QString(f.comment).replace(QLatin1String("*/"), QLatin1String("* /")) + QStringLiteral(" */"));
        }
    if (!m_conn.execScript(sql)) {
        m_error = QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2").arg(table.name, m_conn.lastError());
        return false;
    }
    for (const auto& idx : table.indexSql())
        if (!m_conn.execScript(idx)) {
            m_error = QStringLiteral("Der Index der Tabelle %1 kann nicht angelegt werden: %2").arg(table.name, m_conn.lastError());
            return false;
        }
    if (!tx.commit()) {
        m_error = tx.error();
        return false;
    }
    return installQueryViews();
}

// A table that does not exist counts as dropped, which lets createAll use this on a new database.
bool Database::dropTable(const QString& name)
{
    if (!hasTable(name))
        return true;
    // The temporary view of the same name selects from this table and would be left pointing at
    // nothing. The prefixes temp and main keep the two apart.
    m_conn.execScript(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quoteIdent(name)));
    if (!m_conn.execScript(QStringLiteral("DROP TABLE main.%1").arg(quoteIdent(name)))) {
        m_error = QStringLiteral("Die Tabelle %1 kann nicht entfernt werden: %2").arg(name, m_conn.lastError());
        return false;
    }
    return true;
}

bool Database::createView(const ViewDef& view)
{
    // Dropping first lets a changed definition replace the stored view.
    if (!dropView(view.name))
        return false;
    if (!m_conn.execScript(view.createSql())) {
        m_error = QStringLiteral("Die Ansicht %1 kann nicht angelegt werden: %2").arg(view.name, m_conn.lastError());
        return false;
    }
    return true;
}

bool Database::dropView(const QString& name)
{
    if (!m_conn.execScript(QStringLiteral("DROP VIEW IF EXISTS main.%1").arg(quoteIdent(name)))) {
        m_error = m_conn.lastError();
        return false;
    }
    return true;
}

// Existing tables are dropped with their rows, so this is for a new database. It stops at the
// first failure and leaves what was made up to then.
bool Database::createAll()
{
    for (const auto& t : tableDefs())
        if (!dropTable(t.name) || !createTable(t))
            return false;
    for (const auto& v : viewDefs())
        if (!createView(v))
            return false;
    return true;
}

QStringList Database::tables()
{
    QStringList l;
    // In LIKE an underscore stands for one arbitrary character, hence the ESCAPE. Unescaped, the
    // pattern '_%' would match every name that is not empty and the list would stay empty.
    Statement st(m_conn, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' "
                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                        "AND name NOT LIKE '\\_%' ESCAPE '\\' ORDER BY rowid"));
    while (st.step())
        l << st.text(0);
    return l;
}

QStringList Database::views()
{
    QStringList l;
    Statement st(m_conn, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='view' ORDER BY rowid"));
    while (st.step())
        l << st.text(0);
    return l;
}

bool Database::hasTable(const QString& name)
{
    // The question goes to main and to type 'table', so the temporary view of the same name is not
    // mistaken for the table.
    return m_conn.scalar(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type='table' AND upper(name)=upper(?)"),
                         {name}).toInt() > 0;
}

bool Database::installQueryViews()
{
    // Plain queries of the screens see the tables without marked rows and without our
    // bookkeeping columns: a temporary view of the same name hides the stored table on
    // this connection only. Our own reads and writes name main."TABLE" explicitly.
    Statement st(m_conn, QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type='view'"));
    // The names are collected before the first DROP, because SQLite refuses to change a schema
    // table while a statement is still reading it. The statement is released below for the same
    // reason.
    QStringList existing;
    while (st.step())
        existing << st.text(0);
    st = Statement();
    for (const auto& name : existing)
        m_conn.execScript(QStringLiteral("DROP VIEW temp.%1").arg(quoteIdent(name)));
    for (const auto& name : tables()) {
        const TableDef* t = tableDef(name);
        // A table without a definition gets no view, so its plain name still reaches the stored
        // table with all its rows.
        if (!t)
            continue;
        // The view reads from main.%1. Without that prefix it would refer to its own name.
        if (!m_conn.execScript(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT %2 FROM main.%1 WHERE \"_DELETED\" = 0")
                                   .arg(quoteIdent(t->name), columnList(*t, false)))) {
            m_error = m_conn.lastError();
            return false;
        }
    }
    return true;
}

// Makes sure that KONSTANT and BENUTZER each have at least one unmarked row. Marked rows do not
// count, so a table whose rows are all marked gets a fresh one.
bool Database::ensureFirstRows()
{
    const TableDef* konstant = tableDef(QStringLiteral("KONSTANT"));
    if (m_conn.scalar(QStringLiteral("SELECT count(*) FROM main.\"KONSTANT\" WHERE \"_DELETED\"=0")).toInt() == 0) {
        BulkAppender a(*this, *konstant);
        QVariantList blank;
        for (const auto& f : konstant->fields)
            blank << emptyValue(f);
        if (!a.append(blank) || !a.commit()) {
            m_error = a.error();
            return false;
        }
    }
    if (m_conn.scalar(QStringLiteral("SELECT count(*) FROM main.\"BENUTZER\" WHERE \"_DELETED\"=0")).toInt() == 0) {
        // The number is committed in a transaction of its own before the row is written. If the
        // insert then fails, the number stays used and leaves a gap. On failure newKeys has
        // already set m_error.
        const int id = newKey(QStringLiteral("BENUTZER"), QStringLiteral("ID"));
        if (id <= 0)
            return false;
        BulkAppender a(*this, *tableDef(QStringLiteral("BENUTZER")),
                       {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("COL_BG"), QStringLiteral("COL_FELD"),
                        QStringLiteral("COL_GRID")});
        if (!a.append({id, QStringLiteral("Standard"), 15132370, 8454143, 6993407}) || !a.commit()) {
            m_error = a.error();
            return false;
        }
    }
    return true;
}

int Database::newKey(const QString& alias, const QString& field)
{
    return newKeys(alias, field, 1);
}

// Reserves a block of consecutive keys and returns the first; the caller may use that one up to
// first + count - 1. 0 means failure, which is unambiguous because keys start at 1. The counter is
// stored per table name, not per field.
int Database::newKeys(const QString& alias, const QString& field, int count)
{
    const TableDef* t = tableDef(alias);
    const FieldDef* f = t ? t->field(field) : nullptr;
    if (!t || !f || f->type != FieldType::Integer) {
        m_error = QStringLiteral("Für %1.%2 werden keine Schlüssel vergeben.").arg(alias, field);
        return 0;
    }
    if (count < 1) {
        m_error = QStringLiteral("Für %1.%2 wurden %3 Schlüssel verlangt.").arg(alias, field).arg(count);
        return 0;
    }
    // Counter and highest key are read inside the write transaction, so the reading and the update
    // that depends on it form one unit.
    WriteTransaction tx(m_conn);
    if (!tx.isActive()) {
        m_error = QStringLiteral("Es kann keine neue Nummer vergeben werden, die Datenbank ist gesperrt: %1").arg(tx.error());
        return 0;
    }
    const QVariant counter = m_conn.scalar(QStringLiteral("SELECT max(\"ID\") FROM main.\"NUMMER\" WHERE \"ALIAS\" = ?"), {t->name});
    // Taken-over or imported rows may carry keys beyond the counter: never hand those out again.
    // Marked rows count too. Per deletion mark, so the tag indexes (mark, key) answer at once
    // instead of a scan of the whole table.
    const QVariant highest = m_conn.scalar(QStringLiteral("SELECT max(m) FROM (SELECT max(%1) AS m FROM main.%2 WHERE \"_DELETED\" = 0"
                                                          " UNION ALL SELECT max(%1) FROM main.%2 WHERE \"_DELETED\" = 1)")
                                               .arg(quoteIdent(f->name), quoteIdent(t->name)));
    // With a counter of 40, a highest key of 57 and a count of 3, next is 58 and last is 60; 60 is
    // stored and 58 returned. With no counter and no rows both values convert to 0, so the first
    // key is 1.
    const qint64 next = std::max(counter.toLongLong(), highest.toLongLong()) + 1;
    const qint64 last = next + count - 1;
    // The sum is made in 64 bits, so it can pass the 32-bit limit without wrapping and be refused.
    // For next = 2147483646 and a count of 3, last is 2147483648, one beyond the largest key.
    if (last > std::numeric_limits<qint32>::max()) {
        m_error = QStringLiteral("Die Nummern der Tabelle %1 sind erschöpft.").arg(t->name);
        return 0;
    }
    bool ok;
    // max() answers with NULL when no row matches, which tells a table without a counter row from
    // one that has it. The first case needs an INSERT, as an UPDATE would change nothing and still
    // succeed.
    if (counter.isValid() && !counter.isNull())
        ok = m_conn.exec(QStringLiteral("UPDATE main.\"NUMMER\" SET \"ID\" = ? WHERE \"ALIAS\" = ?"), {last, t->name});
    else
        ok = m_conn.exec(QStringLiteral("INSERT INTO main.\"NUMMER\" (\"ALIAS\", \"ID\") VALUES (?, ?)"), {t->name, last});
    if (!ok || !tx.commit()) {
        m_error = QStringLiteral("Es kann keine neue Nummer vergeben werden: %1").arg(ok ? tx.error() : m_conn.lastError());
        return 0;
    }
    return int(next);
}

// Removes the marked rows for good. The steps below are chained with &&, so the first failure
// stops the rest, and the transaction is then left without a commit.
bool Database::pack(const QString& name)
{
    const TableDef* t = tableDef(name);
    if (!t || !hasTable(t->name)) {
        m_error = QStringLiteral("Die Tabelle %1 gibt es nicht.").arg(name);
        return false;
    }
    // The list includes the mark and the sort keys but not "_RECNO", so SQLite numbers the rows
    // anew when they are copied back into the emptied table: kept records 2, 5 and 9 become 1, 2
    // and 3. KeyCheck::changed counts on this numbering.
    const QString cols = columnList(*t, true);
    WriteTransaction tx(m_conn);
    // The indexes are built once after the copy rather than kept up row by row; each is made
    // again in main, where its table is (the connection's views carry the tables' names).
    QStringList drops, creates;
    // The statement reading the schema lives inside this block and is gone before the indexes are
    // dropped.
    if (tx.isActive()) {
        static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(main\\.)?"),
                                             QRegularExpression::CaseInsensitiveOption);
        // Indexes that SQLite makes itself for constraints have no SQL text. They cannot be
        // dropped by hand and are left out.
        Statement st(m_conn, QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"));
        st.bind(1, t->name);
        while (st.step()) {
            const QString sql = st.text(1);
            const auto m = head.match(sql);
            if (!m.hasMatch())
                continue;
            drops << QStringLiteral("DROP INDEX main.%1").arg(quoteIdent(st.text(0)));
            // The head of the statement is replaced and the rest kept: CREATE UNIQUE INDEX "A.B"
            // ON ... becomes CREATE UNIQUE INDEX main."A.B" ON ..., with "UNIQUE " taken from the
            // first capture, which is empty for an ordinary index.
            creates << QStringLiteral("CREATE %1INDEX main.").arg(m.captured(1)) + sql.mid(m.capturedEnd());
        }
    }
    // Copy the kept rows out and back so the physical record numbers run 1..n again.
    const bool ok = tx.isActive()
        && m_conn.execScript(QStringLiteral("DROP TABLE IF EXISTS temp.\"_PACK\"; "
                                            "CREATE TEMP TABLE \"_PACK\" AS SELECT %1 FROM main.%2 WHERE \"_DELETED\" = 0 ORDER BY \"_RECNO\"; ")
                                 .arg(cols, quoteIdent(t->name)))
        && (drops.isEmpty() || m_conn.execScript(drops.join(QStringLiteral("; "))))
        && m_conn.execScript(QStringLiteral("DELETE FROM main.%2; "
                                            "INSERT INTO main.%2 (%1) SELECT %1 FROM temp.\"_PACK\"; "
                                            "DROP TABLE temp.\"_PACK\";")
                                 .arg(cols, quoteIdent(t->name)))
        && (creates.isEmpty() || m_conn.execScript(creates.join(QStringLiteral("; "))))
        && tx.commit();
    if (!ok) {
        m_error = QStringLiteral("Die Tabelle %1 kann nicht gepackt werden: %2").arg(t->name, m_conn.lastError());
        return false;
    }
    return true;
}

namespace {

// The check of a table's stored sort keys: its rows are read at once, their keys computed and
// compared on several cores, while the caller may go on with other work on the connection
// (each row's keys depend on that row alone).
class KeyCheck {
public:
    // Collects the positions of the fields that stored keys are made of, each once: two tags over
    // the same two fields in opposite order give two sources, not four. The place in m_sources is
    // also the column number in the query of read().
    explicit KeyCheck(const TableDef& t) : m_t(t), m_k(int(keyColumnNames(t).size()))
    {
        for (const auto& tag : t.tags) {
            if (!tag.hasKeyColumn())
                continue;
            for (const QString& f : {tag.field, tag.field2})
                if (const int i = f.isEmpty() ? -1 : t.fieldIndex(f); i >= 0 && !m_sources.contains(i))
                    m_sources << i;
        }
        m_n = int(m_sources.size());
    }
    // The threads must be joined before the vectors they use go away, and destroying a running
    // std::thread would end the program. This covers the early return in reindex when the pack
    // fails.
    ~KeyCheck() { join(); }

    // Reads the rows in the order of their physical numbers; only the fields the keys are made of.
    QString read(SqliteConnection& c)
    {
        QStringList cols;
        for (const int i : std::as_const(m_sources))
            cols << quoteIdent(m_t.fields[i].name);
        for (const auto& k : keyColumnNames(m_t))
            cols << quoteIdent(k);
        cols << QStringLiteral("\"_RECNO\"") << QStringLiteral("(\"_DELETED\" = 0)");  // as the pack keeps a row
        Statement sel(c, QStringLiteral("SELECT %1 FROM main.%2 ORDER BY \"_RECNO\"").arg(cols.join(QStringLiteral(", ")), quoteIdent(m_t.name)));
        while (sel.step()) {
            // The result columns are sources, stored keys, record number, kept flag. With two
            // sources and one key they stand at 0 to 1, 2, 3 and 4.
            m_recnos.push_back(sel.int64(m_n + m_k));
            m_kept.push_back(sel.int64(m_n + m_k + 1) != 0);
            for (int i = 0; i < m_n; ++i)
                m_in.push_back(sel.value(i));
            for (int j = 0; j < m_k; ++j) {
                // NULL is noted apart from the bytes, so a key that was never written counts as
                // wrong even if the right key is an empty text.
                m_storedNull.push_back(sel.isNull(m_n + j));
                m_stored.push_back(sel.bytes(m_n + j));
            }
        }
        // step() also returns false on an error, so the end of the loop alone does not prove that
        // the rows were read completely.
        if (!sel.isValid() || !sel.error().isEmpty())
            return sel.error().isEmpty() ? c.lastError() : sel.error();
        // Sized before the threads start: each worker then writes to elements of its own range,
        // and the vector never moves under them.
        m_fresh.resize(m_recnos.size());
        return {};
    }

    // Splits the rows into adjoining ranges, one per thread. For 5000 rows and 3 parts these are
    // 0–1666, 1666–3333 and 3333–5000, upper end excluded. Fewer than 2000 rows get a single
    // worker, and clamp turns a hardware_concurrency() of 0 into 1. From here until join() the
    // vectors belong to the workers.
    void start()
    {
        const qsizetype rows = qsizetype(m_recnos.size());
        const qsizetype parts = rows < 2000 ? 1 : std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 4);
        for (qsizetype p = 0; p < parts; ++p)
            m_workers.emplace_back([this, from = rows * p / parts, to = rows * (p + 1) / parts] { compute(from, to); });
    }

    void join()
    {
        for (auto& w : m_workers)
            w.join();
        // Emptying the list lets the destructor join again after changed() has done so.
        m_workers.clear();
    }

    // The fresh keys and the physical number of each row whose stored keys are wrong; after a
    // pack, marked rows are gone and the others numbered 1..n in their order.
    QList<QVariantList> changed(bool packed)
    {
        join();
        QList<QVariantList> out;
        qint64 number = 0;
        for (size_t r = 0; r < m_recnos.size(); ++r) {
            if (packed && !m_kept[r])
                continue;
            // Counted before the test for a fresh key, since rows with right keys take up a number
            // as well. If records 3 and 8 are kept and 4 is marked, a wrong key of record 8 is
            // returned with number 2 after a pack, otherwise with 8.
            ++number;
            if (m_fresh[r].isEmpty())
                continue;
            // The record number goes last because it fills the final placeholder, the WHERE, of
            // the UPDATE in reindex. The lists are moved out, so the result can be fetched once.
            m_fresh[r] << (packed ? number : m_recnos[r]);
            out << std::move(m_fresh[r]);
        }
        return out;
    }

private:
    void compute(qsizetype from, qsizetype to)
    {
        // Runs on a worker thread and touches memory only, never the connection. Fields that are
        // not sources keep the value made from NULL, which is enough because the keys do not use
        // them; the sources are overwritten for each row.
        QVariantList values;
        for (const auto& f : m_t.fields)
            values << fromSql(f, QVariant());
        for (qsizetype r = from; r < to; ++r) {
            for (int i = 0; i < m_n; ++i)
                values[m_sources[i]] = fromSql(m_t.fields[m_sources[i]], m_in[size_t(r * m_n + i)]);
            QVariantList keys = keyColumnValues(m_t, values);
            bool same = true;
            // Stored and fresh keys are compared as UTF-8 bytes by position, so keyColumnValues
            // must follow the order of keyColumnNames.
            for (int j = 0; j < m_k && same; ++j)
                same = !m_storedNull[size_t(r * m_k + j)] && m_stored[size_t(r * m_k + j)] == keys[j].toString().toUtf8();
            if (!same)
                m_fresh[size_t(r)] = std::move(keys);
        }
    }

    // Held by reference, so the definition has to outlive the check.
    const TableDef& m_t;
    QList<int> m_sources;
    int m_n = 0;
    int m_k = 0;
    std::vector<qint64> m_recnos;
    std::vector<char> m_kept;
    // A flat array with m_n entries per row: source i of row r is at r * m_n + i. m_stored and
    // m_storedNull are laid out the same way with m_k entries per row.
    std::vector<QVariant> m_in;
    std::vector<QByteArray> m_stored;
    std::vector<char> m_storedNull;
    std::vector<QVariantList> m_fresh;  // empty where the stored keys are right
    std::vector<std::thread> m_workers;
};

} // namespace

// Recomputes the stored sort keys of a table, after removing marked rows if packFirst is set, and
// runs REINDEX if rebuildIndexes is set. It all happens in one transaction, so a failure on the
// way is not committed.
bool Database::reindex(const QString& name, bool rebuildIndexes, bool packFirst)
{
    const TableDef* t = tableDef(name);
    if (!t || !hasTable(t->name)) {
        m_error = QStringLiteral("Die Tabelle %1 gibt es nicht.").arg(name);
        return false;
    }
    WriteTransaction tx(m_conn);
    if (!tx.isActive()) {
        m_error = tx.error();
        return false;
    }
    // Every key is computed anew from its row in one read; only keys that differ are written,
    // so a table whose keys are right costs one pass and the index rebuild. A pack runs while
    // the keys are computed.
    const QStringList keyCols = keyColumnNames(*t);
    QList<QVariantList> changed;
    if (!keyCols.isEmpty()) {
        // A table without key columns must not come here: its fresh key lists would be empty, and
        // empty means that nothing has to be written.
        KeyCheck check(*t);
        if (const QString why = check.read(m_conn); !why.isEmpty()) {
            m_error = QStringLiteral("Die Sortierschlüssel der Tabelle %1 können nicht gelesen werden: %2").arg(t->name, why);
            return false;
        }
        // The rows are completely in memory by now. That is what allows pack to empty and refill
        // the table while the workers compute.
        check.start();
        if (packFirst && !pack(t->name))
            return false;
        // The flag must match what was done to the table, as the record numbers for the UPDATE
        // depend on it.
        changed = check.changed(packFirst);
    } else if (packFirst && !pack(t->name)) {
        return false;
    }
    if (!changed.isEmpty()) {
        QStringList sets;
        for (const auto& c : keyCols)
            sets << quoteIdent(c) + QStringLiteral(" = ?");
        Statement upd(m_conn, QStringLiteral("UPDATE main.%1 SET %2 WHERE \"_RECNO\" = ?").arg(quoteIdent(t->name), sets.join(QStringLiteral(", "))));
        for (const auto& keys : std::as_const(changed)) {
            upd.reset();
            upd.bindAll(keys);
            if (!upd.exec()) {
                m_error = QStringLiteral("Die Sortierschlüssel der Tabelle %1 können nicht geschrieben werden: %2").arg(t->name, upd.error());
                return false;
            }
        }
    }
    // Changed keys keep their indexes current as they are written; the rebuild repairs the rest.
    if ((rebuildIndexes && !m_conn.execScript(QStringLiteral("REINDEX main.%1").arg(quoteIdent(t->name)))) || !tx.commit()) {
        m_error = m_conn.lastError();
        return false;
    }
    return true;
}

// Rewrites the keys of the rows that match where, which is put into the SQL as it stands, with
// params for its placeholders. An empty sourceFields takes in every tag with a key column. No
// transaction is opened here; a caller that needs all or nothing must hold one, as
// fillMissingSortKeys does.
bool Database::updateSortKeys(const TableDef& t, const QString& where, const QVariantList& params, const QList<int>& sourceFields)
{
    QList<const TagDef*> tags;
    QStringList sets;
    for (const auto& tag : t.tags) {
        if (!tag.hasKeyColumn())
            continue;
        const int f1 = t.fieldIndex(tag.field);
        const int f2 = tag.field2.isEmpty() ? -1 : t.fieldIndex(tag.field2);
        // Skips a tag when neither of its fields is among the changed ones. A tag over fields 2
        // and 5 is kept for {5} and skipped for {3}.
        if (!sourceFields.isEmpty() && !sourceFields.contains(f1) && (f2 < 0 || !sourceFields.contains(f2)))
            continue;
        tags << &tag;
        sets << quoteIdent(tag.keyColumn()) + QStringLiteral(" = ?");
    }
    if (tags.isEmpty())
        return true;
    const QString table = quoteIdent(t.name);
    QVector<qint64> ids;
    {
        Statement sel(m_conn, QStringLiteral("SELECT \"_RECNO\" FROM main.%1 WHERE %2").arg(table, where));
        sel.bindAll(params);
        while (sel.step())
            ids << sel.int64(0);
        if (!sel.isValid() || !sel.error().isEmpty()) {
            m_error = QStringLiteral("Die Sortierschlüssel der Tabelle %1 können nicht gelesen werden: %2").arg(t.name, sel.error());
            return false;
        }
    }
    // Each row is read after the search has ended, so no key written moves a row under it.
    Statement row(m_conn, QStringLiteral("SELECT %1 FROM main.%2 WHERE \"_RECNO\" = ?").arg(columnList(t, false), table), true);
    Statement upd(m_conn, QStringLiteral("UPDATE main.%1 SET %2 WHERE \"_RECNO\" = ?").arg(table, sets.join(QStringLiteral(", "))), true);
    const int n = int(t.fields.size());
    QVariantList values;
    values.reserve(n);
    for (qint64 id : std::as_const(ids)) {
        row.reset();
        row.bind(1, id);
        // A row that can no longer be found is passed over, not treated as an error.
        if (!row.step())
            continue;
        values.clear();
        // Reads the whole row, because tagKey gets the values by field position in the definition.
        for (int i = 0; i < n; ++i)
            values << fromSql(t.fields[i], row.value(i));
        QVariantList keys;
        keys.reserve(tags.size() + 1);
        for (const TagDef* tag : std::as_const(tags))
            keys << tagKey(*tag, t, values);
        keys << id;
        upd.reset();
        upd.bindAll(keys);
        if (!upd.exec()) {
            m_error = QStringLiteral("Die Sortierschlüssel der Tabelle %1 können nicht geschrieben werden: %2").arg(t.name, upd.error());
            return false;
        }
    }
    return true;
}

// Computes keys for unmarked rows in which a key column is NULL; marked rows are left alone.
bool Database::fillMissingSortKeys(const TableDef& t)
{
    // One term per key column, each answered by that column's index.
    QStringList missing;
    for (const auto& k : keyColumnNames(t))
        missing << QStringLiteral("(\"_DELETED\" = 0 AND %1 IS NULL)").arg(quoteIdent(k));
    if (missing.isEmpty())
        return true;
    const QString where = missing.join(QStringLiteral(" OR "));
    // Asked before a write transaction is opened, so a table with nothing missing costs a read and
    // no write lock.
    if (m_conn.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.%1 WHERE %2)").arg(quoteIdent(t.name), where)).toInt() == 0)
        return true;
    WriteTransaction tx(m_conn);
    if (!tx.isActive()) {
        m_error = QStringLiteral("Die Sortierschlüssel der Tabelle %1 können nicht ergänzt werden: %2").arg(t.name, tx.error());
        return false;
    }
    if (!updateSortKeys(t, where, {}))
        return false;
    if (!tx.commit()) {
        m_error = QStringLiteral("Die Sortierschlüssel der Tabelle %1 können nicht ergänzt werden: %2").arg(t.name, tx.error());
        return false;
    }
    return true;
}

LargeCache::LargeCache(SqliteConnection& c, int kib) : m_c(c)
{
    m_c.execScript(QStringLiteral("PRAGMA cache_size=-%1").arg(kib));
}

// Goes back to the standard size set by configure(), not to a remembered earlier one.
LargeCache::~LargeCache() { m_c.execScript(QStringLiteral("PRAGMA cache_size=-%1").arg(Database::kCacheKiB)); }

// Opens a write transaction that lasts until commit() or destruction. On failure the constructor
// returns early with m_error set and m_valid false, and append() and commit() then refuse.
// m_map[p] is the field that the p-th value of a row belongs to.
BulkAppender::BulkAppender(Database& db, const TableDef& table, const QStringList& fields) : m_db(db), m_table(table)
{
    if (fields.isEmpty()) {
        for (int i = 0; i < table.fields.size(); ++i)
            m_map << i;
    } else {
        for (const auto& f : fields) {
            const int i = table.fieldIndex(f);
            if (i < 0) {
                m_error = QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(table.name, f);
                return;
            }
            m_map << i;
        }
    }
    m_tx = std::make_unique<WriteTransaction>(db.connection());
    if (!m_tx->isActive()) {
        m_error = m_tx->error();
        return;
    }
    // Filling an empty table: the indexes are built once at the end instead of row by row,
    // inside the same transaction, so a failure leaves table and indexes as they were.
    if (!table.tags.isEmpty()
        && db.connection().scalar(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM main.%1)").arg(quoteIdent(table.name))).toLongLong() == 1) {
        for (const auto& t : table.tags)
            db.connection().execScript(QStringLiteral("DROP INDEX IF EXISTS main.%1").arg(quoteIdent(table.name + QLatin1Char('.') + t.name)));
        // Tells commit() to run the index statements again. Marked rows count as content in the
        // test above, so a table holding nothing but marked rows keeps its indexes.
        m_rebuildIndexes = true;
    }
    m_cache = std::make_unique<LargeCache>(db.connection(), 65536);
    // Only the fields given are written; the others take their column's empty default.
    QStringList colNames;
    for (int i : std::as_const(m_map))
        colNames << quoteIdent(table.fields[i].name);
    // The order fields, mark, keys is the order in which append() binds. Three fields and two key
    // columns give six placeholders: 1 to 3 for the fields, 4 for the mark, 5 and 6 for the keys.
    colNames << QStringLiteral("\"_DELETED\"");
    for (const auto& k : keyColumnNames(table))
        colNames << quoteIdent(k);
    const QString cols = colNames.join(QStringLiteral(", "));
    const int count = int(colNames.size());
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    m_insert = Statement(db.connection(), QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
                                              .arg(quoteIdent(table.name), cols, marks.join(QLatin1Char(','))));
    if (!m_insert.isValid()) {
        m_error = m_insert.error();
        return;
    }
    m_valid = true;
}

BulkAppender::~BulkAppender()
{
    // The prepared statement goes first so that it is not open when the transaction ends; the
    // cache size is put back last.
    m_insert = Statement();
    m_tx.reset();  // rolls back unless committed
    m_cache.reset();
}

// Always yields something that can be stored: a value that cannot be converted becomes the field's
// empty value, with the reason in note. Without a note the caller is not told of the replacement
// or of a shortened text.
QVariant storedValue(const FieldDef& field, const QVariant& in, QString* note)
{
    QVariant typed;
    QString error;
    if (!normalizeValue(field, in, typed, &error)) {
        if (note)
            *note = error + QStringLiteral(" Das Feld blieb leer.");
        return emptyValue(field);
    }
    if (!note)
        return typed;
    // append() passes the same string for one field after another, so an earlier message must not
    // remain in it.
    note->clear();
    if (field.type == FieldType::Text && in.typeId() == QMetaType::QString) {
        // Trailing blanks and NULs are padding, not text that was lost.
        QString original = in.toString();
        while (!original.isEmpty() && (original.back() == QLatin1Char(' ') || original.back() == QChar(0)))
            original.chop(1);
        // If the stored text is "ABCD", the input "ABCD" followed by blanks counts 4 against 4 and
        // gives no note, while "ABCDEF" counts 6 and does.
        if (typed.toString().size() < original.size())
            *note = QStringLiteral("Der Text „%1“ ist länger als das Feld %2 (%3 Zeichen) und wurde gekürzt.")
                        .arg(original, field.name)
                        .arg(field.width);
    }
    return typed;
}

// Values are matched by position to the fields given to the constructor. Missing ones at the end
// stay empty and surplus ones are ignored. A failed insert leaves the transaction open, so the
// caller decides whether to go on or give up.
bool BulkAppender::append(const QVariantList& values, bool deleted, QStringList* notes)
{
    if (!m_valid)
        return false;
    if (m_empty.isEmpty())
        for (const auto& f : m_table.fields)
            m_empty << emptyValue(f);
    // Starting from the empty row keeps values of the previous record out, and gives fields that
    // were not listed a defined value for the key computation.
    m_row = m_empty;
    QString note;
    for (int p = 0; p < m_map.size() && p < values.size(); ++p) {
        m_row[m_map[p]] = storedValue(m_table.fields[m_map[p]], values[p], notes ? &note : nullptr);
        if (notes && !note.isEmpty())
            *notes << note;
    }
    // SQLite does not accept new bindings on a statement that has run until it is reset.
    m_insert.reset();
    int k = 1;
    for (int i : std::as_const(m_map))
        m_insert.bind(k++, toSql(m_table.fields[i], m_row[i]));
    m_insert.bind(k++, deleted ? 1 : 0);
    // The keys are made from the converted row, not from the raw input, so they agree with a text
    // that was shortened or a field that was emptied.
    for (const auto& v : keyColumnValues(m_table, m_row))
        m_insert.bind(k++, v);
    if (!m_insert.exec()) {
        m_error = QStringLiteral("Ein Datensatz der Tabelle %1 kann nicht geschrieben werden: %2").arg(m_table.name, m_insert.error());
        return false;
    }
    ++m_count;
    return true;
}

// Works once: m_valid is cleared before anything can fail, so later calls to append() or commit()
// return false.
bool BulkAppender::commit()
{
    if (!m_valid)
        return false;
    // Released before the indexes are built, so no statement on the table is open while its schema
    // changes.
    m_insert = Statement();
    m_valid = false;
    // The dropped indexes return here, while the larger cache is still in force. If one fails, the
    // transaction stays uncommitted and the destructor rolls back the rows together with the
    // dropping of the indexes.
    if (m_rebuildIndexes)
        for (const auto& sql : m_table.indexSql())
            if (!m_db.connection().execScript(sql)) {
                m_error = QStringLiteral("Der Index der Tabelle %1 kann nicht angelegt werden: %2").arg(m_table.name, m_db.connection().lastError());
                return false;
            }
    if (!m_tx->commit()) {
        m_error = m_tx->error();
        return false;
    }
    return true;
}

} // namespace talvika
