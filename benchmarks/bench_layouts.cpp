// Speed of the layouts, each beside the same-run cost of the bare Qt equivalent:
// opening window 3 and showing its first screen against as many plain widgets, loading and
// checking every layout file, INDIVIDUAL_3 to PDF, data sheet 1's window against its members as bare
// widgets at the same places, and the eight data sheets into one PDF. Run by hand (offscreen):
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
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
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
        // Project 1's eight data sheets, every text slot filled, every box ticked.
        Cursor* fm = s->openTable(QStringLiteral("FM"), {}, Buffering::Table, QStringLiteral("KOMBI"));
        for (int n = 1; n <= 8; ++n) {
            QVariantMap row{{"RECNO", app->NeueNr("FM", "RECNO")}, {"PJ_KNUEPF", 1}, {"FM_TYP", 10 + n}};
            for (const Member& m : layoutByName(QStringLiteral("conprojekte_datenblatt_%1").arg(n))->members)
                if (m.isBound())
                    row.insert(m.bindingField(), m.isCheck() ? QVariant(true) : QVariant(m.bindingField().right(6)));
            fm->appendBlank();
            fm->replaceAll(row);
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

// Data sheet 1 (the largest) as its window shows it first, on its record.
void BM_Sheet1WindowFirstScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    const Layout* l = layoutByName(QStringLiteral("conprojekte_datenblatt_1"));
    f.s->cursor(QStringLiteral("FM"))->goTop();
    int inputs = 0;
    for (const Member& m : l->members)
        inputs += m.isBound();
    for (auto _ : state) {
        FormWindowInfo info;
        info.text = l->header;
        info.formName = l->formName;
        info.memberName = l->name;
        info.layoutName = l->name;
        info.noResize = true;
        FormWindow w(info, f.s.get(), info.text);
        w.resize(900, 800);
        w.Refresh();
        benchmark::DoNotOptimize(w.grab());
    }
    state.counters["inputs"] = inputs;
}
BENCHMARK(BM_Sheet1WindowFirstScreen)->Unit(benchmark::kMillisecond);

// Sheet 1's members as bare Qt widgets at the same places (a label beside each text box,
// plain frames for frames and rules, labels for texts and pictures), in a scroll area.
void BM_BareSheet1Widgets(benchmark::State& state)
{
    const Layout* l = layoutByName(QStringLiteral("conprojekte_datenblatt_1"));
    const double mm = 96 / 25.4;
    int widgets = 0;
    for (auto _ : state) {
        QWidget w;
        w.resize(900, 800);
        auto* scroll = new QScrollArea(&w);
        scroll->resize(900, 800);
        auto* inner = new QWidget;
        inner->resize(int(210 * mm), int(297 * mm));
        widgets = 0;
        for (const Member& m : l->members) {
            const QRect g = QRectF(m.at.rect.left() * mm, m.at.rect.top() * mm, std::max(1.0, m.at.rect.width() * mm),
                                   std::max(1.0, m.at.rect.height() * mm)).toRect();
            QWidget* c = nullptr;
            if (m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Txt) {
                if (!m.caption.isEmpty()) {
                    auto* lab = new QLabel(m.caption, inner);
                    lab->setGeometry(g.adjusted(0, 0, -g.width() / 2, 0));
                    ++widgets;
                }
                c = new QLineEdit(m.bindingField(), inner);
            } else if (m.isCheck()) {
                c = new QCheckBox(m.caption, inner);
            } else if (m.isFrame()) {
                auto* frame = new QFrame(inner);
                frame->setFrameShape(QFrame::Box);
                c = frame;
            } else {
                c = new QLabel(m.caption, inner);
            }
            c->setGeometry(g);
            ++widgets;
        }
        scroll->setWidget(inner);
        benchmark::DoNotOptimize(w.grab());
    }
    state.counters["widgets"] = widgets;
}
BENCHMARK(BM_BareSheet1Widgets)->Unit(benchmark::kMillisecond);

// The eight sheets one after the other into one PDF, each read from its own record.
void BM_EightSheetsToOnePdf(benchmark::State& state)
{
    QTemporaryDir out;
    Fixture& f = fixture();
    Cursor* fm = f.s->cursor(QStringLiteral("FM"));
    for (auto _ : state) {
        QPdfWriter pdf(out.filePath(QStringLiteral("DATENBLAETTER.pdf")));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(600);
        QPainter p(&pdf);
        int pages = 0;
        for (int n = 1; n <= 8; ++n) {
            if (!fm->locate([n](const RowRef& r) { return r.value(QStringLiteral("FM_TYP")).toInt() == 10 + n; }))
                fail(QStringLiteral("sheet record missing"));
            if (n > 1)
                pdf.newPage();
            const Layout* l = layoutByName(QStringLiteral("conprojekte_datenblatt_%1").arg(n));
            const PaintResult r = paintLayoutPages(*l, readLayoutValues(*l, *f.s), p, 600 / 25.4, [&] { return pdf.newPage(); });
            if (!r.ok)
                fail(r.message());
            pages += r.pages;
        }
        state.counters["pages"] = pages;
    }
}
BENCHMARK(BM_EightSheetsToOnePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return talvika::bench::runWidgetBenchmarks(argc, argv, [] { gFixture.reset(); });
}
