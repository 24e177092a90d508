// Speed of the layouts, each beside the same-run cost of the bare Qt equivalent:
// opening window 3 or a sheet window and showing its first screen against as many plain
// widgets, loading and checking every layout file, INDIVIDUAL_3 (also with values of 100,000
// characters) and the whole form set to PDF. Run by hand (offscreen):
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
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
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
        // The project's main record and its eight data sheets.
        Cursor* fm = s->openTable(QStringLiteral("FM"), {}, Buffering::Table, QStringLiteral("KOMBI"));
        for (int type : {1, 11, 12, 13, 14, 15, 16, 17, 18}) {
            fm->appendBlank();
            fm->replaceAll({{"RECNO", app->NeueNr("FM", "RECNO")}, {"PJ_KNUEPF", pj->value("RECNO")}, {"FM_TYP", type},
                            {"FM_FELD01", QStringLiteral("Wert %1").arg(type)}, {"ZS01", "Sauna-Ofen"}, {"CHECK02", true}});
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
    }
}
BENCHMARK(BM_Window3FirstScreen)->Unit(benchmark::kMillisecond);

// The same number of bare widgets (line edits and check boxes) in a scroll area.
void bareWidgets(benchmark::State& state, int count)
{
    for (auto _ : state) {
        QWidget w;
        w.resize(900, 800);
        QWidget* inner = new QWidget(&w);
        inner->resize(794, 2268);
        for (int i = 0; i < count; ++i) {
            QWidget* c = i % 2 ? static_cast<QWidget*>(new QLineEdit(QStringLiteral("Wert %1").arg(i), inner))
                               : static_cast<QWidget*>(new QCheckBox(QStringLiteral("Feld %1").arg(i), inner));
            c->setGeometry(10 + (i % 6) * 125, 10 + (i / 6) * 24, 120, 20);
        }
        benchmark::DoNotOptimize(w.grab());
    }
    state.counters["members"] = count;
}

// 216 members, as window 3 has.
void BM_BareWidgets216(benchmark::State& state) { bareWidgets(state, 216); }
BENCHMARK(BM_BareWidgets216)->Unit(benchmark::kMillisecond);

// The sheet window measured: the first data sheet whose layout is built, else the older sheet.
int measuredSheetType()
{
    for (int type : {11, 12, 13, 14, 15, 16, 17, 18})
        if (sheetWindowInfo(type))
            return type;
    return 1;
}

void BM_SheetWindowFirstScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    const int type = measuredSheetType();
    const FormWindowInfo* info = sheetWindowInfo(type);
    if (!info)
        fail(QStringLiteral("no sheet layout"));
    Cursor* fm = f.s->cursor(QStringLiteral("FM"));
    fm->locate([type](const RowRef& r) { return r.value(QStringLiteral("FM_TYP")).toInt() == type; });
    for (auto _ : state) {
        FormWindow w(*info, f.s.get(), info->text);
        w.resize(900, 800);
        w.Refresh();
        benchmark::DoNotOptimize(w.grab());
    }
    state.counters["fmType"] = type;
    state.counters["members"] = double(layoutByName(info->layoutName)->members.size());
}
BENCHMARK(BM_SheetWindowFirstScreen)->Unit(benchmark::kMillisecond);

// As many bare widgets as the measured sheet has members.
void BM_BareWidgetsLikeSheet(benchmark::State& state)
{
    const FormWindowInfo* info = sheetWindowInfo(measuredSheetType());
    bareWidgets(state, info ? int(layoutByName(info->layoutName)->members.size()) : 0);
}
BENCHMARK(BM_BareWidgetsLikeSheet)->Unit(benchmark::kMillisecond);

// Every catalogue form's window (argument: its number) against as many bare widgets as its
// layout has members, and the form to PDF (the time per page is the time over its pages).
void BM_CatalogueWindow(benchmark::State& state)
{
    Fixture& f = fixture();
    const FormWindowInfo* info = formWindowInfo(int(state.range(0)));
    for (auto _ : state) {
        FormWindow w(*info, f.s.get(), info->text);
        w.resize(900, 800);
        w.Refresh();
        benchmark::DoNotOptimize(w.grab());
    }
    state.counters["members"] = double(layoutByName(info->layoutName)->members.size());
}
BENCHMARK(BM_CatalogueWindow)->DenseRange(1, 37)->Unit(benchmark::kMillisecond);

