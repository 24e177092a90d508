#include "csvimport.h"

#include "codepages.h"
#include "database.h"
#include "schema.h"
#include "values.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <cstring>
#include <optional>

namespace talvika {

namespace {

// Address lists are a few megabytes at most; anything far beyond is no address export.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// A message box cannot show thousands of lines; the list in the result stays complete.
constexpr int kListedRefusals = 50;

// Stand-ins for columns that give no customer field of their own.
const QString kDisplayName = QStringLiteral("#ANZEIGENAME");  // used only when a row has no other name
const QString kBirthYear = QStringLiteral("#GEBURTSJAHR");
const QString kBirthMonth = QStringLiteral("#GEBURTSMONAT");

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// ---- Text of the file ------------------------------------------------------------------

// Length of the valid UTF-8 sequence of two to four bytes starting at i, or 0.
int utf8SequenceLength(QByteArrayView b, qsizetype i)
{
    const auto c = quint8(b[i]);
    int length = 0;
    quint8 low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;   // no overlong forms
        if (c == 0xED)
            high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (i + length > b.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto n = quint8(b[i + k]);
        if (k == 1 ? (n < low || n > high) : (n < 0x80 || n > 0xBF))
            return 0;
    }
    return length;
}

// Where the bytes above 127 of a file stand, by line (1 = the first; CR LF, CR and LF end a line,
// as in the records): valid UTF-8 sequences, and bytes that start none.
struct Utf8Scan {
    int sequences = 0;
    int invalid = 0;
    QList<int> sequenceLines;
    QList<int> invalidLines;
};

Utf8Scan scanUtf8(QByteArrayView b)
{
    Utf8Scan scan;
    int line = 1;
    const auto mark = [&line](QList<int>& lines) {
        if (lines.isEmpty() || lines.last() != line)
            lines << line;
    };
    for (qsizetype i = 0; i < b.size();) {
        const char c = b[i];
        if (quint8(c) < 0x80) {
            if (c == '\n' || (c == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n')))
                ++line;
            ++i;
            continue;
        }
        if (const int length = utf8SequenceLength(b, i)) {
            ++scan.sequences;
            mark(scan.sequenceLines);
            i += length;
        } else {
            ++scan.invalid;
            mark(scan.invalidLines);
            ++i;
        }
    }
    return scan;
}

// "Zeile 3", "den Zeilen 3, 5 und 9", "den Zeilen 3, 5, 9, 12, 15 und 4 weiteren".
QString linesText(const QList<int>& lines)
{
    constexpr int kNamed = 5;
    if (lines.size() == 1)
        return QStringLiteral("Zeile %1").arg(lines.first());
    QStringList named;
    for (int i = 0; i < lines.size() && i < kNamed; ++i)
        named << QString::number(lines.at(i));
    if (lines.size() > kNamed)
        return QStringLiteral("den Zeilen %1 und %2 weiteren").arg(named.join(QStringLiteral(", "))).arg(lines.size() - kNamed);
    const QString last = named.takeLast();
    return QStringLiteral("den Zeilen %1 und %2").arg(named.join(QStringLiteral(", ")), last);
}

// Lines whose bytes do not follow the encoding the file as a whole is read in; their rows are
// refused rather than stored with wrong characters.
struct EncodingTrouble {
    QList<int> lines;
    QString what;  // completes "Zeile 7 enthält …"
};

bool decodeText(const QByteArray& bytes, const QString& path, QString& text, EncodingTrouble& trouble, QString& error)
{
    auto startsWith = [&](const char* mark, int n) {
        return bytes.size() >= n && std::memcmp(bytes.constData(), mark, size_t(n)) == 0;
    };
    // A workbook picked by mistake would otherwise end in a puzzling "no name column".
    if (startsWith("PK\x03\x04", 4) || startsWith("\xD0\xCF\x11\xE0", 4)) {
        error = QStringLiteral("Die Datei „%1“ ist keine CSV-Datei, sondern eine Arbeitsmappe (Excel oder LibreOffice). "
                               "Bitte die Tabelle dort im Format „CSV“ speichern und diese Datei einlesen.")
                    .arg(shownPath(path));
        return false;
    }

    std::optional<QStringConverter::Encoding> utf16;
    qsizetype skip = 0;
    if (startsWith("\xFF\xFE", 2)) {
        utf16 = QStringConverter::Utf16LE;
        skip = 2;
    } else if (startsWith("\xFE\xFF", 2)) {
        utf16 = QStringConverter::Utf16BE;
        skip = 2;
    } else if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0) {
        // Without a byte order mark: the header starts with a plain letter, its high byte is zero.
        utf16 = QStringConverter::Utf16LE;
    } else if (bytes.size() >= 2 && bytes.at(0) == 0 && bytes.at(1) != 0) {
        utf16 = QStringConverter::Utf16BE;
    }

    if (utf16) {
        const QByteArrayView body = QByteArrayView(bytes).sliced(skip);
        QStringDecoder decoder(*utf16, QStringConverter::Flag::Stateless);
        text = decoder(body);
        if (body.size() % 2 != 0 || decoder.hasError() || !text.isValidUtf16()) {
            error = QStringLiteral("Die Datei „%1“ ist als UTF-16 gespeichert, enthält aber ungültige Zeichen; "
                                   "sie ist wohl beschädigt.")
                        .arg(shownPath(path));
            return false;
        }
    } else {
        const bool marked = startsWith("\xEF\xBB\xBF", 3);
        const QByteArrayView body = QByteArrayView(bytes).sliced(marked ? 3 : 0);
        // The encoding is that of the file as a whole: UTF-8 when its special characters are
        // UTF-8, Windows-1252 (what Windows programs write in German installations) when none
        // is, and in a mix the one most of them follow.
        const Utf8Scan scan = scanUtf8(body);
        if (scan.invalid > 0 && marked) {
            error = QStringLiteral("Die Datei „%1“ ist als UTF-8 gekennzeichnet, enthält aber in %2 ungültige Zeichen; "
                                   "sie ist wohl beschädigt.")
                        .arg(shownPath(path), linesText(scan.invalidLines));
            return false;
        }
        if (scan.invalid == 0 || scan.sequences >= scan.invalid) {
            text = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)(body);
            if (scan.invalid > 0)
                trouble = {scan.invalidLines, QStringLiteral("Bytes, die kein gültiges UTF-8 sind, die übrige Datei aber ist in UTF-8 gespeichert")};
        } else {
            text = decodeSingleByte(body, 1252);
            if (scan.sequences > 0)
                trouble = {scan.sequenceLines, QStringLiteral("Zeichen in UTF-8, die übrige Datei aber ist in Windows-1252 gespeichert")};
        }
    }

    if (text.contains(QChar(0))) {
        error = QStringLiteral("Die Datei „%1“ enthält Nullzeichen; sie ist keine Textdatei im CSV-Format.").arg(shownPath(path));
        return false;
    }
    // The end-of-file mark of DOS programs.
    while (text.endsWith(QChar(0x1A)))
        text.chop(1);
    return true;
}

// ---- CSV records -------------------------------------------------------------------------

struct CsvRecord {
    int line = 0;      // physical line the record starts on (1 = first line of the file)
    int lastLine = 0;  // physical line it ends on
    QStringList fields;
    bool unterminated = false;  // a quoted field ran to the end of the file

