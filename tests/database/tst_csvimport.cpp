// Import of address lists from other programs: each file is written by the test into a
// temporary folder and imported into a real daten.db.

#include "codepages.h"
#include "csvimport.h"
#include "testdb.h"
#include "values.h"

#include <QDate>
#include <QFile>
#include <QStringEncoder>

using namespace talvika;
using talvika::test::TestDb;

namespace {

bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes the bytes as adressen.csv into the test's folder and imports the file.
CsvImportResult importCsv(TestDb& t, const QByteArray& bytes)
{
    const QString path = t.dir.filePath(QStringLiteral("adressen.csv"));
    if (!putBytes(path, bytes)) {
        CsvImportResult failed;
        failed.error = QStringLiteral("the test cannot write ") + path;
        return failed;
    }
    return importCustomersFromCsv(t.db, path);
}

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

QByteArray cp1252(const QString& text)
{
    return encodeSingleByte(text, 1252);
}

QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    const QByteArray bom = encoding == QStringConverter::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    return bom + QByteArray(encoder(text));
}

// All customers in key order, every field by name.
QList<QVariantMap> customers(Database& db)
{
    DataSession s(db, CompareMode::Exact);
    Cursor* c = s.openTable(QStringLiteral("KV"));
    QList<QVariantMap> rows;
    if (!c || !c->setOrder(QStringLiteral("RECNO")))
        return rows;
    for (c->goTop(); !c->eof(); c->skip()) {
        QVariantMap row;
        for (const auto& f : c->fields())
            row.insert(f.name, c->value(f.name));
        rows << row;
    }
    return rows;
}

QVariantMap customer(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap m;
    for (const auto& [field, value] : values)
        m.insert(QString::fromLatin1(field), value);
    return m;
}

} // namespace

class TestCsvImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importsFile_data();
    void importsFile();
    void refusesRows_data();
    void refusesRows();
    void refusesFile_data();
    void refusesFile();
    void keysContinueAfterExistingCustomers();
    void writeFailureStoresNothing();
    void changedValuesKeepTheRow_data();
    void changedValuesKeepTheRow();
    void encodingDecidedOnTheWholeFile_data();
    void encodingDecidedOnTheWholeFile();
    void rowsEqualToStoredCustomersAreListed();
    void summaryText();
};

