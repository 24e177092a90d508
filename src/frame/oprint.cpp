/*
 * Collects requested reports into a run and sends each run as one job to a printer or a PDF file.
 * Execute() settles the target, has the registered factory build the document at once and appends
 * it to m_run; endRun(), or a request with another target, passes the run to closeRun(). That
 * shows the preview if one was asked for and then calls printPieces(). Preview and job both draw
 * through paintPieces(), so they show the same pages in the same order. Failures on the way end in
 * fail(), which keeps the text for lastError() and shows it.
 */
#include "oprint.h"
#include "cursor.h"
#include "datasession.h"
#include "dialogs.h"
#include "frmdrucken.h"
#include "oapp.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace talvika {

namespace {
QHash<QString, ReportFactory>& registry()
{
    // Constructed on first use, so add() also works from static initialisers of other source
    // files, whose order is not fixed.
    static QHash<QString, ReportFactory> r;
    return r;
}

} // namespace

// The run's preview: the whole document as it will print; "Drucken" prints it to the run's
// target without asking again, closing the window cancels the run.
bool PrintRequest::previewWindow(QPrinter& printer, const QString& where, const std::function<void(QPrinter*)>& paintAll)
{
    // An open modal dialog comes first as owner, so that the preview appears above it; otherwise
    // the request's own parent is used, which is null once that widget is gone.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner && goApp && goApp->oPrint)
        owner = goApp->oPrint->parent.data();
    QDialog d(owner ? owner->window() : nullptr);
    d.setWindowTitle(QStringLiteral("Vorschau"));
    auto* layout = new QVBoxLayout(&d);
    auto* view = new QPrintPreviewWidget(&printer, &d);
    // paintAll is captured by reference. That holds because exec() below keeps this function
    // running as long as the view can ask for pages.
    QObject::connect(view, &QPrintPreviewWidget::paintRequested, &d, [&paintAll](QPrinter* p) { paintAll(p); });
    auto* bar = new QHBoxLayout;
    auto* info = new QLabel(where, &d);
    auto* smaller = new QPushButton(QStringLiteral("Verkleinern"), &d);
    auto* larger = new QPushButton(QStringLiteral("Vergrößern"), &d);
    auto* whole = new QPushButton(QStringLiteral("Ganze Seite"), &d);
    auto* print = new QPushButton(QStringLiteral("Drucken"), &d);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), &d);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press the
    // focused one. With this off, "Drucken" stays the default.
    for (QPushButton* b : {smaller, larger, whole, cancel})
        b->setAutoDefault(false);
    print->setDefault(true);
    smaller->setShortcut(QKeySequence::ZoomOut);
    larger->setShortcut(QKeySequence::ZoomIn);
    print->setShortcut(QKeySequence::Print);
    bar->addWidget(info, 1);
    for (QPushButton* b : {smaller, larger, whole, print, cancel})
        bar->addWidget(b);
    layout->addLayout(bar);
    layout->addWidget(view, 1);
    QObject::connect(smaller, &QPushButton::clicked, view, [view] { view->zoomOut(); });
    QObject::connect(larger, &QPushButton::clicked, view, [view] { view->zoomIn(); });
    QObject::connect(whole, &QPushButton::clicked, view, &QPrintPreviewWidget::fitInView);
    QObject::connect(print, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // At most 1000 wide and nine tenths of the free height: 1920 x 1080 free gives 1000 x 972.
        d.resize(std::min(free.width(), 1000), free.height() * 9 / 10);
    }
    print->setFocus();
    // Runs only when exec() has started its event loop, when the window is already shown.
    QTimer::singleShot(0, &d, [&d] {
        d.raise();
        d.activateWindow();
    });
    return d.exec() == QDialog::Accepted;
}