// A form's members made of bare Qt widgets, part for part (a captioned box is a frame with a
// label and a line edit, a captioned check box a frame with a check box and a label), placed
// where the members stand at the scale the window shows them, in a scroll area of its size.
void BM_CatalogueBare(benchmark::State& state)
{
    const FormWindowInfo* info = formWindowInfo(int(state.range(0)));
    const Layout& l = *layoutByName(info->layoutName);
    // A scaled window fits the page to its width; a no-resize one shows it at its designed size.
    const double mm = info->noResize ? 96 / 25.4 : (900 - 40) / 210.0;
    int widgets = 0;
    for (auto _ : state) {
        QWidget w;
        w.resize(900, 800);
        auto* area = new QScrollArea(&w);
        area->resize(900, 800);
        auto* inner = new QWidget;
        inner->resize(qRound(210 * mm), qRound(l.pages * 303 * mm));
        widgets = 0;
        for (const Member& m : l.members) {
            const QRectF r = m.at.rect.translated(0, (m.at.page - 1) * 303);
            const QRect g(qRound(r.left() * mm), qRound(r.top() * mm), qRound(r.width() * mm), qRound(r.height() * mm));
            QWidget* c = nullptr;
            switch (m.kind) {
            case MemberKind::Txtlbl:
            case MemberKind::Chklbl:
            case MemberKind::Chkmitstring:
            case MemberKind::Cbolbl:
            case MemberKind::Opg: {
                c = new QFrame(inner);
                const QRect part(0, 0, g.width() / 2, g.height());
                if (m.kind == MemberKind::Opg)
                    for (int i = 0; i < m.options.size(); ++i)
                        (new QCheckBox(m.options[i], c))->setGeometry(0, i * 16, g.width(), 16);
                else if (m.kind == MemberKind::Cbolbl)
                    (new QComboBox(c))->setGeometry(part.translated(part.width(), 0));
                else
                    (m.kind == MemberKind::Txtlbl ? static_cast<QWidget*>(new QLineEdit(c)) : new QCheckBox(c))
                        ->setGeometry(part.translated(part.width(), 0));
                if (!m.caption.isEmpty() || m.kind != MemberKind::Txtlbl)
                    (new QLabel(m.caption, c))->setGeometry(part);
                break;
            }
            case MemberKind::Txt: c = new QLineEdit(inner); break;
            case MemberKind::Chk: c = new QCheckBox(m.caption, inner); break;
            case MemberKind::Cbo: c = new QComboBox(inner); break;
            case MemberKind::Edt: c = new QTextEdit(inner); break;
            case MemberKind::Cmd: c = new QPushButton(m.caption, inner); break;
            case MemberKind::Shp:
            case MemberKind::Shape: {
                auto* frame = new QFrame(inner);
                frame->setFrameShape(QFrame::Box);
                c = frame;
                break;
            }
            default: c = new QLabel(m.caption, inner); break;
            }
            c->setGeometry(g);
            widgets += 1 + int(c->findChildren<QWidget*>().size());
        }
        area->setWidget(inner);
        benchmark::DoNotOptimize(w.grab());
    }
    state.counters["widgets"] = widgets;
}
BENCHMARK(BM_CatalogueBare)->DenseRange(1, 37)->Unit(benchmark::kMillisecond);

void BM_CatalogueToPdf(benchmark::State& state)
{
    QTemporaryDir out;
    const Layout* l = layoutByName(formWindowInfo(int(state.range(0)))->layoutName);
    int pages = 1;
    for (auto _ : state) {
        const PaintResult r = writeLayoutPdf(*l, *fixture().s, out.filePath(QStringLiteral("form.pdf")));
        if (!r.ok)
            fail(r.message());
        pages = std::max(1, r.pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CatalogueToPdf)->DenseRange(1, 37)->Unit(benchmark::kMillisecond);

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

// INDIVIDUAL_3 with a value of 100,000 characters in every box (as another tool may store them):
// the painter lays out only what can fit, so this costs about what a normal form costs.
void BM_Individual3LongValuesToPdf(benchmark::State& state)
{
    QTemporaryDir out;
    const Layout* l = layoutByName(QStringLiteral("conindividual_3"));
    LayoutValues values;
    const QString longValue(100000, QLatin1Char('x'));
    for (const Member& m : l->members)
        if (m.isBound() && m.kind != MemberKind::Edt && !m.isCheck())
            values.byBinding.insert(m.binding, longValue);
    for (auto _ : state) {
        QPdfWriter writer(out.filePath(QStringLiteral("long.pdf")));
        writer.setResolution(300);
        QPainter p(&writer);
        const PaintResult r = paintLayoutPages(*l, values, p, writer.logicalDpiX() / 25.4, [&writer] { return writer.newPage(); });
        if (!r.ok)
            fail(r.message());
    }
    state.counters["boxes"] = values.byBinding.size();
}
BENCHMARK(BM_Individual3LongValuesToPdf)->Unit(benchmark::kMillisecond);

// The form set into one PDF: registration, commissioning and the eight data sheets, each read
// on its own record and drawn one after the other. A sheet whose layout is not built yet is
// stood in for by the older registration sheet (two pages, every slot), so the figure is an
// upper bound until all sheets exist.
void BM_FormSetToOnePdf(benchmark::State& state)
{
    Fixture& f = fixture();
    QTemporaryDir out;
    Cursor* indi = f.s->cursor(QStringLiteral("INDI"));
    Cursor* fm = f.s->cursor(QStringLiteral("FM"));
    const Layout* older = layoutForFmType(1);
    int standIns = 0, pages = 0;
    for (auto _ : state) {
        standIns = 0;
        pages = 0;
        QPdfWriter pdf(out.filePath(QStringLiteral("Formularsatz.pdf")));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        QPainter p(&pdf);
        bool first = true;
        const auto draw = [&](const Layout& l) {
            if (!first)
                pdf.newPage();
            first = false;
            const PaintResult r = paintLayoutPages(l, readLayoutValues(l, *f.s), p, 300 / 25.4, [&pdf] { return pdf.newPage(); });
            if (!r.ok)
                fail(r.message());
            pages += r.pages;
        };
        for (int n : {2, 3}) {
            indi->goTop();
            draw(*layoutByName(formWindowInfo(n)->layoutName));
        }
        for (int type = 11; type <= 18; ++type) {
            fm->locate([type](const RowRef& r) { return r.value(QStringLiteral("FM_TYP")).toInt() == type; });
            const Layout* sheet = layoutForFmType(type);
            if (!sheet) {
                sheet = older;
                ++standIns;
            }
            draw(*sheet);
        }
        p.end();
    }
    state.counters["pages"] = pages;
    state.counters["standIns"] = standIns;
}
BENCHMARK(BM_FormSetToOnePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return talvika::bench::runWidgetBenchmarks(argc, argv, [] { gFixture.reset(); });
}