void TestCsvImport::importsFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariantList>("expected");  // one QVariantMap per customer, the fields to check

    QTest::newRow("semicolon, Windows-1252, trailing empty lines")
        << cp1252(QStringLiteral("Nachname;Vorname;Straße;PLZ;Ort;Telefon privat\r\n"
                                 "Müller;Jürgen;Hauptstraße 5;01067;Dresden;0351 123\r\n"
                                 "Schröder;Käthe;Große Gasse 1;80331;München;\r\n"
                                 "\r\n\r\n"))
        << QVariantList{customer({{"NACHNAME", "Müller"}, {"VORNAME", "Jürgen"}, {"STRASSE", "Hauptstraße 5"},
                                  {"PLZ_ORT", "01067"}, {"ORT", "Dresden"}, {"TEL", "0351 123"}}),
                        customer({{"NACHNAME", "Schröder"}, {"VORNAME", "Käthe"}, {"STRASSE", "Große Gasse 1"},
                                  {"PLZ_ORT", "80331"}, {"ORT", "München"}, {"TEL", ""}})};

    QTest::newRow("comma, UTF-8 with BOM, quoted fields")
        << utf8("\xEF\xBB\xBF"
                "Last Name,First Name,Company,Notes,Home Street\n"
                "\"Meier, Dr.\",Anna,\"Bau \"\"Nord\"\" GmbH\",\"Zeile eins\nZeile zwei\",\"Hof 3\nHinterhaus\"\n"
                "Öztürk,Ömer,,,\n")
        << QVariantList{customer({{"NACHNAME", "Meier, Dr."}, {"VORNAME", "Anna"}, {"NAMEFIRMA", "Bau \"Nord\" GmbH"},
                                  {"ANMERKUNG", "Zeile eins\nZeile zwei"}, {"STRASSE", "Hof 3, Hinterhaus"}}),
                        customer({{"NACHNAME", "Öztürk"}, {"VORNAME", "Ömer"}, {"NAMEFIRMA", ""}, {"ANMERKUNG", ""}})};

    QTest::newRow("Outlook, English header")
        << utf8("\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Company\",\"Department\",\"Job Title\","
                "\"Business Street\",\"Business City\",\"Business Postal Code\",\"Home Street\",\"Home City\","
                "\"Home Postal Code\",\"Home Country/Region\",\"Business Phone\",\"Home Phone\",\"Mobile Phone\","
                "\"Birthday\",\"E-mail Address\",\"Web Page\",\"Notes\"\r\n"
                "\"Mr.\",\"John\",\"F.\",\"Smith\",\"Acme Ltd\",\"Sales\",\"Manager\",\"1 Main St\",\"Springfield\","
                "\"12345\",\"2 Elm St\",\"Shelbyville\",\"54321\",\"United States\",\"555-1000\",\"555-2000\","
                "\"555-3000\",\"3/15/1980\",\"john@example.com\",\"www.example.com\",\"\"\r\n"
                "\"\",\"Jane\",\"\",\"Doe\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                "\"0/0/00\",\"\",\"\",\"\"\r\n")
        << QVariantList{customer({{"VORNAME", "John"}, {"NACHNAME", "Smith"}, {"NAMEFIRMA", "Acme Ltd"},
                                  {"FA_ABTEILUNG", "Sales"}, {"FA_POSITION", "Manager"}, {"FA_STRASSE", "1 Main St"},
                                  {"FA_ORT", "Springfield"}, {"FA_PLZ_ORT", "12345"}, {"STRASSE", "2 Elm St"},
                                  {"ORT", "Shelbyville"}, {"PLZ_ORT", "54321"}, {"LAND", "United States"},
                                  {"FA_TEL", "555-1000"}, {"TEL", "555-2000"}, {"MOBIL", "555-3000"},
                                  {"GEBURTSTAG", QDate(1980, 3, 15)}, {"MAIL", "john@example.com"},
                                  {"HOME", "www.example.com"}}),
                        customer({{"VORNAME", "Jane"}, {"NACHNAME", "Doe"}, {"GEBURTSTAG", QDate()}})};

    QTest::newRow("tab, both birthday forms")
        << utf8("Vorname\tNachname\tE-Mail\tGeburtstag\n"
                "Hans\tHuber\thans@example.de\t1975-12-24\n"
                "Eva\tEngel\t\t01.02.1961")
        << QVariantList{customer({{"VORNAME", "Hans"}, {"NACHNAME", "Huber"}, {"MAIL", "hans@example.de"},
                                  {"GEBURTSTAG", QDate(1975, 12, 24)}}),
                        customer({{"VORNAME", "Eva"}, {"NACHNAME", "Engel"}, {"GEBURTSTAG", QDate(1961, 2, 1)}})};

    const QString outlookGerman = QStringLiteral("Vorname;Nachname;Firma;Straße privat;Postleitzahl privat;Ort privat;"
                                                 "E-Mail-Adresse;Mobiltelefon\r\n"
                                                 "Jörg;Groß;Weiß & Söhne;Außenweg 2;50667;Köln;j@example.de;0171 5\r\n");
    const QVariantList outlookGermanRow{customer({{"VORNAME", "Jörg"}, {"NACHNAME", "Groß"}, {"NAMEFIRMA", "Weiß & Söhne"},
                                                  {"STRASSE", "Außenweg 2"}, {"PLZ_ORT", "50667"}, {"ORT", "Köln"},
                                                  {"MAIL", "j@example.de"}, {"MOBIL", "0171 5"}})};
    QTest::newRow("UTF-16LE with BOM") << utf16(outlookGerman, QStringConverter::Utf16LE) << outlookGermanRow;
    QTest::newRow("UTF-16BE with BOM") << utf16(outlookGerman, QStringConverter::Utf16BE) << outlookGermanRow;

    QTest::newRow("Thunderbird, birthday in parts, display name only")
        << utf8("Vorname,Nachname,Anzeigename,Primäre E-Mail-Adresse,Geburtsjahr,Geburtsmonat,Geburtstag\n"
                "Lena,Lustig,Lena Lustig,lena@example.de,1990,7,4\n"
                ",,Nur Anzeige,nur@example.de,,,\n")
        << QVariantList{customer({{"VORNAME", "Lena"}, {"NACHNAME", "Lustig"}, {"MAIL", "lena@example.de"},
                                  {"GEBURTSTAG", QDate(1990, 7, 4)}}),
                        customer({{"VORNAME", ""}, {"NACHNAME", "Nur Anzeige"}, {"GEBURTSTAG", QDate()}})};

    // Our own field names; written exactly so, FIRMA is the employer while "Firma" is the company.
    // A file's RECNO is no key of ours. Text longer than its field is cut to the field width.
    QTest::newRow("own field names, widths")
        << utf8("RECNO;NACHNAME;FIRMA;Firma;FA_MOBIL;PLZ_ORT;unbekannt\n"
                "999;Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz;Arbeitgeber AG;Eigene GmbH;0172;123456;x\n")
        << QVariantList{customer({{"NACHNAME", "Abcdefghijklmnopqrstuvwxyzabcdefghijklmn"}, {"FIRMA", "Arbeitgeber AG"},
                                  {"NAMEFIRMA", "Eigene GmbH"}, {"FA_MOBIL", "0172"}, {"PLZ_ORT", "12345"}})};

    QTest::newRow("Excel sep line, precise name before vague one")
        << utf8("sep=,\r\nName,Familienname,Vorname,Ort\r\nHans Hase,Hase,Hans,\"Bonn; Bad Godesberg\"\r\n"
                "Nur Name,,,Bonn\r\n")
        << QVariantList{customer({{"NACHNAME", "Hase"}, {"VORNAME", "Hans"}, {"ORT", "Bonn; Bad Godesberg"}}),
                        customer({{"NACHNAME", "Nur Name"}, {"ORT", "Bonn"}})};
}

