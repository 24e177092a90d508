// Page 6 of the project form on a real database: the standard forms and data sheets on the
// project's main FM record, their records found or stored once, their windows, and the two
// print runs as the requests a recording print service receives, read back with pdftotext.
#include "dialogs.h"
#include "formwindow.h"
#include "frmdrucken.h"
#include "frmprojekte.h"
#include "grid.h"
#include "oprint.h"
#include "printtest.h"
#include "projectapp.h"
#include "reports.h"
#include "painter.h"
#include "standardforms.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace talvika;
using standardforms::kombiKey;

namespace {

using talvika::test::pdfText;

using talvika::test::NamedReport;

// Fixture for the tests that need a project: it stores one customer, one network company, two
// installers and a project linking the first two, then hooks into printing. Each request is noted
// as a line of text and each printer dialog is answered by script, so a test can compare whole
// runs as string lists. Construct it before the form, so that the form is destroyed first while
// the application still exists.
struct Page6App : talvika::test::ProjectApp {
    QTemporaryDir out;
    int previews = 0;
    // Keys of the stored rows. There are two installers so that a test can tell which record an
    // installer was taken from.
    int kv = 0, kp = 0, inst = 0, otherInst = 0, pj = 0;
    QStringList requests;      // one line per request the print service received
    QStringList files;         // the PDF file of each run, in order
    // Used up in order, with dialogs as the index. A dialog beyond the end of the list counts as
    // false and is left.
    QList<bool> answers;       // printer dialogs: true prints (into a PDF), false leaves
    int dialogs = 0;
    Page6App()
    {
        registerReports();
        talvika::test::quietPrinting(&previews);
        kv = add("KV", {{"NACHNAME", "Musterfrau"}, {"VORNAME", "Erika"}, {"STRASSE", "Lindenweg 3"}});
        kp = add("KP", {{"FIRMA1", "Netze Süd GmbH"}, {"TYP", 1}});
        inst = add("INST", {{"NAME", "Elektro Blitz"}});
        otherInst = add("INST", {{"NAME", "Kabel Klaus"}});
        pj = add("PJ", {{"KV_KNUEPF", kv}, {"KP_KNUEPF", kp}, {"OBJEKTSTRASSE", "Baustraße 12"}});
        // The file was the last choice: a run without a dialog asks for its own file.
        app->oPrint->cDrucker = PrintRequest::pdfTarget();
        // The hook sees a request as the run hands it over, before a dialog changes it, so k, v, d
        // and w are the presets of the caller. Example: "DATENBLATT_2 k1 v0 d0 w1 fm12" is one
        // copy, no preview, no dialog, more to follow, with FM standing on type 12.
        PrintRequest::requested = [this](PrintRequest& r) {
            DataSession* s = r.nSessionID;
            Cursor* fm = s ? s->cursor("FM") : nullptr;
            Cursor* indi = s ? s->cursor("INDI") : nullptr;
            Cursor* instCursor = s ? s->cursor("INST") : nullptr;
            QString line = QString("%1 k%2 v%3 d%4 w%5").arg(r.cReport).arg(r.nKopien).arg(r.nVorschau).arg(int(r.lDialog)).arg(int(r.lNoWait));
            // The individual forms print from INDI, so their line names the form and the linked
            // installer, or 0 when INST has no row. The other reports print from FM, and FM_TYP
            // shows which record was current at the moment of the request.
            if (r.cReport.startsWith("INDIVIDUAL"))
                line += QString(" form%1 inst%2").arg(indi->value("ID_FORM").toInt()).arg(instCursor->eof() ? 0 : instCursor->value("IN_KNUEPF").toInt());
            else
                line += QString(" fm%1").arg(fm->value("FM_TYP").toInt());
            requests << line;
            // A run without a dialog to the file asks for it: the next run file.
            if (!r.lDialog && !r.runOpen() && r.cDrucker == PrintRequest::pdfTarget() && r.cPdfDatei.isEmpty())
                Dialogs::answer(nextFile());
        };
        // Default answer for printer dialogs. A test that needs other copies or a ticked preview
        // installs its own answer after construction, which then takes the place of this one.
        talvika::test::answerDialog([this](frmDrucken& d) {
            const bool print = dialogs < answers.size() && answers[dialogs];
            ++dialogs;
            if (!print) {
                d.cmdExit->click();
                return;
            }
            // The printer is chosen first and the file answer queued next, because Uebernehmen is
            // what starts the job and asks for the file. Once the run has its file, later dialogs
            // must queue nothing, or the spare answer would go to some other question.
            d.choosePrinter(PrintRequest::pdfTarget());
            if (app->oPrint->cPdfDatei.isEmpty())
                Dialogs::answer(nextFile());  // the first dialog of a run asks for its file
            d.Uebernehmen();
        });
    }
    ~Page6App()
    {
        // Both hooks are static and hold this object, so they have to be dropped before it goes
        // away.
        PrintRequest::dialogShown = nullptr;
        PrintRequest::requested = nullptr;
    }
    // Names count from the files handed out so far: lauf1.pdf, then lauf2.pdf. A name is listed as
    // soon as it is offered, whether or not anything gets printed into it, which lets tests check
    // how often a run asked for a file.
    QString nextFile()
    {
        files << out.filePath(QString("lauf%1.pdf").arg(files.size() + 1));
        return files.last();
    }
    // Every page of the runs' files, each page's text, run after run.
    QStringList pages() const
    {
        QStringList all;
        // A file that was offered but never written is passed over, so a run that was left gives
        // an empty list and not an error.
        for (const QString& f : files)
            if (QFile::exists(f))
                all << talvika::test::pdfPages(f);
        return all;
    }
    // Reports of the tests in place of the real ones (sheets whose layout is not built included).
    void fixtureReports()
    {
        // Each of these reports prints just its own name, so the text of a page tells which report
        // made it.
        for (const QString& name : {QString("INDIVIDUAL_2"), QString("INDIVIDUAL_3"), QString("ANMELDUNG_2007")})
            ReportRegistry::add(name, [name](const ReportContext&, QString*) { return std::make_unique<NamedReport>(name); });
        // The sheet reports also print FM_FELD01 of the record FM stands on when the report is
        // built. A run that forgot to move FM would show the wrong value: sheet 3 stored with
        // "Wert3" has to read "Blatt 3: Wert3".
        for (int n = 1; n <= 8; ++n)
            ReportRegistry::add(QString("DATENBLATT_%1").arg(n), [n](const ReportContext& c, QString*) {
                return std::make_unique<NamedReport>(QString("Blatt %1: %2").arg(n).arg(c.session->cursor("FM")->value("FM_FELD01").toString()));
            });
    }
    // Stores a main record, which is FM_TYP 1. Project and type are set last and win over the same
    // keys in values. Nothing checks for an existing record, so a second call makes a duplicate on
    // purpose.
    int mainRecord(int project, QVariantMap values = {})
    {
        values.insert("PJ_KNUEPF", project);
        values.insert("FM_TYP", 1);
        return add("FM", values);
    }
    int sheet(int project, int n, QVariantMap values = {})
    {
        values.insert("PJ_KNUEPF", project);
        // Sheet n is stored as type 10 + n, so sheets 1 to 8 take the types 11 to 18 and can't
        // meet the main record's type 1.
        values.insert("FM_TYP", 10 + n);
        return add("FM", values);
    }
    int fmCount(int project, int type) { return count("FM", "PJ_KNUEPF = ? AND FM_TYP = ?", {project, type}); }
};

// The project form on a project, turned to page 6.
struct Page6 {
    frmProjekte f;
    explicit Page6(int project) : f(QVariantList{project})
    {
        f.show();
        // Pages are counted from 0, so index 5 is page 6. Turning to it is what makes the form
        // look for the project's main record, and store one if there is none.
        f.pgfMain->setCurrentIndex(5);
    }
    Cursor* fm() const { return f.session().cursor("FM"); }
    // True while FM stands on the main record of the given project. The tests ask this after
    // nearly every action, since the boxes on the page are bound to whatever record FM is on.
    bool onMain(int project) const { return standardforms::fmOn(f.session(), project, 1); }
};

// Closes the next modal window once it shows, noting a form window's header and its FM record.
struct ModalCloser {
    QString header;
    QString kombi;
    // Set only when the modal window holds a FormWindow. Any other modal window is closed too but
    // leaves this false, with header and kombi empty.
    bool seen = false;
    int tries = 0;
    std::function<void()> inside;  // runs while the window shows
    std::unique_ptr<QObject> guard = std::make_unique<QObject>();  // no retry outlives the closer
    void arm()
    {
        // The guard is the timer's context object: when the closer goes out of scope the guard is
        // deleted and a waiting shot is dropped, so the lambda never runs on a dead object.
        QTimer::singleShot(50, guard.get(), [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A visible top level dialog is taken as well when Qt reports no active modal widget.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!modal && top->isVisible() && qobject_cast<QDialog*>(top))
                    modal = top;
            // A window that is slow to build is waited for; none at all after a second is fine.
            if (!modal && ++tries < 20)
                return arm();
            if (auto* w = modal ? modal->findChild<FormWindow*>() : nullptr) {
                // The callback runs before header and record are read, so what is noted is the
                // state after it. A callback that moved FM away from the window's record would
                // show up in kombi.
                seen = true;
                if (inside)
                    inside();
                header = w->lblHeader->text();
                Cursor* fm = w->session().cursor("FM");
                kombi = kombiKey(fm->value("PJ_KNUEPF").toInt(), fm->value("FM_TYP").toInt());
            }
            if (modal)
                modal->close();
        });
    }
};

} // namespace

