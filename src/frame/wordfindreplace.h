#pragma once
// wordfindreplace: fills the placeholders "@FIELD@" of a Word document (.docx) with the current
// record of the selected table and "@TagesDatum@" with today's date, then saves, prints or
// opens the result as its flags say. With lSpeichern false the document cWordName is never
// written: the filled result is a new file in the user's "Talvika" documents folder.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;

namespace talvika {

class DataSession;
struct FieldDef;
namespace docx { class Package; }

class wordfindreplace {
public:
    // session: the set of open tables whose selected table fills the document (default: the main one).
    explicit wordfindreplace(DataSession* session = nullptr);
    ~wordfindreplace();

    QString cWordName;
    QString cWordNameNeu;
    bool lSpeichern = true;
    bool lDrucken = true;
    QString cDruckerName;
    int nKopien = 1;
    QString cFindText;
    QString cReplaceWith;
    bool lMatchCase = false;
    bool lMatchWholeWord = true;
    bool lMatchWildcards = false;
    bool lForward = true;
    int nWrap = 1;
    bool lFormat = false;
    int nReplace = 2;
    bool lMatchSoundsLike = false;
    bool lMatchAllWordForms = false;
    bool lMatchKashida = false;
    bool lMatchDiacritis = false;
    bool lMatchAlefHamza = false;
    bool lMatchControl = false;
    bool lReserviert = false;
    bool lUnbekannt = false;
    const QString cVersDatum = QStringLiteral("04.08.2004");

    // Fills, saves, prints as set; false after a failure message.
    bool DoIt();
    // One find-and-replace of cFindText by cReplaceWith in the whole open document (the one
    // DoIt opened); returns the number of replacements.
    int ReplaceIt();

    // The document that was filled (cWordName, cWordNameNeu or the new file), after DoIt.
    QString resultPath() const { return m_result; }
    // The status texts shown during the last DoIt, in order.
    QStringList statusTexts() const { return m_status; }

    // The print command, from the INI ([EINSTELLUNGEN] WORDDRUCK); "%1" is the file and "%2"
    // the printer. Empty: LibreOffice when installed, else printing is refused with a message.
    QString cDruckBefehl;

    // How long one print job may take before it counts as failed.
    static constexpr int kPrintTimeoutMs = 120000;

    // The text a field's value becomes in a document.
    static QString valueText(const FieldDef& field, const QVariant& value);

private:
    void status(const QString& text);
    bool print(const QString& path);
    int replaceAll(const QString& find, const QString& with, bool dropLonely);

    DataSession* m_session;
    std::unique_ptr<docx::Package> m_doc;
    QStringList m_parts;
    QString m_result;
    QStringList m_status;
    QLabel* m_statusWindow = nullptr;
};

} // namespace talvika
