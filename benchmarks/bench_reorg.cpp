// Speed of the reorganisation (check, pack with renumbering, sort keys and indexes, orphan
// checks, compacting) of 100,000 customers and 100,000 projects, one in a hundred of each
// marked, beside its raw floor: the same steps on a copy of the same file through the SQLite
// C API alone. Run by hand:
//   ./bin/bench_reorg [--benchmark_filter=...]
// TALVIKA_BENCH_STEPS=1 prints the time of each step of our run.

#include "database.h"
#include "reorganisation.h"
#include "customers.h"
#include "rawsqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace talvika;
using namespace talvika::bench;

namespace {

constexpr int kMarked = 2000;  // 1,000 customers and 1,000 projects

void fail(const QString& what) { bench::fail("bench_reorg", what); }

// The file both runs start from, built once.
struct Source {
    QTemporaryDir dir;
    Source()
    {
        Database db;
        if (!dir.isValid() || !db.openOrCreate(dir.path()))
            fail(QStringLiteral("no database: ") + db.lastError());
        fillCustomers("bench_reorg", db);
        BulkAppender pj(db, *tableDef(QStringLiteral("PJ")),
                        {QStringLiteral("RECNO"), QStringLiteral("KV_KNUEPF"), QStringLiteral("KP_KNUEPF"), QStringLiteral("OBJEKTORT"),
                         QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTSTRASSE")});
        for (int i = 1; i <= kRows; ++i) {
            const QVariantList& c = customerRows()[i - 1];
            if (!pj.append({i, i, 0, c[7], c[6], c[5]}))
                fail(pj.error());
        }
        if (!pj.commit())
            fail(pj.error());
        if (!db.connection().execScript(QStringLiteral("UPDATE main.\"KV\" SET \"_DELETED\" = 1 WHERE \"RECNO\" % 100 = 0; "
                                                        "UPDATE main.\"PJ\" SET \"_DELETED\" = 1 WHERE \"RECNO\" % 100 = 7;")))
            fail(db.connection().lastError());
    }
    QString file() const { return QDir(dir.path()).filePath(QString::fromLatin1(Database::kFileName)); }
};

const Source& source()
{
    static Source s;
    return s;
}

// A fresh copy of the source file in its own folder.
std::unique_ptr<QTemporaryDir> copyOfSource()
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid() || !QFile::copy(source().file(), QDir(dir->path()).filePath(QString::fromLatin1(Database::kFileName))))
        fail(QStringLiteral("cannot copy the source file"));
    return dir;
}

void BM_Reorganisation(benchmark::State& state)
{
    source();
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto dir = copyOfSource();
        auto db = std::make_unique<Database>();
        if (!db->open(dir->path()))
            fail(db->lastError());
        Reorganisation reo(*db);
        steps = 0;
        QElapsedTimer clock;
        clock.start();
        reo.progress = [&steps, &clock](const QString& text) {
            ++steps;
            if (qEnvironmentVariableIsSet("TALVIKA_BENCH_STEPS"))
                std::fprintf(stderr, "%6lld ms  %s\n", clock.elapsed(), qPrintable(text));
        };
        state.ResumeTiming();
        const ReoResult r = reo.run({true, true, false});
        state.PauseTiming();
        if (qEnvironmentVariableIsSet("TALVIKA_BENCH_STEPS"))
            std::fprintf(stderr, "%6lld ms  done\n", clock.elapsed());
        if (!r.done() || r.removedRows != kMarked)
            fail(r.message());
        db.reset();
        state.ResumeTiming();
    }
    state.counters["progress_steps"] = steps;
}
BENCHMARK(BM_Reorganisation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---------------------------------------------------------------- the raw floor

// The first column of every row of sql.
QList<QByteArray> column(RawDb& db, const QByteArray& sql)
{
    sqlite3_stmt* st = db.prepare(sql.toStdString());
    QList<QByteArray> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        db.die(sql.constData());
    sqlite3_reset(st);
    return out;
}

qint64 count(RawDb& db, const QByteArray& sql) { return db.run(db.prepare(sql.toStdString())); }

// The same steps without our code: the structural check, per table the marked rows removed
// and the rest renumbered 1..n with fresh indexes, the nine link checks, then the file
// compacted; under one exclusive lock, with the same page cache.
// renumber false: the marked rows deleted in place (the physical numbers keep their gaps), for
// comparison with what renumbering costs.
void rawReorganisation(const QString& file, bool renumber)
{
    RawDb db(file);
    const auto exec = [&db](const QByteArray& sql) { db.exec(sql.constData()); };
    exec("PRAGMA journal_mode=DELETE; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-262144; PRAGMA locking_mode=EXCLUSIVE");
    exec("BEGIN EXCLUSIVE");
    if (column(db, "PRAGMA quick_check") != QList<QByteArray>{"ok"})
        fail(QStringLiteral("quick_check"));
    const QList<QByteArray> tables = column(db, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid");
    qint64 removed = 0;
    for (const QByteArray& t : tables) {
        const QByteArray q = '"' + t + '"';
        const qint64 marked = count(db, "SELECT count(*) FROM main." + q + " WHERE \"_DELETED\" <> 0");
        removed += marked;
        if (!renumber) {
            exec("DELETE FROM main." + q + " WHERE \"_DELETED\" <> 0; REINDEX main." + q);
            continue;
        }
        if (marked == 0) {
            exec("REINDEX main." + q);
            continue;
        }
        // Renumbering: the kept rows out in order, the table emptied without its indexes, the
        // rows back with new numbers, the indexes built once.
        const QByteArray ofTable = " FROM main.sqlite_master WHERE type = 'index' AND tbl_name = '" + t + "' AND sql IS NOT NULL ORDER BY rowid";
        const QList<QByteArray> names = column(db, "SELECT name" + ofTable);
        const QList<QByteArray> sqls = column(db, "SELECT sql" + ofTable);
        QByteArrayList cols;
        for (const QByteArray& c : column(db, "SELECT name FROM pragma_table_info('" + t + "') WHERE name <> '_RECNO'"))
            cols << '"' + c + '"';
        const QByteArray list = cols.join(", ");
        exec("CREATE TEMP TABLE \"_PACK\" AS SELECT " + list + " FROM main." + q + " WHERE \"_DELETED\" = 0 ORDER BY \"_RECNO\"");
        for (const QByteArray& n : std::as_const(names))
            exec("DROP INDEX main.\"" + n + '"');
        exec("DELETE FROM main." + q + "; INSERT INTO main." + q + " (" + list + ") SELECT " + list + " FROM temp.\"_PACK\"; DROP TABLE temp.\"_PACK\"");
        for (const QByteArray& sql : std::as_const(sqls))
            exec(sql);
    }
    if (removed != kMarked)
        fail(QStringLiteral("raw: %1 rows removed").arg(removed));
    static const char* const links[][4] = {
        {"FM", "PJ_KNUEPF", "PJ", "RECNO"},         {"KVWERT", "PJ_KNUEPF", "PJ", "RECNO"},      {"INDI", "ID_PROJ", "PJ", "RECNO"},
        {"PJ", "KV_KNUEPF", "KV", "RECNO"},         {"PJ", "KP_KNUEPF", "KP", "RECNO"},          {"KPKONTAKT", "KP_KNUEPF", "KP", "KP_KNUEPF"},
        {"FM", "IN_KNUEPF", "INST", "IN_KNUEPF"},   {"INDI", "ID_INST", "INST", "IN_KNUEPF"},    {"FORMPOS", "FPID", "BENUTZER", "ID"}};
    for (const auto& l : links)
        count(db, QStringLiteral("SELECT count(*) FROM main.\"%1\" c WHERE c.\"_DELETED\" = 0 AND c.\"%2\" <> 0 AND NOT EXISTS "
                                 "(SELECT 1 FROM main.\"%3\" p WHERE p.\"_DELETED\" = 0 AND p.\"%4\" = c.\"%2\")")
                      .arg(QLatin1String(l[0]), QLatin1String(l[1]), QLatin1String(l[2]), QLatin1String(l[3]))
                      .toUtf8());
    exec("COMMIT");
    exec("VACUUM");
}

void BM_Reorganisation_Raw(benchmark::State& state)
{
    source();
    for (auto _ : state) {
        state.PauseTiming();
        const auto dir = copyOfSource();
        const QString file = QDir(dir->path()).filePath(QString::fromLatin1(Database::kFileName));
        state.ResumeTiming();
        rawReorganisation(file, state.range(0) != 0);
    }
}
BENCHMARK(BM_Reorganisation_Raw)->Arg(1)->Arg(0)->ArgName("renumber")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
