// Speed of the data layer on a customer table of 100,000 rows. Run by hand:
//   ./bin/bench_database [--benchmark_filter=...]

#include "database.h"
#include "datasession.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

using namespace talvika;

namespace {

constexpr int kRows = 100000;

const QStringList kFields = {
    QStringLiteral("RECNO"), QStringLiteral("KV_KNUEPF"), QStringLiteral("NACHNAME"), QStringLiteral("VORNAME"),
    QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"), QStringLiteral("TEL"),
    QStringLiteral("GEBURTSTAG")};

// The same rows on every run, so that figures from different runs compare.
const QList<QVariantList>& customerRows()
{
    static const QList<QVariantList> rows = [] {
        static const std::array lastNames = {
            u"Müller", u"Schmidt", u"Schneider", u"Fischer", u"Weber", u"Meyer", u"Wagner", u"Becker",
            u"Schulz", u"Hoffmann", u"Schäfer", u"Koch", u"Bauer", u"Richter", u"Klein", u"Wolf",
            u"Schröder", u"Neumann", u"Schwarz", u"Zimmermann", u"Braun", u"Krüger", u"Hofmann", u"Hartmann",
            u"Lange", u"Schmitt", u"Werner", u"Weiß", u"Groß", u"Köhler", u"Jäger", u"Böhm", u"Brandt", u"Möller"};
        static const std::array firstNames = {
            u"Anna", u"Jürgen", u"Jörg", u"Björn", u"Käthe", u"Günter", u"Maria", u"Peter", u"Sören",
            u"Hans", u"Ursula", u"Klaus", u"Renée", u"Thomas", u"Gisela", u"Jens", u"Helga", u"Michael"};
        static const std::array streets = {
            u"Hauptstraße", u"Schulstraße", u"Gartenweg", u"Bahnhofstraße", u"Am Mühlbach", u"Lindenallee",
            u"Große Straße", u"Kirchplatz", u"Bergstraße", u"Rosenweg"};
        static const std::array towns = {
            u"München", u"Köln", u"Düsseldorf", u"Nürnberg", u"Göttingen", u"Lübeck", u"Würzburg",
            u"Saarbrücken", u"Gießen", u"Osnabrück", u"Fürth", u"Neuß"};
        std::mt19937 rng(20240501);
        auto pick = [&rng](const auto& list) {
            return QString::fromUtf16(list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(rng)]);
        };
        std::uniform_int_distribution<int> number(1, 199), plz(1067, 99998), tel(100000, 9999999), day(0, 25000);
        const QDate epoch(1930, 1, 1);
        QList<QVariantList> out;
        out.reserve(kRows);
        for (int i = 1; i <= kRows; ++i) {
            out.append(QVariantList{i, i, pick(lastNames), pick(firstNames),
                        QString(pick(streets) + QLatin1Char(' ') + QString::number(number(rng))),
                        QStringLiteral("%1").arg(plz(rng), 5, 10, QLatin1Char('0')), pick(towns),
                        QStringLiteral("0%1/%2").arg(number(rng) + 200).arg(tel(rng)), epoch.addDays(day(rng))});
        }
        return out;
    }();
    return rows;
}

void fail(const QString& what)
{
    std::fprintf(stderr, "bench_database: %s\n", qPrintable(what));
    std::exit(1);
}

void fillCustomers(Database& db)
{
    BulkAppender appender(db, *tableDef(QStringLiteral("KV")), kFields);
    if (!appender.isValid())
        fail(appender.error());
    for (const auto& row : customerRows())
        if (!appender.append(row))
            fail(appender.error());
    if (!appender.commit())
        fail(appender.error());
}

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
