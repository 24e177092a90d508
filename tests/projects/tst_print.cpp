/*
 * Runs print requests from start to finish against a fresh application for each test and checks
 * what reaches the PDF, the preview and the user. A test sets the properties of the application's
 * one PrintRequest, installs a handler that operates the print dialog where one is wanted, and
 * calls Execute(). It then reads the text back with pdftotext, or looks at the request's flags and
 * the recorded messages. Requests with lNoWait set stay together in one open run, so several tests
 * call Execute() repeatedly and check the state in between. One test starts this same program
 * again as a child process that is killed while it paints.
 */
#include "dialogs.h"
#include "frmdrucken.h"
#include "frmprojekte.h"
#include "oapp.h"
#include "oprint.h"
#include "printtest.h"
#include "projectapp.h"
#include "money.h"
#include "reports.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace talvika;

namespace {

// A small report of the tests: one page with its number in the text.
class NumberReport : public ReportDocument {
public:
    explicit NumberReport(int n) : m_n(n) {}
    void paint(QPainter& p, QPrinter&) override { p.drawText(QPointF(100, 100), QStringLiteral("Bericht %1").arg(m_n)); }

private:
    int m_n;
};

// Fixture for one test: an application with a temporary folder for its output and counters for
// previews and created reports. The TEST_NUMMER factory and the preview counter refer to members
// of this object, so both may be used only while it lives.
struct PrintApp : talvika::test::ProjectApp {
    QTemporaryDir out;
    int previews = 0;
    // Goes up once per created report, not per copy. The number in the text therefore tells which
    // request a page came from, and two copies of one report show the same number.
    int nextNumber = 0;
    PrintApp()
    {
        registerReports();
        ReportRegistry::add("TEST_NUMMER", [this](const ReportContext&, QString*) { return std::make_unique<NumberReport>(++nextNumber); });
        talvika::test::quietPrinting(&previews);
    }
    // The dialog hook is static and outlives the fixture, while the handlers of the tests capture
    // local variables by reference. It has to be emptied before those variables are gone.
    ~PrintApp() { PrintRequest::dialogShown = nullptr; }
    QString pdf(const QString& name) const { return out.filePath(name); }
    // Sets every property of a request to a PDF file without a dialog.
    PrintRequest& request(const QString& report, const QString& file, int vorschau = 0, bool noWait = false)
    {
        // This is the application's single request, so each call hands out the same object. A
        // second call in a test overwrites the settings but keeps results such as printedJobs().
        PrintRequest& r = *app->oPrint;
        r.cReport = report;
        r.nNext = 0;
        r.nKopien = 1;
        r.nVorschau = vorschau;
        r.lDialog = false;
        r.lNoWait = noWait;
        r.cDrucker = PrintRequest::pdfTarget();
        r.cPdfDatei = file;
        // Without a session the request has no project behind it; the "no project for the items"
        // row depends on this.
        r.nSessionID = nullptr;
        return r;
    }
};

using talvika::test::answerDialog;
using talvika::test::pdfText;

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A skip in initTestCase() makes Qt Test leave out all test functions of the class.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }
    // Runs before each test function and each data row, so the tests that compare or count
    // Dialogs::shown() see only their own messages.
    void init() { Dialogs::clear(); }
    void copiesOneToNine();
    void exitButtonPrintsNothing_data();
    void exitButtonPrintsNothing();
    void notReadyKeepsTheDialogOpen();
    void defaultNetworkPrinterIsPreselected();
    void noPreviewOnOfferDisablesTheBox();
    void failuresAreReported_data();
    void failuresAreReported();
    void aRunIsOneDocument_data();
    void aRunIsOneDocument();
    void aClosedPreviewPrintsNothing();
    void anEarlierFileStaysUntilThePrintIsComplete();
    void aKilledPrintLeavesTheEarlierFile();
    void thePdfFileIsAskedOncePerRun_data();
    void thePdfFileIsAskedOncePerRun();
    void anotherTargetTakesTheRestOfTheRun();
    void thePreviewWindowPrintsOrCancels_data();
    void thePreviewWindowPrintsOrCancels();
    void cancelInARunKeepsWhatPrinted();
    void aufwandToPdf();
    void propertiesPersist();
};

