#include "takeover.h"
#include "database.h"
#include "dbfreader.h"
#include "schema.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>

namespace talvika {

namespace {

constexpr int kMaxValueReports = 200;  // per table, so a broken file cannot flood the report

// The changed values of one table, "KV, Satz 7: …", up to the limit.
class ChangedValues {
public:
    ChangedValues(TakeoverReport& report, const QString& table) : m_report(report), m_table(table) {}
    ~ChangedValues()
    {
        if (m_count > kMaxValueReports)
            m_report.changed << QStringLiteral("%1: %2 weitere Werte wurden geändert.").arg(m_table).arg(m_count - kMaxValueReports);
    }
    void add(int row, const QString& what)
    {
        if (m_count++ < kMaxValueReports)
            m_report.changed << QStringLiteral("%1, Satz %2: %3").arg(m_table).arg(row).arg(what);
    }
    void add(int row, const QStringList& what)
    {
        for (const auto& w : what)
            add(row, w);
    }

private:
    TakeoverReport& m_report;
    QString m_table;
    int m_count = 0;
};

// Field names of the earlier table -> index of our field. A name longer than 10
// characters stands in a table file cut to its first 10: it matches the one field that begins with it.
QList<int> matchFields(const TableDef& table, const QStringList& names, QStringList* unmatched)
{
    QList<int> map;
    for (const auto& n : names) {
        int idx = table.fieldIndex(n);
        if (idx < 0 && n.size() == 10) {
            int candidates = 0;
            for (int i = 0; i < table.fields.size(); ++i)
                if (table.fields[i].name.startsWith(n, Qt::CaseInsensitive)) {
                    idx = i;
                    ++candidates;
                }
            if (candidates != 1)
                idx = -1;
        }
        if (idx >= 0 && map.contains(idx))
            idx = -1;
        if (idx < 0 && unmatched)
            *unmatched << n;
        map << idx;
    }
    return map;
}

} // namespace

QString TakeoverReport::text() const
{
    QStringList l;
    if (complete())
        l << QStringLiteral("Die Daten wurden vollständig übernommen.");
    else
        l << QStringLiteral("Die Daten wurden NICHT vollständig übernommen.");
    if (!taken.isEmpty())
        l << QStringLiteral("Übernommen:") << taken;
    if (cancelled)
        l << QStringLiteral("Abgebrochen mit Esc. Nicht übernommen wurden die Tabellen: %1").arg(notTaken.join(QStringLiteral(", ")));
    if (!failures.isEmpty())
        l << QStringLiteral("Fehler:") << failures;
    if (!changed.isEmpty())
        l << QStringLiteral("Geänderte Werte:") << changed;
    return l.join(QLatin1Char('\n'));
}

DataTakeover::DataTakeover(Database& target, const QString& sourceFolder) : m_target(target), m_source(sourceFolder) {}

QString DataTakeover::earlierFolderOf(const QString& folder)
{
    QDir parent(QDir(folder).absolutePath());
    parent.cdUp();
    for (const auto& e : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (e.compare(QLatin1String("DATA"), Qt::CaseInsensitive) == 0)
            return parent.filePath(e);
    return parent.filePath(QStringLiteral("DATA"));
}

bool DataTakeover::hasData(const QString& folder)
{
    const QDir d(folder);
    if (!d.exists())
        return false;
    for (const auto& e : d.entryList(QDir::Files))
        if (e.compare(QString::fromLatin1(Database::kFileName), Qt::CaseInsensitive) == 0
            || e.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
            return true;
    return false;
}

QString DataTakeover::findFile(const QString& name) const
{
    const QDir d(m_source);
    for (const auto& e : d.entryList(QDir::Files))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return d.filePath(e);
    return {};
}

TakeoverReport DataTakeover::run(const Progress& progress, const Cancelled& cancelled)
{
    TakeoverReport report;
    if (QFileInfo(m_source).canonicalFilePath() == QFileInfo(m_target.folder()).canonicalFilePath()) {
        report.failures << QStringLiteral("Der Ordner der bisherigen Daten ist der Ordner der neuen Datenbank.");
        return report;
    }
    const QString sqliteFile = findFile(QString::fromLatin1(Database::kFileName));
    SqliteConnection earlier;
    QStringList earlierTables;
    if (!sqliteFile.isEmpty() && !openEarlierDatabase(earlier, sqliteFile, earlierTables, report))
        return report;
    const QStringList tables = m_target.tables();
    for (int i = 0; i < tables.size(); ++i) {
        const QString& table = tables[i];
        // Window positions belong to the screens of that installation: they start empty.
        if (table.compare(QLatin1String("FORMPOS"), Qt::CaseInsensitive) == 0)
            continue;
        int rows = 0;
        bool attempted = false;
        bool taken = false;
        if (!sqliteFile.isEmpty()) {
            if (earlierTables.contains(table.toUpper())) {
                if (progress)
                    progress(QStringLiteral("Bearbeite Tabelle ") + table);
                attempted = true;
                taken = takeFromSqlite(earlier, table, report, rows);
            }
        } else {
            const QString file = findFile(table + QStringLiteral(".DBF"));
            if (!file.isEmpty()) {
                if (progress)
                    progress(QStringLiteral("Bearbeite Tabelle ") + QFileInfo(file).fileName().toUpper());
                attempted = true;
                taken = takeFromDbf(table, file, report, rows);
            }
        }
        if (attempted) {
            if (taken)
                report.taken << (rows == 1 ? QStringLiteral("%1: 1 Datensatz").arg(table)
                                           : QStringLiteral("%1: %2 Datensätze").arg(table).arg(rows));
            if (cancelled && cancelled()) {
                report.cancelled = true;
                for (int j = i + 1; j < tables.size(); ++j)
                    if (tables[j].compare(QLatin1String("FORMPOS"), Qt::CaseInsensitive) != 0)
                        report.notTaken << tables[j];
                break;
            }
        }
    }
    return report;
}

bool DataTakeover::takeFromDbf(const QString& tableName, const QString& file, TakeoverReport& report, int& rows)
{
    const TableDef* table = tableDef(tableName);
    if (!table)
        return false;
    DbfReader reader;
    if (!reader.open(file)) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, reader.error());
        return false;
    }
    QStringList names;
    for (const auto& f : reader.fields())
        names << f.name;
    const QList<int> map = matchFields(*table, names, nullptr);
    QStringList targetFields;
    QList<int> sourcePos;
    for (int i = 0; i < map.size(); ++i)
        if (map[i] >= 0) {
            targetFields << table->fields[map[i]].name;
            sourcePos << i;
        }
    BulkAppender appender(m_target, *table, targetFields);
    if (!appender.isValid()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
        return false;
    }
    ChangedValues changed(report, tableName);
    int read = 0;
    QVariantList values, picked;
    QList<DbfLostValue> lost;
    for (int r = 0; r < reader.recordCount(); ++r) {
        bool deleted = false;
        if (!reader.readRecord(r, values, deleted, &lost)) {
            report.failures << QStringLiteral("%1, Satz %2: %3").arg(tableName).arg(r + 1).arg(reader.error());
            continue;
        }
        ++read;
        for (const auto& l : lost)
            if (map[l.field] >= 0)
                changed.add(r + 1, QStringLiteral("Der Wert „%1“ im Feld %2 %3. Das Feld blieb leer.")
                                       .arg(l.stored, table->fields[map[l.field]].name, l.why));
        picked.clear();
        for (int p : sourcePos)
            picked << values.value(p);
        QStringList notes;
        if (!appender.append(picked, deleted, &notes)) {
            report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
            return false;  // the appender's transaction rolls the table back
        }
        changed.add(r + 1, notes);
    }
    if (read != reader.headerRecordCount())
        report.failures << QStringLiteral("%1: Die Tabellendatei %2 ist unvollständig: laut Tabellenkopf %3 Datensätze, gelesen %4.")
                               .arg(tableName, QDir::toNativeSeparators(file))
                               .arg(reader.headerRecordCount())
                               .arg(read);
    if (!appender.commit()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
        return false;
    }
    rows = appender.count();
    return true;
}

bool DataTakeover::openEarlierDatabase(SqliteConnection& src, const QString& path, QStringList& tables, TakeoverReport& report)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!src.open(path, false, Database::kBusyTimeoutMs)) {
        report.failures << QStringLiteral("Die bisherige Datenbank %1 kann nicht geöffnet werden: %2").arg(shown, src.lastError());
        return false;
    }
    // A file that is no database, or a damaged one, fails here already; it is not a database without tables.
    Statement st(src, QStringLiteral("SELECT upper(name) FROM main.sqlite_master WHERE type = 'table'"));
    while (st.step())
        tables << st.text(0);
    if (!st.error().isEmpty()) {
        report.failures << QStringLiteral("Die bisherige Datenbank %1 ist beschädigt oder keine Datenbank; es wurde nichts übernommen: %2")
                               .arg(shown, st.error());
        return false;
    }
    const QStringList ours = m_target.tables();
    const bool any = std::any_of(ours.cbegin(), ours.cend(), [&](const QString& t) { return tables.contains(t.toUpper()); });
    if (!any) {
        report.failures << QStringLiteral("Die bisherige Datenbank %1 ist leer oder enthält keine Tabellen dieses Programms; "
                                          "es wurde nichts übernommen.")
                               .arg(shown);
        return false;
    }
    return true;
}

