#include "oprint.h"
#include "datasession.h"
#include "dialogs.h"
#include "frmdrucken.h"
#include "oapp.h"

#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace talvika {

namespace {
QHash<QString, ReportFactory>& registry()
{
    static QHash<QString, ReportFactory> r;
    return r;
}
} // namespace

void ReportRegistry::add(const QString& name, ReportFactory factory) { registry().insert(name.toUpper(), std::move(factory)); }
ReportFactory ReportRegistry::find(const QString& name) { return registry().value(name.toUpper()); }
QStringList ReportRegistry::names() { return registry().keys(); }

std::function<void(QPrinter&, const std::function<void(QPrinter*)>&)> PrintRequest::previewer =
    [](QPrinter& printer, const std::function<void(QPrinter*)>& paintAll) {
        QPrintPreviewDialog d(&printer, goApp && goApp->oPrint ? goApp->oPrint->parent.data() : nullptr);
        d.setWindowTitle(QStringLiteral("Vorschau"));
        QObject::connect(&d, &QPrintPreviewDialog::paintRequested, &d, [&paintAll](QPrinter* p) { paintAll(p); });
        d.exec();
    };
std::function<void(frmDrucken&)> PrintRequest::dialogShown;
std::function<void(PrintRequest&)> PrintRequest::requested;

PrintRequest::PrintRequest() = default;
PrintRequest::~PrintRequest() = default;

bool PrintRequest::setupPrinter(QPrinter& printer, const QString& target, const QString& pdfFile, QString* error)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    if (target == pdfTarget()) {
        if (pdfFile.trimmed().isEmpty()) {
            *error = QStringLiteral("Für den Druck in eine PDF-Datei ist kein Dateiname angegeben.");
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
        return true;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(target);
    if (target.isEmpty() || info.isNull()) {
        *error = target.isEmpty() ? QStringLiteral("Es ist kein Drucker eingerichtet.")
                                  : QStringLiteral("Der Drucker \"%1\" ist nicht vorhanden.").arg(target);
        return false;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    return true;
}

namespace {
// Paints the documents on an already set-up printer; a PDF file holds every copy itself.
bool paintOn(QPrinter& printer, const std::vector<ReportDocument*>& docs, const QString& target, const QString& pdfFile,
             int copies, QString* error)
{
    const bool toFile = target == PrintRequest::pdfTarget();
    const QString where = toFile ? pdfFile : target;
    QPainter p;
    if (!p.begin(&printer)) {
        *error = toFile ? QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(pdfFile)
                        : QStringLiteral("Der Druck auf \"%1\" kann nicht beginnen.").arg(where);
        return false;
    }
    bool first = true;
    for (int c = 0; c < (toFile ? copies : 1); ++c)
        for (ReportDocument* d : docs) {
            if (!first)
                printer.newPage();
            first = false;
            d->paint(p, printer);
        }
    if (!p.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        *error = QStringLiteral("Der Druck auf \"%1\" ist fehlgeschlagen.").arg(where);
        return false;
    }
    return true;
}
} // namespace

bool PrintRequest::printDocuments(const std::vector<ReportDocument*>& docs, const QString& target, const QString& pdfFile,
                                  int copies, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!setupPrinter(printer, target, pdfFile, error))
        return false;
    copies = std::clamp(copies, 1, 9);
    if (target != pdfTarget())
        printer.setCopyCount(copies);
    return paintOn(printer, docs, target, pdfFile, copies, error);
}

void PrintRequest::fail(const QString& message)
{
    m_error = message;
    lDrucken = false;
    Dialogs::warning(parent, QStringLiteral("Info"), message);
}

void PrintRequest::Execute()
{
    m_error.clear();
    if (requested)
        requested(*this);
    if (lDialog) {
        frmDrucken d;
        if (dialogShown)
            QTimer::singleShot(0, &d, [&d] {
                if (dialogShown)
                    dialogShown(d);
            });
        d.exec(parent);
        if (!lDrucken) {
            // Left without confirming: this report prints nothing; what the run holds still ends properly.
            if (!lNoWait)
                endRun();
            return;
        }
    }
    if (cDrucker.isEmpty())
        cDrucker = QPrinterInfo::defaultPrinterName();
    const ReportFactory factory = ReportRegistry::find(cReport);
    if (!factory) {
        fail(QStringLiteral("Den Bericht \"%1\" gibt es nicht.").arg(cReport));
    } else {
        QString error;
        std::unique_ptr<ReportDocument> doc = factory(ReportContext{nSessionID, nNext}, &error);
        if (!doc) {
            fail(error.isEmpty() ? QStringLiteral("Der Bericht \"%1\" kann nicht erstellt werden.").arg(cReport) : error);
        } else {
            Job job{std::move(doc), cDrucker, cPdfDatei, std::clamp(nKopien, 1, 9)};
            if (nVorschau == 1)
                m_run.push_back(std::move(job));
            else
                print(job);
        }
    }
    if (!lNoWait)
        endRun();
}

void PrintRequest::print(Job& job)
{
    QString error;
    if (!printDocuments({job.doc.get()}, job.target, job.pdfFile, job.copies, &error))
        fail(error);
    else
        ++m_printed;
}

void PrintRequest::endRun()
{
    showPreviews();
    m_run.clear();
}

void PrintRequest::showPreviews()
{
    // Previews that go to the same printer with the same copies share one window.
    std::vector<Job> run = std::move(m_run);
    m_run.clear();
    std::vector<bool> done(run.size(), false);
    for (size_t i = 0; i < run.size(); ++i) {
        if (done[i])
            continue;
        std::vector<ReportDocument*> docs;
        for (size_t j = i; j < run.size(); ++j)
            if (!done[j] && run[j].target == run[i].target && run[j].pdfFile == run[i].pdfFile && run[j].copies == run[i].copies) {
                docs.push_back(run[j].doc.get());
                done[j] = true;
            }
        QPrinter printer(QPrinter::HighResolution);
        QString error;
        if (!setupPrinter(printer, run[i].target, run[i].pdfFile, &error)) {
            fail(error);
            continue;
        }
        printer.setCopyCount(run[i].copies);
        const QString target = run[i].target;
        const QString pdfFile = run[i].pdfFile;
        const int copies = run[i].copies;
        previewer(printer, [&](QPrinter* shown) {
            // Painted for the preview and again when it is printed from there.
            QString error;
            if (!paintOn(*shown, docs, target, pdfFile, copies, &error))
                fail(error);
            else
                ++m_printed;
        });
    }
}

} // namespace talvika