void TestPrint::copiesOneToNine()
{
    PrintApp a;
    frmDrucken d;
    QCOMPARE(d.spnKopien->value(), 1.0);
    // Values set from code are clamped to the range: 0 becomes 1 and 12 becomes 9, and stepping up
    // from 9 stays there.
    d.spnKopien->setValue(0);
    QCOMPARE(d.spnKopien->value(), 1.0);
    d.spnKopien->setValue(12);
    QCOMPARE(d.spnKopien->value(), 9.0);
    d.spnKopien->stepUp();
    QCOMPARE(d.spnKopien->value(), 9.0);
    // The inner line edit is needed to select the old text, so that the typed keys replace it
    // rather than extend it.
    QLineEdit* box = d.spnKopien->findChild<QLineEdit*>();
    box->selectAll();
    QTest::keyClicks(d.spnKopien, "12");
    QCOMPARE(d.spnKopien->value(), 1.0);  // the 2 of 12 is refused
    box->selectAll();
    QTest::keyClicks(d.spnKopien, "0");
    // A typed 0 may stand in the box as an unfinished entry. interpretText() forces it to a value,
    // and the test demands only that the value lies within 1 to 9.
    d.spnKopien->interpretText();
    QVERIFY(d.spnKopien->value() >= 1 && d.spnKopien->value() <= 9);
    box->selectAll();
    QTest::keyClicks(d.spnKopien, "7");
    QCOMPARE(d.spnKopien->value(), 7.0);
    // The copies reach the request as soon as they are typed; Uebernehmen() has not been called
    // here.
    QCOMPARE(a.app->oPrint->nKopien, 7);
    QCOMPARE(d.spnKopien->decimals(), 0);
}

void TestPrint::exitButtonPrintsNothing_data()
{
    // True closes the window that hosts the form, false clicks the exit button. Both must end the
    // same way.
    QTest::addColumn<bool>("viaEscape");
    QTest::newRow("exit button") << false;
    QTest::newRow("closing the window") << true;
}

void TestPrint::exitButtonPrintsNothing()
{
    QFETCH(bool, viaEscape);
    PrintApp a;
    PrintRequest& r = a.request("TEST_NUMMER", a.pdf("x.pdf"), 1);
    r.lDialog = true;
    // Starts as true so that the check after Execute() proves that leaving the dialog resets it.
    r.lDrucken = true;
    bool shown = false;
    answerDialog([&](frmDrucken& d) {
        shown = true;
        if (viaEscape)
            d.hostWindow()->close();
        else
            QTest::mouseClick(d.cmdExit, Qt::LeftButton);
    });
    r.Execute();
    // Without this check the test could pass although the dialog never appeared and the handler
    // never ran.
    QVERIFY(shown);
    QVERIFY(!r.lDrucken);
    QCOMPARE(a.previews, 0);
    QCOMPARE(r.printedJobs(), 0);
    QVERIFY(!QFile::exists(a.pdf("x.pdf")));
    QVERIFY(!r.runOpen());
}

void TestPrint::notReadyKeepsTheDialogOpen()
{
    PrintApp a;
    frmDrucken::installedPrinters = [] { return QStringList{"Laser"}; };
    frmDrucken::defaultPrinter = [] { return QString("Laser"); };
    frmDrucken::printerReady = [](const QString&) { return false; };
    frmDrucken d;
    d.show();
    QCOMPARE(d.chosenPrinter(), QString("Laser"));
    // Accepting with a printer that is not ready gives one message and changes nothing else: the
    // request stays unconfirmed, the dialog stays open and netDepth() is back at 0.
    d.Uebernehmen();
    QCOMPARE(Dialogs::shown(), QStringList{"Info: ACHTUNG: Drucker ist nicht bereit"});
    QVERIFY(!a.app->oPrint->lDrucken);
    QVERIFY(d.isVisible());
    QCOMPARE(d.netDepth(), 0);
}

