// Speed of the layouts, each beside the same-run cost of the bare Qt equivalent:
// opening window 3 and showing its first screen against as many plain widgets, loading and
// checking every layout file, and INDIVIDUAL_3 to PDF. Run by hand (offscreen):
//   ./bin/bench_layouts [--benchmark_filter=...]

#include "datasession.h"
#include "engine.h"
#include "formwindow.h"
#include "oapp.h"
#include "painter.h"
#include "validator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include "widgetbench.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace talvika;

namespace {

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_layouts: %s\n", qPrintable(what));
    std::exit(1);
}

// One program folder with a project and its commissioning form for all benchmarks.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    std::unique_ptr<DataSession> s;
    Fixture()
    {
        app = std::make_unique<oApp>(dir.path());
        goApp = app.get();
        if (!app->My1Time() || !app->ProfilCheck())
            fail(QStringLiteral("no program folder"));
        s = std::make_unique<DataSession>(app->database(), CompareMode::Exact);
        for (const char* t : {"KV", "KP", "INST", "PJ"})
            s->openTable(QString::fromLatin1(t), {}, Buffering::Table);
        Cursor* indi = s->openTable(QStringLiteral("INDI"), {}, Buffering::None, QStringLiteral("ID"));
        Cursor* pj = s->cursor(QStringLiteral("PJ"));
        pj->appendBlank();
        pj->replaceAll({{"RECNO", app->NeueNr("PJ", "RECNO")}, {"OBJEKTSTRASSE", "Baustraße 12"}});
        indi->appendBlank();
        indi->replaceAll({{"ID", app->NeueNr("INDI", "ID")}, {"ID_FORM", -3}, {"MITTEL011", "Messbetrieb"}});
        s->select(QStringLiteral("INDI"));
    }
    ~Fixture() { goApp = nullptr; }
};
std::unique_ptr<Fixture> gFixture;

// Made on first use, once the application exists.
Fixture& fixture()
{
    if (!gFixture)
        gFixture = std::make_unique<Fixture>();
    return *gFixture;
}

void BM_Window3FirstScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        FormWindow w(*formWindowInfo(3), f.s.get(), QStringLiteral("Anmeldung zur Inbetriebnahme"));
        w.resize(900, 800);
        w.Refresh();
        benchmark::DoNotOptimize(w.grab());
        state.counters["widgets"] = w.findChildren<QWidget*>().size();
        state.counters["inLayout"] = w.layoutView->findChildren<QWidget*>().size();
    }
}
BENCHMARK(BM_Window3FirstScreen)->Unit(benchmark::kMillisecond);

// The same number of bare widgets (216 members: line edits and check boxes) in a scroll area.
void BM_BareWidgets216(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget w;
        w.resize(900, 800);
        QWidget* inner = new QWidget(&w);
        inner->resize(794, 2268);
        for (int i = 0; i < 216; ++i) {
            QWidget* c = i % 2 ? static_cast<QWidget*>(new QLineEdit(QStringLiteral("Wert %1").arg(i), inner))
                               : static_cast<QWidget*>(new QCheckBox(QStringLiteral("Feld %1").arg(i), inner));
            c->setGeometry(10 + (i % 6) * 125, 10 + (i / 6) * 24, 120, 20);
        }
        benchmark::DoNotOptimize(w.grab());
    }
}
BENCHMARK(BM_BareWidgets216)->Unit(benchmark::kMillisecond);

void BM_LoadAndValidateEveryLayout(benchmark::State& state)
{
    QList<QByteArray> files;
    const QDir dir(QStringLiteral(":/layouts"));
    for (const QString& f : dir.entryList({QStringLiteral("*.json")})) {
        QFile file(dir.filePath(f));
        file.open(QIODevice::ReadOnly);
        files << file.readAll();
    }
    for (auto _ : state)
        for (const QByteArray& json : files) {
            const ParseResult r = parseLayout(json);
            benchmark::DoNotOptimize(validateLayout(r.layout));
        }
    state.counters["files"] = files.size();
}
BENCHMARK(BM_LoadAndValidateEveryLayout)->Unit(benchmark::kMillisecond);

void BM_Individual3ToPdf(benchmark::State& state)
{
    QTemporaryDir out;
    const Layout* l = layoutByName(QStringLiteral("conindividual_3"));
    for (auto _ : state) {
        const PaintResult r = writeLayoutPdf(*l, *fixture().s, out.filePath(QStringLiteral("INDIVIDUAL_3.pdf")));
        if (!r.ok)
            fail(r.message());
        state.counters["pages"] = r.pages;
    }
}
BENCHMARK(BM_Individual3ToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return talvika::bench::runWidgetBenchmarks(argc, argv, [] { gFixture.reset(); });
}