void TestCsvImport::importsFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVariantList, expected);
    TestDb t;
    const CsvImportResult r = importCsv(t, bytes);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.refused.join("|"), QString());
    QCOMPARE(r.imported, expected.size());

    const QList<QVariantMap> rows = customers(t.db);
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Keys from the key service, in file order, the link field a copy of the key.
        QCOMPARE(rows[i].value("RECNO").toInt(), i + 1);
        QCOMPARE(rows[i].value("KV_KNUEPF").toInt(), i + 1);
        const QVariantMap want = expected[i].toMap();
        for (auto it = want.begin(); it != want.end(); ++it) {
            if (it->typeId() == QMetaType::QDate)
                QCOMPARE(rows[i].value(it.key()).toDate(), it->toDate());
            else
                QCOMPARE(rows[i].value(it.key()).toString(), it->toString());
        }
    }
    QCOMPARE(t.db.newKey("KV", "RECNO"), int(expected.size()) + 1);
}

void TestCsvImport::refusesRows_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("LF") << QStringLiteral("\n");
    QTest::newRow("CRLF") << QStringLiteral("\r\n");
    QTest::newRow("CR") << QStringLiteral("\r");
}

void TestCsvImport::refusesRows()
{
    QFETCH(QString, lineEnd);
    QString text = QStringLiteral("Nachname;Vorname;Notizen;Geburtstag\n"  // 1
                                  "Adam;Anna;\"eins\n"                      // 2
                                  "zwei\";01.02.1960\n"                     // 3
                                  ";;nur eine Notiz;\n"                     // 4: no name
                                  "Berg;Bernd;x\n"                          // 5: a column short
                                  "Cäsar;Carl;;31.02.1970\n"                // 6: no date
                                  "\n"                                      // 7
                                  "Dorn;Dora;;\n"                           // 8
                                  ";;;\n"                                   // 9: carries nothing
                                  "Eck;Emil;x;;zu viel\n"                   // 10: a column too many
                                  "Fink;Frida;\"nie geschlossen\n"          // 11: runs to the end
                                  "Gans;Gustav;;\n");                       // 12
    text.replace(QLatin1Char('\n'), lineEnd);
    TestDb t;
    const CsvImportResult r = importCsv(t, text.toUtf8());
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QString dateError;
    QVariant ignored;
    QVERIFY(!normalizeValue(*tableDef("KV")->field("GEBURTSTAG"), QStringLiteral("31.02.1970"), ignored, &dateError));
    const QStringList expectedRefusals{
        QStringLiteral("Zeile 4: kein Name"),
        QStringLiteral("Zeile 5: 3 statt 4 Spalten"),
        QStringLiteral("Zeile 10: 5 statt 4 Spalten"),
        QStringLiteral("Zeile 11: ein Anführungszeichen wird bis zum Ende der Datei nicht geschlossen; "
                       "die Zeilen 11 bis 12 wurden deshalb nicht übernommen"),
    };
    QCOMPARE(r.refused, expectedRefusals);
    // A date that does not exist keeps its row; the field stays empty and the line is named.
    QCOMPARE(r.changed, QStringList{QStringLiteral("Zeile 6: ") + dateError + QStringLiteral(" Das Feld blieb leer.")});
    QCOMPARE(r.imported, 3);

    const QList<QVariantMap> rows = customers(t.db);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].value("NACHNAME").toString(), QStringLiteral("Adam"));
    QCOMPARE(rows[0].value("ANMERKUNG").toString(), QStringLiteral("eins") + lineEnd + QStringLiteral("zwei"));
    QCOMPARE(rows[0].value("GEBURTSTAG").toDate(), QDate(1960, 2, 1));
    QCOMPARE(rows[1].value("NACHNAME").toString(), QStringLiteral("Cäsar"));
    QCOMPARE(rows[1].value("GEBURTSTAG").toDate(), QDate());
    QCOMPARE(rows[2].value("NACHNAME").toString(), QStringLiteral("Dorn"));
    QCOMPARE(rows[2].value("RECNO").toInt(), 3);

    const QString summary = r.summary();
    QVERIFY2(summary.startsWith(QStringLiteral("3 Adressen wurden als Kunden übernommen.\n4 Zeilen wurden nicht übernommen:\n"
                                               "Zeile 4: kein Name\n")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("\n1 Wert wurde beim Übernehmen geändert:\nZeile 6: ")), qPrintable(summary));
}