// The tests drive the real form with mouse clicks and then look at three things: the rows in the
// database, the record FM is left on, and the requests or PDF pages of a print run. A name ending
// in _data supplies the rows of the test named before it.
class TestPage6 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so answers and
    // messages left by one don't reach the next.
    void init() { Dialogs::clear(); }
    void thePageShowsItsItems();
    void aMissingMainRecordIsMadeOnce();
    void noMainRecordWithoutAProject();
    void duplicatesTakenOverAreKept();
    void sheetRecordsAreFoundOrStoredOnce();
    void anotherWorkstationsRecordIsFound();
    void twoProjectsNeverShareASheetRecord();
    void theFlagGoesToTheMainRecord();
    void standardFormRecordIsStoredOnce();
    void olderSheetOpensOnTheMainRecord();
    void formSetRequests_data();
    void formSetRequests();
    void olderSheetRequests_data();
    void olderSheetRequests();
    void theFormSetReadsBackInOrder();
    void webButtonsOpenTheirSettings();
    void olderSheetPickerAndPrint();
    void aTileLooksSunkenWhilePressed();
    void aLeftDialogClosesTheRun();
    void previewAndPaperFollowTheRun_data();
    void previewAndPaperFollowTheRun();
    void aRunWithoutDialogFindsItsTarget_data();
    void aRunWithoutDialogFindsItsTarget();
    void sheetLayoutsAgreeWithTheirWindows();
};

