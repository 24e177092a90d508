#pragma once
// Import of addresses from another program: a CSV file as Outlook, Thunderbird,
// Google contacts or a spreadsheet writes it becomes new customers (table KV).

#include <QString>
#include <QStringList>

namespace talvika {

class Database;

struct CsvImportResult {
    int imported = 0;
    QStringList refused;  // one German line per refused row: "Zeile 7: kein Name"
    QString error;        // the file as a whole could not be imported (then imported == 0)
    // German text for the user: how many customers were added and which lines were not.
    QString summary() const;
};

// Reads the file, maps its header row to customer fields and appends one customer per
// data row. Rows that do not fit are refused one by one with their line number in the
// file; the accepted ones are stored in one transaction, so that a failure while
// writing leaves the customers as they were.
CsvImportResult importCustomersFromCsv(Database& db, const QString& path);

} // namespace talvika
