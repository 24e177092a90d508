// Speed of the letter form: a mail merge of 1,000 addressees into one .docx, and the
// .xlsx export of 100,000 customers through the form beside its raw floor (_Raw).
// Run by hand (offscreen unless QT_QPA_PLATFORM says otherwise):
//   ./bin/bench_letters [--benchmark_filter=...]

#include "customers.h"
#include "dialogs.h"
#include "docx.h"
#include "frmserienbrief.h"
#include "mailmerge.h"
#include "oapp.h"
#include "rawsqlite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// The program folder with 100,000 customers, made once for all sheet benchmarks.
struct SheetFixture {
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    SheetFixture()
    {
        app = std::make_unique<oApp>(dir.path());
        goApp = app.get();
        if (!app->My1Time() || !app->ProfilCheck())
            fail(QStringLiteral("no program folder: ") + app->lastError());
        fillCustomers("bench_letters", app->database());
    }
};
SheetFixture& sheetFixture()
{
    static SheetFixture f;
    return f;
}

// The whole "Excel-Tabelle" run of the form over all 100,000 customers.
void BM_Sheet100000(benchmark::State& state)
{
    SheetFixture& fx = sheetFixture();
    Dialogs::clear();  // messages answered with their defaults
    DataSession session(fx.app->database(), CompareMode::Prefix);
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
        f.txtExcel->setText(fx.dir.filePath(QStringLiteral("kunden%1.xlsx").arg(++n)));
        f.Ausfuehren();
        if (f.lastDocument.isEmpty())
            fail(QStringLiteral("sheet not written: ") + Dialogs::shown().join(QLatin1Char('\n')));
        QFile::remove(f.lastDocument);
    }
}
// Argument 0: the letter cursor the Word ways build (the sheet no longer does); 1: the whole run.
BENCHMARK(BM_Sheet100000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Its floor: the SQLite C API's statement streamed into libxlsxwriter (constant memory), the
// same cells, types, header and widths, no code of ours on the path.
void BM_Sheet100000_Raw(benchmark::State& state)
{
    SheetFixture& fx = sheetFixture();
    const TableDef* kv = tableDef(QStringLiteral("KV"));
    enum Kind { Text, Code, Number, Date, Logical };
    QStringList select;
    QList<Kind> kinds;
    QList<QByteArray> names;
    for (const FieldDef& f : kv->fields) {
        select << QLatin1Char('"') + f.name + QLatin1Char('"');
        const QString u = f.name.toUpper();
        const bool code = u == QLatin1String("RECNO") || u.endsWith(QLatin1String("KNUEPF")) || u.endsWith(QLatin1String("_ID")) || u.endsWith(QLatin1String("NR"));
        kinds << (f.type == FieldType::Integer ? (code ? Code : Number)
                  : f.type == FieldType::Numeric ? Number
                  : f.type == FieldType::Date    ? Date
                  : f.type == FieldType::Logical ? Logical
                                                 : Text);
        names << f.name.toUtf8();
    }
    const char* post[] = {"''", "''", "trim(VORNAME) || CASE WHEN trim(NACHNAME) <> '' THEN ' ' ELSE '' END || trim(NACHNAME)", "''", "''",
                          "trim(STRASSE)", "trim(PLZ_ORT)", "trim(ORT)",
                          "CASE WHEN upper(substr(trim(LAND), 1, 11)) = 'DEUTSCHLAND' THEN '' ELSE trim(LAND) END"};
    const char* postNames[] = {"POSTANREDE", "POSTTITEL", "POSTZEILE1", "POSTZEILE2", "POSTZEILE3", "POSTSTRASSE", "POSTPLZ", "POSTORT", "POSTLAND"};
    for (int i = 0; i < 9; ++i) {
        select << QStringLiteral("substr(%1, 1, 80) AS %2").arg(QLatin1String(post[i]), QLatin1String(postNames[i]));
        kinds << Text;
        names << postNames[i];
    }
    const QByteArray sql = QStringLiteral("SELECT %1 FROM main.KV WHERE \"%2\" = 0 ORDER BY \"%3\"")
                               .arg(select.join(QStringLiteral(", ")), QLatin1String(kDeletedColumn), QLatin1String(kRecnoColumn))
                               .toUtf8();
    RawDb raw(fx.app->database().filePath());
    sqlite3_stmt* st = raw.prepare(sql.toStdString());
    int n = 0;
    const QByteArray tmp = fx.dir.path().toUtf8();
    for (auto _ : state) {
        const QByteArray path = fx.dir.filePath(QStringLiteral("roh%1.xlsx").arg(++n)).toUtf8();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmp.constData());
        lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "kunden");
        lxw_format* dateFormat = workbook_add_format(wb);
        format_set_num_format(dateFormat, "dd.mm.yyyy");
        lxw_format* textFormat = workbook_add_format(wb);
        format_set_num_format(textFormat, "@");
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        worksheet_freeze_panes(ws, 1, 0);
        std::vector<int> widths(size_t(kinds.size()), 0);
        for (int c = 0; c < kinds.size(); ++c) {
            worksheet_write_string(ws, 0, lxw_col_t(c), names[c].constData(), bold);
            widths[size_t(c)] = int(names[c].size()) + 2;
        }
        lxw_row_t row = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++row;
            for (int c = 0; c < kinds.size(); ++c) {
                const lxw_col_t xc = lxw_col_t(c);
                int shown = 0;
                switch (kinds[c]) {
                case Text: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    if (t && *t) {
                        shown = std::min(60, sqlite3_column_bytes(st, c));
                        worksheet_write_string(ws, row, xc, t, textFormat);
                    }
                    break;
                }
                case Code: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    shown = sqlite3_column_bytes(st, c);
                    worksheet_write_string(ws, row, xc, t ? t : "0", textFormat);
                    break;
                }
                case Number: shown = 12; worksheet_write_number(ws, row, xc, sqlite3_column_double(st, c), nullptr); break;
                case Logical: shown = 6; worksheet_write_boolean(ws, row, xc, sqlite3_column_int(st, c), nullptr); break;
                case Date: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    int y = 0, m = 0, d = 0;
                    if (t && std::sscanf(t, "%d-%d-%d", &y, &m, &d) == 3) {
                        lxw_datetime dt{y, m, d, 0, 0, 0};
                        shown = 10;
                        worksheet_write_datetime(ws, row, xc, &dt, dateFormat);
                    }
                    break;
                }
                }
                widths[size_t(c)] = std::max(widths[size_t(c)], shown);
            }
        }
        sqlite3_reset(st);
        for (int c = 0; c < kinds.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(double(widths[size_t(c)]) + 1, 6.0, 60.0), nullptr);
        if (workbook_close(wb) != LXW_NO_ERROR || row != lxw_row_t(kRows))
            fail(QStringLiteral("raw sheet not written"));
        QFile::remove(QString::fromUtf8(path));
    }
}
BENCHMARK(BM_Sheet100000_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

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