// Checks captions, bindings and buttons of the page against fixed lists, then ticks one box. It
// needs a main record with no box ticked, which is why one is stored before the form opens.
void TestPage6::thePageShowsItsItems()
{
    Page6App a;
    a.mainRecord(a.pj);
    Page6 p(a.pj);
    MyPage* page = p.f.pgfMain->page(5);
    QStringList titles;
    for (shp* s : page->findChildren<shp*>())
        titles << s->objectName() + "=" + s->cLabelCaption();
    // Sorted so that the comparison doesn't depend on the order in which the shapes were created.
    titles.sort();
    QCOMPARE(titles, QStringList({"shpDatenblaetter=Datenblätter  (Anlage für Anmeldung zum Anschluss für das Niederspannungsnetz)",
                                  "shpEnBW=EnBW", "shpFormulare=Formulare"}));
    QVERIFY(page->findChild<lbl*>("lblHint")->text() == "Wählen Sie die benötigten Formulare aus und bearbeiten diese:");
    const QList<QPair<chklbl*, QString>> boxes{
        {p.f.chkAnmeldung, "Anmeldung zum Netzanschluss (Strom)"},
        {p.f.chkInbetriebnahme, "Inbetriebnahme / Inbetriebsetzung (Strom)"},
        {p.f.chkDatenblatt[0], "für den Anschluss für Eigenerzeugungsanlagen bis 100 kW"},
        {p.f.chkDatenblatt[1], "für den Anschluss von Elektro-Wärmepumpenanlagen"},
        {p.f.chkDatenblatt[2], "für den Anschluss von Elektro-Wärmespeicheranlagen"},
        {p.f.chkDatenblatt[3], "für den Anschluss von Geräten mit Anschnittssteuerung,"},
        {p.f.chkDatenblatt[4], "für den Anschluss von Motoren (Aufzüge, Pumpen, etc.)"},
        {p.f.chkDatenblatt[5], "für den Anschluss von Röngengeräten"},
        {p.f.chkDatenblatt[6], "für den Anschluss von Schweißgeräten"},
        {p.f.chkDatenblatt[7], "für den Anschluss von Transformatoren"}};
    // Runs parallel to boxes, entry by entry. After the two standard forms, sheet n belongs to
    // CHECK(15 + n): sheet 1 is CHECK16 and sheet 8 is CHECK23.
    const QStringList fields{"FM.CHECKAN", "FM.CHECKIN", "FM.CHECK16", "FM.CHECK17", "FM.CHECK18",
                             "FM.CHECK19", "FM.CHECK20", "FM.CHECK21", "FM.CHECK22", "FM.CHECK23"};
    for (int i = 0; i < boxes.size(); ++i) {
        chklbl* box = boxes[i].first;
        // Each caption is followed by 200 dots as a leader to the button.
        QCOMPARE(box->Lbl1->text(), boxes[i].second + QString(200, '.'));
        QCOMPARE(box->Chk1->ControlSource, fields[i]);
        QVERIFY(!box->Chk1->isChecked());
        // The leader is cut off by the label: the page never grows to its length.
        QVERIFY(box->Lbl1->width() < box->Lbl1->fontMetrics().horizontalAdvance(box->Lbl1->text()));
    }
    QCOMPARE(page->findChild<lbl*>("lblDatenblatt4")->text(), QString("Gleichrichtung oder Schwingungspaketsteuerung"));
    QCOMPARE(p.f.cmdDatenblatt.size(), 8);
    for (int n = 1; n <= 8; ++n) {
        QCOMPARE(p.f.cmdDatenblatt[n - 1]->nDatenblatt, n);
        QCOMPARE(p.f.cmdDatenblatt[n - 1]->text(), QString("Bearbeiten"));
        QVERIFY(p.f.cmdDatenblatt[n - 1]->isEnabled());
    }
    for (cmd* c : {p.f.cmdAnmeldung, p.f.cmdInbetriebnahme}) {
        QCOMPARE(c->text(), QString("Bearbeiten"));
        QCOMPARE(c->picture(), QString("neu.png"));
    }
    QCOMPARE(p.f.cmdDrucken6->text(), QString("Drucken"));
    QCOMPARE(p.f.cmdDrucken6->toolTip(), QString("Druckt die Anmeldung und alle markierten Datenblätter als Anlage"));
    QCOMPARE(p.f.cmdStuttgartNetze->text(), QString("Weitere Formulare und Datenblätter der Stuttgart-Netze aufrufen [online]"));
    QCOMPARE(p.f.cmdEnBW->text(), QString("Weitere Formulare und Datenblätter der EnBW aufrufen [online]"));
    QCOMPARE(p.f.cmdEnBW->picture(), QString("explorer.gif"));
    // Ticking a box by hand is a pending entry of the main record.
    QTest::mouseClick(p.f.chkDatenblatt[2]->Chk1, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(p.fm()->value("CHECK18").toBool());
    QVERIFY(p.onMain(a.pj));
    QVERIFY(p.fm()->hasChanges());
}

// Opening page 6 on a project without a main record stores exactly one, and neither turning pages
// nor Refresh adds a second. The other project's record has CHECKAN set, so the state of that box
// tells which of the two records the page shows.
void TestPage6::aMissingMainRecordIsMadeOnce()
{
    Page6App a;
    const int other = a.add("PJ", {{"OBJEKTSTRASSE", "Nebenweg 1"}});
    a.mainRecord(other, {{"CHECKAN", true}});
    Page6 p(a.pj);
    // Only the other project had a main record before the form opened, so this one was made by
    // entering the page.
    QCOMPARE(a.fmCount(a.pj, 1), 1);
    QVERIFY(p.onMain(a.pj));
    QVERIFY(!p.f.chkAnmeldung->Chk1->isChecked());
    // Leaving and entering the page again, and refreshing, find that record.
    p.f.pgfMain->setCurrentIndex(1);
    p.f.pgfMain->setCurrentIndex(5);
    p.f.Refresh();
    QCOMPARE(a.fmCount(a.pj, 1), 1);
    // A move to another project while the page shows puts FM on that project's main record.
    QVERIFY(p.f.table()->seek(other, "RECNO"));
    QVERIFY(p.onMain(other));
    p.f.Refresh();
    QVERIFY(p.f.chkAnmeldung->Chk1->isChecked());
    QCOMPARE(a.fmCount(other, 1), 1);
}

// With the project marked deleted the form opens on an empty table. The page must then store no FM
// record, because it would belong to no project, and its buttons must do nothing.
void TestPage6::noMainRecordWithoutAProject()
{
    Page6App a;
    a.scalar("UPDATE main.PJ SET \"_DELETED\" = 1");
    Page6 p(a.pj);
    QVERIFY(p.f.table()->eof());
    p.f.Refresh();
    QCOMPARE(a.count("FM"), 0);
    QTest::mouseClick(p.f.cmdDatenblatt[0], Qt::LeftButton);
    QTest::mouseClick(p.f.cmdDrucken6, Qt::LeftButton);
    QCOMPARE(a.count("FM"), 0);
    QVERIFY(a.requests.isEmpty());
    // A click that gives up early must still have left the modal bracket, otherwise later
    // refreshes would be held back.
    QCOMPARE(p.f.netDepth(), 0);
}

// Existing data may hold two main records or two records of the same sheet. The form works with
// the first stored one and neither deletes nor merges the others, so both counts stay at 2 after
// the sheet was opened.
void TestPage6::duplicatesTakenOverAreKept()
{
    Page6App a;
    const int first = a.mainRecord(a.pj, {{"CHECKAN", true}});
    a.mainRecord(a.pj);
    a.sheet(a.pj, 2, {{"FM_FELD01", "erster"}});
    a.sheet(a.pj, 2, {{"FM_FELD01", "zweiter"}});
    Page6 p(a.pj);
    QCOMPARE(p.fm()->value("RECNO").toInt(), first);
    QVERIFY(p.f.chkAnmeldung->Chk1->isChecked());
    ModalCloser closer;
    closer.arm();
    QTest::mouseClick(p.f.cmdDatenblatt[1], Qt::LeftButton);
    QCOMPARE(a.fmCount(a.pj, 1), 2);
    QCOMPARE(a.fmCount(a.pj, 12), 2);
    QCOMPARE(p.fm()->value("RECNO").toInt(), first);
    QString error;
    // Looks the sheet up once more through the helper, type 12 being sheet 2: with two candidates
    // it has to land on the first one stored.
    QVERIFY(standardforms::positionFm(p.f.session(), a.pj, 12, &error));
    QCOMPARE(p.fm()->value("FM_FELD01").toString().trimmed(), QString("erster"));
}

// Opens sheets 3 and 5 twice each. The first round has to store the record and the second has to
// find it, so the count is 1 after both.
void TestPage6::sheetRecordsAreFoundOrStoredOnce()
{
    Page6App a;
    const int pj42 = a.add("PJ", {{"RECNO", 42}, {"OBJEKTSTRASSE", "Zweiundvierzig"}});
    QCOMPARE(pj42, 42);
    Page6 p(42);
    for (int n : {3, 5}) {
        for (int round = 0; round < 2; ++round) {
            ModalCloser closer;
            closer.inside = [&p] { p.f.Refresh(); };  // the project form refreshed meanwhile moves nothing
            closer.arm();
            QTest::mouseClick(p.f.cmdDatenblatt[n - 1], Qt::LeftButton);
            // If no window opened, the click returned at once and the timer is still waiting; 80
            // ms let its first 50 ms shot fire before the closer goes out of scope.
            QTest::qWait(80);
            QCOMPARE(a.fmCount(42, 10 + n), 1);
            // A sheet whose window is not built ends in a message. Its record must be stored and
            // its flag set all the same, as the checks after this branch hold for both cases.
            if (sheetWindowInfo(10 + n)) {
                QVERIFY(closer.seen);
                QCOMPARE(closer.header, standardforms::sheetTitle(n));
                QCOMPARE(closer.kombi, kombiKey(42, 10 + n));
            } else {
                QVERIFY(Dialogs::shown().last().contains(formNotAvailableText()));
            }
            // Back on the main record, its flag set, the page's table selected.
            QVERIFY(p.onMain(42));
            QVERIFY(p.fm()->value(standardforms::sheetFlag(n)).toBool());
            QVERIFY(p.f.chkDatenblatt[n - 1]->Chk1->isChecked());
            QCOMPARE(p.f.session().selectedAlias(), QString("PJ"));
            QCOMPARE(p.f.netDepth(), 0);
        }
    }
    // The key is the project number filled up to ten digits followed by the two digits of the
    // type: 0000000042 and 13.
    QCOMPARE(kombiKey(42, 13), QString("000000004213"));
    QCOMPARE(a.scalar("SELECT count(*) FROM FM WHERE PJ_KNUEPF = 42 AND FM_TYP = 13 AND RECNO > 0").toInt(), 1);
    // A new sheet record is blank: key, type and project only.
    QCOMPARE(a.scalar("SELECT FM_FELD01 || FELDNORM01 FROM FM WHERE PJ_KNUEPF = 42 AND FM_TYP = 15").toString().trimmed(), QString());
    QCOMPARE(a.scalar("SELECT CHECK16 FROM FM WHERE PJ_KNUEPF = 42 AND FM_TYP = 15").toInt(), 0);
}

// The form's own rows are out of date here, so looking only at them would miss the record and
// store a second one. The lookup has to reach the database before it stores.
void TestPage6::anotherWorkstationsRecordIsFound()
{
    Page6App a;
    a.mainRecord(a.pj);
    Page6 p(a.pj);
    // Stored by another workstation after this form read its rows.
    const int theirs = a.sheet(a.pj, 4, {{"FM_FELD01", "von dort"}});
    ModalCloser closer;
    closer.arm();
    QTest::mouseClick(p.f.cmdDatenblatt[3], Qt::LeftButton);
    QCOMPARE(a.fmCount(a.pj, 14), 1);
    QString error;
    QVERIFY(standardforms::positionFm(p.f.session(), a.pj, 14, &error));
    QCOMPARE(p.fm()->value("RECNO").toInt(), theirs);
    // The store helper itself: a second call finds the row the first stored.
    const qint64 one = standardforms::findOrStore(p.f.session(), "FM", {{"PJ_KNUEPF", a.pj}, {"FM_TYP", 18}}, &error);
    const qint64 two = standardforms::findOrStore(p.f.session(), "FM", {{"PJ_KNUEPF", a.pj}, {"FM_TYP", 18}}, &error);
    QVERIFY(one != 0);
    QCOMPARE(two, one);
}

// One form moves between two projects and opens the same two sheets on each. A key left over from
// the first project would show up as a shared or missing record.
void TestPage6::twoProjectsNeverShareASheetRecord()
{
    Page6App a;
    const int second = a.add("PJ", {{"OBJEKTSTRASSE", "Zweite"}});
    Page6 p(a.pj);
    for (int project : {a.pj, second}) {
        QVERIFY2(p.f.table()->seek(project, "RECNO"), qPrintable(p.f.table()->lastError()));
        for (int n : {1, 2}) {
            ModalCloser closer;
            closer.arm();
            QTest::mouseClick(p.f.cmdDatenblatt[n - 1], Qt::LeftButton);
            QTest::qWait(80);
        }
    }
    // Two projects with two sheets each give 4 sheet records. With one main record per project the
    // table holds 6 rows, all with different keys.
    QCOMPARE(a.count("FM", "FM_TYP IN (11, 12)"), 4);
    QCOMPARE(a.scalar("SELECT count(DISTINCT RECNO) FROM FM").toInt(), a.count("FM"));
    for (int project : {a.pj, second})
        for (int type : {1, 11, 12})
            QCOMPARE(a.fmCount(project, type), 1);
}

// The flags live on the main record, yet sheet records have the same columns. Writing to whatever
// record FM stands on would put the tick on a sheet, so the form has to go back to the main record
// first.
void TestPage6::theFlagGoesToTheMainRecord()
{
    Page6App a;
    const int main = a.mainRecord(a.pj);
    const int sheet6 = a.sheet(a.pj, 6);
    Page6 p(a.pj);
    // Some code left FM on a sheet record: the flag still reaches the main record.
    QVERIFY(p.fm()->seek(kombiKey(a.pj, 16), "KOMBI"));
    ModalCloser closer;
    closer.arm();
    // Index 6 is sheet 7, whose flag is CHECK22. FM stands on sheet 6 at this moment, so that row
    // is the one a misplaced write would hit.
    QTest::mouseClick(p.f.cmdDatenblatt[6], Qt::LeftButton);
    QTest::qWait(80);
    QVERIFY(p.onMain(a.pj));
    QCOMPARE(p.fm()->value("RECNO").toInt(), main);
    QVERIFY(p.fm()->value("CHECK22").toBool());
    QCOMPARE(a.scalar("SELECT CHECK22 FROM FM WHERE RECNO = ?", {sheet6}).toInt(), 0);
    {
        // Inside the modal bracket (a sheet window open) a refresh of the page leaves FM on the sheet.
        NetGuard net(&p.f);
        QVERIFY(p.fm()->seek(kombiKey(a.pj, 16), "KOMBI"));
        p.f.Refresh();
        QCOMPARE(p.fm()->value("RECNO").toInt(), sheet6);
    }
    // A box ticked by hand while FM stands elsewhere also reaches the main record.
    QVERIFY(p.fm()->seek(kombiKey(a.pj, 16), "KOMBI"));
    QTest::mouseClick(p.f.chkDatenblatt[0]->Chk1, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(p.onMain(a.pj));
    // CHECK16 is the flag of sheet 1 and has nothing to do with FM_TYP 16, which is sheet 6.
    QVERIFY(p.fm()->value("CHECK16").toBool());
    QCOMPARE(a.scalar("SELECT CHECK16 FROM FM WHERE RECNO = ?", {sheet6}).toInt(), 0);
}

// The standard forms keep their data in INDI, under ID_FORM -2 for the registration and -3 for the
// commissioning. Opening a form twice must leave one record, with the tick on the main record
// already saved.
void TestPage6::standardFormRecordIsStoredOnce()
{
    Page6App a;
    a.mainRecord(a.pj, {{"IN_KNUEPF", a.otherInst}});
    Page6 p(a.pj);
    for (int round = 0; round < 2; ++round) {
        ModalCloser closer;
        closer.arm();
        QTest::mouseClick(p.f.cmdAnmeldung, Qt::LeftButton);
        QTest::qWait(80);
        QVERIFY(closer.seen);
        QCOMPARE(closer.header, QString("Anmeldung zum Netzanschluss (Strom)"));
        QCOMPARE(a.count("INDI", "ID_PROJ = ? AND ID_FORM = -2", {a.pj}), 1);
        // The main record names an installer, but a new INDI record starts without one; it is not
        // copied over.
        QCOMPARE(a.scalar("SELECT ID_INST FROM INDI WHERE ID_PROJ = ? AND ID_FORM = -2", {a.pj}).toInt(), 0);
        // The tick is stored once the window is closed: the project form owns the record.
        QVERIFY(p.onMain(a.pj));
        QVERIFY(p.fm()->value("CHECKAN").toBool());
        // Both the cursor and the table are asked: a tick that was only pending would pass the
        // check before this one but fail here.
        QVERIFY(!p.fm()->hasChanges());
        QCOMPARE(a.scalar("SELECT CHECKAN FROM FM WHERE PJ_KNUEPF = ? AND FM_TYP = 1", {a.pj}).toInt(), 1);
        QCOMPARE(p.f.session().selectedAlias(), QString("PJ"));
        QCOMPARE(p.f.netDepth(), 0);
    }
    ModalCloser closer;
    closer.arm();
    QTest::mouseClick(p.f.cmdInbetriebnahme, Qt::LeftButton);
    QTest::qWait(80);
    QCOMPARE(closer.header, QString("Anmeldung zur Inbetriebnahme / Inbetriebsetzung (Strom)"));
    QCOMPARE(a.count("INDI", "ID_PROJ = ? AND ID_FORM = -3", {a.pj}), 1);
    QVERIFY(p.fm()->value("CHECKIN").toBool());
    // The catalogue's form 2 of the project is a record of its own.
    QCOMPARE(a.count("INDI", "ID_PROJ = ? AND ID_FORM = 2", {a.pj}), 0);
}

// A right click on the registration's button opens the older sheet, which works on the main FM
// record itself. No INDI record may appear, since that would mean the new form was opened.
void TestPage6::olderSheetOpensOnTheMainRecord()
{
    Page6App a;
    a.mainRecord(a.pj);
    Page6 p(a.pj);
    ModalCloser closer;
    closer.inside = [&p] { p.f.Refresh(); };  // the project form refreshed meanwhile moves nothing
    closer.arm();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // The context menu event is sent straight to the button, as a simulated right mouse press
    // doesn't produce one on every platform.
    QApplication::sendEvent(p.f.cmdAnmeldung, &click);
    QTest::qWait(80);
    if (!sheetWindowInfo(1))
        QSKIP("the older sheet's layout is not built");
    QVERIFY(closer.seen);
    QCOMPARE(closer.header, QString("Anmeldung zum Netzanschluss (Strom)"));
    QCOMPARE(closer.kombi, kombiKey(a.pj, 1));
    QCOMPARE(sheetWindowInfo(1)->formName, QString("frmProjekteAnmeldung"));
    QCOMPARE(a.count("INDI"), 0);
    QCOMPARE(p.f.session().selectedAlias(), QString("PJ"));
}

// Each row gives what is ticked, which records exist, how the dialogs are answered, and the
// requests and pages that must follow. The rule behind them: only the last request of a run has v1
// and w0, all earlier ones v0 and w1, unless there are no sheets, where each standard form stands
// on its own with v1 and w0.
void TestPage6::formSetRequests_data()
{
    QTest::addColumn<QStringList>("ticked");   // CHECKAN, CHECKIN, sheet numbers
    QTest::addColumn<QStringList>("records");  // "-2", "-3" (INDI), sheet numbers (FM)
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("skippedInfo");
    QTest::addColumn<QStringList>("printed");  // the pages of the run's one file, in order
    // INST stays in the text as a placeholder, because the installer's key is known only once the
    // test has stored its rows.
    const QString reg = "INDIVIDUAL_2 k1 v%1 d1 w%2 form-2 inst%3";
    const QString com = "INDIVIDUAL_3 k1 v%1 d1 w%2 form-3 inst0";
    // For example sheet(5, true) gives "DATENBLATT_5 k1 v1 d0 w0 fm15". Sheets never open a dialog
    // of their own in this run.
    auto sheet = [](int n, bool last) { return QString("DATENBLATT_%1 k1 v%2 d0 w%3 fm%4").arg(n).arg(int(last)).arg(int(!last)).arg(10 + n); };
    // Records exist but nothing is ticked: the ticks decide what prints, not the records.
    QTest::newRow("nothing") << QStringList{} << QStringList{"-2", "1"} << QList<bool>{} << QStringList{} << false << QStringList{};
    QTest::newRow("registration only") << QStringList{"AN"} << QStringList{"-2"} << QList<bool>{true}
                                       << QStringList{reg.arg(1).arg(0).arg("INST")} << false << QStringList{"INDIVIDUAL_2"};
    // Without sheets the two forms don't depend on each other, so leaving the first dialog still
    // brings up the second.
    QTest::newRow("both standard forms, first dialog left")
        << QStringList{"AN", "IN"} << QStringList{"-2", "-3"} << QList<bool>{false, true}
        << QStringList{reg.arg(1).arg(0).arg("INST"), com.arg(1).arg(0)} << false << QStringList{"INDIVIDUAL_3"};
    QTest::newRow("data sheets only") << QStringList{"1", "3", "8"} << QStringList{"1", "3", "8"} << QList<bool>{}
                                      << QStringList{sheet(1, false), sheet(3, false), sheet(8, true)} << false
                                      << QStringList{"Blatt 1: Wert1", "Blatt 3: Wert3", "Blatt 8: Wert8"};
    QTest::newRow("registration and sheets")
        << QStringList{"AN", "2", "5"} << QStringList{"-2", "2", "5"} << QList<bool>{true}
        << QStringList{reg.arg(0).arg(1).arg("INST"), sheet(2, false), sheet(5, true)} << false
        << QStringList{"INDIVIDUAL_2", "Blatt 2: Wert2", "Blatt 5: Wert5"};
    QTest::newRow("registration left, no sheet")
        << QStringList{"AN", "2"} << QStringList{"-2", "2"} << QList<bool>{false} << QStringList{reg.arg(0).arg(1).arg("INST")} << false << QStringList{};
    // When both forms are ticked, the answer to the second dialog decides about the sheets. The
    // registration already accepted still prints.
    QTest::newRow("commissioning decides the sheets: left")
        << QStringList{"AN", "IN", "4"} << QStringList{"-2", "-3", "4"} << QList<bool>{true, false}
        << QStringList{reg.arg(0).arg(1).arg("INST"), com.arg(0).arg(1)} << false << QStringList{"INDIVIDUAL_2"};
    QTest::newRow("commissioning decides the sheets: printed")
        << QStringList{"AN", "IN", "4"} << QStringList{"-2", "-3", "4"} << QList<bool>{false, true}
        << QStringList{reg.arg(0).arg(1).arg("INST"), com.arg(0).arg(1), sheet(4, true)} << false
        << QStringList{"INDIVIDUAL_3", "Blatt 4: Wert4"};
    QTest::newRow("standard form without record is named")
        << QStringList{"AN", "IN", "6"} << QStringList{"-3", "6"} << QList<bool>{true}
        << QStringList{com.arg(0).arg(1), sheet(6, true)} << true << QStringList{"INDIVIDUAL_3", "Blatt 6: Wert6"};
    // Sheet 7 has no record and is skipped, so sheet 2 becomes the last one and has to carry v1
    // and w0. Were the last sheet picked by its tick alone, the run would never be closed.
    QTest::newRow("last ticked sheet without record")
        << QStringList{"2", "7"} << QStringList{"2"} << QList<bool>{} << QStringList{sheet(2, true)} << false << QStringList{"Blatt 2: Wert2"};
    // The same rule for the registration: as the only ticked sheet has no record, nothing follows
    // and the form is requested as if it were alone.
    QTest::newRow("no sheet really prints")
        << QStringList{"AN", "7"} << QStringList{"-2"} << QList<bool>{true} << QStringList{reg.arg(1).arg(0).arg("INST")} << false << QStringList{"INDIVIDUAL_2"};
}

// Builds the records of a row, clicks print and compares the run in two ways: the requests as the
// service received them and the pages it wrote. The form must end as it began, on the same project
// and main record with no run open.
void TestPage6::formSetRequests()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, records);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, expected);
    QFETCH(bool, skippedInfo);
    QFETCH(QStringList, printed);
    Page6App a;
    a.fixtureReports();
    a.answers = answers;
    // The older sheet names another installer than the registration's own record.
    QVariantMap main{{"IN_KNUEPF", a.otherInst}};
    for (const QString& t : ticked)
        main.insert(t == "AN" ? "CHECKAN" : t == "IN" ? "CHECKIN" : standardforms::sheetFlag(t.toInt()), true);
    const int mainKey = a.mainRecord(a.pj, main);
    for (const QString& r : records) {
        if (r.startsWith('-'))
            a.add("INDI", {{"ID_PROJ", a.pj}, {"ID_FORM", r.toInt()}, {"ID_INST", r == "-2" ? a.inst : 0}});
        else
            a.sheet(a.pj, r.toInt(), QVariantMap{{"FM_FELD01", QString("Wert" + r)}});
    }
    const int indiBefore = a.count("INDI");
    Page6 p(a.pj);
    // Each expected line has k1, so a run that took over the old number of copies would fail here.
    a.app->oPrint->nKopien = 3;  // left from an earlier job
    QTest::mouseClick(p.f.cmdDrucken6, Qt::LeftButton);
    for (QString& e : expected)
        e.replace("INST", QString::number(a.inst));
    QCOMPARE(a.requests, expected);
    // The number of dialogs must equal the number of requests that ask for one, so no dialog
    // appears that a request did not announce.
    QCOMPARE(a.dialogs, int(std::count_if(expected.begin(), expected.end(), [](const QString& r) { return r.contains(" d1 "); })));
    const bool info = Dialogs::shown().join('\n').contains("nicht gedruckt");
    QCOMPARE(info, skippedInfo);
    if (skippedInfo)
        QVERIFY(Dialogs::shown().join('\n').contains("„Anmeldung zum Netzanschluss (Strom)“"));
    // One run, one file, every report in the run's order.
    QCOMPARE(a.files.size(), printed.isEmpty() ? 0 : 1);
    QCOMPARE(a.pages(), printed);
    QVERIFY(!Dialogs::shown().join('\n').contains("kein Drucker"));
    // Nothing stays open, nothing is invented, and the project and its main record are current.
    QVERIFY(!a.app->oPrint->runOpen());
    QCOMPARE(a.count("INDI"), indiBefore);
    QCOMPARE(p.f.table()->value("RECNO").toInt(), a.pj);
    QVERIFY(p.onMain(a.pj));
    QCOMPARE(p.fm()->value("RECNO").toInt(), mainKey);
    QCOMPARE(p.f.session().selectedAlias(), QString("PJ"));
    QCOMPARE(p.f.netDepth(), 0);
}

