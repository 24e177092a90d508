// Printing to a real print queue: a CUPS scheduler of the test's own (its configuration, spool
// and socket in a temporary folder) with one queue that writes each job into a PDF file, read
// back with pdftotext. Page 6's two runs, the catalogue's and the cost items' "Drucken" go
// through the printer dialog and the print service as the user drives them. Skipped, with the
// reason, only where no scheduler can be started.
#include "dialogs.h"
#include "frmdrucken.h"
#include "frmprojekte.h"
#include "oprint.h"
#include "printtest.h"
#include "projectapp.h"
#include "reports.h"
#include "standardforms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace talvika;

namespace {

// Shared by the lpadmin calls, the dialog checks and the job counts. CUPS queue names may not
// contain spaces, slashes or number signs, hence the underscore.
const QString kQueue = QStringLiteral("Talvika_Test");

// A minimal driver: the job's PDF passes through CUPS's own pdftopdf filter into the file.
const char* kPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TALVIKA.PPD"
*Manufacturer: "Talvika"
*Product: "(Talvika Test)"
*ModelName: "Talvika Test Queue"
*ShortNickName: "Talvika Test Queue"
*NickName: "Talvika Test Queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)ppd";

// Searches just these three folders and ignores PATH, since the sbin folders, where cupsd and
// lpadmin are usually installed, are often absent from an ordinary user's PATH. Gives an empty
// string if the program is in none of them.
QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
}

// The scheduler of the whole test run; it stops with the test.
class CupsServer {
public:
    // start() reports failure through this text as well as its return value: main() drops the
    // return value and initTestCase() reads the text.
    QString reason;  // why none runs; empty while it runs

