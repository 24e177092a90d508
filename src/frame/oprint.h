#pragma once
// The print request goApp.oPrint. A caller sets every property it relies on (they keep
// their values from one job to the next) and calls Execute(). A report is a painter
// registered by name; it takes a snapshot of the caller's session when the request runs,
// so later moves of the caller's records change nothing already requested.
// A run is one document: requests marked lNoWait append to the open run, the next request
// without it closes the run, and a caller that stops a run early calls endRun(). A closed
// run prints as one printer job, or one PDF file, holding each report as often as its own
// copies say, in the order requested; its preview, where one was asked for, shows that
// whole document once, before anything prints.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace talvika {

class DataSession;
class frmDrucken;

// What a report drew from the caller's records; paints itself onto a printer's pages.
class ReportDocument {
public:
    virtual ~ReportDocument() = default;
    // The painter is active on the printer; the document calls printer.newPage() between its pages.
    virtual void paint(QPainter& p, QPrinter& printer) = 0;
    virtual int pageCount() const { return 1; }
};

struct ReportContext {
    DataSession* session = nullptr;  // the caller's open tables, as they stand
    int nNext = 0;                    // records from the current one of the selected table; 0 = all
};

// Builds the document of a request; nullptr with a German error when it cannot.
using ReportFactory = std::function<std::unique_ptr<ReportDocument>(const ReportContext&, QString* error)>;

class ReportRegistry {
public:
    static void add(const QString& name, ReportFactory factory);
    static ReportFactory find(const QString& name);
    static QStringList names();
};

// One report of a job and how often it appears there.
struct PrintPiece {
    ReportDocument* doc = nullptr;
    int copies = 1;
};

class PrintRequest {
public:
    PrintRequest();
    ~PrintRequest();

    QString cReport;
    DataSession* nSessionID = nullptr;
    int nNext = 0;
    int nKopien = 1;
    int nVorschau = 1;      // 1 preview, 0 print at once, -1 no preview offered
    bool lDialog = true;
    bool lNoWait = false;
    bool lDrucken = false;  // the printer dialog was confirmed
    QString cDrucker;       // the printer's real name, or pdfTarget()
    QString cPdfDatei;      // the file of the open run to pdfTarget(); chosen once per run, cleared when it closes
    QPointer<QWidget> parent;  // owner of the dialogs; the caller sets it for its job

    void Execute();
    // Closes the open run: its preview where one was asked for, then its one job.
    void endRun();
    bool runOpen() const { return m_run.open; }
    // The target of the open run (a printer's real name or pdfTarget()); empty when none is open.
    QString runTarget() const { return m_run.open ? m_run.target : QString(); }
    // The last failure of Execute, in German; empty after a success.
    QString lastError() const { return m_error; }
    int printedJobs() const { return m_printed; }  // jobs handed to a printer or a file

    // The list entry of the PDF target.
    static QString pdfTarget() { return QStringLiteral("PDF-Datei"); }
    // A printer's name as the printer list shows it: a network printer ("\\server\name") with one more "\".
    static QString displayName(const QString& printer);
    // Prints the pieces as one job on a target; a PDF file is written beside its name and
    // takes the name only once complete. False with a German error.
    static bool printPieces(const std::vector<PrintPiece>& pieces, const QString& target, const QString& pdfFile, QString* error);
    // Every document `copies` times, as one job.
    static bool printDocuments(const std::vector<ReportDocument*>& docs, const QString& target, const QString& pdfFile,
                               int copies, QString* error);
    // Sets a printer up for a target; false with a German error.
    static bool setupPrinter(QPrinter& printer, const QString& target, const QString& pdfFile, QString* error);

    // The file a run of this request to pdfTarget() proposes: the report's title and the
    // project's site in the user's documents folder, e.g. "Anmeldung Lindenstraße 5.pdf".
    QString suggestedPdfFile() const;
    // Asks for the PDF file of a run; an existing file is replaced only after a question.
    // Empty when the user cancelled.
    QString askPdfFile(QWidget* owner) const;

    // The program's preview window of a run (the previewer unless a test replaced it).
    static bool previewWindow(QPrinter& printer, const QString& where, const std::function<void(QPrinter*)>& paintAll);
    // Replaceable for tests: shows the preview of a run, painted through paintAll; true when
    // the user printed from it, false when it was closed without printing.
    static std::function<bool(QPrinter& printer, const QString& where, const std::function<void(QPrinter*)>& paintAll)> previewer;
    // Replaceable for tests: sees every request as Execute() takes it, before any dialog.
    static std::function<void(PrintRequest& request)> requested;
    // Replaceable for tests: runs once the printer dialog is open (a test answers it there).
    static std::function<void(frmDrucken& dialog)> dialogShown;

private:
    struct Run {
        bool open = false;
        bool refused = false;  // its target question was cancelled: the requests without a dialog drop
        bool preview = false;
        QString target;
        QString pdfFile;
        std::vector<std::unique_ptr<ReportDocument>> docs;
        std::vector<PrintPiece> pieces;
    };
    void fail(const QString& message);
    bool showDialog();
    bool targetWithoutDialog();
    void closeRun(Run run);
    Run m_run;
    QString m_error;
    int m_printed = 0;
};

} // namespace talvika