void TestPrint::defaultNetworkPrinterIsPreselected()
{
    PrintApp a;
    frmDrucken::installedPrinters = [] { return QStringList{"\\\\srv\\Laser", "Büro", "archiv"}; };
    frmDrucken::defaultPrinter = [] { return QString("\\\\srv\\Laser"); };
    a.app->oPrint->cDrucker = PrintRequest::pdfTarget();  // an earlier choice: the default still comes first
    frmDrucken d;
    // The expected list holds the default printer, then the others sorted without regard to case,
    // so "archiv" stands before "Büro", and the PDF entry last.
    QStringList shown;
    for (int i = 0; i < d.cboDrucker->Cbo1->count(); ++i)
        shown << d.cboDrucker->Cbo1->itemText(i);
    // A network printer shows one more leading backslash; the job goes to its real name.
    QCOMPARE(shown, (QStringList{"\\\\\\srv\\Laser", "archiv", "Büro", "PDF-Datei"}));
    QCOMPARE(d.chosenPrinter(), QString("\\\\srv\\Laser"));
    d.Uebernehmen();
    QVERIFY(a.app->oPrint->lDrucken);
    QCOMPARE(a.app->oPrint->cDrucker, QString("\\\\srv\\Laser"));
}

void TestPrint::noPreviewOnOfferDisablesTheBox()
{
    PrintApp a;
    // The property has three states: -1 offers no preview and disables the box, 0 leaves it
    // unchecked and 1 checks it.
    a.app->oPrint->nVorschau = -1;
    frmDrucken d;
    d.Refresh();
    QVERIFY(!d.chkVorschau->Chk1->isEnabled());
    a.app->oPrint->nVorschau = 1;
    frmDrucken e;
    e.Refresh();
    QVERIFY(e.chkVorschau->Chk1->isChecked());
    // The click writes 0 into the request at once, without the dialog being accepted.
    e.chkVorschau->Chk1->click();
    QCOMPARE(a.app->oPrint->nVorschau, 0);
}

void TestPrint::failuresAreReported_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("file");
    // Only a part of the expected text, since the full message can contain a path in the temporary
    // folder.
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown report") << "GIBTSNICHT" << "PDF-Datei" << "ok.pdf" << "Den Bericht \"GIBTSNICHT\" gibt es nicht.";
    QTest::newRow("unwritable pdf") << "TEST_NUMMER" << "PDF-Datei" << "fehlt/nicht/da.pdf" << "kann nicht geschrieben werden";
    QTest::newRow("printer gone") << "TEST_NUMMER" << "Weg" << "" << "Der Drucker \"Weg\" ist nicht vorhanden.";
    QTest::newRow("no project for the items") << "PJ_AUFWAND" << "PDF-Datei" << "ok.pdf" << "kein Projekt";
}

void TestPrint::failuresAreReported()
{
    QFETCH(QString, report);
    QFETCH(QString, target);
    QFETCH(QString, file);
    QFETCH(QString, message);
    PrintApp a;
    PrintRequest& r = a.request(report, file.isEmpty() ? QString() : a.pdf(file));
    // Replaces the PDF target that request() has set, which lets the "printer gone" row name a
    // printer that is not installed.
    r.cDrucker = target;
    r.lDrucken = true;
    r.Execute();
    QVERIFY(!r.lDrucken);
    QVERIFY2(r.lastError().contains(message), qPrintable(r.lastError()));
    // A failure is told exactly once, and as an information message.
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shown().first().startsWith("Info: "));
}

