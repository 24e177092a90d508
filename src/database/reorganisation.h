#pragma once
// The reorganisation of DATEN: check the file's structure and compare it with our schema, pack every table (marked
// rows leave for good), rebuild the sort keys and indexes, empty FORMPOS, and VACUUM the file.
// It needs the data to itself: it refuses while another program works on the data folder or
// the caller names windows that hold tables, and does its steps under an exclusive lock.
// Findings and orphans are reported, never repaired or deleted.

#include <QString>
#include <QStringList>
#include <functional>

namespace talvika {

class Database;

struct ReoSteps {
    bool container = true;       // validate
    bool tables = true;          // pack and reindex, then VACUUM
    bool formPositions = false;  // empty FORMPOS
    bool any() const { return container || tables || formPositions; }
};

struct ReoResult {
    QString refusal;          // set when nothing was started
    QStringList findings;     // what the validation found
    bool checked = false;     // the validation ran
    QStringList failed;       // steps that failed, each with its reason
    QStringList orphans;      // rows whose parent is gone
    int removedRows = 0;
    bool ran = false;
    bool done() const { return ran && refusal.isEmpty() && failed.isEmpty(); }
    QString message() const;
};

class Reorganisation {
public:
    explicit Reorganisation(Database& db);

    // Told each wait text ("Reorganisiere KV.DBF") before the step starts.
    std::function<void(const QString&)> progress;
    // Captions of this program's windows that hold tables; any makes run() refuse.
    QStringList busyWindows;
    // This program's own presence file, which does not count as another workstation.
    QString ownPresence;

    ReoResult run(const ReoSteps& steps);

    // Findings of the structural check of the file and of the comparison with our tables, columns,
    // indexes and views; damaged is set when the file itself is damaged.
    QStringList validate(bool* damaged = nullptr);
    // One line per link whose child rows lost their parent; a check that cannot be made adds
    // its reason to failures.
    QStringList orphans(QStringList* failures = nullptr);

private:
    void tell(const QString& text);
    Database& m_db;
};

} // namespace talvika