void TestCsvImport::refusesFile_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << false << QByteArray() << QStringLiteral("gibt es nicht");
    QTest::newRow("empty file") << true << QByteArray() << QStringLiteral("ist leer");
    QTest::newRow("only a BOM and blank lines") << true << utf8("\xEF\xBB\xBF\r\n \r\n") << QStringLiteral("ist leer");
    QTest::newRow("no name column") << true << utf8("Ort;PLZ;Telefon\nBerlin;10115;030 1\n")
                                    << QStringLiteral("Die Datei enthält keine Spalte für Namen");
    QTest::newRow("data without header") << true << utf8("Müller;Hans;Berlin\nMeier;Eva;Bonn\n")
                                         << QStringLiteral("Die Datei enthält keine Spalte für Namen");
    QTest::newRow("workbook") << true << utf8("PK\x03\x04\x14\x00\x06\x00") << QStringLiteral("Arbeitsmappe");
    QTest::newRow("UTF-16 cut in half") << true << QByteArray("\xFF\xFEN\0a\0m", 7) << QStringLiteral("UTF-16");
    QTest::newRow("UTF-8 marked, bytes broken") << true << utf8("\xEF\xBB\xBFNachname\nM\xFCller\n")
                                                << QStringLiteral("UTF-8");
    QTest::newRow("binary") << true << QByteArray("Nachname\nab\0cd", 14) << QStringLiteral("Nullzeichen");
    QTest::newRow("header quote never closed") << true << utf8("Nachname;\"Vorname\nMüller;Hans\n")
                                               << QStringLiteral("Kopfzeile");
}

void TestCsvImport::refusesFile()
{
    QFETCH(bool, write);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TestDb t;
    const QString path = t.dir.filePath(QStringLiteral("adressen.csv"));
    if (write)
        QVERIFY(putBytes(path, bytes));

    const CsvImportResult r = importCustomersFromCsv(t.db, path);
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.summary(), r.error);
    QCOMPARE(customers(t.db).size(), 0);
}

