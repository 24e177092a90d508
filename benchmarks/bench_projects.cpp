// Speed of the project form on 100,000 projects with their customers: showing the project
// grid (beside a bare QTableView over the same rows, loaded the cheapest way), one keystroke
// of the type-ahead search, New and Copy of a project with 20 form and 20 item rows (each
// beside its _Raw floor: the same rows in one durable transaction through the SQLite C API),
// and PJ_AUFWAND with 1,000 items written to PDF. Run by hand (offscreen unless QT_QPA_PLATFORM says otherwise):
//   ./bin/bench_projects [--benchmark_filter=...]

#include "customers.h"
#include "database.h"
#include "dialogs.h"
#include "frmprojekte.h"
#include "oapp.h"
#include "oprint.h"
#include "reports.h"
#include "sqlite.h"
#include "rawsqlite.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QTemporaryDir>
#include "widgetbench.h"
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string>
#include <cstdio>
#include <memory>

using namespace talvika;
using namespace talvika::bench;

namespace {

using bench::PaintSpy;

void fail(const QString& what) { bench::fail("bench_projects", what); }

constexpr int kSource = kRows + 1;      // the project New and Copy start from, 20 forms and 20 items
constexpr int kReport = kRows + 2;      // the project with 1,000 items

void append(Database& db, const QString& table, const QStringList& fields, const QList<QVariantList>& rows)
{
    BulkAppender a(db, *tableDef(table), fields);
    for (const auto& r : rows)
        if (!a.isValid() || !a.append(r))
            fail(table + QStringLiteral(": ") + a.error());
    if (!a.commit())
        fail(table + QStringLiteral(": ") + a.error());
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    Fixture()
    {
        app = std::make_unique<oApp>(dir.path());
        if (!dir.isValid() || !app->My1Time() || !app->ProfilCheck())
            fail(QStringLiteral("no program folder: ") + app->lastError());
        Database& db = app->database();
        fillCustomers("bench_projects", db);
        QList<QVariantList> projects, forms, items;
        const auto& customers = customerRows();
        for (int i = 1; i <= kRows; ++i) {
            const QVariantList& k = customers[i - 1];
            // A site near the customer's: same town, another number.
            const QString street = k[5].toString().section(QLatin1Char(' '), 0, -2) + QStringLiteral(" %1").arg(i % 97 + 1);
            projects << QVariantList{i, i, street, k[6], k[7],
                                     QStringLiteral("Flur %1").arg(i % 311), QStringLiteral("Z-%1").arg(i), QDate(2024, 1, 1).addDays(i % 700)};
            forms << QVariantList{i, i, 1};
        }
        projects << QVariantList{kSource, 1, QStringLiteral("Quellweg 1"), QStringLiteral("12345"), QStringLiteral("Au"), QString(), QString(),
                                 QDate(2024, 1, 1)}
                 << QVariantList{kReport, 2, QStringLiteral("Berichtsweg 2"), QStringLiteral("12345"), QStringLiteral("Au"), QString(), QString(),
                                 QDate(2024, 1, 1)};
        for (int i = 0; i < 20; ++i)
            forms << QVariantList{kRows + 1 + i, kSource, i == 0 ? 1 : 11 + i % 8};
        for (int i = 0; i < 20; ++i)
            items << QVariantList{1 + i, kSource, i + 1, 1.5, QStringLiteral("Std."), QStringLiteral("Arbeit %1").arg(i), 48.5};
        for (int i = 0; i < 1000; ++i)
            items << QVariantList{21 + i, kReport, i + 1, 2.25, QStringLiteral("St."), QStringLiteral("Material %1").arg(i), 12.34};
        append(db, QStringLiteral("PJ"),
               {QStringLiteral("RECNO"), QStringLiteral("KV_KNUEPF"), QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"),
                QStringLiteral("OBJEKTORT"), QStringLiteral("OBJEKTFLUR"), QStringLiteral("OBJEKTEVUNR"), QStringLiteral("ANGELEGT")},
               projects);
        append(db, QStringLiteral("FM"), {QStringLiteral("RECNO"), QStringLiteral("PJ_KNUEPF"), QStringLiteral("FM_TYP")}, forms);
        append(db, QStringLiteral("KVWERT"),
               {QStringLiteral("WT_RECNO"), QStringLiteral("PJ_KNUEPF"), QStringLiteral("WT_ORDER"), QStringLiteral("WT_MENGE"),
                QStringLiteral("WT_EINHEIT"), QStringLiteral("WT_BESCHREIBUNG"), QStringLiteral("WT_NETTO")},
               items);
        registerReports();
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

void showAndPaint(QWidget* window, QWidget* viewport)
{
    PaintSpy spy(viewport);
    window->resize(1200, 800);
    window->show();
    for (int round = 0; round < 20 && spy.paints == 0; ++round)
        QApplication::processEvents();
    if (spy.paints == 0)
        window->grab();
    if (spy.paints == 0)
        fail(QStringLiteral("the grid was never painted"));
}

void BM_ProjectGridShow(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        auto f = std::make_unique<frmProjekte>();
        showAndPaint(f.get(), f->grdProjekte->viewport());
        state.PauseTiming();
        if (f->table()->rowCount() != kRows + 2 || f->grdProjekte->model()->index(0, 7).data().toString().isEmpty())
            state.SkipWithError("the grid does not show every project with its customer");
        f.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectGridShow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same eight columns, read in one query into memory and shown by a plain model.
class BareModel : public QAbstractTableModel {
public:
    QVector<std::array<QString, 8>> rows;
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 8; }
    QVariant data(const QModelIndex& i, int role) const override { return role == Qt::DisplayRole ? QVariant(rows[i.row()][i.column()]) : QVariant(); }
};

void BM_BareTableViewShow(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        auto model = std::make_unique<BareModel>();
        SqliteConnection& conn = fx.app->database().connection();
        QHash<qint64, QString> surnames;
        Statement kv(conn, QStringLiteral("SELECT RECNO, NACHNAME FROM main.KV WHERE _DELETED = 0"));
        while (kv.step())
            surnames.insert(kv.value(0).toLongLong(), kv.value(1).toString());
        Statement st(conn, QStringLiteral("SELECT OBJEKTSTRASSE, OBJEKTPLZ, OBJEKTORT, ANSCHLUSSNUTZER, OBJEKTFLUR, OBJEKTBAUGEBIET, "
                                          "OBJEKTEVUNR, KV_KNUEPF FROM main.PJ WHERE _DELETED = 0 ORDER BY OBJEKTSTRASSE"));
        while (st.step()) {
            std::array<QString, 8> r;
            for (int c = 0; c < 7; ++c)
                r[c] = st.value(c).toString();
            r[7] = surnames.value(st.value(7).toLongLong());
            model->rows.push_back(r);
        }
        QTableView view;
        view.setModel(model.get());
        showAndPaint(&view, view.viewport());
        state.PauseTiming();
        if (model->rows.size() < kRows)
            state.SkipWithError("the bare view misses rows");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareTableViewShow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectTypeAheadKeystroke(benchmark::State& state)
{
    fixture();
    frmProjekte f;
    showAndPaint(&f, f.grdProjekte->viewport());
    f.grdProjekte->setFocus();
    f.grdProjekte->setCurrentIndex(f.grdProjekte->model()->index(0, 0));
    static qint64 now = 1'000'000;
    const auto realClock = ingrid::clock;
    ingrid::clock = [] { return now; };
    static const std::array<std::pair<Qt::Key, char>, 5> keys = {
        {{Qt::Key_H, 'h'}, {Qt::Key_S, 's'}, {Qt::Key_G, 'g'}, {Qt::Key_B, 'b'}, {Qt::Key_L, 'l'}}};
    size_t i = 0;
    for (auto _ : state) {
        const auto& [key, letter] = keys[i++ % keys.size()];
        now += 2000;  // each key a new search
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(QLatin1Char(letter)));
        QCoreApplication::sendEvent(f.grdProjekte, &down);
        QApplication::processEvents();
        state.PauseTiming();
        if (!f.table()->value(QStringLiteral("OBJEKTSTRASSE")).toString().startsWith(QChar::fromLatin1(letter).toUpper()))
            state.SkipWithError("the type-ahead did not land on the letter");
        state.ResumeTiming();
    }
    ingrid::clock = realClock;
}
BENCHMARK(BM_ProjectTypeAheadKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewProject(benchmark::State& state)
{
    fixture();
    frmProjekte f({kSource});
    for (auto _ : state) {
        if (!f.NewProject() || !f.storeChanges())
            state.SkipWithError("no new project");
    }
}
BENCHMARK(BM_NewProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The key counters of NUMMER, as the raw floors take them: set up to the highest key, then
// counted on inside the floor's transaction.
struct RawKeys {
    RawDb& raw;
    sqlite3_stmt* key;
    explicit RawKeys(RawDb& r) : raw(r), key(r.prepare("UPDATE main.NUMMER SET ID = ID + ? WHERE ALIAS = ? RETURNING ID"))
    {
        raw.exec("INSERT INTO main.NUMMER (ALIAS, ID) SELECT a, 0 FROM (SELECT 'PJ' AS a UNION ALL SELECT 'FM' UNION ALL SELECT 'KVWERT') "
                 "WHERE a NOT IN (SELECT ALIAS FROM main.NUMMER);"
                 "UPDATE main.NUMMER SET ID = max(ID, (SELECT max(RECNO) FROM main.PJ)) WHERE ALIAS = 'PJ';"
                 "UPDATE main.NUMMER SET ID = max(ID, (SELECT max(RECNO) FROM main.FM)) WHERE ALIAS = 'FM';"
                 "UPDATE main.NUMMER SET ID = max(ID, (SELECT max(WT_RECNO) FROM main.KVWERT)) WHERE ALIAS = 'KVWERT';");
    }
    // The last of count new keys.
    sqlite3_int64 next(const char* alias, int count)
    {
        sqlite3_bind_int(key, 1, count);
        sqlite3_bind_text(key, 2, alias, -1, SQLITE_STATIC);
        return raw.run(key);
    }
};

// The floor of New: both key counters, the PJ row and the main FM row in one durable transaction.
void BM_NewProject_Raw(benchmark::State& state)
{
    Fixture& fx = fixture();
    RawDb raw(fx.app->database().filePath());
    RawKeys keys(raw);
    sqlite3_stmt* project = raw.prepare("INSERT INTO main.PJ (RECNO, ANGELEGT) VALUES (?, date('now'))");
    sqlite3_stmt* form = raw.prepare("INSERT INTO main.FM (RECNO, FM_TYP, PJ_KNUEPF) VALUES (?, 1, ?)");
    for (auto _ : state) {
        raw.exec("BEGIN IMMEDIATE");
        const sqlite3_int64 pj = keys.next("PJ", 1);
        const sqlite3_int64 fm = keys.next("FM", 1);
        sqlite3_bind_int64(project, 1, pj);
        raw.run(project);
        sqlite3_bind_int64(form, 1, fm);
        sqlite3_bind_int64(form, 2, pj);
        raw.run(form);
        raw.exec("COMMIT");
    }
}
BENCHMARK(BM_NewProject_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyProject(benchmark::State& state)
{
    Fixture& fx = fixture();
    frmProjekte f({kSource});
    const int before = fx.app->database().connection().scalar(QStringLiteral("SELECT count(*) FROM main.KVWERT")).toInt();
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.table()->seek(kSource, QStringLiteral("RECNO"));
        Dialogs::answer(QMessageBox::Yes);
        state.ResumeTiming();
        if (!f.copyProject())
            state.SkipWithError("no copy");
        ++copies;
    }
    const int after = fx.app->database().connection().scalar(QStringLiteral("SELECT count(*) FROM main.KVWERT")).toInt();
    if (after - before != copies * 20)
        state.SkipWithError("a copy lacks its items");
}
BENCHMARK(BM_CopyProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of Copy: the key counters, the project row, its 20 form and 20 item rows copied by
// INSERT ... SELECT in one durable transaction.
void BM_CopyProject_Raw(benchmark::State& state)
{
    Fixture& fx = fixture();
    RawDb raw(fx.app->database().filePath());
    // Every stored column but the physical record number, from the table itself.
    auto columns = [&raw](const char* table) {
        std::vector<std::string> cols;
        sqlite3_stmt* info = raw.prepare(std::string("SELECT name FROM pragma_table_info('") + table + "')");
        while (sqlite3_step(info) == SQLITE_ROW) {
            const std::string c = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
            if (c != "_RECNO")
                cols.push_back(c);
        }
        sqlite3_reset(info);
        return cols;
    };
    // INSERT INTO t (cols) SELECT cols FROM t WHERE link = ?, with some columns replaced.
    auto copySql = [&](const char* table, const char* where, const std::map<std::string, std::string>& replaced) {
        std::string into, select;
        for (const std::string& c : columns(table)) {
            into += (into.empty() ? "" : ", ") + ("\"" + c + "\"");
            auto it = replaced.find(c);
            select += (select.empty() ? "" : ", ") + (it == replaced.end() ? "\"" + c + "\"" : it->second);
        }
        return raw.prepare(std::string("INSERT INTO main.") + table + " (" + into + ") SELECT " + select + " FROM main." + table + " WHERE "
                           + where);
    };
    RawKeys keys(raw);
    sqlite3_stmt* project = copySql("PJ", "RECNO = ?2 AND _DELETED = 0", {{"RECNO", "?1"}, {"ANGELEGT", "date('now')"}, {"ERLEDIGT", "0"}});
    sqlite3_stmt* forms = copySql("FM", "_DELETED = 0 AND _K_KOMBI >= printf('%010d', ?2) AND _K_KOMBI < printf('%010d:', ?2) ORDER BY _RECNO",
                                  {{"RECNO", "?3 + row_number() OVER (ORDER BY _RECNO)"}, {"PJ_KNUEPF", "?1"},
                                   {"_K_KOMBI", "printf('%010d%02d', ?1, FM_TYP)"}});
    sqlite3_stmt* items = copySql("KVWERT", "PJ_KNUEPF = ?2 AND _DELETED = 0 ORDER BY _RECNO",
                                  {{"WT_RECNO", "?3 + row_number() OVER (ORDER BY _RECNO)"}, {"PJ_KNUEPF", "?1"}});
    auto copy = [&](sqlite3_stmt* st, sqlite3_int64 copyKey, sqlite3_int64 firstKey) {
        sqlite3_bind_int64(st, 1, copyKey);
        sqlite3_bind_int64(st, 2, kSource);
        if (firstKey)
            sqlite3_bind_int64(st, 3, firstKey);
        raw.run(st);
        return sqlite3_changes(raw.handle());
    };
    for (auto _ : state) {
        raw.exec("BEGIN IMMEDIATE");
        const sqlite3_int64 pj = keys.next("PJ", 1);
        const sqlite3_int64 fm = keys.next("FM", 20) - 20;
        const sqlite3_int64 wt = keys.next("KVWERT", 20) - 20;
        const int copied = copy(project, pj, 0) + copy(forms, pj, fm) + copy(items, pj, wt);
        raw.exec("COMMIT");
        if (copied != 41) {
            state.SkipWithError(("the raw copy made " + std::to_string(copied) + " rows, not 41").c_str());
            break;
        }
    }
}
BENCHMARK(BM_CopyProject_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AufwandToPdf(benchmark::State& state)
{
    Fixture& fx = fixture();
    DataSession s(fx.app->database(), CompareMode::Prefix);
    Cursor* pj = s.openTable(QStringLiteral("PJ"), {}, Buffering::Row, QStringLiteral("RECNO"));
    s.openTable(QStringLiteral("KV"), {}, Buffering::Row, QStringLiteral("RECNO"));
    s.setRelation(QStringLiteral("PJ"), QStringLiteral("KV_KNUEPF"), QStringLiteral("KV"), QStringLiteral("RECNO"));
    Cursor* items = s.openView(QStringLiteral("VKVWERT"), QStringLiteral("vKVWert"));
    pj->seek(kReport, QStringLiteral("RECNO"));
    items->requery();
    s.select(QStringLiteral("vKVWert"));
    const QString file = fx.dir.filePath(QStringLiteral("aufwand.pdf"));
    for (auto _ : state) {
        QString error;
        std::unique_ptr<ReportDocument> doc = ReportRegistry::find(QStringLiteral("PJ_AUFWAND"))(ReportContext{&s, 0}, &error);
        if (!doc || !PrintRequest::printDocuments({doc.get()}, PrintRequest::pdfTarget(), file, 1, &error))
            state.SkipWithError(qPrintable(error));
        state.counters["pages"] = doc ? doc->pageCount() : 0;
    }
}
BENCHMARK(BM_AufwandToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return talvika::bench::runWidgetBenchmarks(argc, argv, [] {
        gFixture.reset();
        goApp = nullptr;
    });
}