    // Brings the scheduler up in a fixed order: tools present, folders and configuration written,
    // environment set, cupsd started, answer awaited, queue added. A failing step leaves through
    // stop(), which records the reason, ends a cupsd that is already running and yields false.
    bool start()
    {
        const QString cupsd = tool(QStringLiteral("cupsd"));
        // lpadmin and lpstat are looked up here too, because the later steps drive the scheduler
        // entirely through them.
        if (cupsd.isEmpty() || tool(QStringLiteral("lpadmin")).isEmpty() || tool(QStringLiteral("lpstat")).isEmpty())
            return stop(QStringLiteral("CUPS is not installed (Debian: cups)"));
        if (!m_dir.isValid())
            return stop(QStringLiteral("no temporary folder"));
        // The filters run as CUPS's own user: the folders must be open to it.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther);
        const QDir d(m_dir.path());
        for (const char* sub : {"etc", "etc/ppd", "spool", "tmp", "cache", "state", "log", "out"})
            d.mkpath(QString::fromLatin1(sub));
        // In Qt's permission flags each hex digit is one class of user (owner, current user,
        // group, others) and 7 is read, write and execute. So these two folders are writable for
        // everybody, whichever user a filter runs as.
        for (const char* open : {"tmp", "out"})
            QFile::setPermissions(d.filePath(QString::fromLatin1(open)), QFileDevice::Permissions(0x7777));
        // A Listen value that begins with a slash makes cupsd open a local socket instead of a
        // network port, so no port can clash with a CUPS already on the machine. Paths of such
        // sockets are limited to roughly a hundred bytes, so keep the name short.
        m_socket = d.filePath(QStringLiteral("cups.sock"));
        // With DefaultAuthType None and a policy that puts no requirement on any operation,
        // lpadmin can add the queue without asking for a password. Browsing No keeps printers
        // found on the network out of the list that theDialogListsTheQueue() compares exactly.
        write(d.filePath(QStringLiteral("etc/cupsd.conf")),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(m_socket));
        // FileDevice Yes is what permits a queue with a file: address; CUPS refuses these by
        // default. Spool, cache, state and logs all point into the temporary folder, while filters
        // and data files come from the installed CUPS.
        write(d.filePath(QStringLiteral("etc/cups-files.conf")),
              QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                             "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                             "FileDevice Yes\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
                  .arg(m_dir.path()));
        write(d.filePath(QStringLiteral("talvika.ppd")), QString::fromLatin1(kPpd));
        // CUPS clients take a socket path from this variable. It is set in the test's own process,
        // so both the print calls made here and the lpstat and lpadmin children, which inherit the
        // environment, reach this scheduler and not the system's.
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // The -f option keeps cupsd in the foreground. Without it the program would detach, and
        // m_cupsd would no longer stand for the running scheduler, so stop() could not end it.
        m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath(QStringLiteral("etc/cupsd.conf")),
                              QStringLiteral("-s"), d.filePath(QStringLiteral("etc/cups-files.conf"))});
        if (!m_cupsd.waitForStarted(10000))
            return stop(QStringLiteral("cupsd does not start"));
        // Up to half a minute for the scheduler to answer.
        for (int i = 0; i < 300 && !run(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains("is running"); ++i) {
            if (m_cupsd.state() == QProcess::NotRunning)
                return stop(QStringLiteral("cupsd ended at once: ") + QString::fromLocal8Bit(m_cupsd.readAll()).trimmed());
            QThread::msleep(100);
        }
        // The loop above ends either on an answer or after its 300 tries; asking once more tells
        // the two apart.
        if (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains("is running"))
            return stop(QStringLiteral("cupsd does not answer"));
        run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), kQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                                        QStringLiteral("file://") + output(), QStringLiteral("-P"), d.filePath(QStringLiteral("talvika.ppd"))});
        // Makes the queue the default printer, which the dialog is expected to preselect.
        run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), kQueue});
        if (!run(QStringLiteral("lpstat"), {QStringLiteral("-p"), kQueue}).contains(kQueue))
            return stop(QStringLiteral("the test queue cannot be added: ") + run(QStringLiteral("lpstat"), {QStringLiteral("-t")}));
        return true;
    }

    // Passes the present reason back in, so stopping does not alter it. The scheduler ends here,
    // before the members go and m_dir deletes the folder it works in.
    ~CupsServer() { stop(reason); }

    // One fixed path for every job, so a job's pages must be taken before the next one is printed.
    QString output() const { return m_dir.filePath(QStringLiteral("out/auftrag.pdf")); }

    // Waits until the queue has finished every job, then the jobs it completed so far.
    int completedJobs()
    {
        // Polls for up to 600 rounds of 100 ms, about a minute plus the time lpstat itself needs.
        // The -W option has to come before -o to affect the listing.
        for (int i = 0; i < 600 && !run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o"), kQueue})
                                        .trimmed()
                                        .isEmpty();
             ++i)
            QThread::msleep(100);
        // lpstat prints one line per job, so the number of non-empty lines is the number of jobs.
        // It counts from the start of the scheduler, across all tests, which is why each test
        // takes a count first and compares with before + 1.
        return int(run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), kQueue})
                       .split('\n', Qt::SkipEmptyParts)
                       .size());
    }

    // The pages of the last job, after which its file is gone.
    QStringList takePages()
    {
        // Call it after completedJobs(), which waits for the queue to empty; earlier the file may
        // be missing or half written. Removing it keeps a later job that writes nothing from
        // passing with these pages.
        const QStringList pages = talvika::test::pdfPages(output());
        QFile::remove(output());
        return pages;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_socket;

    // Always returns false, so that start() can record a reason and fail in one statement. cupsd
    // gets ten seconds to end by itself before it is killed.
    bool stop(const QString& why)
    {
        reason = why;
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
        return false;
    }
    static void write(const QString& file, const QString& text)
    {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }
    // Blocks until the program ends, for at most 30 seconds, and returns standard output and error
    // together, so that error messages also reach the reasons built in start().
    static QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool(program), args);
        p.waitForFinished(30000);
        return QString::fromLocal8Bit(p.readAll());
    }
};

// Set in main() before the tests run, even if the scheduler failed to start, since initTestCase()
// reads the reason through it.
CupsServer* server = nullptr;

using talvika::test::NamedReport;