// The older registration prints from the right click on the print button. It shows one dialog, and
// what is chosen there holds for the sheets too.
void TestPage6::olderSheetRequests_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<bool>("print");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("previews");
    QTest::addColumn<QStringList>("printed");  // the run's one file: every report with the dialog's two copies
    QTest::newRow("no sheet") << QStringList{} << QStringList{} << true << QStringList{"ANMELDUNG_2007 k1 v1 d1 w0 fm1"} << 1
                              << QStringList{"ANMELDUNG_2007", "ANMELDUNG_2007"};
    // The dialog's choice (two copies, preview) carries over to every sheet; the presets of the sheets are not set.
    QTest::newRow("sheets take the dialog's choice")
        << QStringList{"1", "4"} << QStringList{"1", "4"} << true
        << QStringList{"ANMELDUNG_2007 k1 v0 d1 w1 fm1", "DATENBLATT_1 k2 v1 d0 w1 fm11", "DATENBLATT_4 k2 v1 d0 w0 fm14"} << 1
        << QStringList{"ANMELDUNG_2007", "ANMELDUNG_2007", "Blatt 1:", "Blatt 1:", "Blatt 4:", "Blatt 4:"};
    QTest::newRow("dialog left") << QStringList{"1"} << QStringList{"1"} << false << QStringList{"ANMELDUNG_2007 k1 v0 d1 w1 fm1"} << 0
                                 << QStringList{};
    QTest::newRow("ticked sheet without record")
        << QStringList{"3"} << QStringList{} << true << QStringList{"ANMELDUNG_2007 k1 v1 d1 w0 fm1"} << 1
        << QStringList{"ANMELDUNG_2007", "ANMELDUNG_2007"};
}

