// Speed of the data layer on a customer table of 100,000 rows (opening and the prefix seek also
// on 1,000,000, each beside its _Raw floor through the SQLite C API), and of the CSV import of
// 20,000 addresses beside 0, 20,000 and 100,000 customers. Run by hand:
//   ./bin/bench_database [--benchmark_filter=...]

#include "csvimport.h"
#include "database.h"
#include "datasession.h"
#include "customers.h"
#include "rawsqlite.h"

#include <QDate>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

using namespace talvika;
using namespace talvika::bench;

namespace {

void fail(const QString& what) { bench::fail("bench_database", what); }
void fillCustomers(Database& db) { bench::fillCustomers("bench_database", db); }

// One filled database shared by the reading benchmarks; building it costs seconds.
struct Fixture {
    QTemporaryDir dir;
    Database db;
    Fixture()
    {
        if (!dir.isValid() || !db.openOrCreate(dir.path()))
            fail(QStringLiteral("no database: ") + db.lastError());
        fillCustomers(db);
    }
};

Database& filledDatabase()
{
    static Fixture fixture;
    return fixture.db;
}

std::unique_ptr<Database> emptyDatabase(const QTemporaryDir& dir)
{
    auto db = std::make_unique<Database>();
    if (!dir.isValid() || !db->openOrCreate(dir.path()))
        fail(QStringLiteral("no database: ") + db->lastError());
    return db;
}

Cursor* openKombi(DataSession& session, Buffering buffering = Buffering::None)
{
    Cursor* kv = session.openTable(QStringLiteral("KV"), {}, buffering, QStringLiteral("KOMBI"));
    if (!kv || !kv->goTop())
        fail(QStringLiteral("KV in KOMBI order: ") + session.lastError() + (kv ? kv->lastError() : QString()));
    return kv;
}

void BM_BulkAppend100k(benchmark::State& state)
{
    customerRows();  // generated outside the timing
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = emptyDatabase(dir);
        state.ResumeTiming();
        fillCustomers(*db);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BulkAppend100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The customers ten times over: 1,000,000 rows, built once (it takes a while).
struct MillionFixture {
    QTemporaryDir dir;
    Database db;
    MillionFixture()
    {
        if (!dir.isValid() || !db.openOrCreate(dir.path()))
            fail(QStringLiteral("no database: ") + db.lastError());
        BulkAppender a(db, *tableDef(QStringLiteral("KV")), kFields);
        for (int round = 0; round < 10; ++round)
            for (QVariantList row : customerRows()) {
                row[0] = row[0].toInt() + round * kRows;
                row[1] = row[0];
                if (!a.append(row))
                    fail(a.error());
            }
        if (!a.commit())
            fail(a.error());
    }
};

Database& tableOf(int rows)
{
    if (rows == kRows)
        return filledDatabase();
    static MillionFixture million;
    return million.db;
}

void BM_OpenKvKombi(benchmark::State& state)
{
    Database& db = tableOf(int(state.range(0)));
    for (auto _ : state) {
        DataSession session(db, CompareMode::Prefix);
        benchmark::DoNotOptimize(openKombi(session));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenKvKombi)->Arg(kRows)->Arg(10 * kRows)->ArgName("rows")->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of opening: the first screen (40 rows) of the same order, read by the index.
void BM_OpenKvKombi_Raw(benchmark::State& state)
{
    RawDb raw(tableOf(int(state.range(0))).filePath());
    sqlite3_stmt* first = raw.prepare("SELECT _RECNO, NACHNAME, VORNAME FROM main.KV WHERE _DELETED = 0 ORDER BY _DELETED, _K_KOMBI, _RECNO LIMIT 40");
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.run(first));
}
BENCHMARK(BM_OpenKvKombi_Raw)->Arg(kRows)->Arg(10 * kRows)->ArgName("rows")->Unit(benchmark::kMillisecond)->UseRealTime();

const std::array kPrefixes = {u"MÜL", u"SCH", u"WEI", u"BRA", u"KOC", u"GRO", u"JÄG"};
const std::array kPrefixKeys = {"MUL", "SCH", "WEI", "BRA", "KOC", "GRO", "JAG"};  // the same as sort keys

void BM_PrefixSeek(benchmark::State& state)
{
    DataSession session(tableOf(int(state.range(0))), CompareMode::Prefix);
    Cursor* kv = openKombi(session);
    size_t i = 0;
    for (auto _ : state) {
        if (!kv->seek(QString::fromUtf16(kPrefixes[i++ % kPrefixes.size()]))) {
            state.SkipWithError("prefix not found");
            break;
        }
    }
}
BENCHMARK(BM_PrefixSeek)->Arg(kRows)->Arg(10 * kRows)->ArgName("rows")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor of the seek: the range query on the same index, and the prefix test of its row.
void BM_PrefixSeek_Raw(benchmark::State& state)
{
    RawDb raw(tableOf(int(state.range(0))).filePath());
    sqlite3_stmt* seek = raw.prepare("SELECT _RECNO, _K_KOMBI FROM main.KV WHERE _DELETED = 0 AND _K_KOMBI >= ? "
                                     "ORDER BY _DELETED, _K_KOMBI, _RECNO LIMIT 1");
    size_t i = 0;
    for (auto _ : state) {
        const char* prefix = kPrefixKeys[i++ % kPrefixKeys.size()];
        sqlite3_bind_text(seek, 1, prefix, -1, SQLITE_STATIC);
        const bool hit = sqlite3_step(seek) == SQLITE_ROW
            && std::strncmp(reinterpret_cast<const char*>(sqlite3_column_text(seek, 1)), prefix, std::strlen(prefix)) == 0;
        sqlite3_reset(seek);
        if (!hit) {
            state.SkipWithError("prefix not found");
            break;
        }
    }
}
BENCHMARK(BM_PrefixSeek_Raw)->Arg(kRows)->Arg(10 * kRows)->ArgName("rows")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BufferedCommit(benchmark::State& state)
{
    DataSession session(filledDatabase(), CompareMode::Prefix);
    Cursor* kv = openKombi(session, static_cast<Buffering>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        ++n;
        kv->goToPosition((n * 7919) % kRows);  // spread over the table, not one hot page
        if (!kv->replace(QStringLiteral("TEL"), QStringLiteral("0711/%1").arg(n))) {
            state.SkipWithError(qPrintable(kv->lastError()));
            break;
        }
        const CommitResult result = kv->commit();
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.message()));
            break;
        }
    }
}
BENCHMARK(BM_BufferedCommit)
    ->Arg(int(Buffering::Row))
    ->Arg(int(Buffering::Table))
    ->ArgName("buffering")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kImportRows = 20000;