// One project with its customer and network operator records, built afresh in each test, plus
// counters for the previews and dialogs that a print run opens.
struct QueueApp : talvika::test::ProjectApp {
    int previews = 0;
    int dialogs = 0;
    int pj = 0;
    QueueApp()
    {
        registerReports();
        talvika::test::quietPreviews(&previews);
        // These two records come first because the project stores the numbers that add() returns
        // for them.
        const int kv = add("KV", {{"NACHNAME", "Musterfrau"}, {"VORNAME", "Erika"}, {"STRASSE", "Lindenweg 3"}});
        const int kp = add("KP", {{"FIRMA1", "Netze Süd GmbH"}, {"TYP", 1}});
        pj = add("PJ", {{"KV_KNUEPF", kv}, {"KP_KNUEPF", kp}, {"OBJEKTSTRASSE", "Baustraße 12"}});
    }
    // The answer installed by confirmQueue() captures this object, so the static hook must not
    // outlive it.
    ~QueueApp() { PrintRequest::dialogShown = nullptr; }
    // The test's reports for page 6: each its name (a sheet with its number) on one page.
    void namedReports()
    {
        // The name is captured by value, as the loop variable is gone by the time a report is
        // created.
        for (const QString& name : {QString("INDIVIDUAL_2"), QString("INDIVIDUAL_3"), QString("ANMELDUNG_2007")})
            ReportRegistry::add(name, [name](const ReportContext&, QString*) { return std::make_unique<NamedReport>(name); });
        for (int n = 1; n <= 8; ++n)
            ReportRegistry::add(QString("DATENBLATT_%1").arg(n),
                                [n](const ReportContext&, QString*) { return std::make_unique<NamedReport>(QString("Blatt %1").arg(n)); });
    }
    // Every printer dialog: the queue as preselected, with these copies.
    void confirmQueue(int copies)
    {
        // A failed QCOMPARE returns from this lambda alone: the dialog is then counted but not
        // accepted.
        talvika::test::answerDialog([this, copies](frmDrucken& d) {
            ++dialogs;
            QCOMPARE(d.chosenPrinter(), kQueue);
            d.spnKopien->setValue(copies);
            d.Uebernehmen();
        });
    }
    // Page 6's main record with the sheets ticked and their records, and the registration's record.
    void formSet(const QList<int>& sheets, bool registration)
    {
        // For sheets 2 and 5 this gives one main record of FM_TYP 1 with both flags set, then two
        // records of FM_TYP 12 and 15.
        QVariantMap main{{"PJ_KNUEPF", pj}, {"FM_TYP", 1}, {"CHECKAN", registration}};
        for (int n : sheets)
            main.insert(standardforms::sheetFlag(n), true);
        add("FM", main);
        for (int n : sheets)
            add("FM", {{"PJ_KNUEPF", pj}, {"FM_TYP", 10 + n}});
        if (registration)
            add("INDI", {{"ID_PROJ", pj}, {"ID_FORM", -2}});
    }
};

} // namespace

class TestCups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips all the tests, so none of them runs without a scheduler.
        if (!server->reason.isEmpty())
            QSKIP(qPrintable("no CUPS scheduler: " + server->reason));
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }
    void init() { Dialogs::clear(); }
    void theDialogListsTheQueue();
    void aFormSetIsOneJob();
    void theOlderSheetRunGivesEveryReportTwice();
    void catalogueAndCostItemsPrintOnTheQueue();
};

void TestCups::theDialogListsTheQueue()
{
    QueueApp a;
    QVERIFY(QPrinterInfo::availablePrinterNames().contains(kQueue));
    frmDrucken d;
    QStringList shown;
    for (int i = 0; i < d.cboDrucker->Cbo1->count(); ++i)
        shown << d.cboDrucker->Cbo1->itemText(i);
    // An exact comparison: the queue first, the PDF target last and no other printer in between.
    QCOMPARE(shown, (QStringList{kQueue, PrintRequest::pdfTarget()}));
    QCOMPARE(d.chosenPrinter(), kQueue);  // the default printer
    // Accepted without touching any field, so the values checked next come from the preselection.
    d.Uebernehmen();
    QVERIFY(a.app->oPrint->lDrucken);
    QCOMPARE(a.app->oPrint->cDrucker, kQueue);
}

