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
    QStringList changed;  // values changed on the way in (cut at the field width, left empty), the row kept
    QStringList duplicates;  // imported rows equal to a stored customer: "Zeile 4: Müller, Hans, Weg 1, 01067"
    QString error;        // the file as a whole could not be imported (then imported == 0)
    // German text for the user: how many customers were added and which lines were not.
    QString summary() const;
};

// Reads the file, maps its header row to customer fields and appends one customer per
// data row. The encoding is decided on the whole file. Rows that cannot become a customer
// are refused one by one with their line number in the file, as are lines in another
// encoding than the rest; a value that does not fit its field keeps its row and is listed.
// The accepted rows take one block of keys and are stored in one short transaction, so
// that a failure while writing leaves the customers as they were.
CsvImportResult importCustomersFromCsv(Database& db, const QString& path);

} // namespace talvika