void TestCsvImport::keysContinueAfterExistingCustomers()
{
    TestDb t;
    {
        DataSession s(t.db, CompareMode::Exact);
        QVERIFY(s.openTable("KV"));
        QVERIFY(t.add(s, "KV", {{"NACHNAME", "Vorhanden"}, {"KV_KNUEPF", 1}}) > 0);
    }
    const QString path = t.dir.filePath(QStringLiteral("adressen.csv"));
    QVERIFY(putBytes(path, utf8("Nachname\nA\nB\nC\n")));
    QCOMPARE(importCustomersFromCsv(t.db, path).imported, 3);
    // A second import of the same file adds the addresses again, with keys of their own.
    QCOMPARE(importCustomersFromCsv(t.db, path).imported, 3);

    const QList<QVariantMap> rows = customers(t.db);
    QCOMPARE(rows.size(), 7);
    const QStringList names{"Vorhanden", "A", "B", "C", "A", "B", "C"};
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].value("NACHNAME").toString(), names[i]);
        QCOMPARE(rows[i].value("RECNO").toInt(), i + 1);
        QCOMPARE(rows[i].value("KV_KNUEPF").toInt(), i + 1);
    }
    QCOMPARE(t.db.newKey("KV", "RECNO"), 8);

    // The imported customers are found through the name index like any other.
    DataSession s(t.db, CompareMode::Prefix);
    Cursor* c = s.openTable("KV");
    QVERIFY(c && c->setOrder("KOMBI"));
    QVERIFY(c->seek(QStringLiteral("B")));
    QCOMPARE(c->value("NACHNAME").toString(), QStringLiteral("B"));
}

void TestCsvImport::writeFailureStoresNothing()
{
    TestDb t;
    {
        DataSession s(t.db, CompareMode::Exact);
        QVERIFY(s.openTable("KV"));
        QVERIFY(t.add(s, "KV", {{"NACHNAME", "Vorhanden"}, {"KV_KNUEPF", 1}}) > 0);
    }
    // The disk refusing the third row, as a full disk or a lost network share would.
    QVERIFY(t.db.connection().execScript(QStringLiteral(
        "CREATE TEMP TRIGGER kaputt BEFORE INSERT ON main.\"KV\" WHEN NEW.\"NACHNAME\" = 'C' "
        "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END")));
    const QString path = t.dir.filePath(QStringLiteral("adressen.csv"));
    QVERIFY(putBytes(path, utf8("Nachname\nA\nB\nC\nD\n")));

    const CsvImportResult r = importCustomersFromCsv(t.db, path);
    QCOMPARE(r.imported, 0);
    QVERIFY2(r.error.contains(QStringLiteral("kein Kunde übernommen")) && r.error.contains(QStringLiteral("Datenträger voll")),
             qPrintable(r.error));
    QVERIFY(!t.db.connection().inTransaction());
    const QList<QVariantMap> rows = customers(t.db);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("NACHNAME").toString(), QStringLiteral("Vorhanden"));
    // The keys drawn for the lost rows went back with them; nobody has seen them.
    QCOMPARE(t.db.newKey("KV", "RECNO"), 2);

    QVERIFY(t.db.connection().execScript(QStringLiteral("DROP TRIGGER temp.kaputt")));
    QCOMPARE(importCustomersFromCsv(t.db, path).imported, 4);
    QCOMPARE(customers(t.db).size(), 5);
}

void TestCsvImport::changedValuesKeepTheRow_data()
{
    QTest::addColumn<QString>("cell");      // the one value of the second column, line 3
    QTest::addColumn<QString>("column");    // its heading
    QTest::addColumn<QString>("field");     // the customer field it goes to
    QTest::addColumn<QVariant>("stored");   // what the field holds afterwards

    const QString longName = QStringLiteral("Müller-Lüdenscheidt-Oberhausen-Sterkrade von der Aue");
    QTest::newRow("text longer than the field") << longName << "Vorname" << "VORNAME" << QVariant(longName.left(40));
    QTest::newRow("postcode of six digits") << "123456" << "PLZ" << "PLZ_ORT" << QVariant(QStringLiteral("12345"));
    QTest::newRow("date that does not exist, compact") << "20240231" << "Geburtstag" << "GEBURTSTAG" << QVariant(QDate());
    QTest::newRow("date that does not exist, German") << "31.04.1980" << "Geburtstag" << "GEBURTSTAG" << QVariant(QDate());
    QTest::newRow("text in the date column") << "Mitte Mai" << "Geburtstag" << "GEBURTSTAG" << QVariant(QDate());
}