void TestPrint::aRunIsOneDocument_data()
{
    // Per request: preview (1/0) and copies; every request but the last says "more follows".
    QTest::addColumn<QList<int>>("vorschau");
    QTest::addColumn<QList<int>>("copies");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("previews");
    // Copies 1, 2, 1 for reports 1, 2, 3 give the pages 1, 2, 2, 3: the copies of a report follow
    // it directly instead of repeating the whole run.
    QTest::newRow("preview on the last") << QList<int>{0, 0, 1} << QList<int>{1, 2, 1}
                                         << QStringList{"Bericht 1", "Bericht 2", "Bericht 2", "Bericht 3"} << 1;
    // A preview asked for early waits for the whole run; nothing goes out before it.
    QTest::newRow("preview on the first") << QList<int>{1, 0, 0} << QList<int>{1, 1, 1}
                                          << QStringList{"Bericht 1", "Bericht 2", "Bericht 3"} << 1;
    QTest::newRow("no preview") << QList<int>{0, 0} << QList<int>{3, 1}
                                << QStringList{"Bericht 1", "Bericht 1", "Bericht 1", "Bericht 2"} << 0;
}

void TestPrint::aRunIsOneDocument()
{
    QFETCH(QList<int>, vorschau);
    QFETCH(QList<int>, copies);
    QFETCH(QStringList, pages);
    QFETCH(int, previews);
    PrintApp a;
    for (int i = 0; i < vorschau.size(); ++i) {
        // The last argument is true for all requests but the last one, which closes the run and
        // sends it out.
        PrintRequest& r = a.request("TEST_NUMMER", a.pdf("lauf.pdf"), vorschau[i], i + 1 < vorschau.size());
        r.nKopien = copies[i];
        r.Execute();
        QCOMPARE(r.runOpen(), i + 1 < vorschau.size());
        // While the run is open nothing may be visible outside: no preview and no file, not even a
        // partial one.
        if (r.runOpen()) {
            QCOMPARE(a.previews, 0);
            QVERIFY(!QFile::exists(a.pdf("lauf.pdf")));
        }
    }
    QCOMPARE(a.previews, previews);
    // The whole run counts as one job, however many reports and copies it holds.
    QCOMPARE(a.app->oPrint->printedJobs(), 1);
    QCOMPARE(talvika::test::pdfPages(a.pdf("lauf.pdf")), pages);
    // What the user saw in the preview must be the same text as what was written.
    if (previews)
        QCOMPARE(talvika::test::previewsSeen().front().text, pdfText(a.pdf("lauf.pdf")));
    QVERIFY(a.app->oPrint->lastError().isEmpty());
}

void TestPrint::aClosedPreviewPrintsNothing()
{
    PrintApp a;
    const QString file = a.pdf("frueher.pdf");
    // Leaves a finished file with "Bericht 1". The next request would write "Bericht 2" to the
    // same path, so any overwriting shows in the text.
    a.request("TEST_NUMMER", file).Execute();
    const QString before = pdfText(file);
    QVERIFY(before.contains("Bericht 1"));
    // The helper returns a reference to its switch; false makes the replaced preview answer that
    // nothing is to be printed.
    talvika::test::printFromPreview() = false;
    PrintRequest& r = a.request("TEST_NUMMER", file, 1);
    r.lDrucken = true;
    r.Execute();
    QCOMPARE(a.previews, 1);
    QVERIFY(!r.lDrucken);
    // The one job is the earlier print; the closed preview adds none.
    QCOMPARE(r.printedJobs(), 1);
    QCOMPARE(pdfText(file), before);
    QVERIFY2(Dialogs::shown().join('\n').contains("es wurde nichts gedruckt"), qPrintable(Dialogs::shown().join('\n')));
}