// Works like the form set test, but with a dialog answer of its own that sets two copies and the
// preview, so that the requests after it show what was carried over.
void TestPage6::olderSheetRequests()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, records);
    QFETCH(bool, print);
    QFETCH(QStringList, expected);
    QFETCH(int, previews);
    QFETCH(QStringList, printed);
    Page6App a;
    a.fixtureReports();
    QVariantMap main;
    for (const QString& t : ticked)
        main.insert(standardforms::sheetFlag(t.toInt()), true);
    a.mainRecord(a.pj, main);
    for (const QString& r : records)
        a.sheet(a.pj, r.toInt());
    // The printer dialog: two copies with preview, or left.
    talvika::test::answerDialog([&a, print](frmDrucken& d) {
        ++a.dialogs;
        if (!print)
            return d.cmdExit->click();
        d.choosePrinter(PrintRequest::pdfTarget());
        d.spnKopien->setValue(2);
        // A click toggles the box, so it is made only when the box is not ticked yet; otherwise a
        // preset tick would be removed.
        if (!d.chkVorschau->Chk1->isChecked())
            d.chkVorschau->Chk1->click();
        Dialogs::answer(a.nextFile());
        d.Uebernehmen();
    });
    Page6 p(a.pj);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(p.f.cmdDrucken6, &click);
    QCOMPARE(a.requests, expected);
    QCOMPARE(a.dialogs, 1);
    QCOMPARE(a.previews, previews);
    QCOMPARE(a.pages(), printed);
    QVERIFY(!a.app->oPrint->runOpen());
    QVERIFY(p.onMain(a.pj));
    QCOMPARE(p.f.session().selectedAlias(), QString("PJ"));
    QCOMPARE(p.f.netDepth(), 0);
}