    bool isBlank() const
    {
        for (const auto& f : fields)
            if (!f.trimmed().isEmpty())
                return false;
        return true;
    }
};

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Counts the candidates in the first line, outside quoted fields.
QChar detectDelimiter(QStringView text)
{
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (isLineBreak(c))
            break;
        if (c == QLatin1Char('"') && fieldStart) {
            quoted = true;
            fieldStart = false;
            continue;
        }
        fieldStart = true;
        if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char('\t'))
            ++tabs;
        else
            fieldStart = false;
    }
    // On a tie the semicolon wins: German Excel writes it, and commas turn up inside German names of columns.
    if (semicolons >= commas && semicolons >= tabs)
        return QLatin1Char(';');
    return tabs >= commas ? QLatin1Char('\t') : QLatin1Char(',');
}

// RFC 4180 with the usual leniency: text after a closing quote is kept as written, a quote
// inside an unquoted field is a plain character, and CR alone ends a line as well.
QList<CsvRecord> parseCsv(QStringView text, QChar delimiter, int firstLine)
{
    QList<CsvRecord> records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = firstLine;
    while (i < n) {
        CsvRecord rec;
        rec.line = line;
        bool endOfRecord = false;
        while (!endOfRecord) {
            QString field;
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < n) {
                    qsizetype j = i;
                    while (j < n && text[j] != QLatin1Char('"') && !isLineBreak(text[j]))
                        ++j;
                    field += text.sliced(i, j - i);
                    i = j;
                    if (i >= n)
                        break;
                    const QChar c = text[i];
                    if (c == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // A line break inside the quotes belongs to the field and counts as a line of the file.
                    if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
                        field += QStringLiteral("\r\n");
                        i += 2;
                    } else {
                        field += c;
                        ++i;
                    }
                    ++line;
                }
                if (!closed) {
                    rec.unterminated = true;
                    // A final line break ends the last line; it opens none.
                    rec.lastLine = !field.isEmpty() && isLineBreak(field.back()) ? line - 1 : line;
                }
            }
            qsizetype j = i;
            while (j < n && text[j] != delimiter && !isLineBreak(text[j]))
                ++j;
            field += text.sliced(i, j - i);
            i = j;
            rec.fields << field;
            if (i >= n) {
                endOfRecord = true;
            } else if (text[i] == delimiter) {
                ++i;
                if (i >= n)
                    rec.fields << QString();  // a delimiter at the very end still opens an empty field
                endOfRecord = i >= n;
            } else {
                i += (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ? 2 : 1;
                rec.lastLine = line;
                ++line;
                endOfRecord = true;
            }
        }
        if (rec.lastLine == 0)
            rec.lastLine = line;
        records << rec;
    }
    return records;
}

