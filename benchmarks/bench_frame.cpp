// Speed of the frame on a customer table of 100,000 rows: showing a customer grid,
// one keystroke of the type-ahead search, and the start-up up to the main window.
// Run by hand (offscreen unless QT_QPA_PLATFORM says otherwise):
//   ./bin/bench_frame [--benchmark_filter=...]

#include "database.h"
#include "datasession.h"
#include "frmmain.h"
#include "grid.h"
#include "mainwindow.h"
#include "oapp.h"
#include "customers.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include "widgetbench.h"
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

using namespace talvika;
using namespace talvika::bench;

namespace {

using bench::PaintSpy;

const QStringList kColumns = {
    QStringLiteral("NACHNAME"), QStringLiteral("VORNAME"), QStringLiteral("NAMEFIRMA"), QStringLiteral("STRASSE"),
    QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"), QStringLiteral("TEL"), QStringLiteral("FAX"),
    QStringLiteral("MOBIL"), QStringLiteral("GEBURTSTAG")};

void fail(const QString& what) { bench::fail("bench_frame", what); }
void fillCustomers(Database& db) { bench::fillCustomers("bench_frame", db); }

// One program folder with its database and 100,000 customers for all benchmarks;
// building it costs seconds. Released in main, before the QApplication goes.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    Fixture()
    {
        if (!dir.isValid())
            fail(QStringLiteral("no temporary folder"));
        app = std::make_unique<oApp>(dir.path());
        if (!app->My1Time() || !app->ProfilCheck())
            fail(QStringLiteral("no program folder: ") + app->lastError());
        fillCustomers(app->database());
    }
};

std::unique_ptr<Fixture> gFixture;

Fixture& fixture()
{
    if (!gFixture)
        gFixture = std::make_unique<Fixture>();
    goApp = gFixture->app.get();
    return *gFixture;
}

// Processes events until the widget painted; a platform that never exposes the
// window gets its paint forced by a grab.
void waitForPaint(QWidget* window, PaintSpy& spy)
{
    const int before = spy.paints;
    for (int round = 0; round < 20 && spy.paints == before; ++round)
        QApplication::processEvents();
    if (spy.paints == before)
        window->grab();
    if (spy.paints == before)
        fail(QStringLiteral("the grid was never painted"));
}

// A form with the customer grid over KV in KOMBI order, not yet shown.
struct CustomerForm {
    std::unique_ptr<frmmain> form;
    grd* grid = nullptr;
    Cursor* kv = nullptr;
    std::unique_ptr<PaintSpy> spy;

    CustomerForm()
    {
        form = std::make_unique<frmmain>(QStringLiteral("frmBench"));
        kv = form->session().openTable(QStringLiteral("KV"), {}, Buffering::Row, QStringLiteral("KOMBI"));
        if (!kv)
            fail(QStringLiteral("KV in KOMBI order: ") + form->session().lastError());
        grid = new grd(QStringLiteral("grdKunden"), form->body());
        form->bodyLayout()->addWidget(grid);
        grid->bind(kv, kColumns);
        spy = std::make_unique<PaintSpy>(grid->viewport());
    }
    void show()
    {
        form->resize(1200, 800);
        form->show();
        waitForPaint(form.get(), *spy);
    }
    ~CustomerForm()
    {
        form.reset();
        QApplication::processEvents();  // deferred deletions of the form's children
    }
};

void BM_CustomerGridShow(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        auto f = std::make_unique<CustomerForm>();
        f->show();
        state.PauseTiming();
        if (f->kv->rowCount() != kRows)
            state.SkipWithError("the grid does not see every customer");
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CustomerGridShow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypeAheadKeystroke(benchmark::State& state)
{
    fixture();
    CustomerForm f;
    f.show();
    MyColumn* first = f.grid->column(0);
    first->Ingrid1->lIngridActive = true;
    first->Ingrid1->cSeekTag = QStringLiteral("KOMBI");
    f.form->activateWindow();
    f.grid->setFocus();
    QApplication::processEvents();
    if (!f.grid->hasFocus())
        std::fprintf(stderr, "bench_frame: the grid has no focus; keys go to it directly\n");

    // Each key more than the pause after the last one, so each starts a new search.
    static qint64 now = 1'000'000;
    const auto realClock = ingrid::clock;
    ingrid::clock = [] { return now; };
    static const std::array<std::pair<Qt::Key, char>, 5> keys = {
        {{Qt::Key_M, 'm'}, {Qt::Key_S, 's'}, {Qt::Key_W, 'w'}, {Qt::Key_B, 'b'}, {Qt::Key_K, 'k'}}};
    auto press = [&](size_t i) {
        const auto& [key, letter] = keys[i % keys.size()];
        now += 2000;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(QLatin1Char(letter)));
        QCoreApplication::sendEvent(f.grid, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(QLatin1Char(letter)));
        QCoreApplication::sendEvent(f.grid, &up);
        QApplication::processEvents();
    };

    // Once through the letters, checked, before the timing: a seek that misses would flatter.
    for (size_t i = 0; i < keys.size(); ++i) {
        press(i);
        const QChar want = QChar::fromLatin1(keys[i].second).toUpper();
        if (!f.kv->value(QStringLiteral("NACHNAME")).toString().startsWith(want)
            || f.grid->currentIndex().row() != f.kv->position()) {
            state.SkipWithError("the type-ahead did not land on the letter");
            ingrid::clock = realClock;
            return;
        }
    }

    size_t i = 0;
    const int paintsBefore = f.spy->paints;
    for (auto _ : state)
        press(i++);
    ingrid::clock = realClock;
    // More than one paint per key would be work thrown away.
    state.counters["paints_per_key"] = benchmark::Counter(f.spy->paints - paintsBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypeAheadKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupToMainWindow(benchmark::State& state)
{
    const QString folder = fixture().dir.path();
    // The start-up makes its own application object, as a fresh program would.
    oApp* const shared = goApp;
    goApp = nullptr;
    for (auto _ : state) {
        auto s = std::make_unique<Startup>(folder);
        s->splashMs = 0;
        const bool ok = s->prepare();
        state.PauseTiming();
        if (!ok || !s->mainWindow() || s->steps.value(s->steps.size() - 1) != QLatin1String("logo"))
            state.SkipWithError("the start-up did not reach the main window");
        s.reset();
        delete goApp;
        QApplication::processEvents();  // deferred deletions of the windows
        state.ResumeTiming();
        if (!ok)
            break;
    }
    goApp = shared;
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return talvika::bench::runWidgetBenchmarks(argc, argv, [] {
        gFixture.reset();
        goApp = nullptr;
    });
}