// Prints a whole set through the real layouts as far as they exist and reads the one PDF back.
// Each record has a value found nowhere else, so the position of that value in the text shows
// where its report landed.
void TestPage6::theFormSetReadsBackInOrder()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Page6App a;
    // Real reports where their layouts are built; a sheet without one prints as the test's report.
    for (int n = 1; n <= 8; ++n)
        if (!ReportRegistry::find(QString("DATENBLATT_%1").arg(n)))
            ReportRegistry::add(QString("DATENBLATT_%1").arg(n), [n](const ReportContext& c, QString*) {
                return std::make_unique<NamedReport>(QString("Blatt %1: %2").arg(n).arg(c.session->cursor("FM")->value("FM_FELD01").toString()));
            });
    // Two copies of the registration in its dialog; the commissioning form once.
    talvika::test::answerDialog([&a](frmDrucken& d) {
        d.choosePrinter(PrintRequest::pdfTarget());
        // The counter is raised inside the condition: the first dialog sees 1 and takes two
        // copies, the second takes one.
        d.spnKopien->setValue(++a.dialogs == 1 ? 2 : 1);
        if (a.app->oPrint->cPdfDatei.isEmpty())
            Dialogs::answer(a.nextFile());
        d.Uebernehmen();
    });
    a.mainRecord(a.pj, {{"CHECKAN", true}, {"CHECKIN", true}, {"CHECK17", true}, {"CHECK20", true}, {"IN_KNUEPF", a.otherInst}});
    a.add("INDI", {{"ID_PROJ", a.pj}, {"ID_FORM", -2}, {"ID_INST", a.inst}, {"MITTEL049", "Leistung-49"}});
    a.add("INDI", {{"ID_PROJ", a.pj}, {"ID_FORM", -3}, {"MITTEL011", "Messbetrieb Nord"}});
    // Sheet 5 is stored before sheet 2 on purpose. The run has to go by sheet number, not by the
    // order of storage.
    a.sheet(a.pj, 5, {{"FM_FELD01", "Motor-M5"}});
    a.sheet(a.pj, 2, {{"FM_FELD01", "Pumpe-P2"}});
    Page6 p(a.pj);
    // A pending edit of the project prints as it stands.
    QVERIFY(p.f.table()->replace("GRUNDNAME", "Eigner-Vorabwert"));
    QTest::mouseClick(p.f.cmdDrucken6, Qt::LeftButton);
    QCOMPARE(a.requests.size(), 4);
    QCOMPARE(a.dialogs, 2);
    // The whole set in the one file the first dialog asked for, in the run's order.
    QCOMPARE(a.files.size(), 1);
    const QString all = pdfText(a.files.first());
    const QStringList order{"Leistung-49", "Leistung-49", "Messbetrieb Nord", "Pumpe-P2", "Motor-M5"};
    qsizetype at = -1;
    for (const QString& value : order) {
        // The search starts one past the last hit, so the two copies of "Leistung-49" need two
        // separate places. A value that is missing gives -1, which also fails the comparison.
        const qsizetype found = all.indexOf(value, at + 1);
        QVERIFY2(found > at, qPrintable(value + " out of order in:\n" + all.left(3000)));
        at = found;
    }
    QCOMPARE(all.count("Leistung-49"), 2);
    QCOMPARE(all.count("Motor-M5"), 1);
    for (const QString e : {"Eigner-Vorabwert", "Musterfrau, Erika", "Netze Süd GmbH", "Elektro Blitz"})
        QVERIFY2(all.contains(e), qPrintable(QString(e) + " missing"));
    // Everything before the first commissioning value belongs to the registration. The main record
    // names the other installer, and that name must not appear there.
    QVERIFY(!all.left(all.indexOf("Messbetrieb Nord")).contains("Kabel Klaus"));  // the registration's own installer
    QCOMPARE(a.previews, 1);
    QCOMPARE(talvika::test::previewsSeen().front().text, all);  // the preview showed what printed
    QVERIFY(a.app->oPrint->lastError().isEmpty());
}