// ---- Columns to fields -------------------------------------------------------------------

// Lower case, umlauts spelled out, only letters and digits: "E-Mail-Adresse" and
// "E-mail Address" become "emailadresse" and "emailaddress", "Straße privat" "strasseprivat".
QString foldHeader(const QString& header)
{
    QString out;
    for (QChar c : header.toLower()) {
        switch (c.unicode()) {
        case u'ä': out += QStringLiteral("ae"); break;
        case u'ö': out += QStringLiteral("oe"); break;
        case u'ü': out += QStringLiteral("ue"); break;
        case u'ß': out += QStringLiteral("ss"); break;
        default:
            if (c.isLetterOrNumber())
                out += c;
        }
    }
    return out;
}

struct Target {
    QString field;
    int rank = 0;  // lower wins when several columns give the same field
};

// Column names of Outlook (German and English), Thunderbird, Google contacts and common
// spreadsheet headings. Rank 1 marks vague names that yield to a precise column.
const QHash<QString, Target>& headerAliases()
{
    static const QHash<QString, Target> aliases = [] {
        struct Alias {
            const char* field;
            int rank;
            std::initializer_list<const char*> headers;
        };
        const Alias table[] = {
            {"NACHNAME", 0, {"Nachname", "Familienname", "Last Name", "Surname", "Family Name"}},
            {"NACHNAME", 1, {"Name"}},
            {"VORNAME", 0, {"Vorname", "First Name", "Given Name"}},
            {"NAMEFIRMA", 0, {"Firma", "Firmenname", "Company", "Company Name", "Organization", "Organisation",
                              "Unternehmen", "Organization Name", "Organization 1 - Name"}},
            {"STRASSE", 0, {"Straße", "Strasse", "Street", "Home Street", "Straße privat", "Privat: Adresse",
                            "Home Address", "Address 1 - Street"}},
            {"PLZ_ORT", 0, {"PLZ", "Postleitzahl", "Postal Code", "ZIP", "ZIP Code", "Home Postal Code",
                            "Postleitzahl privat", "Privat: PLZ", "Home ZipCode", "Address 1 - Postal Code"}},
            {"ORT", 0, {"Ort", "Stadt", "Wohnort", "City", "Home City", "Ort privat", "Privat: Ort", "Address 1 - City"}},
            {"LAND", 0, {"Land", "Country", "Country/Region", "Home Country", "Home Country/Region", "Land/Region privat",
                         "Privat: Land", "Address 1 - Country"}},
            {"POSTFACH", 0, {"Postfach", "PO Box", "Postfach privat", "Home Address PO Box"}},
            {"TEL", 0, {"Telefon", "Tel", "Telefonnummer", "Telefon privat", "Tel. privat", "Home Phone", "Phone"}},
            {"TEL", 1, {"Primary Phone", "Phone 1 - Value"}},
            {"FAX", 0, {"Fax", "Telefax", "Fax privat", "Home Fax", "Fax Number", "Fax-Nummer"}},
            {"MOBIL", 0, {"Mobil", "Mobiltelefon", "Mobilnummer", "Handy", "Mobile", "Mobile Phone", "Mobile Number",
                          "Mobil-Tel.-Nr."}},
            {"MAIL", 0, {"E-Mail", "EMail", "Mail", "E-Mail-Adresse", "E-mail Address", "Email Address", "Primary Email",
                         "Primäre E-Mail-Adresse", "E-mail 1 - Value"}},
            {"HOME", 0, {"Webseite", "Website", "Internet", "Web Page", "Homepage", "Webseite 1", "Web Page 1",
                         "Website 1 - Value"}},
            {"GEBURTSTAG", 0, {"Geburtstag", "Geburtsdatum", "Birthday", "Date of Birth"}},
            {"ANMERKUNG", 0, {"Notizen", "Notiz", "Notes", "Bemerkung", "Bemerkungen", "Anmerkung", "Anmerkungen"}},
            {"FA_STRASSE", 0, {"Firma Straße", "Business Street", "Straße geschäftlich", "Dienstlich: Adresse", "Work Address"}},
            {"FA_ORT", 0, {"Firma Ort", "Business City", "Ort geschäftlich", "Dienstlich: Ort", "Work City"}},
            {"FA_PLZ_ORT", 0, {"Firma PLZ", "Business Postal Code", "Postleitzahl geschäftlich", "Dienstlich: PLZ",
                               "Work ZipCode"}},
            {"FA_LAND", 0, {"Firma Land", "Business Country", "Business Country/Region", "Land/Region geschäftlich",
                            "Dienstlich: Land", "Work Country"}},
            {"FA_TEL", 0, {"Business Phone", "Telefon geschäftlich", "Telefon dienstlich", "Tel. dienstlich", "Work Phone"}},
            {"FA_FAX", 0, {"Business Fax", "Fax geschäftlich"}},
            {"FA_POSITION", 0, {"Position", "Job Title", "Berufsbezeichnung", "Arbeitstitel", "Organization Title",
                                "Organization 1 - Title"}},
            {"FA_ABTEILUNG", 0, {"Abteilung", "Department", "Organization Department", "Organization 1 - Department"}},
            {"#ANZEIGENAME", 0, {"Anzeigename", "Display Name"}},
            // Thunderbird splits the birthday; its "Geburtstag" / "Birth Day" column then holds the day only.
            {"#GEBURTSJAHR", 0, {"Geburtsjahr", "Birth Year"}},
            {"#GEBURTSMONAT", 0, {"Geburtsmonat", "Birth Month"}},
        };
        QHash<QString, Target> h;
        // Our own field names, as an export of this program or a hand-made list has them.
        for (const auto& f : tableDef(QStringLiteral("KV"))->fields)
            h.insert(foldHeader(f.name), Target{f.name, 0});
        for (const auto& a : table)
            for (const char* header : a.headers)
                h.insert(foldHeader(QString::fromUtf8(header)), Target{QString::fromLatin1(a.field), a.rank});
        // The keys are ours to hand out; a file's numbers would clash with existing customers.
        h.remove(foldHeader(QStringLiteral("RECNO")));
        h.remove(foldHeader(QStringLiteral("KV_KNUEPF")));
        return h;
    }();
    return aliases;
}