void TestCsvImport::changedValuesKeepTheRow()
{
    QFETCH(QString, cell);
    QFETCH(QString, column);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    TestDb t;
    const CsvImportResult r = importCsv(t, QStringLiteral("Nachname;%1\nErster;\nZweiter;%2\nDritter;\n").arg(column, cell).toUtf8());
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.refused, QStringList());
    QCOMPARE(r.imported, 3);
    QCOMPARE(r.changed.size(), 1);
    const QString note = r.changed.first();
    QVERIFY2(note.startsWith(QStringLiteral("Zeile 3: ")) && note.contains(field) && note.contains(QStringLiteral("„") + cell + QStringLiteral("“")),
             qPrintable(note));
    QVERIFY2(r.summary().contains(note), qPrintable(r.summary()));

    const QList<QVariantMap> rows = customers(t.db);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1].value("NACHNAME").toString(), QStringLiteral("Zweiter"));
    if (stored.typeId() == QMetaType::QDate)
        QCOMPARE(rows[1].value(field).toDate(), stored.toDate());
    else
        QCOMPARE(rows[1].value(field).toString(), stored.toString());
}

void TestCsvImport::encodingDecidedOnTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");    // the customers stored, in file order
    QTest::addColumn<QStringList>("refused");  // beginnings of the refusals
    QTest::addColumn<QString>("error");        // part of the file's error, or empty

    // One Windows byte (ö as 0xF6) in a UTF-8 file: the UTF-8 lines stay UTF-8, the odd one is named.
    QTest::newRow("UTF-8 with one Windows byte")
        << utf8("Nachname;Ort\nMüller;Köln\nSchr\xF6" "der;Bonn\nWeiß;Gießen\n")
        << QStringList{"Müller", "Weiß"} << QStringList{"Zeile 3: "} << QString();
    QTest::newRow("UTF-8 with a Windows byte inside a quoted note")
        << utf8("Nachname;Notizen\nJäger;\"erste\nzweite \xE4\"\nBöhm;\n")
        << QStringList{"Böhm"} << QStringList{"Zeile 2: "} << QString();
    // A Windows file where „ß“ followed by a closing quote (DF 93) happens to be a UTF-8 sequence.
    QTest::newRow("Windows-1252 with one UTF-8 look-alike")
        << cp1252(QStringLiteral("Nachname;Firma\r\nMüller;Öl & Gas\r\nKöhler;„Groß“\r\nJäger;Süd\r\n"))
        << QStringList{"Müller", "Jäger"} << QStringList{"Zeile 3: "} << QString();
    QTest::newRow("the heading holds the odd byte")
        << utf8("Nachname;Stra\xDF" "e\nMüller;Weg 1\n") << QStringList() << QStringList() << QStringLiteral("Zeile 1");
    QTest::newRow("marked UTF-8 names the broken line")
        << utf8("\xEF\xBB\xBFNachname\nMeier\nM\xFCller\n") << QStringList() << QStringList() << QStringLiteral("Zeile 3");
}

void TestCsvImport::encodingDecidedOnTheWholeFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, refused);
    QFETCH(QString, error);
    TestDb t;
    const CsvImportResult r = importCsv(t, bytes);
    if (!error.isEmpty()) {
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QCOMPARE(customers(t.db).size(), 0);
        return;
    }
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.refused.size(), refused.size());
    for (int i = 0; i < refused.size(); ++i)
        QVERIFY2(r.refused[i].startsWith(refused[i]) && r.refused[i].contains(QStringLiteral("UTF-8")), qPrintable(r.refused[i]));
    QStringList stored;
    for (const auto& row : customers(t.db))
        stored << row.value("NACHNAME").toString();
    QCOMPARE(stored, names);
}