namespace {

// Paints every piece as often as its copies say, in order, on an already set-up printer.
bool paintPieces(QPrinter& printer, const std::vector<PrintPiece>& pieces, const QString& where, QString* error)
{
    // One painter serves the whole job, and its state is neither saved nor restored between the
    // pieces here.
    QPainter p;
    if (!p.begin(&printer)) {
        *error = QStringLiteral("Der Druck auf „%1“ kann nicht beginnen.").arg(where);
        return false;
    }
    bool first = true;
    for (const PrintPiece& piece : pieces)
        for (int c = 0; c < piece.copies; ++c) {
            // A page break goes before every copy except the first, so the job neither starts nor
            // ends with a blank page. A with two copies and B with one give A, break, A, break, B;
            // breaks inside a report are made by its own paint().
            if (!first)
                printer.newPage();
            first = false;
            piece.doc->paint(p, printer);
        }
    // end() completes the output, so the printer's state is judged only after it.
    if (!p.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        *error = QStringLiteral("Der Druck auf „%1“ ist fehlgeschlagen.").arg(where);
        return false;
    }
    return true;
}

// The title a report gives the name of its PDF file.
QString reportTitle(const QString& report)
{
    // The exact names are tested before the prefixes; otherwise "INDIVIDUAL_2" would be called
    // "Formular 2" instead of "Anmeldung". Both prefixes have 11 characters, so mid(11) keeps just
    // the rest: "DATENBLATT_F1" gives "Datenblatt F1".
    const QString r = report.toUpper();
    if (r == QLatin1String("INDIVIDUAL_2") || r == QLatin1String("ANMELDUNG_2007"))
        return QStringLiteral("Anmeldung");
    if (r == QLatin1String("INDIVIDUAL_3"))
        return QStringLiteral("Inbetriebnahme");
    if (r == QLatin1String("PJ_AUFWAND"))
        return QStringLiteral("Aufwand");
    if (r.startsWith(QLatin1String("DATENBLATT_")))
        return QStringLiteral("Datenblatt %1").arg(r.mid(11));
    if (r.startsWith(QLatin1String("INDIVIDUAL_")))
        return QStringLiteral("Formular %1").arg(r.mid(11));
    return QStringLiteral("Bericht");
}

// A file name from free text: nothing that leaves the folder, hides the file or the shell misreads.
QString safeFileName(const QString& text)
{
    // Forbidden characters become blanks, not nothing, so "5/7" turns into "5 7".
    QString name = text;
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char(' ');
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Words made only of dots are dropped, so "../Plan" is reduced to "Plan".
    words.removeIf([](const QString& w) { return w.count(QLatin1Char('.')) == w.size(); });
    name = words.join(QLatin1Char(' '));
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    // Trimmed again because the cut at 120 characters can end on a blank.
    return name.left(120).trimmed();
}
} // namespace

// Names are stored in upper case and looked up the same way, so case does not matter. Adding a
// name again replaces its factory.
void ReportRegistry::add(const QString& name, ReportFactory factory) { registry().insert(name.toUpper(), std::move(factory)); }
// An unknown name yields an empty function, which must be tested before it is called, as Execute()
// does.
ReportFactory ReportRegistry::find(const QString& name) { return registry().value(name.toUpper()); }
QStringList ReportRegistry::names() { return registry().keys(); }

std::function<bool(QPrinter&, const QString&, const std::function<void(QPrinter*)>&)> PrintRequest::previewer = PrintRequest::previewWindow;
std::function<void(frmDrucken&)> PrintRequest::dialogShown;
std::function<void(PrintRequest&)> PrintRequest::requested;

PrintRequest::PrintRequest() = default;
PrintRequest::~PrintRequest() = default;

// For display only: setupPrinter() looks the printer up by its real name, so the longer form must
// not be stored as a target.
QString PrintRequest::displayName(const QString& printer)
{
    return printer.startsWith(QLatin1String("\\\\")) ? QLatin1Char('\\') + printer : printer;
}

bool PrintRequest::setupPrinter(QPrinter& printer, const QString& target, const QString& pdfFile, QString* error)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Leaves 180 x 267 mm of the A4 page for the reports.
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
    // An unknown name is refused here rather than left to QPrinter, so a job does not land on a
    // different printer.
    const QPrinterInfo info = QPrinterInfo::printerInfo(target);
    if (target.isEmpty() || info.isNull()) {
        *error = target.isEmpty() ? QStringLiteral("Es ist kein Drucker eingerichtet.")
                                  : QStringLiteral("Der Drucker \"%1\" ist nicht vorhanden.").arg(displayName(target));
        return false;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    return true;
}

bool PrintRequest::printPieces(const std::vector<PrintPiece>& pieces, const QString& target, const QString& pdfFile, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    // Checks target and file name before anything is created on disk.
    if (!setupPrinter(printer, target, pdfFile, error))
        return false;
    // Each report carries its copies itself, so the job is printed once.
    printer.setCopyCount(1);
    if (target != pdfTarget())
        return paintPieces(printer, pieces, displayName(target), error);
    // Written beside the file and renamed once complete: a failed or killed print leaves an
    // earlier file of that name as it was.
    const QFileInfo file(pdfFile);
    const QString cannot = QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(pdfFile));
    // The scratch file lies in the target's own folder, because a rename can replace a file in one
    // step only within one file system. For "Anmeldung.pdf" its name is ".Anmeldung.", six random
    // characters and ".part".
    QTemporaryFile part(file.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(file.completeBaseName())));
    if (!part.open()) {
        *error = cannot;
        return false;
    }
    // QTemporaryFile creates its file for the owner alone, and the rename would carry that over to
    // the finished PDF; here others get read access.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Closing keeps the file and its name; the printer then opens it by that name, which replaces
    // the final one set by setupPrinter().
    part.close();
    printer.setOutputFileName(part.fileName());
    // The message names the file the user chose, not the scratch file. On this and the later
    // failure return, the destructor of part deletes the scratch file.
    if (!paintPieces(printer, pieces, QDir::toNativeSeparators(pdfFile), error))
        return false;
    std::error_code failed;
    // This rename replaces an existing file, which QFile::rename() would refuse to do. With the
    // error_code argument a failure of the rename is reported there instead of being thrown.
    std::filesystem::rename(std::filesystem::path(part.fileName().toStdString()), std::filesystem::path(file.absoluteFilePath().toStdString()), failed);
    if (failed) {
        *error = cannot;
        return false;
    }
    // The file now bears its final name, so the destructor must no longer remove anything under
    // the old one.
    part.setAutoRemove(false);
    return true;
}