std::optional<Target> targetForHeader(const QString& header, const TableDef& kv)
{
    const QString trimmed = header.trimmed();
    // Written exactly like our field name ("FIRMA") it is that field, even where the common
    // heading ("Firma") means something else.
    if (const FieldDef* f = kv.field(trimmed);
        f && f->name == trimmed && f->name != kv.keyField && f->name != QLatin1String("KV_KNUEPF"))
        return Target{f->name, 0};
    const auto it = headerAliases().constFind(foldHeader(trimmed));
    if (it == headerAliases().constEnd())
        return std::nullopt;
    return *it;
}

struct ColumnPlan {
    QMap<QString, QList<int>> sources;  // target -> columns, best first
    QStringList fields;                 // KV fields written besides the keys, in table order
    bool birthdayInParts = false;

    QString pick(const QString& target, const QStringList& row) const
    {
        for (int col : sources.value(target)) {
            const QString v = row.at(col).trimmed();
            if (!v.isEmpty())
                return row.at(col);
        }
        return {};
    }
    bool has(const QString& target) const { return sources.contains(target); }
};

ColumnPlan planColumns(const QStringList& header, const TableDef& kv)
{
    QMap<QString, QList<std::pair<int, int>>> ranked;  // target -> (rank, column)
    for (int col = 0; col < header.size(); ++col)
        if (const auto t = targetForHeader(header.at(col), kv))
            ranked[t->field] << std::pair{t->rank, col};
    ColumnPlan plan;
    for (auto it = ranked.begin(); it != ranked.end(); ++it) {
        std::stable_sort(it->begin(), it->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<int> cols;
        for (const auto& [rank, col] : *it)
            cols << col;
        plan.sources.insert(it.key(), cols);
    }
    plan.birthdayInParts = plan.has(kBirthYear) || plan.has(kBirthMonth);
    for (const auto& f : kv.fields) {
        const bool fromDisplayName = f.name == QLatin1String("NACHNAME") && plan.has(kDisplayName);
        const bool fromParts = f.name == QLatin1String("GEBURTSTAG") && plan.birthdayInParts;
        if (plan.has(f.name) || fromDisplayName || fromParts)
            plan.fields << f.name;
    }
    return plan;
}

// ---- Values ------------------------------------------------------------------------------

// One-line fields get a field's several lines (Outlook writes multi-line streets) joined.
QString singleLine(const QString& value)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList parts;
    for (const auto& part : value.split(breaks)) {
        const QString p = part.trimmed();
        if (!p.isEmpty())
            parts << p;
    }
    return parts.join(QStringLiteral(", "));
}