// An address list as Outlook or a spreadsheet writes it: UTF-8, semicolons, German dates.
// The people are the benchmark's customers with streets of their own, so none equals a stored one.
const QString& csvFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("adressen.csv"));
        QString text = QStringLiteral("Nachname;Vorname;Firma;Straße;PLZ;Ort;Telefon;Mobil;Geburtstag\r\n");
        const auto& rows = customerRows();
        for (int i = 0; i < kImportRows; ++i) {
            const QVariantList& r = rows.at(i);
            text += QStringList{r[2].toString(), r[3].toString(), i % 5 == 0 ? r[4].toString() : QString(),
                                QStringLiteral("Neuer Weg %1").arg(i + 1), r[6].toString(), r[7].toString(),
                                r[8].toString(), r[10].toString(), r[11].toDate().toString(QStringLiteral("dd.MM.yyyy"))}
                        .join(QLatin1Char(';'))
                + QStringLiteral("\r\n");
        }
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
            fail(QStringLiteral("cannot write ") + p);
        return p;
    }();
    return path;
}

// A database file with the first count customers, built once per count and copied for each run.
QString customerDatabase(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        Database db;
        if (!dir->isValid() || !db.openOrCreate(dir->path()))
            fail(QStringLiteral("no database: ") + db.lastError());
        bench::fillCustomers("bench_database", db, count);
    }
    return QDir(dir->path()).filePath(QString::fromLatin1(Database::kFileName));
}

void BM_CsvImport20k(benchmark::State& state)
{
    const int existing = int(state.range(0));
    const QString file = csvFile();
    const QString source = customerDatabase(existing);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        if (!QFile::copy(source, QDir(dir->path()).filePath(QString::fromLatin1(Database::kFileName))))
            fail(QStringLiteral("cannot copy ") + source);
        auto db = std::make_unique<Database>();
        if (!db->open(dir->path()))
            fail(db->lastError());
        state.ResumeTiming();
        const CsvImportResult result = importCustomersFromCsv(*db, file);
        state.PauseTiming();
        db.reset();
        dir.reset();
        if (result.imported != kImportRows) {
            state.SkipWithError(qPrintable(result.summary().left(300)));
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kImportRows);
}
BENCHMARK(BM_CsvImport20k)
    ->Arg(0)
    ->Arg(20000)
    ->Arg(kRows)
    ->ArgName("customers")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