bool PrintRequest::printDocuments(const std::vector<ReportDocument*>& docs, const QString& target, const QString& pdfFile,
                                  int copies, QString* error)
{
    std::vector<PrintPiece> pieces;
    // Copies are held between 1 and 9: 0 prints one, 12 prints nine. The documents stay the
    // caller's and must live until the call returns.
    for (ReportDocument* d : docs)
        pieces.push_back({d, std::clamp(copies, 1, 9)});
    return printPieces(pieces, target, pdfFile, error);
}

QString PrintRequest::suggestedPdfFile() const
{
    QString site;
    // The site stays empty without a session, without that cursor or when it stands at its end;
    // the name is then the title alone.
    if (Cursor* pj = nSessionID ? nSessionID->cursor(QStringLiteral("PJ")) : nullptr; pj && !pj->eof())
        site = pj->value(QStringLiteral("OBJEKTSTRASSE")).toString();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // "INDIVIDUAL_3" with the site "Lindenstraße 5" gives "Inbetriebnahme Lindenstraße 5". The
    // blank left behind by an empty site is removed by safeFileName().
    QString name = safeFileName(reportTitle(cReport) + QLatin1Char(' ') + site);
    if (name.isEmpty())
        name = QStringLiteral("Bericht");
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

QString PrintRequest::askPdfFile(QWidget* owner) const
{
    QString start = suggestedPdfFile();
    for (;;) {
        QString file = Dialogs::saveFile(owner, QStringLiteral("PDF-Datei"), start, QStringLiteral("PDF (*.pdf)"), false);
        if (file.isEmpty())
            return {};
        // The ending is added before the check for an existing file, so typing "Plan" asks about
        // "Plan.pdf", the file that would really be replaced.
        if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            file += QStringLiteral(".pdf");
        if (!QFileInfo::exists(file)
            || Dialogs::question(owner, QStringLiteral("Frage"),
                                 QStringLiteral("Die Datei \"%1\" gibt es schon.\nMöchten Sie sie ersetzen?").arg(QDir::toNativeSeparators(file))))
            return file;
        // After a "no" the file dialog opens again at the refused name; only an empty choice
        // leaves the loop without a file.
        start = file;
    }
}

// Leaves m_run alone, so a report that fails in Execute() does not cost the run the reports it
// already holds.
void PrintRequest::fail(const QString& message)
{
    m_error = message;
    lDrucken = false;
    Dialogs::warning(parent, QStringLiteral("Info"), message);
}

bool PrintRequest::showDialog()
{
    frmDrucken d;
    // exec() blocks, so the hook is queued to run inside its event loop. It is tested again there
    // because it may have been cleared in the meantime.
    if (dialogShown)
        QTimer::singleShot(0, &d, [&d] {
            if (dialogShown)
                dialogShown(d);
        });
    d.exec(parent);
    // The answer is read from lDrucken, not from the result of exec().
    return lDrucken;
}

bool PrintRequest::targetWithoutDialog()
{
    // One cancelled question answers for the rest of the run, so a series of requests does not ask
    // again for each report.
    if (m_run.refused)
        return false;
    // The last choice since the start, else the profile's printer, else the system's default.
    if (cDrucker.isEmpty()) {
        // The profile's printer counts only if it is the PDF target or currently installed.
        const QString profile = goApp ? goApp->oBenutzer.value(QStringLiteral("DRUCKER")).toString().trimmed() : QString();
        if (!profile.isEmpty() && (profile == pdfTarget() || frmDrucken::installedPrinters().contains(profile)))
            cDrucker = profile;
        else
            cDrucker = frmDrucken::defaultPrinter();
    }
    bool ok = true;
    if (cDrucker.isEmpty())
        ok = showDialog();  // nothing to go by: the printer dialog, once for the run
    else if (cDrucker == pdfTarget() && cPdfDatei.isEmpty()) {
        // Asked only while cPdfDatei is empty, so later requests of the same run reuse the chosen
        // file.
        cPdfDatei = askPdfFile(parent);
        ok = !cPdfDatei.isEmpty();
    }
    if (!ok) {
        // Opened even without a target, so that the refusal lasts until the run is ended or
        // replaced by one with a confirmed target.
        m_run.open = true;
        m_run.refused = true;
    }
    return ok;
}

void PrintRequest::Execute()
{
    m_error.clear();
    if (requested)
        requested(*this);
    if (!(lDialog ? showDialog() : targetWithoutDialog())) {
        // This report prints nothing; what the run holds still prints when it closes.
        lDrucken = false;
        if (!lNoWait)
            endRun();
        return;
    }
    // Another target than the open run's: what the run holds so far goes to its own target.
    if (m_run.open && (m_run.target != cDrucker || (cDrucker == pdfTarget() && m_run.pdfFile != cPdfDatei))) {
        // Moved out and reset first, so m_run is already empty while closeRun() shows its dialogs.
        // endRun() would not do here: it clears cPdfDatei, which may already name the new run's
        // file.
        Run held = std::move(m_run);
        m_run = Run{};
        closeRun(std::move(held));
    }
    if (!m_run.open) {
        // The first accepted request fixes target and file; later ones are compared with these.
        m_run.open = true;
        m_run.target = cDrucker;
        m_run.pdfFile = cDrucker == pdfTarget() ? cPdfDatei : QString();
        if (m_run.pdfFile.isEmpty())
            cPdfDatei.clear();  // a later run to the file asks for its own
    }
    const ReportFactory factory = ReportRegistry::find(cReport);
    if (!factory) {
        fail(QStringLiteral("Den Bericht \"%1\" gibt es nicht.").arg(cReport));
    } else {
        QString error;
        // Built now and not when the run closes, because the session's records may have moved by
        // then.
        std::unique_ptr<ReportDocument> doc = factory(ReportContext{nSessionID, nNext}, &error);
        if (!doc) {
            fail(error.isEmpty() ? QStringLiteral("Der Bericht \"%1\" kann nicht erstellt werden.").arg(cReport) : error);
        } else {
            // One request with nVorschau 1 is enough to preview the whole run; later ones cannot
            // take it back.
            m_run.preview = m_run.preview || nVorschau == 1;
            // The raw pointer stays valid after the move below, since only ownership passes to
            // docs and the document itself stays where it is.
            m_run.pieces.push_back({doc.get(), std::clamp(nKopien, 1, 9)});
            m_run.docs.push_back(std::move(doc));
        }
    }
    // Reached after a failed report too, so the reports collected before it still print.
    if (!lNoWait)
        endRun();
}

void PrintRequest::endRun()
{
    // State is cleared before closeRun() starts, so a request made during its dialogs begins a new
    // run. Without an open run the call prints nothing.
    Run run = std::move(m_run);
    m_run = Run{};
    cPdfDatei.clear();
    closeRun(std::move(run));
}

// Takes the run by value and so owns its documents until preview and printing are over.
void PrintRequest::closeRun(Run run)
{
    // Nothing to print, for example when the target question was refused or no report could be
    // built.
    if (run.pieces.empty())
        return;
    const bool toFile = run.target == pdfTarget();
    if (run.preview) {
        // This printer serves only the preview; printPieces() sets up its own for the real job.
        QPrinter printer(QPrinter::HighResolution);
        QString error;
        if (!setupPrinter(printer, run.target, run.pdfFile, &error))
            return fail(error);
        const QString where = toFile ? QStringLiteral("Speichern als \"%1\"").arg(QDir::toNativeSeparators(run.pdfFile))
                                     : QStringLiteral("Drucken auf \"%1\"").arg(displayName(run.target));
        // The view may call this repeatedly, so a document's paint() must give the same pages each
        // time. paintPieces() writes through its error pointer, hence the throwaway string.
        const bool print = previewer(printer, where, [&run](QPrinter* shown) {
            QString ignored;
            paintPieces(*shown, run.pieces, QString(), &ignored);
        });
        // Closing the preview is the user's choice, so it is shown as information and not as a
        // warning, but lastError() still reports it.
        if (!print) {
            m_error = QStringLiteral("Der Druck wurde abgebrochen: Die Vorschau wurde ohne Drucken geschlossen, es wurde nichts gedruckt.");
            lDrucken = false;
            Dialogs::info(parent, QStringLiteral("Info"), m_error);
            return;
        }
    }
    QString error;
    // m_printed counts whole jobs: a run of three reports adds one.
    if (printPieces(run.pieces, run.target, run.pdfFile, &error))
        ++m_printed;
    else
        fail(error);
}

} // namespace talvika