namespace {
// Only a recognisable run of bytes, never opened as a PDF. The tests compare it byte for byte.
const QByteArray kEarlier = "%PDF-1.4 die frühere Anmeldung";

// A report that looks at the file of its job while it paints, and on request kills its process there.
struct WatchingReport : ReportDocument {
    QString file;
    // Receives the bytes found during painting; while it is null the file is not read.
    QByteArray* seen = nullptr;
    bool die = false;
    void paint(QPainter& p, QPrinter& printer) override
    {
        p.drawText(QPointF(100, 100), QStringLiteral("Neue Anmeldung"));
        printer.newPage();
        p.drawText(QPointF(100, 100), QStringLiteral("Seite 2"));
        // Reads through the final path in the middle of the job, after a second page was begun,
        // and so sees what any other program would find there at that moment.
        QFile f(file);
        if (seen && f.open(QIODevice::ReadOnly))
            *seen = f.readAll();
        // SIGKILL cannot be caught, so no destructor and no cleanup runs. What is on disk at this
        // point is what remains.
        if (die)
            ::raise(SIGKILL);
    }
};

void writeEarlier(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(kEarlier);
}

QByteArray contents(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened gives an empty array, which differs from kEarlier, so a lost
    // file fails the comparison too.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child of aKilledPrintLeavesTheEarlierFile: prints into the file and is killed while painting.
int printAndDie(const QString& file)
{
    PrintApp a;
    ReportRegistry::add("TEST_TOD", [file](const ReportContext&, QString*) {
        auto d = std::make_unique<WatchingReport>();
        d->file = file;
        d->die = true;
        return d;
    });
    a.request("TEST_TOD", file).Execute();
    // Reached only if the process survived the print. The parent then sees a normal exit and its
    // check for a crash fails.
    return 0;
}
} // namespace

void TestPrint::anEarlierFileStaysUntilThePrintIsComplete()
{
    PrintApp a;
    const QString file = a.pdf("anmeldung.pdf");
    writeEarlier(file);
    QByteArray duringPrint;
    ReportRegistry::add("TEST_BEOBACHTER", [&](const ReportContext&, QString*) {
        auto d = std::make_unique<WatchingReport>();
        d->file = file;
        d->seen = &duringPrint;
        return d;
    });
    PrintRequest& r = a.request("TEST_BEOBACHTER", file);
    r.Execute();
    QVERIFY2(r.lastError().isEmpty(), qPrintable(r.lastError()));
    // The new pages must be gathered elsewhere and take the file's place only when complete, so
    // the old bytes are still there during painting.
    QCOMPARE(duringPrint, kEarlier);
    QCOMPARE(talvika::test::pdfPages(file), (QStringList{"Neue Anmeldung", "Seite 2"}));
    // Hidden files are listed as well, so a temporary file left behind by the print would be
    // noticed.
    QCOMPARE(QDir(a.out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"anmeldung.pdf"});
}

void TestPrint::aKilledPrintLeavesTheEarlierFile()
{
    // The folder belongs to the parent, because the killed child can neither clean up nor check
    // anything.
    QTemporaryDir dir;
    const QString file = dir.filePath("anmeldung.pdf");
    writeEarlier(file);
    QProcess child;
    // Starts this same test program; main() recognises the option and goes to printAndDie()
    // instead of running the tests.
    child.start(QCoreApplication::applicationFilePath(), {"--drucken-und-sterben", file});
    QVERIFY(child.waitForFinished(120000));
    // Proves that the child really was killed. Otherwise an unchanged file could just mean that it
    // never got as far as printing.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(contents(file), kEarlier);
}

void TestPrint::thePdfFileIsAskedOncePerRun_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("report");
    // The expected name is a title for the report followed by the site, or the title alone when
    // the site is empty.
    QTest::addColumn<QString>("name");
    QTest::newRow("registration") << "Lindenstraße 5" << "INDIVIDUAL_2" << "Anmeldung Lindenstraße 5.pdf";
    QTest::newRow("data sheet") << "Am Hang 2" << "DATENBLATT_4" << "Datenblatt 4 Am Hang 2.pdf";
    QTest::newRow("no site") << "" << "PJ_AUFWAND" << "Aufwand.pdf";
    // A site never leads the file out of the folder.
    QTest::newRow("path in the site") << "../../etc/passwd" << "INDIVIDUAL_3" << "Inbetriebnahme etc passwd.pdf";
}