// Birthdays as the data layer reads them (TT.MM.JJJJ, JJJJ-MM-TT), plus what Outlook writes:
// M/D/YYYY in English installations and 0/0/00 or 0.0.00 for none.
QVariant birthdayValue(const QString& raw)
{
    const QString s = raw.trimmed();
    static const QRegularExpression none(QStringLiteral("^0+([./-])0+\\g{1}0+$"));
    if (s.isEmpty() || none.match(s).hasMatch())
        return QDate();
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    if (const auto m = us.match(s); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        if (d.isValid())
            return d;
    }
    return s;  // the data layer refuses it with its own message when it is no date
}

QVariant birthdayFromParts(const ColumnPlan& plan, const QStringList& row)
{
    const QString day = plan.pick(QStringLiteral("GEBURTSTAG"), row).trimmed();
    const QString month = plan.pick(kBirthMonth, row).trimmed();
    const QString year = plan.pick(kBirthYear, row).trimmed();
    if (day.isEmpty() && month.isEmpty() && year.isEmpty())
        return QDate();
    // Incomplete parts come out as "15.3." and are refused like any other text that is no date.
    return QStringLiteral("%1.%2.%3").arg(day, month, year);
}

QVariant rawValue(const FieldDef& f, const ColumnPlan& plan, const QStringList& row)
{
    if (f.type == FieldType::Date)
        return plan.birthdayInParts && f.name == QLatin1String("GEBURTSTAG") ? birthdayFromParts(plan, row)
                                                                            : birthdayValue(plan.pick(f.name, row));
    const QString v = plan.pick(f.name, row);
    if (f.type == FieldType::Memo)
        return v.trimmed();
    if (f.type == FieldType::Text)
        return singleLine(v);
    return v.trimmed();
}

// The values of plan.fields for one row as they are stored, and a note for each value changed
// on the way in (cut at the field width, or left empty); false with the reason when the row
// cannot become a customer.
bool prepareRow(const ColumnPlan& plan, const TableDef& kv, const QStringList& row, QVariantList& out, QStringList& notes,
                QString& why)
{
    out.clear();
    notes.clear();
    QString note;
    const auto store = [&](const FieldDef& f, const QVariant& raw) {
        const QVariant stored = storedValue(f, raw, &note);
        if (!note.isEmpty())
            notes << note;
        return stored;
    };
    for (const auto& name : plan.fields) {
        const FieldDef& f = *kv.field(name);
        out << store(f, rawValue(f, plan, row));
    }
    const auto at = [&](const QString& field) { return plan.fields.indexOf(field); };
    const auto emptyAt = [&](qsizetype i) { return i < 0 || out.at(i).toString().isEmpty(); };
    const qsizetype lastName = at(QStringLiteral("NACHNAME"));
    if (emptyAt(lastName) && emptyAt(at(QStringLiteral("VORNAME"))) && emptyAt(at(QStringLiteral("NAMEFIRMA")))) {
        // Thunderbird keeps addresses that only carry a display name.
        const QString display = singleLine(plan.pick(kDisplayName, row));
        if (display.isEmpty() || lastName < 0) {
            why = QStringLiteral("kein Name");
            return false;
        }
        out[lastName] = store(*kv.field(QStringLiteral("NACHNAME")), display);
    }
    return true;
}