// The two buttons take their addresses from the settings. An https address is passed on to the
// opener; a file address is refused with a message and never reaches it.
void TestPage6::webButtonsOpenTheirSettings()
{
    Page6App a;
    a.mainRecord(a.pj);
    QList<QUrl> opened;
    oApp::opener = [&opened](const QUrl& u) {
        opened << u;
        return true;
    };
    a.app->settings.formsStuttgartNetze = "https://netz.example.org/formulare";
    a.app->settings.installersEnBW = "file:///etc/passwd";
    Page6 p(a.pj);
    QTest::mouseClick(p.f.cmdStuttgartNetze, Qt::LeftButton);
    QTest::mouseClick(p.f.cmdEnBW, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://netz.example.org/formulare")});
    QVERIFY(Dialogs::shown().join('\n').contains("wird nicht geöffnet"));
    // The recorder refers to the local list, so an opener that keeps nothing takes its place at
    // the end.
    oApp::opener = [](const QUrl&) { return true; };
}

// Puts the older sheet's window on the project form's own session, so both share one FM cursor:
// what the picker changes in the window can be read from the form, and the printout shows it as
// well.
void TestPage6::olderSheetPickerAndPrint()
{
    Page6App a;
    a.mainRecord(a.pj, {{"IN_KNUEPF", a.inst}, {"ZS01", "Sauna-Ofen"}, {"FM_FELD05", "3"}, {"CHECK26", true}});
    Page6 p(a.pj);
    DataSession& s = p.f.session();
    QVERIFY(p.onMain(a.pj));
    FormWindow w(*sheetWindowInfo(1), &s, sheetWindowInfo(1)->text);
    w.Refresh();
    const auto shown = [&w](const char* name) { return w.layoutView->findChild<txtlbl*>(name)->Txt1->text().trimmed(); };
    QString installerBox;
    // The box is found by what it is bound to and not by name, so the test doesn't depend on how
    // the layout names its controls.
    for (const Member& m : w.layoutView->layout().members)
        if (m.binding == "INST.NAME")
            installerBox = m.name;
    QCOMPARE(shown(qPrintable(installerBox)), QString("Elektro Blitz"));
    // The installer picker links the main record only and shows the new installer.
    const auto realPicker = LayoutView::pickerOpener;
    // Stands in for the picker window and chooses the second installer. Any other role gets an
    // empty result, so a wrong role would link nothing and fail the next check. The real opener is
    // put back right after the call.
    LayoutView::pickerOpener = [&a](PickerRole role, const QVariantMap&, QWidget*) {
        return role == PickerRole::InstallerMain ? QVariantMap{{"IN_KNUEPF", a.otherInst}} : QVariantMap{};
    };
    w.layoutView->runPicker(PickerRole::InstallerMain);
    LayoutView::pickerOpener = realPicker;
    QCOMPARE(p.fm()->value("IN_KNUEPF").toInt(), a.otherInst);
    QVERIFY(p.onMain(a.pj));
    QCOMPARE(shown(qPrintable(installerBox)), QString("Kabel Klaus"));
    QCOMPARE(a.count("INDI"), 0);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const PaintResult printed = writeLayoutPdf(*layoutForFmType(1), s, a.out.filePath("anmeldung.pdf"));
    QVERIFY2(printed.ok, qPrintable(printed.message()));
    const QString text = pdfText(a.out.filePath("anmeldung.pdf"));
    for (const char* e : {"Sauna-Ofen", "Musterfrau, Erika", "Netze Süd GmbH", "Kabel Klaus", "Baustraße 12", "Angebot an", "MSB durch Netzbetreiber"})
        QVERIFY2(text.contains(QString::fromUtf8(e)), e);
    // The old installer must be gone from the paper too, which shows that the link was followed
    // again after the change.
    QVERIFY(!text.contains("Elektro Blitz"));
}

// Needs no project. The tile has to react to a press on itself and to one on the shape that covers
// its right half, as the child would otherwise keep the mouse events to itself.
void TestPage6::aTileLooksSunkenWhilePressed()
{
    contbr tile("contbr1");
    tile.resize(120, 60);
    tile.Shape1->setGeometry(60, 0, 60, 60);
    tile.show();
    QCOMPARE(tile.Label1->text(), QString("<Label>"));
    QVERIFY(tile.lGradient);
    QCOMPARE(tile.nGradientFrom, 0xFFFFFF);
    // The casts give both pointers one type, which the braced list needs. After each release the
    // frame is raised again, so the second pass starts from the same state.
    for (QWidget* target : {static_cast<QWidget*>(&tile), static_cast<QWidget*>(tile.Shape1)}) {
        QCOMPARE(tile.frameShadow(), QFrame::Raised);
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(tile.frameShadow(), QFrame::Sunken);
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(tile.frameShadow(), QFrame::Raised);
    }
}

void TestPage6::aLeftDialogClosesTheRun()
{
    // The registration waits for its preview; the commissioning dialog is left, so no sheet
    // follows: the run ends there and shows the registration.
    Page6App a;
    a.fixtureReports();
    a.mainRecord(a.pj, {{"CHECKAN", true}, {"CHECKIN", true}, {"CHECK16", true}});
    a.add("INDI", {{"ID_PROJ", a.pj}, {"ID_FORM", -2}});
    a.add("INDI", {{"ID_PROJ", a.pj}, {"ID_FORM", -3}});
    a.sheet(a.pj, 1);
    talvika::test::answerDialog([&a](frmDrucken& d) {
        // The first dialog is accepted with a preview, and from the second on they are left.
        if (++a.dialogs > 1)
            return d.cmdExit->click();
        d.choosePrinter(PrintRequest::pdfTarget());
        if (!d.chkVorschau->Chk1->isChecked())
            d.chkVorschau->Chk1->click();
        Dialogs::answer(a.nextFile());
        d.Uebernehmen();
    });
    Page6 p(a.pj);
    QTest::mouseClick(p.f.cmdDrucken6, Qt::LeftButton);
    QCOMPARE(a.dialogs, 2);
    // Two requests are the two forms. A third would be the sheet, which must not follow a dialog
    // that was left.
    QCOMPARE(a.requests.size(), 2);
    // The preview held back for the end of the run still has to appear although the run was cut
    // short.
    QCOMPARE(a.previews, 1);
    QVERIFY(!a.app->oPrint->runOpen());
}

// Each row ends with at least one sheet, so the preview ticked in a form's dialog has to wait for
// reports that come after that dialog.
void TestPage6::previewAndPaperFollowTheRun_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("registration previewed, sheets follow")
        << QStringList{"AN", "2", "3"} << QStringList{"INDIVIDUAL_2", "Blatt 2: Wert2", "Blatt 3: Wert3"};
    QTest::newRow("both forms previewed, a sheet follows")
        << QStringList{"AN", "IN", "5"} << QStringList{"INDIVIDUAL_2", "INDIVIDUAL_3", "Blatt 5: Wert5"};
}

// Stores a record for each ticked entry, accepts every dialog with the preview ticked, and
// compares the preview, the file and the expected order with each other.
void TestPage6::previewAndPaperFollowTheRun()
{
    // "Vorschau:" ticked in every dialog: one preview of the whole run after the last dialog,
    // and the paper in the run's order.
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, printed);
    Page6App a;
    a.fixtureReports();
    QVariantMap main;
    for (const QString& t : ticked) {
        main.insert(t == "AN" ? "CHECKAN" : t == "IN" ? "CHECKIN" : standardforms::sheetFlag(t.toInt()), true);
        if (t == "AN" || t == "IN")
            a.add("INDI", {{"ID_PROJ", a.pj}, {"ID_FORM", t == "AN" ? -2 : -3}});
        else
            a.sheet(a.pj, t.toInt(), QVariantMap{{"FM_FELD01", QString("Wert" + t)}});
    }
    a.mainRecord(a.pj, main);
    talvika::test::answerDialog([&a](frmDrucken& d) {
        ++a.dialogs;
        // Checked inside each dialog: a preview shown between two dialogs would already be counted
        // here.
        QCOMPARE(a.previews, 0);
        d.choosePrinter(PrintRequest::pdfTarget());
        if (!d.chkVorschau->Chk1->isChecked())
            d.chkVorschau->Chk1->click();
        if (a.app->oPrint->cPdfDatei.isEmpty())
            Dialogs::answer(a.nextFile());
        d.Uebernehmen();
    });
    Page6 p(a.pj);
    QTest::mouseClick(p.f.cmdDrucken6, Qt::LeftButton);
    // Only the standard forms ask, so the dialogs are as many as "AN" and "IN" entries; the sheets
    // add none.
    QCOMPARE(a.dialogs, int(ticked.count("AN") + ticked.count("IN")));
    QCOMPARE(a.previews, 1);
    const auto& seen = talvika::test::previewsSeen().front();
    QVERIFY(!seen.dialogOpen);
    QCOMPARE(a.files.size(), 1);
    QCOMPARE(a.pages(), printed);
    // Preview and file must have the same text, so what was shown is the complete run and not just
    // its last report.
    QCOMPARE(seen.text, pdfText(a.files.first()));
    QVERIFY2(seen.where.contains(a.files.first()), qPrintable(seen.where));
}

