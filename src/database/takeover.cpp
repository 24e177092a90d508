#include "takeover.h"
#include "database.h"
#include "dbfreader.h"
#include "schema.h"

#include <QDir>
#include <QFileInfo>

namespace talvika {

namespace {

constexpr int kMaxValueReports = 200;  // per table, so a broken file cannot flood the report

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
    const QStringList tables = m_target.tables();
    for (int i = 0; i < tables.size(); ++i) {
        const QString& table = tables[i];
        // Window positions belong to the screens of that installation: they start empty.
        if (table.compare(QLatin1String("FORMPOS"), Qt::CaseInsensitive) == 0)
            continue;
        int rows = 0;
        bool attempted = false;
        if (!sqliteFile.isEmpty()) {
            if (progress)
                progress(QStringLiteral("Bearbeite Tabelle ") + table);
            attempted = true;
            takeFromSqlite(table, report, rows);
        } else {
            const QString file = findFile(table + QStringLiteral(".DBF"));
            if (!file.isEmpty()) {
                if (progress)
                    progress(QStringLiteral("Bearbeite Tabelle ") + QFileInfo(file).fileName().toUpper());
                attempted = true;
                takeFromDbf(table, file, report, rows);
            }
        }
        if (attempted) {
            report.taken << QStringLiteral("%1: %2 Datensätze").arg(table).arg(rows);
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
    int valueReports = 0;
    QVariantList values, picked;
    for (int r = 0; r < reader.recordCount(); ++r) {
        bool deleted = false;
        if (!reader.readRecord(r, values, deleted)) {
            report.failures << QStringLiteral("%1, Satz %2: %3").arg(tableName).arg(r + 1).arg(reader.error());
            continue;
        }
        picked.clear();
        for (int p : sourcePos)
            picked << values.value(p);
        QStringList fieldErrors;
        if (!appender.append(picked, deleted, &fieldErrors)) {
            report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
            return false;  // the appender's transaction rolls the table back
        }
        for (const auto& e : fieldErrors)
            if (valueReports++ < kMaxValueReports)
                report.failures << QStringLiteral("%1, Satz %2: %3 Das Feld blieb leer.").arg(tableName).arg(r + 1).arg(e);
    }
    if (valueReports > kMaxValueReports)
        report.failures << QStringLiteral("%1: %2 weitere Werte passten nicht.").arg(tableName).arg(valueReports - kMaxValueReports);
    if (!appender.commit()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
        return false;
    }
    rows = appender.count();
    return true;
}

bool DataTakeover::takeFromSqlite(const QString& tableName, TakeoverReport& report, int& rows)
{
    const TableDef* table = tableDef(tableName);
    if (!table)
        return false;
    SqliteConnection src;
    const QString path = findFile(QString::fromLatin1(Database::kFileName));
    if (!src.open(path, false, Database::kBusyTimeoutMs)) {
        report.failures << QStringLiteral("%1: die bisherige Datenbank kann nicht geöffnet werden: %2").arg(tableName, src.lastError());
        return false;
    }
    if (src.scalar(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type='table' AND upper(name)=upper(?)"), {tableName}).toInt() == 0)
        return false;  // the earlier database lacks the table: it stays empty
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
    if (!sel.isValid()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, sel.error());
        return false;
    }
    int r = 0, valueReports = 0;
    QVariantList values;
    while (sel.step()) {
        ++r;
        values.clear();
        for (int i = 0; i < sourceCols.size(); ++i)
            values << sel.value(i);
        QStringList fieldErrors;
        if (!appender.append(values, sel.int64(int(sourceCols.size())) != 0, &fieldErrors)) {
            report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
            return false;
        }
        for (const auto& e : fieldErrors)
            if (valueReports++ < kMaxValueReports)
                report.failures << QStringLiteral("%1, Satz %2: %3 Das Feld blieb leer.").arg(tableName).arg(r).arg(e);
    }
    if (!sel.error().isEmpty()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, sel.error());
        return false;
    }
    if (!appender.commit()) {
        report.failures << QStringLiteral("%1: %2").arg(tableName, appender.error());
        return false;
    }
    rows = appender.count();
    return true;
}

} // namespace talvika