// What makes two customers the same person: surname, first name, street and postcode, compared
// without regard to case. A firm without a person's name stands in with its firm name.
const QStringList kSameCustomerFields{QStringLiteral("NACHNAME"), QStringLiteral("VORNAME"), QStringLiteral("STRASSE"),
                                      QStringLiteral("PLZ_ORT"), QStringLiteral("NAMEFIRMA")};

QString sameCustomerKey(const QStringList& values)  // in the order of kSameCustomerFields
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << values.value(i).trimmed().toCaseFolded();
    if (parts[0].isEmpty() && parts[1].isEmpty())
        parts << values.value(4).trimmed().toCaseFolded();
    return parts.join(QChar(0x1F));
}

// The keys of the stored customers; rows marked as deleted are no customers any more.
bool storedCustomerKeys(Database& db, QSet<QString>& keys, QString& error)
{
    QStringList cols;
    for (const auto& f : kSameCustomerFields)
        cols << quoteIdent(f);
    Statement st(db.connection(), QStringLiteral("SELECT %1 FROM main.\"KV\" WHERE \"_DELETED\" = 0").arg(cols.join(QStringLiteral(", "))));
    QStringList values;
    while (st.step()) {
        values.clear();
        for (int i = 0; i < kSameCustomerFields.size(); ++i)
            values << st.text(i);
        keys.insert(sameCustomerKey(values));
    }
    error = st.error();
    return error.isEmpty();
}

QString lineMessage(int line, const QString& why)
{
    return QStringLiteral("Zeile %1: %2").arg(line).arg(why);
}

// ---- Reading the file --------------------------------------------------------------------

bool readFile(const QString& path, QByteArray& bytes, QString& error)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        error = QStringLiteral("Die Datei „%1“ gibt es nicht.").arg(shownPath(path));
        return false;
    }
    if (info.isDir()) {
        error = QStringLiteral("„%1“ ist ein Ordner, keine Datei.").arg(shownPath(path));
        return false;
    }
    const auto tooBig = [&] {
        error = QStringLiteral("Die Datei „%1“ ist zu groß für eine Adressliste; eingelesen werden Dateien bis %2 MB.")
                    .arg(shownPath(path))
                    .arg(kMaxFileSize / (1024 * 1024));
        return false;
    };
    if (info.size() > kMaxFileSize)
        return tooBig();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2").arg(shownPath(path), file.errorString());
        return false;
    }
    bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(shownPath(path), file.errorString());
        return false;
    }
    if (bytes.size() > kMaxFileSize)
        return tooBig();
    return true;
}

} // namespace

namespace {

// Adds a list with its heading to the summary, cut short where a message box could not show it.
void listIn(QStringList& lines, const QStringList& list, const QString& one, const QString& many)
{
    if (list.isEmpty())
        return;
    lines << (list.size() == 1 ? one : many.arg(list.size()));
    lines += list.mid(0, kListedRefusals);
    if (list.size() > kListedRefusals)
        lines << QStringLiteral("… und %1 weitere.").arg(list.size() - kListedRefusals);
}

} // namespace

