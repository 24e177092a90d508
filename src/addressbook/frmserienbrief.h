#pragma once
// The letter form FORMS\SERIENBRIEF: one address (or all rows of a table) as a new Word
// document, as a mail merge of a .docx template, or as an .xlsx sheet. It works in its
// opener's set of open tables on the stored rows (edits not yet saved are not in a letter);
// the callers' Word buttons go through openLetterForm(), which refuses a record not stored yet.

#include "frmmain.h"
#include "schema.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace talvika {

namespace docx { class Package; }

// The letter request: which table, which row and which fields make the address.
struct cusWord {
    QString cAlias;
    QString cID;
    qint64 nID = 0;   // above 0 the row with this key; 0 or less all rows
    QString Anrede;
    QString Titel;
    QString Vorname;
    QString Nachname;
    QString Name1;
    QString Name2;
    QString Strasse;
    QString Plz;
    QString Ort;
    QString Land;
    QString BriefAnrede;
};

class frmSerienbrief : public frmmain {
    Q_OBJECT
public:
    frmSerienbrief(const cusWord& request, DataSession* openerSession, QWidget* parent = nullptr);
    ~frmSerienbrief() override;

    cusWord oParam1;
    QString oWord;  // the last document handed to the word processor

    edt* edtInfo;
    chk* chkWord;
    txt* txtSerienbrief;
    cmd* cmdSerienbrief;
    txt* txtExcel;
    cmd* cmdExcel;
    img* imgExcel;
    cmd* cmdAusfuehren;

    // Algorithms of the form; Ausfuehren() is the button's work.
    void Ausfuehren();
    bool CreateCursor();
    // The address lines of the cursor's current row, as the Word letter types them.
    QStringList addressLines() const;
    // The start folder of the file choosers: "Vorlagen" of the current folder when it exists.
    static QString chooserFolder();

    // For tests: the documents written by the last run.
    QString lastDocument;
    QString lastDataFile;

    // Converts a .doc/.dot template to .docx into a folder; replaceable for tests. The default
    // runs LibreOffice headless when installed; empty result: no converter, or it failed.
    static std::function<QString(const QString& source, const QString& folder)> converter;
    static bool canConvert();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the help box as high as its lines at its present width.
    void fitHelp();

private:
    // The letter cursor's query: all fields of the addressee's stored rows and the address columns.
    struct LetterQuery {
        QString sql;
        QVariantList params;
        QList<FieldDef> fields;
    };
    bool letterQuery(LetterQuery& q);
    bool sheetQuery();
    void noAddress();
    LetterQuery m_sheet;

    enum class Way { None, Document, Merge, Sheet };
    Way choose(QString& path);
    bool runDocument();
    bool runMerge(const QString& templatePath);
    bool runSheet(const QString& path);
    // Writes a document into the letters folder under a new name and opens it.
    bool saveAndOpen(const docx::Package& package, const QString& base);
    void wordError(int number);
    void dropCursor();
};

// The requests of the program's Word buttons (the key is taken from the current row on the click).
enum class LetterFor { Customer, CustomerFirm, Partner, Installer, SiteOwner };
cusWord letterRequest(LetterFor who);

// Opens the letter form for the opener's current record within its net. Says so, and opens
// nothing, when the record is not stored yet; with no current record it does nothing.
void openLetterForm(frmmain* opener, cusWord request);

} // namespace talvika