// A run of sheets alone has no dialog in which to choose a target. The rows cover where it may
// come from, the last choice or the user's profile, and what happens when the chosen file already
// exists.
void TestPage6::aRunWithoutDialogFindsItsTarget_data()
{
    QTest::addColumn<QString>("lastChoice");    // the target of an earlier job since the start
    QTest::addColumn<QString>("profile");       // the profile's DRUCKER
    QTest::addColumn<QVariantList>("answers");  // for the file question, the question on replacing
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<bool>("printed");
    // Nothing to go by on a fresh start: "Drucker auswählen" once for the whole run.
    QTest::newRow("fresh start") << "" << "" << QVariantList{} << 1 << true;
    QTest::newRow("profile's choice: the file") << "" << "PDF-Datei" << QVariantList{"neu.pdf"} << 0 << true;
    // An earlier run to the file is never overwritten without a question.
    QTest::newRow("earlier file, question cancelled") << "PDF-Datei" << "" << QVariantList{QString()} << 0 << false;
    // Declining to replace the file leads back to the file question, so a third answer is needed
    // to end the run.
    QTest::newRow("earlier file, not replaced") << "PDF-Datei" << ""
                                                << QVariantList{"alt.pdf", int(QMessageBox::No), QString()} << 0 << false;
    QTest::newRow("earlier file, replaced") << "PDF-Datei" << ""
                                            << QVariantList{"alt.pdf", int(QMessageBox::Yes)} << 0 << true;
}

// Sets up an existing file, answers the questions by the row and checks two things: where the
// sheets went, and whether the existing file still has its old bytes.
void TestPage6::aRunWithoutDialogFindsItsTarget()
{
    QFETCH(QString, lastChoice);
    QFETCH(QString, profile);
    QFETCH(QVariantList, answers);
    QFETCH(int, dialogs);
    QFETCH(bool, printed);
    Page6App a;
    a.fixtureReports();
    // The fixture's hook would queue a file name of its own whenever the run asks for one. Here
    // the answers of the row have to be the only ones.
    PrintRequest::requested = nullptr;
    a.app->oPrint->cDrucker = lastChoice;
    a.app->oBenutzer.insert("DRUCKER", profile);
    // Sheets 1 and 3 are ticked and no standard form is, so no dialog belongs to the run itself;
    // one appears only if no target can be found.
    a.mainRecord(a.pj, {{"CHECK16", true}, {"CHECK18", true}});
    a.sheet(a.pj, 1, {{"FM_FELD01", "Wert1"}});
    a.sheet(a.pj, 3, {{"FM_FELD01", "Wert3"}});
    // The earlier job: into alt.pdf through the print service, or a file of that name.
    const QString earlier = a.out.filePath("alt.pdf");
    // The file of an earlier run is made by a real job, so the service has also kept the traces
    // such a job leaves. In the other rows a plain file of that name is enough, since nothing was
    // printed before.
    if (lastChoice == PrintRequest::pdfTarget()) {
        PrintRequest& r = *a.app->oPrint;
        r.cReport = "ANMELDUNG_2007";
        r.nKopien = 1;
        r.nVorschau = 0;
        r.lDialog = false;
        r.lNoWait = false;
        r.cPdfDatei = earlier;
        r.Execute();
        QVERIFY2(r.lastError().isEmpty(), qPrintable(r.lastError()));
    } else {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("frühere Datei");
    }
    const QByteArray before = [&] {
        QFile f(earlier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    // File names are completed to paths in the temporary folder. Button values and empty names are
    // passed on as they are.
    for (QVariant v : answers)
        Dialogs::answer(v.typeId() == QMetaType::QString && !v.toString().isEmpty() ? QVariant(a.out.filePath(v.toString())) : v);
    talvika::test::answerDialog([&a](frmDrucken& d) {
        ++a.dialogs;
        d.choosePrinter(PrintRequest::pdfTarget());
        Dialogs::answer(a.out.filePath("neu.pdf"));
        d.Uebernehmen();
    });
    Page6 p(a.pj);
    QTest::mouseClick(p.f.cmdDrucken6, Qt::LeftButton);
    QCOMPARE(a.dialogs, dialogs);
    QVERIFY2(!Dialogs::shown().join('\n').contains("kein Drucker"), qPrintable(Dialogs::shown().join('\n')));
    // The new file counts as the target if the run made one; otherwise only the old name is left.
    const QString target = a.out.filePath(QFile::exists(a.out.filePath("neu.pdf")) ? "neu.pdf" : "alt.pdf");
    if (printed) {
        const QString text = pdfText(target).simplified();
        QVERIFY2(text.contains("Blatt 1: Wert1") && text.contains("Blatt 3: Wert3"), qPrintable(text));
        QVERIFY(text.indexOf("Blatt 1") < text.indexOf("Blatt 3"));
    }
    QFile f(earlier);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old file may change only if the run printed and printed into it. In the row where it is
    // replaced the comparison must be false; in the others the bytes have to be the same as
    // before.
    QCOMPARE(f.readAll() == before, !printed || target != earlier);
    QVERIFY(!a.app->oPrint->runOpen());
    // Each queued answer must have been used, which proves that the run asked as many questions as
    // the row expects.
    QCOMPARE(Dialogs::pending(), 0);
}

// Ties the layout, the window and the report of each FM type together by their names. If one of
// them is renamed alone, page 6 would look for something that no longer exists, and this test
// shows it.
void TestPage6::sheetLayoutsAgreeWithTheirWindows()
{
    // Whichever sheet files are built: each names its window and report as page 6 opens them.
    Page6App a;
    QVERIFY(layoutForFmType(1));
    for (int type : {1, 11, 12, 13, 14, 15, 16, 17, 18}) {
        const Layout* l = layoutForFmType(type);
        // A sheet that is not built must lack its window entry as well, because page 6 decides by
        // that entry whether to open the window or show a message.
        if (!l) {
            QVERIFY(!sheetWindowInfo(type));
            continue;
        }
        // Has a meaning for types 11 to 18 only. For type 1 it would be -9, so the checks after it
        // handle that type on its own each time.
        const int n = type - 10;
        const FormWindowInfo* w = sheetWindowInfo(type);
        QVERIFY(w);
        QCOMPARE(l->catalogue, 0);
        QCOMPARE(l->name, type == 1 ? QString("conprojekte_anmeldung") : QString("conprojekte_datenblatt_%1").arg(n));
        QCOMPARE(l->formName, type == 1 ? QString("frmProjekteAnmeldung") : QString("frmProjekteDatenblatt%1").arg(n));
        QCOMPARE(w->formName, l->formName);
        QCOMPARE(l->header, w->text);
        QVERIFY(ReportRegistry::find(type == 1 ? QString("ANMELDUNG_2007") : QString("DATENBLATT_%1").arg(n)));
    }
    // The title is empty as long as the sheet isn't built, so the expected value depends on the
    // window entry too.
    QCOMPARE(standardforms::sheetTitle(4), sheetWindowInfo(14) ? QString("Geräte mit Anschnittsteuerung, Gleichrichtung oder Schwingungspaketsteuerung") : QString());
}

// Supplies main with a QApplication, which the widgets need. The class is declared in a source
// file, so its generated meta object code has to be included here at the end.
QTEST_MAIN(TestPage6)
#include "tst_page6.moc"
