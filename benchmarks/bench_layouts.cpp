// Speed of the layouts, each beside the same-run cost of the bare Qt equivalent:
// opening window 3 and showing its first screen against as many plain widgets, loading and
// checking every layout file, and INDIVIDUAL_3 to PDF; operator forms 26, 27, 28, 30 and 31
// opening against as many bare widgets as they have members, and each to PDF (the time per
// page is the time over its pages). Run by hand (offscreen):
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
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
    // Makes operator form n's record current, made once with a value in every text slot.
    void select(int n)
    {
        Cursor* indi = s->cursor(QStringLiteral("INDI"));
        if (!indi->locate([n](const RowRef& r) { return r.value(QStringLiteral("ID_FORM")).toInt() == n; })) {
            indi->appendBlank();
            QVariantMap values{{"ID", app->NeueNr("INDI", "ID")}, {"ID_FORM", n}};
            for (const Member& m : layoutByName(QStringLiteral("conindividual_%1").arg(n))->members)
                if (m.bindingTable() == QLatin1String("INDI") && (m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Edt))
                    values.insert(m.bindingField(), m.bindingField());
            indi->replaceAll(values);
        }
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

const Layout& operatorLayout(int n)
{
    const Layout* l = layoutByName(QStringLiteral("conindividual_%1").arg(n));
    if (!l)
        fail(QStringLiteral("no layout %1").arg(n));
    return *l;
}

void BM_OperatorWindowFirstScreen(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Fixture& f = fixture();
    f.select(n);
    const FormWindowInfo* info = formWindowInfo(n);
    for (auto _ : state) {
        FormWindow w(*info, f.s.get(), info->text);
        w.resize(1000, 760);
        w.Refresh();
        benchmark::DoNotOptimize(w.grab());
        state.counters["inLayout"] = w.layoutView->findChildren<QWidget*>().size();
    }
}
BENCHMARK(BM_OperatorWindowFirstScreen)->Arg(26)->Arg(27)->Arg(28)->Arg(30)->Arg(31)->Unit(benchmark::kMillisecond);

// The same controls made of bare Qt widgets, part for part (a captioned box is a frame with
// a label and a line edit, a captioned check box a frame with a check box and a label),
// placed where the members stand, in a scroll area of the same window size.
void BM_OperatorBareWidgets(benchmark::State& state)
{
    const Layout& l = operatorLayout(static_cast<int>(state.range(0)));
    const double mm = 96 / 25.4;
    for (auto _ : state) {
        QWidget w;
        w.resize(1000, 760);
        auto* area = new QScrollArea(&w);
        area->resize(1000, 760);
        auto* inner = new QWidget;
        inner->resize(qRound(210 * mm), qRound(l.pages * 303 * mm));
        int widgets = 0;
        for (const Member& m : l.members) {
            const QRectF r = m.at.rect.translated(0, (m.at.page - 1) * 303);
            const QRect g(qRound(r.left() * mm), qRound(r.top() * mm), qRound(r.width() * mm), qRound(r.height() * mm));
            QWidget* c = nullptr;
            switch (m.kind) {
            case MemberKind::Txtlbl:
            case MemberKind::Chklbl:
            case MemberKind::Cbolbl:
            case MemberKind::Opg: {
                c = new QFrame(inner);
                const QRect part(0, 0, g.width() / 2, g.height());
                if (m.kind == MemberKind::Opg)
                    for (int i = 0; i < m.options.size(); ++i)
                        (new QCheckBox(m.options[i], c))->setGeometry(0, i * 16, g.width(), 16);
                else
                    (m.kind == MemberKind::Chklbl ? static_cast<QWidget*>(new QCheckBox(c)) : new QLineEdit(c))->setGeometry(part.translated(part.width(), 0));
                if (!m.caption.isEmpty() || m.kind == MemberKind::Chklbl)
                    (new QLabel(m.caption, c))->setGeometry(part);
                break;
            }
            case MemberKind::Edt: c = new QTextEdit(inner); break;
            case MemberKind::Cmd: c = new QPushButton(m.caption, inner); break;
            case MemberKind::Shp: c = new QFrame(inner); break;
            default: c = new QLabel(m.caption, inner); break;
            }
            c->setGeometry(g);
            widgets += 1 + static_cast<int>(c->findChildren<QWidget*>().size());
        }
        area->setWidget(inner);
        benchmark::DoNotOptimize(w.grab());
        state.counters["widgets"] = widgets;
    }
}
BENCHMARK(BM_OperatorBareWidgets)->Arg(26)->Arg(27)->Arg(28)->Arg(30)->Arg(31)->Unit(benchmark::kMillisecond);

void BM_OperatorFormToPdf(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Fixture& f = fixture();
    f.select(n);
    QTemporaryDir out;
    for (auto _ : state) {
        const PaintResult r = writeLayoutPdf(operatorLayout(n), *f.s, out.filePath(QStringLiteral("form.pdf")));
        if (!r.ok)
            fail(r.message());
        state.counters["pages"] = r.pages;
    }
}
BENCHMARK(BM_OperatorFormToPdf)->Arg(26)->Arg(27)->Arg(28)->Arg(30)->Arg(31)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return talvika::bench::runWidgetBenchmarks(argc, argv, [] { gFixture.reset(); });
}
