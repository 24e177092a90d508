// Speed of the data layer on a customer table of 100,000 rows. Run by hand:
//   ./bin/bench_database [--benchmark_filter=...]

#include "database.h"
#include "datasession.h"
#include "customers.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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
        auto db = std::make_unique<Database>();
        if (!db->openOrCreate(dir.path()))
            fail(db->lastError());
        state.ResumeTiming();
        fillCustomers(*db);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BulkAppend100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OpenKvKombi(benchmark::State& state)
{
    Database& db = filledDatabase();
    for (auto _ : state) {
        DataSession session(db, CompareMode::Prefix);
        benchmark::DoNotOptimize(openKombi(session));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenKvKombi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrefixSeek(benchmark::State& state)
{
    DataSession session(filledDatabase(), CompareMode::Prefix);
    Cursor* kv = openKombi(session);
    static const std::array prefixes = {u"MÜL", u"SCH", u"WEI", u"BRA", u"KOC", u"GRO", u"JÄG"};
    size_t i = 0;
    for (auto _ : state) {
        if (!kv->seek(QString::fromUtf16(prefixes[i++ % prefixes.size()]))) {
            state.SkipWithError("prefix not found");
            break;
        }
    }
}
BENCHMARK(BM_PrefixSeek)->Unit(benchmark::kMicrosecond)->UseRealTime();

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

} // namespace

BENCHMARK_MAIN();