QString CsvImportResult::summary() const
{
    QStringList lines;
    if (!error.isEmpty())
        lines << error;
    else if (imported == 0 && refused.isEmpty())
        lines << QStringLiteral("Die Datei enthält keine Adressen.");
    else if (imported == 0)
        lines << QStringLiteral("Es wurde keine Adresse übernommen.");
    else if (imported == 1)
        lines << QStringLiteral("1 Adresse wurde als Kunde übernommen.");
    else
        lines << QStringLiteral("%1 Adressen wurden als Kunden übernommen.").arg(imported);
    listIn(lines, refused, QStringLiteral("1 Zeile wurde nicht übernommen:"), QStringLiteral("%1 Zeilen wurden nicht übernommen:"));
    listIn(lines, changed, QStringLiteral("1 Wert wurde beim Übernehmen geändert:"),
           QStringLiteral("%1 Werte wurden beim Übernehmen geändert:"));
    listIn(lines, duplicates,
           QStringLiteral("1 Zeile gleicht einem vorhandenen Kunden (Nachname, Vorname, Straße, PLZ) und wurde trotzdem übernommen:"),
           QStringLiteral("%1 Zeilen gleichen einem vorhandenen Kunden (Nachname, Vorname, Straße, PLZ) und wurden trotzdem übernommen:"));
    return lines.join(QLatin1Char('\n'));
}

