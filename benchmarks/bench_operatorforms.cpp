// Speed of operator forms 26, 27, 28, 30 and 31, each beside the same-run cost of its bare Qt
// equivalent: a window showing its first screen against as many plain widgets as the layout
// has members, and the form to PDF per page. Run by hand (offscreen):
//   ./bin/bench_operatorforms [--benchmark_filter=...]

#include "datasession.h"
#include "engine.h"
#include "formwindow.h"
#include "oapp.h"
#include "painter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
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
    std::fprintf(stderr, "bench_operatorforms: %s\n", qPrintable(what));
    std::exit(1);
}

const Layout& layoutOf(int n)
{
    const Layout* l = layoutByName(QStringLiteral("conindividual_%1").arg(n));
    if (!l)
        fail(QStringLiteral("kein Layout %1").arg(n));
    return *l;
}

// One program folder with a project whose form records hold a value in every text slot.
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
        s->openTable(QStringLiteral("INDI"), {}, Buffering::None, QStringLiteral("ID"));
        Cursor* pj = s->cursor(QStringLiteral("PJ"));
        pj->appendBlank();
        pj->replaceAll({{"RECNO", app->NeueNr("PJ", "RECNO")}, {"OBJEKTSTRASSE", "Baustraße 12"}});
    }
    // Makes the form's record current, filled once.
    void select(int n)
    {
        Cursor* indi = s->cursor(QStringLiteral("INDI"));
        if (!indi->locate([n](const RowRef& r) { return r.value(QStringLiteral("ID_FORM")).toInt() == n; })) {
            indi->appendBlank();
            QVariantMap values{{"ID", app->NeueNr("INDI", "ID")}, {"ID_FORM", n}};
            for (const Member& m : layoutOf(n).members)
                if (m.bindingTable() == QLatin1String("INDI") && (m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Edt))
                    values.insert(m.bindingField(), m.bindingField());
            indi->replaceAll(values);
        }
        s->select(QStringLiteral("INDI"));
    }
    ~Fixture() { goApp = nullptr; }
};
std::unique_ptr<Fixture> gFixture;

Fixture& fixture()
{
    if (!gFixture)
        gFixture = std::make_unique<Fixture>();
    return *gFixture;
}

void BM_WindowFirstScreen(benchmark::State& state)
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
    }
    state.counters["members"] = layoutOf(n).members.size();
}
BENCHMARK(BM_WindowFirstScreen)->Arg(26)->Arg(27)->Arg(28)->Arg(30)->Arg(31)->Unit(benchmark::kMillisecond);

// As many bare widgets as the layout has members (labels, line edits, check boxes), in a
// scroll area of the same window size, placed where the members stand.
void BM_BareWidgets(benchmark::State& state)
{
    const Layout& l = layoutOf(static_cast<int>(state.range(0)));
    const double mm = 96 / 25.4;
    for (auto _ : state) {
        QWidget w;
        w.resize(1000, 760);
        auto* area = new QScrollArea(&w);
        area->resize(1000, 760);
        auto* inner = new QWidget;
        inner->resize(qRound(210 * mm), qRound(l.pages * 303 * mm));
        for (const Member& m : l.members) {
            QWidget* c = m.isCheck() ? static_cast<QWidget*>(new QCheckBox(m.caption, inner))
                         : m.isInput() ? static_cast<QWidget*>(new QLineEdit(m.caption, inner))
                                       : static_cast<QWidget*>(new QLabel(m.caption, inner));
            const QRectF r = m.at.rect.translated(0, (m.at.page - 1) * 303);
            c->setGeometry(QRect(qRound(r.left() * mm), qRound(r.top() * mm), qRound(r.width() * mm), qRound(r.height() * mm)));
        }
        area->setWidget(inner);
        benchmark::DoNotOptimize(w.grab());
    }
}
BENCHMARK(BM_BareWidgets)->Arg(26)->Arg(27)->Arg(28)->Arg(30)->Arg(31)->Unit(benchmark::kMillisecond);

void BM_FormToPdf(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Fixture& f = fixture();
    f.select(n);
    QTemporaryDir out;
    int pages = 1;
    for (auto _ : state) {
        const PaintResult r = writeLayoutPdf(layoutOf(n), *f.s, out.filePath(QStringLiteral("form.pdf")));
        if (!r.ok)
            fail(r.message());
        pages = r.pages;
    }
    state.counters["pages"] = pages;  // the time per page is the time over this
}
BENCHMARK(BM_FormToPdf)->Arg(26)->Arg(27)->Arg(28)->Arg(30)->Arg(31)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return talvika::bench::runWidgetBenchmarks(argc, argv, [] { gFixture.reset(); });
}