void TestPrint::thePdfFileIsAskedOncePerRun()
{
    QFETCH(QString, site);
    QFETCH(QString, report);
    QFETCH(QString, name);
    PrintApp a;
    const int pj = a.add("PJ", {{"OBJEKTSTRASSE", site}});
    frmProjekte f({pj});
    PrintRequest& r = *a.app->oPrint;
    r.cReport = report;
    r.nSessionID = &f.session();
    const QString suggested = r.suggestedPdfFile();
    QCOMPARE(QFileInfo(suggested).fileName(), name);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggestion lies in the documents folder if that exists as a directory, otherwise in the
    // home folder.
    QCOMPARE(QFileInfo(suggested).absolutePath(), QFileInfo(docs).isDir() ? docs : QDir::homePath());
    // Two dialogs of one run: the file is asked for in the first only, and holds both reports.
    int dialogs = 0;
    answerDialog([&](frmDrucken& d) {
        ++dialogs;
        d.choosePrinter(PrintRequest::pdfTarget());
        d.Uebernehmen();
    });
    // Answers the question for the file without an extension; the result is read from satz.pdf, so
    // the request has to add it.
    Dialogs::answer(a.pdf("satz"));
    r.cReport = "TEST_NUMMER";
    r.lDialog = true;
    r.nVorschau = 0;
    r.lNoWait = true;
    r.Execute();
    // The first request leaves the run open, this one ends it, and only then is the file written.
    r.lNoWait = false;
    r.Execute();
    QCOMPARE(dialogs, 2);
    QCOMPARE(Dialogs::shown().count("PDF-Datei"), 1);
    // pdftotext separates pages with a form feed. simplified() turns it into a single space on
    // both sides, so only the texts and their order count.
    QCOMPARE(pdfText(a.pdf("satz.pdf")).simplified(), QString("Bericht 1 Bericht 2").replace(" B", "\f B").simplified());
}

void TestPrint::anotherTargetTakesTheRestOfTheRun()
{
    // The second dialog of a run chooses a printer: what the run held goes to the file at once.
    PrintApp a;
    frmDrucken::installedPrinters = [] { return QStringList{"Laser"}; };
    int dialogs = 0;
    answerDialog([&](frmDrucken& d) {
        if (++dialogs == 1) {
            d.choosePrinter(PrintRequest::pdfTarget());
            Dialogs::answer(a.pdf("erst"));
        } else {
            QCOMPARE(d.chosenPrinter(), PrintRequest::pdfTarget());  // the run's target first
            d.choosePrinter("Laser");
        }
        d.Uebernehmen();
    });
    PrintRequest& r = a.request("TEST_NUMMER", QString(), 0, true);
    // With neither a printer nor a file preset, both have to come from the first dialog.
    r.cDrucker.clear();
    r.lDialog = true;
    r.Execute();
    // The first request only joined the open run, so its file does not exist yet.
    QVERIFY(!QFile::exists(a.pdf("erst.pdf")));
    r.Execute();
    QVERIFY(pdfText(a.pdf("erst.pdf")).contains("Bericht 1"));
    QVERIFY(!pdfText(a.pdf("erst.pdf")).contains("Bericht 2"));
    // The second request also has lNoWait set, so the run goes on, now for the printer, and the
    // file name of the finished part is dropped.
    QCOMPARE(r.runTarget(), QString("Laser"));
    QVERIFY(r.cPdfDatei.isEmpty());
}

void TestPrint::cancelInARunKeepsWhatPrinted()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    PrintApp a;
    int dialogs = 0;
    answerDialog([&](frmDrucken& d) {
        ++dialogs;
        if (dialogs == 1) {
            d.spnKopien->setValue(2);
            // The request came in with a preview switched on; the dialog's choice wins, hence no
            // preview at the end.
            d.chkVorschau->Chk1->setChecked(false);
            d.choosePrinter(PrintRequest::pdfTarget());
            Dialogs::answer(a.pdf("erst.pdf"));
            d.Uebernehmen();
        } else {
            QTest::mouseClick(d.cmdExit, Qt::LeftButton);
        }
    });
    PrintRequest& r = a.request("TEST_NUMMER", QString(), 1, true);
    r.lDialog = true;
    r.Execute();
    QVERIFY(r.lDrucken);
    QCOMPARE(r.nKopien, 2);
    // The second dialog of the run is left: nothing more prints, the first stays printed.
    r.lDialog = true;
    r.Execute();
    QVERIFY(!r.lDrucken);
    // The first request is still held in the open run. Ending the run writes it out, although the
    // second dialog was left.
    r.endRun();
    QCOMPARE(dialogs, 2);
    QCOMPARE(a.previews, 0);
    QCOMPARE(pdfText(a.pdf("erst.pdf")).count("Bericht 1"), 2);  // two copies in the file
    // The report of the cancelled request was never created.
    QCOMPARE(a.nextNumber, 1);
}