CsvImportResult importCustomersFromCsv(Database& db, const QString& path)
{
    CsvImportResult result;
    const TableDef* kvDef = tableDef(QStringLiteral("KV"));
    if (!db.isOpen() || !kvDef) {
        result.error = QStringLiteral("Die Datenbank ist nicht geöffnet.");
        return result;
    }
    const TableDef& kv = *kvDef;

    QByteArray bytes;
    QString text;
    EncodingTrouble trouble;
    if (!readFile(path, bytes, result.error) || !decodeText(bytes, path, text, trouble, result.error))
        return result;
    bytes = QByteArray();
    if (text.trimmed().isEmpty()) {
        result.error = QStringLiteral("Die Datei „%1“ ist leer.").arg(shownPath(path));
        return result;
    }

    // Blank lines before the header, then Excel's optional "sep=;" line naming the delimiter.
    qsizetype start = 0;
    int firstLine = 1;
    auto skipLine = [&] {
        while (start < text.size() && !isLineBreak(text[start]))
            ++start;
        start += text.mid(start, 2) == QLatin1String("\r\n") ? 2 : (start < text.size() ? 1 : 0);
        ++firstLine;
    };
    while (start < text.size() && isLineBreak(text[start])) {
        skipLine();
    }
    QChar delimiter;
    static const QRegularExpression sepLine(QStringLiteral("^sep=(.)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const qsizetype eol = [&] {
        qsizetype e = start;
        while (e < text.size() && !isLineBreak(text[e]))
            ++e;
        return e;
    }();
    if (const auto m = sepLine.match(QStringView(text).sliced(start, eol - start)); m.hasMatch()) {
        delimiter = m.captured(1).at(0);
        skipLine();
    } else {
        delimiter = detectDelimiter(QStringView(text).sliced(start));
    }

    QList<CsvRecord> records = parseCsv(QStringView(text).sliced(start), delimiter, firstLine);
    text = QString();
    qsizetype headerAt = 0;
    while (headerAt < records.size() && records.at(headerAt).isBlank() && !records.at(headerAt).unterminated)
        ++headerAt;
    if (headerAt >= records.size()) {
        result.error = QStringLiteral("Die Datei „%1“ ist leer.").arg(shownPath(path));
        return result;
    }
    const CsvRecord& header = records.at(headerAt);
    if (header.unterminated) {
        result.error = QStringLiteral("Die Kopfzeile der Datei „%1“ ist beschädigt: ein Anführungszeichen wird nicht geschlossen.")
                           .arg(shownPath(path));
        return result;
    }
    // The first line of a record that holds characters of the other encoding, or 0.
    const auto troubleIn = [&trouble](const CsvRecord& rec) {
        for (int line : trouble.lines)
            if (line >= rec.line && line <= rec.lastLine)
                return line;
        return 0;
    };
    if (const int line = troubleIn(header)) {
        result.error = QStringLiteral("Die Kopfzeile der Datei „%1“ (Zeile %2) enthält %3. Die Datei wurde nicht eingelesen, "
                                      "damit keine Zeichen verfälscht werden; bitte speichern Sie sie einheitlich als UTF-8.")
                           .arg(shownPath(path))
                           .arg(line)
                           .arg(trouble.what);
        return result;
    }
    const ColumnPlan plan = planColumns(header.fields, kv);
    if (!plan.has(QStringLiteral("NACHNAME")) && !plan.has(QStringLiteral("VORNAME")) && !plan.has(QStringLiteral("NAMEFIRMA"))
        && !plan.has(kDisplayName)) {
        result.error = QStringLiteral("Die Datei enthält keine Spalte für Namen. Die erste Zeile muss die Spalten benennen, "
                                      "darunter „Nachname“, „Vorname“ oder „Firma“ (auch „Last Name“, „First Name“, "
                                      "„Company“).");
        return result;
    }

    QList<QVariantList> accepted;
    QList<int> acceptedLines;
    const qsizetype columns = header.fields.size();
    for (qsizetype r = headerAt + 1; r < records.size(); ++r) {
        const CsvRecord& rec = records.at(r);
        if (rec.unterminated) {
            result.refused << lineMessage(rec.line, QStringLiteral("ein Anführungszeichen wird bis zum Ende der Datei nicht "
                                                                   "geschlossen; die Zeilen %1 bis %2 wurden deshalb nicht "
                                                                   "übernommen")
                                                        .arg(rec.line)
                                                        .arg(rec.lastLine));
            continue;
        }
        if (rec.isBlank())
            continue;  // empty lines and rows of bare delimiters carry nothing
        if (const int line = troubleIn(rec)) {
            const QString where = line == rec.line ? QString() : QStringLiteral("Zeile %1 ").arg(line);
            result.refused << lineMessage(rec.line, QStringLiteral("%1enthält %2; die Zeile wurde nicht übernommen, damit keine "
                                                                   "Zeichen verfälscht werden")
                                                        .arg(where, trouble.what));
            continue;
        }
        if (rec.fields.size() != columns) {
            result.refused << lineMessage(rec.line, QStringLiteral("%1 statt %2 Spalten").arg(rec.fields.size()).arg(columns));
            continue;
        }
        QVariantList values;
        QStringList notes;
        QString why;
        if (!prepareRow(plan, kv, rec.fields, values, notes, why)) {
            result.refused << lineMessage(rec.line, why);
            continue;
        }
        for (const auto& note : std::as_const(notes))
            result.changed << lineMessage(rec.line, note);
        accepted << values;
        acceptedLines << rec.line;
    }
    records.clear();
    if (accepted.isEmpty())
        return result;

    // Rows equal to a stored customer are taken all the same, and named: a file imported twice shows.
    QSet<QString> stored;
    if (!storedCustomerKeys(db, stored, result.error)) {
        result.error = QStringLiteral("Die vorhandenen Kunden können nicht gelesen werden, es wurde kein Kunde übernommen: %1").arg(result.error);
        result.changed.clear();
        return result;
    }
    QList<qsizetype> sameAt;
    for (const auto& f : kSameCustomerFields)
        sameAt << plan.fields.indexOf(f);
    for (qsizetype i = 0; i < accepted.size(); ++i) {
        QStringList values;
        for (qsizetype at : std::as_const(sameAt))
            values << (at < 0 ? QString() : accepted.at(i).at(at).toString());
        if (!stored.contains(sameCustomerKey(values)))
            continue;
        values.removeLast();  // the firm name only stands in for a missing name
        values.removeAll(QString());
        result.duplicates << lineMessage(acceptedLines.at(i), values.join(QStringLiteral(", ")));
    }

    // One short transaction for keys and rows: the key counter and the customers are stored
    // together or not at all, and other workstations wait for the write lock only while the
    // prepared rows are written. The keys are one block, taken before the appender opens.
    auto failed = [&](const QString& why) {
        result.error = QStringLiteral("Die Adressen können nicht gespeichert werden, es wurde kein Kunde übernommen: %1").arg(why);
        result.changed.clear();
        result.duplicates.clear();
        return result;
    };
    WriteTransaction tx(db.connection());
    if (!tx.isActive())
        return failed(tx.error());
    const int firstKey = db.newKeys(kv.name, kv.keyField, int(accepted.size()));
    if (firstKey <= 0)
        return failed(db.lastError());
    {
        BulkAppender appender(db, kv, QStringList{kv.keyField, QStringLiteral("KV_KNUEPF")} + plan.fields);
        if (!appender.isValid())
            return failed(appender.error());
        for (qsizetype i = 0; i < accepted.size(); ++i) {
            const int key = firstKey + int(i);
            QVariantList row{key, key};
            row += accepted.at(i);
            if (!appender.append(row))
                return failed(appender.error());
        }
        if (!appender.commit())
            return failed(appender.error());
    }
    if (!tx.commit())
        return failed(tx.error());
    result.imported = int(accepted.size());
    return result;
}

} // namespace talvika
