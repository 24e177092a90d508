#pragma once
// The print request goApp.oPrint. A caller sets every property it relies on (they keep
// their values from one job to the next) and calls Execute(). A report is a painter
// registered by name; it takes a snapshot of the caller's session when the request runs,
// so later moves of the caller's records change nothing already requested. Requests marked
// lNoWait form a run: its previews are shown together when the run ends, and a caller
// that stops a run early calls endRun().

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
    QString cPdfDatei;      // the file a PDF job writes
    QPointer<QWidget> parent;  // owner of the dialogs; the caller sets it for its job

    void Execute();
    // Shows and prints what the run still holds; nothing stays open afterwards.
    void endRun();
    bool runOpen() const { return !m_run.empty(); }
    // The last failure of Execute, in German; empty after a success.
    QString lastError() const { return m_error; }
    int printedJobs() const { return m_printed; }  // jobs handed to a printer or a file

    // The list entry of the PDF target.
    static QString pdfTarget() { return QStringLiteral("PDF-Datei"); }
    // Prints documents on a target with copies; false with a German error.
    static bool printDocuments(const std::vector<ReportDocument*>& docs, const QString& target, const QString& pdfFile,
                               int copies, QString* error);
    // Sets a printer up for a target; false with a German error.
    static bool setupPrinter(QPrinter& printer, const QString& target, const QString& pdfFile, QString* error);

    // Replaceable for tests: shows a preview whose print paints through paintAll.
    static std::function<void(QPrinter& printer, const std::function<void(QPrinter*)>& paintAll)> previewer;
    // Replaceable for tests: sees every request as Execute() takes it, before any dialog
    // (a test may direct its job to a file of its own there).
    static std::function<void(PrintRequest& request)> requested;
    // Replaceable for tests: runs once the printer dialog is open (a test answers it there).
    static std::function<void(frmDrucken& dialog)> dialogShown;

private:
    struct Job {
        std::unique_ptr<ReportDocument> doc;
        QString target;
        QString pdfFile;
        int copies = 1;
    };
    void fail(const QString& message);
    void print(Job& job);
    void showPreviews();
    std::vector<Job> m_run;   // previews waiting for the end of the run
    QString m_error;
    int m_printed = 0;
};

} // namespace talvika