bool DataTakeover::takeFromSqlite(SqliteConnection& src, const QString& tableName, TakeoverReport& report, int& rows)
{
    const TableDef* table = tableDef(tableName);
    if (!table)
        return false;
    const auto readFailed = [&](const QString& why) {
        report.failures << QStringLiteral("%1: Die Tabelle kann aus der bisherigen Datenbank nicht gelesen werden: %2").arg(tableName, why);
        return false;
    };
    QStringList names;
    bool hasDeleted = false;
    {
        Statement info(src, QStringLiteral("SELECT name FROM pragma_table_info(?, 'main')"));
        info.bind(1, tableName);
        while (info.step()) {
            const QString n = info.text(0);
            if (n == QLatin1String("_DELETED"))
                hasDeleted = true;
            else if (!n.startsWith(QLatin1Char('_')))
                names << n;
        }
        if (!info.error().isEmpty())
            return readFailed(info.error());
    }
    const QList<int> map = matchFields(*table, names, nullptr);
    QStringList targetFields, sourceCols;
    for (int i = 0; i < map.size(); ++i)
        if (map[i] >= 0) {
            targetFields << table->fields[map[i]].name;
            sourceCols << quoteIdent(names[i]);
        }
    if (sourceCols.isEmpty())
        return true;
    BulkAppender appender(m_target, *table, targetFields);
    if (!appender.isValid()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
        return false;
    }
    Statement sel(src, QStringLiteral("SELECT %1, %2 FROM main.%3 ORDER BY rowid")
                           .arg(sourceCols.join(QStringLiteral(", ")), hasDeleted ? QStringLiteral("\"_DELETED\"") : QStringLiteral("0"),
                                quoteIdent(tableName)));
    if (!sel.isValid())
        return readFailed(sel.error());
    ChangedValues changed(report, tableName);
    int r = 0;
    QVariantList values;
    while (sel.step()) {
        ++r;
        values.clear();
        for (int i = 0; i < sourceCols.size(); ++i)
            values << sel.value(i);
        QStringList notes;
        if (!appender.append(values, sel.int64(int(sourceCols.size())) != 0, &notes)) {
            report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
            return false;
        }
        changed.add(r, notes);
    }
    if (!sel.error().isEmpty())
        return readFailed(sel.error());
    if (!appender.commit()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
        return false;
    }
    rows = appender.count();
    return true;
}

} // namespace talvika