void TestPrint::aufwandToPdf()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    PrintApp a;
    const int kunde = a.add("KV", {{"NACHNAME", "Grünewald"}, {"VORNAME", "Jörg"}, {"STRASSE", "Ufer 1"}, {"PLZ_ORT", "66666"}, {"ORT", "Lahr"}});
    const int src = a.add("PJ", {{"OBJEKTSTRASSE", "Baustelle 5"}, {"OBJEKTPLZ", "77777"}, {"OBJEKTORT", "Kehl"}, {"KV_KNUEPF", kunde}});
    // Sum in ten-thousandths: quantity and price are each taken times 100, so 1.5 x 333.33 becomes
    // 150 x 33333 = 4999950, that is 499.995. Whole numbers keep the half cents exact.
    qint64 expected = 0;
    for (int i = 1; i <= 60; ++i) {
        // Stored in reverse: the report lists them in their order.
        const int order = 61 - i;
        a.add("KVWERT", {{"PJ_KNUEPF", src}, {"WT_ORDER", order}, {"WT_MENGE", 1.5}, {"WT_EINHEIT", "Std."},
                         {"WT_BESCHREIBUNG", QString("Position %1").arg(order, 2, 10, QChar('0'))}, {"WT_NETTO", 333.33}});
        expected += 150 * 33333;
    }
    frmProjekte f({src});
    f.show();
    f.pgfMain->setCurrentIndex(3);
    Cursor* w = f.session().cursor("vKVWert");
    // An edit not stored yet is printed; an item marked deleted is not.
    w->goTop();
    QVERIFY(w->replace("WT_BESCHREIBUNG", "Geänderte Position"));
    w->goBottom();
    QVERIFY(w->markDeleted());
    // The deleted item no longer counts, which leaves 59 items in the total.
    expected -= 150 * 33333;
    // Parks the cursor in the middle so that a print that moves it and does not return it is
    // noticed.
    w->goToPosition(10);
    const qint64 at = w->recno();
    QString picked;
    answerDialog([&](frmDrucken& d) {
        d.choosePrinter(PrintRequest::pdfTarget());
        Dialogs::answer(a.pdf("aufwand"));
        d.Uebernehmen();
    });
    a.app->oPrint->nKopien = 5;  // left from an earlier job: "Drucken" sets its own
    f.DruckeAufwand();
    QVERIFY2(a.app->oPrint->lastError().isEmpty(), qPrintable(a.app->oPrint->lastError()));
    QCOMPARE(a.previews, 1);
    // The report walks through the same cursor, yet the form must find its current record and its
    // selected alias as they were.
    QCOMPARE(w->recno(), at);
    QCOMPARE(f.session().selectedAlias().toUpper(), QString("VKVWERT"));
    // Printing is a modal step: the edits are stored before it.
    QVERIFY(!w->hasChanges());
    QCOMPARE(a.app->database().connection().scalar("SELECT count(*) FROM KVWERT WHERE WT_BESCHREIBUNG = 'Geänderte Position'").toInt(), 1);
    QCOMPARE(f.netDepth(), 0);
    const QString text = pdfText(a.pdf("aufwand.pdf"));
    QVERIFY2(text.contains("Zeit- / Materialaufwand"), qPrintable(text.left(500)));
    QVERIFY(text.contains("Baustelle 5, 77777 Kehl"));
    QVERIFY(text.contains("Jörg Grünewald"));
    QVERIFY(text.contains("Geänderte Position"));
    QVERIFY(!text.contains("Position 01"));
    for (int i = 2; i <= 59; ++i)
        QVERIFY2(text.contains(QString("Position %1").arg(i, 2, 10, QChar('0'))), qPrintable(QString::number(i)));
    QVERIFY(!text.contains("Position 60"));
    // The rows were added from 60 down to 1, so this order can come only from sorting by WT_ORDER.
    QVERIFY(text.indexOf("Position 02") < text.indexOf("Position 59"));
    QVERIFY(text.contains("Seite 2"));
    QVERIFY(!text.contains("Seite 3"));
    QCOMPARE(text.count("ausgeführte Arbeit / Materialbeschreibung"), 2);  // heads on each page
    // 1,5 x 333,33 = 499,995: each line shows 500,00, the total keeps the half cents until it is shown.
    QVERIFY(text.contains("500,00"));
    const QString total = money::german(expected);
    // 59 x 499.995 = 29499.705, shown as 29.499,71. Adding up the rounded lines would give
    // 29.500,00 instead.
    QCOMPARE(total, QString("29.499,71"));
    QVERIFY2(text.contains("Gesamtkosten:") && text.contains(total + " €"), qPrintable(text.right(400)));
    f.Refresh();
    // The form and the report must arrive at the same total.
    QCOMPARE(f.txtGesamt->Txt1->text(), total);
    QCOMPARE(pdfText(a.pdf("aufwand.pdf")).count("Seite 1"), 1);  // one copy
}

