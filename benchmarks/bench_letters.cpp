// Speed of the letter form: a mail merge of 1,000 addressees into one .docx, and the
// .xlsx export of 100,000 customers through the form (cursor and sheet).
// Run by hand (offscreen unless QT_QPA_PLATFORM says otherwise):
//   ./bin/bench_letters [--benchmark_filter=...]

#include "customers.h"
#include "dialogs.h"
#include "docx.h"
#include "frmserienbrief.h"
#include "mailmerge.h"
#include "oapp.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace talvika;
using namespace talvika::bench;

namespace {

void fail(const QString& what) { bench::fail("bench_letters", what); }

QString field(const QString& name)
{
    return QStringLiteral("<w:fldSimple w:instr=\" MERGEFIELD %1 \"><w:r><w:t>«%1»</w:t></w:r></w:fldSimple>").arg(name);
}

// A one-page letter: address block, salutation and a few paragraphs of text.
docx::Package letterTemplate()
{
    QString body;
    for (const char* f : {"POSTZEILE1", "POSTSTRASSE"})
        body += QStringLiteral("<w:p>") + field(QString::fromLatin1(f)) + QStringLiteral("</w:p>");
    body += QStringLiteral("<w:p>") + field(QStringLiteral("POSTPLZ")) + QStringLiteral("<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>")
        + field(QStringLiteral("POSTORT")) + QStringLiteral("</w:p>");
    body += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">Sehr geehrte Damen und Herren, </w:t></w:r>") + field(QStringLiteral("NACHNAME"))
        + QStringLiteral("</w:p>");
    for (int i = 0; i < 8; ++i)
        body += docx::paragraph(QStringLiteral("Wir freuen uns, Ihnen den Netzanschluss Ihrer Anlage in der Straße bestätigen zu können. ").repeated(3));
    return docx::newDocument(body);
}

void BM_Merge1000(benchmark::State& state)
{
    const docx::Package tpl = letterTemplate();
    MergeData data;
    data.columns = QStringList{"NACHNAME", "POSTZEILE1", "POSTSTRASSE", "POSTPLZ", "POSTORT"};
    const auto& rows = customerRows();
    for (int i = 0; i < 1000; ++i) {
        const QVariantList& r = rows[i];
        data.rows << QStringList{r[2].toString(), r[3].toString() + QLatin1Char(' ') + r[2].toString(), r[5].toString(), r[6].toString(),
                                 r[7].toString()};
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serienbrief.docx"));
    for (auto _ : state) {
        docx::Package p = tpl;
        if (!mergeDocument(p, data).ok || !p.save(path))
            fail(QStringLiteral("merge failed"));
    }
}
BENCHMARK(BM_Merge1000)->Unit(benchmark::kMillisecond);

// The whole "Excel-Tabelle" run of the form over all 100,000 customers.
void BM_Sheet100000(benchmark::State& state)
{
    QTemporaryDir dir;
    auto app = std::make_unique<oApp>(dir.path());
    goApp = app.get();
    if (!app->My1Time() || !app->ProfilCheck())
        fail(QStringLiteral("no program folder: ") + app->lastError());
    fillCustomers("bench_letters", app->database());
    Dialogs::clear();  // messages answered with their defaults
    DataSession session(app->database(), CompareMode::Prefix);
    session.openTable(QStringLiteral("KV"));
    cusWord request = letterRequest(LetterFor::Customer);
    request.nID = 0;
    int n = 0;
    const bool cursorOnly = state.range(0) == 0;
    for (auto _ : state) {
        frmSerienbrief f(request, &session);
        if (cursorOnly) {
            if (!f.CreateCursor())
                fail(QStringLiteral("no cursor"));
            continue;
        }
        f.txtExcel->setText(dir.filePath(QStringLiteral("kunden%1.xlsx").arg(++n)));
        f.Ausfuehren();
        if (f.lastDocument.isEmpty())
            fail(QStringLiteral("sheet not written: ") + Dialogs::shown().join(QLatin1Char('\n')));
    }
    goApp = nullptr;
}
// Argument 0: building the letter cursor alone; 1: the whole run.
BENCHMARK(BM_Sheet100000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