void TestCups::aFormSetIsOneJob()
{
    QueueApp a;
    a.namedReports();
    a.formSet({2, 5}, true);
    a.confirmQueue(2);
    // Taken before the click, because the count includes the jobs of earlier tests.
    const int before = server->completedJobs();
    frmProjekte f({a.pj});
    f.show();
    f.pgfMain->setCurrentIndex(5);
    // The click is handled before this call returns, with confirmQueue() answering the dialog, so
    // lastError() can be read straight away.
    QTest::mouseClick(f.cmdDrucken6, Qt::LeftButton);
    QVERIFY2(a.app->oPrint->lastError().isEmpty(), qPrintable(a.app->oPrint->lastError()));
    QCOMPARE(a.dialogs, 1);
    QCOMPARE(a.previews, 1);
    QCOMPARE(server->completedJobs(), before + 1);
    // The dialog's copies apply to the registration alone; the sheets print once each.
    QCOMPARE(server->takePages(), (QStringList{"INDIVIDUAL_2", "INDIVIDUAL_2", "Blatt 2", "Blatt 5"}));
}

void TestCups::theOlderSheetRunGivesEveryReportTwice()
{
    QueueApp a;
    a.namedReports();
    a.formSet({2, 3, 5}, false);
    a.confirmQueue(2);
    const int before = server->completedJobs();
    frmProjekte f({a.pj});
    f.show();
    f.pgfMain->setCurrentIndex(5);
    // The older run hangs on the button's context menu event, which is sent directly here instead
    // of through a simulated right click.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(f.cmdDrucken6, &click);
    QVERIFY2(a.app->oPrint->lastError().isEmpty(), qPrintable(a.app->oPrint->lastError()));
    QCOMPARE(a.dialogs, 1);
    QCOMPARE(server->completedJobs(), before + 1);
    // Four reports, the registration and three sheets, at two pages each make eight pages in a
    // single job. In aFormSetIsOneJob() the same two copies leave the sheets single.
    QCOMPARE(server->takePages(), (QStringList{"ANMELDUNG_2007", "ANMELDUNG_2007", "Blatt 2", "Blatt 2", "Blatt 3", "Blatt 3",
                                               "Blatt 5", "Blatt 5"}));
}

void TestCups::catalogueAndCostItemsPrintOnTheQueue()
{
    QueueApp a;
    // This test calls no namedReports(), so the pages hold real report text and are searched for
    // the values stored here and in the fixture.
    a.add("INDI", {{"ID_PROJ", a.pj}, {"ID_FORM", 2}});
    a.add("KVWERT", {{"PJ_KNUEPF", a.pj}, {"WT_ORDER", 1}, {"WT_MENGE", 2}, {"WT_EINHEIT", "Std."},
                     {"WT_BESCHREIBUNG", "Zählerschrank gesetzt"}, {"WT_NETTO", 58.0}});
    a.confirmQueue(1);
    const int before = server->completedJobs();
    frmProjekte f({a.pj});
    f.show();
    f.pgfMain->setCurrentIndex(6);
    // A click on a disabled button does nothing; checked first, the failure shows here and not as
    // a missing job.
    QVERIFY(f.cmdPrint7->isEnabled());
    QTest::mouseClick(f.cmdPrint7, Qt::LeftButton);
    QVERIFY2(a.app->oPrint->lastError().isEmpty(), qPrintable(a.app->oPrint->lastError()));
    QCOMPARE(server->completedJobs(), before + 1);
    // Read before the second print, which goes to the same file.
    const QString form = server->takePages().join('\n');
    QVERIFY2(form.contains("Musterfrau, Erika") && form.contains("Netze Süd GmbH"), qPrintable(form.left(2000)));
    f.pgfMain->setCurrentIndex(3);
    f.DruckeAufwand();
    QVERIFY2(a.app->oPrint->lastError().isEmpty(), qPrintable(a.app->oPrint->lastError()));
    // Still measured from the count at the start, so the two runs together must make exactly two
    // jobs.
    QCOMPARE(server->completedJobs(), before + 2);
    const QString items = server->takePages().join('\n');
    QVERIFY2(items.contains("Zählerschrank gesetzt") && items.contains("Baustraße 12"), qPrintable(items.left(2000)));
    QCOMPARE(a.dialogs, 2);
    QCOMPARE(a.previews, 2);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Started before anything asks for printers, so every CUPS call of the test reaches it.
    CupsServer cups;
    // The result is not needed here: on failure the reason is set and initTestCase() skips.
    cups.start();
    server = &cups;
    TestCups t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_cups.moc"
