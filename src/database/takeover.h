#pragma once
// The take-over of an earlier data folder into a database: every row of every
// table, appended by table name, fields matched by name, keys kept. The earlier
// folder holds either an earlier daten.db or the table files of the previous
// release (KV.DBF ... with their memo files).

#include <QString>
#include <QStringList>
#include <functional>

namespace talvika {

class Database;
class SqliteConnection;

struct TakeoverReport {
    QStringList taken;       // tables read in full: "KV: 120 Datensätze"
    QStringList notTaken;    // tables left out after Esc
    QStringList failures;    // tables and rows that could not be read or written
    QStringList changed;     // values changed on the way in: cut at the field width or left empty
    bool cancelled = false;
    // Every row of every table was read and stored; values may have changed (see changed).
    bool allRowsTaken() const { return !cancelled && failures.isEmpty(); }
    bool complete() const { return allRowsTaken() && changed.isEmpty(); }
    QString text() const;    // German summary for the user
};

class DataTakeover {
public:
    using Progress = std::function<void(const QString& line)>;
    using Cancelled = std::function<bool()>;

    DataTakeover(Database& target, const QString& sourceFolder);

    // The earlier data folder of a folder: DATA beside it (matched without regard to case).
    static QString earlierFolderOf(const QString& folder);
    // True when the folder holds an earlier daten.db or table files.
    static bool hasData(const QString& folder);

    // Runs the take-over over the tables of the target in the database's order.
    // cancelled is asked after each table (Esc).
    TakeoverReport run(const Progress& progress = {}, const Cancelled& cancelled = {});

private:
    bool takeFromDbf(const QString& table, const QString& file, TakeoverReport& report, int& rows);
    bool openEarlierDatabase(SqliteConnection& src, const QString& path, QStringList& tables, TakeoverReport& report);
    bool takeFromSqlite(SqliteConnection& src, const QString& table, TakeoverReport& report, int& rows);
    QString findFile(const QString& name) const;

    Database& m_target;
    QString m_source;
};

} // namespace talvika