void TestCsvImport::rowsEqualToStoredCustomersAreListed()
{
    TestDb t;
    {
        DataSession s(t.db, CompareMode::Exact);
        QVERIFY(s.openTable("KV"));
        QVERIFY(t.add(s, "KV", {{"NACHNAME", "Müller"}, {"VORNAME", "Hans"}, {"STRASSE", "Hauptstraße 5"}, {"PLZ_ORT", "01067"}}) > 0);
        QVERIFY(t.add(s, "KV", {{"NACHNAME", "Weg"}, {"VORNAME", "Wanda"}}) > 0);
        s.cursor("KV")->markDeleted();  // a marked customer is no longer there
    }
    const QByteArray file = utf8("Nachname;Vorname;Straße;PLZ;Ort\n"
                                 "Müller;Hans;Hauptstraße 5;01067;Dresden\n"  // 2: the stored one, another town
                                 "MÜLLER;hans;Hauptstraße 5;01067;\n"         // 3: the same, in capitals
                                 "Müller;Hans;Hauptstraße 7;01067;\n"         // 4: another house
                                 "Müller;Hanna;Hauptstraße 5;01067;\n"        // 5: another first name
                                 "Weg;Wanda;;;\n");                           // 6: equals only the marked row

    CsvImportResult r = importCsv(t, file);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.imported, 5);  // listed, not refused
    QCOMPARE(r.duplicates, (QStringList{QStringLiteral("Zeile 2: Müller, Hans, Hauptstraße 5, 01067"),
                                        QStringLiteral("Zeile 3: MÜLLER, hans, Hauptstraße 5, 01067")}));
    QVERIFY2(r.summary().contains(QStringLiteral("2 Zeilen gleichen einem vorhandenen Kunden (Nachname, Vorname, Straße, PLZ) "
                                                 "und wurden trotzdem übernommen:\nZeile 2: Müller, Hans, Hauptstraße 5, 01067\n")),
             qPrintable(r.summary()));

    // The same file again: every row is noticed.
    r = importCsv(t, file);
    QCOMPARE(r.imported, 5);
    QCOMPARE(r.duplicates.size(), 5);
    QCOMPARE(customers(t.db).size(), 11);
}

void TestCsvImport::summaryText()
{
    CsvImportResult one;
    one.imported = 1;
    QCOMPARE(one.summary(), QStringLiteral("1 Adresse wurde als Kunde übernommen."));

    CsvImportResult none;
    QCOMPARE(none.summary(), QStringLiteral("Die Datei enthält keine Adressen."));

    CsvImportResult many;
    many.imported = 12;
    for (int i = 0; i < 60; ++i)
        many.refused << QStringLiteral("Zeile %1: kein Name").arg(i + 2);
    const QStringList lines = many.summary().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2 + 50 + 1);
    QCOMPARE(lines[0], QStringLiteral("12 Adressen wurden als Kunden übernommen."));
    QCOMPARE(lines[1], QStringLiteral("60 Zeilen wurden nicht übernommen:"));
    QCOMPARE(lines[2], QStringLiteral("Zeile 2: kein Name"));
    QCOMPARE(lines.last(), QStringLiteral("… und 10 weitere."));

    // Changed values and rows equal to stored customers follow, each list with its own heading and limit.
    CsvImportResult noted;
    noted.imported = 70;
    for (int i = 0; i < 55; ++i)
        noted.changed << QStringLiteral("Zeile %1: gekürzt").arg(i + 2);
    noted.duplicates << QStringLiteral("Zeile 9: Müller, Hans");
    const QStringList notedLines = noted.summary().split(QLatin1Char('\n'));
    QCOMPARE(notedLines.size(), 1 + 1 + 50 + 1 + 1 + 1);
    QCOMPARE(notedLines[1], QStringLiteral("55 Werte wurden beim Übernehmen geändert:"));
    QCOMPARE(notedLines[52], QStringLiteral("… und 5 weitere."));
    QCOMPARE(notedLines[53], QStringLiteral("1 Zeile gleicht einem vorhandenen Kunden (Nachname, Vorname, Straße, PLZ) und wurde trotzdem übernommen:"));
    QCOMPARE(notedLines[54], QStringLiteral("Zeile 9: Müller, Hans"));
}

QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