void TestPrint::propertiesPersist()
{
    PrintApp a;
    PrintRequest& r = a.request("TEST_NUMMER", a.pdf("p.pdf"));
    r.nKopien = 3;
    r.Execute();
    // Copies and report outlast the job, unlike the file name.
    QCOMPARE(r.nKopien, 3);
    QCOMPARE(r.cReport, QString("TEST_NUMMER"));
    QVERIFY(r.cPdfDatei.isEmpty());  // the file belongs to its run: the next run asks for its own
    QCOMPARE(r.printedJobs(), 1);
}

void TestPrint::thePreviewWindowPrintsOrCancels_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("printed");
    QTest::newRow("Drucken") << "Drucken" << true;
    QTest::newRow("Abbrechen") << "Abbrechen" << false;
    // No button is to be clicked in this row, so the handler closes the window itself, which must
    // count as a cancel.
    QTest::newRow("closing the window") << "" << false;
}

void TestPrint::thePreviewWindowPrintsOrCancels()
{
    QFETCH(QString, button);
    QFETCH(bool, printed);
    PrintApp a;
    int paints = 0;
    QString where;
    bool dialogShown = false;
    // Has to be queued before previewWindow(), which blocks until the window is closed. The timer
    // fires inside that modal loop and operates the window from there.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        dialogShown = true;
        where = d->findChild<QLabel*>()->text();
        QPushButton* chosen = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            if (b->text() == button)
                chosen = b;
            // Drucken must be the default button, so that the Enter key prints.
            if (b->text() == "Drucken")
                QVERIFY(b->isDefault());
        }
        if (chosen)
            chosen->click();
        else
            d->close();
    });
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(a.pdf("unbenutzt.pdf"));
    const bool result = PrintRequest::previewWindow(printer, "Speichern als \"x.pdf\"", [&](QPrinter*) { ++paints; });
    QVERIFY(dialogShown);
    QCOMPARE(result, printed);
    // How often the preview repaints is up to Qt, so only a minimum is checked.
    QVERIFY(paints >= 1);  // it showed the run
    QCOMPARE(where, QString("Speichern als \"x.pdf\""));
    QVERIFY(!QFile::exists(a.pdf("unbenutzt.pdf")));  // the preview itself writes nothing
}

int main(int argc, char** argv)
{
    // Created before the branch because the child paints a report as well and needs the
    // application object just as the tests do.
    QApplication app(argc, argv);
    // Handled before qExec(), which would otherwise try to read the option as one of its own.
    if (argc == 3 && qstrcmp(argv[1], "--drucken-und-sterben") == 0)
        return printAndDie(QString::fromLocal8Bit(argv[2]));
    TestPrint t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_print.moc"
