// Page 7 of the project form, the operator-form catalogue, on a real database: the lists,
// adding and removing forms, editing in the form window and printing "INDIVIDUAL_<n>"
// through the print service, read back with pdftotext.
#include "conmover.h"
#include "dialogs.h"
#include "formwindow.h"
#include "layout.h"
#include "frmdrucken.h"
#include "frmprojekte.h"
#include "oprint.h"
#include "painter.h"
#include "printtest.h"
#include "projectapp.h"
#include "reports.h"

#include <QApplication>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace talvika;

namespace {

struct Catalogue : talvika::test::ProjectApp {
    QTemporaryDir out;
    int previews = 0;
    int kv = 0, kp = 0, inst = 0, otherInst = 0, pj = 0;
    Catalogue()
    {
        registerReports();
        talvika::test::quietPrinting(&previews);
        kv = add("KV", {{"NACHNAME", "Musterfrau"}, {"VORNAME", "Erika"}, {"STRASSE", "Lindenweg 3"}, {"PLZ_ORT", "70173"}, {"ORT", "Stuttgart"}});
        kp = add("KP", {{"FIRMA1", "Netze Süd GmbH"}, {"ORT", "Netzstadt"}, {"TYP", 1}});
        inst = add("INST", {{"NAME", "Elektro Blitz"}, {"ORT", "Voltheim"}});
        otherInst = add("INST", {{"NAME", "Kabel Klaus"}, {"ORT", "Drahtdorf"}});
        pj = add("PJ", {{"KV_KNUEPF", kv}, {"KP_KNUEPF", kp}, {"OBJEKTSTRASSE", "Baustraße 12"}});
    }
    ~Catalogue() { PrintRequest::dialogShown = nullptr; }
    int form(int project, int idForm, QVariantMap values = {})
    {
        values.insert("ID_PROJ", project);
        values.insert("ID_FORM", idForm);
        return add("INDI", values);
    }
};

// The project form on a project, turned to page 7.
struct Page7 {
    frmProjekte f;
    conmover* m;
    explicit Page7(int project) : f(QVariantList{project}), m(f.conMover)
    {
        f.show();
        f.pgfMain->setCurrentIndex(6);
    }
    QList<qint64> ids(lst* l) const
    {
        QList<qint64> out;
        for (int i = 0; i < l->ListCount(); ++i)
            out << l->ItemId(i);
        return out;
    }
    // Selects the row of a list whose item id is given.
    bool choose(lst* l, qint64 id) const
    {
        const int row = int(ids(l).indexOf(id));
        l->setListIndex(row);
        return row >= 0;
    }
    int chosenRow(int n) const
    {
        for (int i = 0; i < m->lstIst->ListCount(); ++i)
            if (m->lstIst->List(i) == formWindowInfo(n)->text)
                return i;
        return -1;
    }
    bool buttons(bool add, bool chosen) const
    {
        return m->cmdNew->isEnabled() == add && m->cmdDelete->isEnabled() == chosen && f.cmdEdit7->isEnabled() == chosen
            && f.cmdPrint7->isEnabled() == chosen;
    }
};

// Acts inside the next modal form window once it shows; any other window is closed, so nothing hangs.
void whenFormWindow(std::function<void(FormWindow*)> act, bool* seen)
{
    QTimer::singleShot(50, [act, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* w = modal ? modal->findChild<FormWindow*>() : nullptr;
        if (w) {
            *seen = true;
            act(w);
        }
        if (modal)
            modal->close();
    });
}

using talvika::test::pdfText;

// Answers the printer dialog with the PDF target.
void printToPdf(const QString& file, bool* shown)
{
    talvika::test::answerDialog([file, shown](frmDrucken& d) {
        *shown = true;
        d.choosePrinter(PrintRequest::pdfTarget());
        Dialogs::answer(file);
        d.Uebernehmen();
    });
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::clear(); }
    void aNewProjectOffersAllFormsSorted();
    void addingAsksAndMovesTheForm_data();
    void addingAsksAndMovesTheForm();
    void removingAndAddingAgainMakesANewEmptyRecord();
    void standardRecordsAndCopiesShowNoChosenForm();
    void editOpensTheChosenRecordAndKeepsTheSelection();
    void everyCatalogueFormHasItsLayout();
    void theListsFollowTheProjectWhileTheyShow();
    void anotherProjectOnReturnRebuildsTheLists();
    void printsTheChosenFormThroughThePrintService_data();
    void printsTheChosenFormThroughThePrintService();
    void theReportShowsItsOwnRecordsInstaller();
    void theRegistryAgreesWithTheLayoutFiles();
    void operatorFormsEditAndPrint_data();
    void operatorFormsEditAndPrint();
};

void TestCatalogue::aNewProjectOffersAllFormsSorted()
{
    Catalogue a;
    Page7 p(a.pj);
    lst* kann = p.m->lstKann;
    // German order of the list texts, case folded ("Bayernwerke" before "BDEW", "|" before "GmbH",
    // "für" before "Ladeeinrichtungen").
    const QList<qint64> expected{29, 5, 6, 14, 15, 12, 13, 8, 9, 30, 2, 3, 26, 34, 32, 18, 35, 19, 20, 36, 37,
                                 10, 11, 22, 23, 7, 1, 16, 31, 21, 33, 25, 17, 4, 24, 28, 27};
    QCOMPARE(p.ids(kann), expected);
    QCOMPARE(kann->List(0), QString("Albstadtwerke | Anmeldung zur Inbetriebnahme / Inbetriebsetzung"));
    QCOMPARE(kann->List(0, 1), QString(" 10.2019"));
    QCOMPARE(kann->List(int(expected.indexOf(35)), 1), QString(" 02.2023"));
    QCOMPARE(kann->columnCount(), 2);
    QCOMPARE(kann->columnWidth(0), 370);
    QCOMPARE(kann->columnWidth(1), 80);
    QCOMPARE(kann->ListIndex(), 0);
    QCOMPARE(p.m->lstIst->ListCount(), 0);
    QCOMPARE(p.m->lstIst->ListIndex(), -1);
    QVERIFY(p.buttons(true, false));
    QVERIFY(kann->isEnabled() && p.m->lstIst->isEnabled());
    QCOMPARE(p.f.findChild<shp*>("shpKann")->title(), QString("Mögliche Formulare | Stand"));
    QCOMPARE(p.f.findChild<shp*>("shpIst")->title(), QString("Ausgewählte Formulare | Stand"));
    QCOMPARE(p.f.cmdEdit7->text(), QString("Bearbeiten"));
    QCOMPARE(p.f.cmdPrint7->toolTip(), QString("Druckt das ausgewählte Formular"));
    QVERIFY(p.m->cmdNew->text().isEmpty() && p.m->cmdNew->focusPolicy() == Qt::NoFocus);
    QVERIFY(p.f.findChild<lbl*>("lblInfo7")->text().startsWith(
        "Individuelle Formulare der Energieversorgungsunternehmen (EVU) können hier bearbeitet und gedruckt werden.\nSollte"));
}

void TestCatalogue::addingAsksAndMovesTheForm_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::newRow("form 35") << 35 << true
                             << "Möchten Sie das Vorlage\nNETZE BW | ZÄHLER-/GERÄTEWECHSEL - KOSTENÜBERNAHMEERKLÄRUNG\nals individuelles Formular verwenden?";
    QTest::newRow("form 14") << 14 << true << "Möchten Sie das Vorlage\nBDEW | ANMELDUNG ZUM NETZANSCHLUSS (STROM)\nals individuelles Formular verwenden?";
    QTest::newRow("declined") << 14 << false << "Möchten Sie das Vorlage\nBDEW | ANMELDUNG ZUM NETZANSCHLUSS (STROM)\nals individuelles Formular verwenden?";
}

void TestCatalogue::addingAsksAndMovesTheForm()
{
    QFETCH(int, n);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    Catalogue a;
    Page7 p(a.pj);
    QVERIFY(p.choose(p.m->lstKann, n));
    Dialogs::answer(yes ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(p.m->cmdNew, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList{"Frage: " + question});
    QCOMPARE(p.f.netDepth(), 0);
    if (!yes) {
        QCOMPARE(a.count("INDI"), 0);
        QCOMPARE(p.m->lstKann->ListCount(), 37);
        return;
    }
    QCOMPARE(a.count("INDI"), 1);
    QCOMPARE(a.count("INDI", "ID_FORM = ? AND ID_PROJ = ? AND ID_INST = 0", {n, a.pj}), 1);
    const qint64 id = a.scalar("SELECT ID FROM INDI").toLongLong();
    QVERIFY(id > 0);
    QVERIFY(!p.ids(p.m->lstKann).contains(n));
    QCOMPARE(p.m->lstKann->ListCount(), 36);
    QCOMPARE(p.ids(p.m->lstIst), QList<qint64>{id});
    QCOMPARE(p.m->lstIst->List(0), formWindowInfo(n)->text);
    QCOMPARE(p.m->lstIst->ListIndex(), 0);
    QVERIFY(p.buttons(true, true));
    // A double click adds as well.
    p.m->lstKann->setListIndex(0);
    Dialogs::answer(QMessageBox::Yes);
    Q_EMIT p.m->lstKann->DblClick();
    QCOMPARE(a.count("INDI", "ID_PROJ = ?", {a.pj}), 2);
    QCOMPARE(p.m->lstIst->ListCount(), 2);
}

void TestCatalogue::removingAndAddingAgainMakesANewEmptyRecord()
{
    Catalogue a;
    const int old = a.form(a.pj, 3, {{"MITTEL011", "Alter Eintrag"}, {"LOG090", true}});
    Page7 p(a.pj);
    QCOMPARE(p.ids(p.m->lstIst), QList<qint64>{old});
    Dialogs::answer(QMessageBox::No);
    QTest::mouseClick(p.m->cmdDelete, Qt::LeftButton);
    QCOMPARE(a.count("INDI"), 1);
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(p.m->cmdDelete, Qt::LeftButton);
    QCOMPARE(Dialogs::shown().last(),
             QString("Frage: Möchten Sie das Individual-Formular\nFNN VFEW | ANMELDUNG ZUR INBETRIEBNAHME / INBETRIEBSETZUNG\nlöschen?"));
    QCOMPARE(a.count("main.INDI", "ID = ? AND \"_DELETED\" = 1", {old}), 1);
    QCOMPARE(p.m->lstIst->ListCount(), 0);
    QVERIFY(p.ids(p.m->lstKann).contains(3));
    QVERIFY(p.buttons(true, false));
    QVERIFY(p.choose(p.m->lstKann, 3));
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(p.m->cmdNew, Qt::LeftButton);
    QCOMPARE(a.count("INDI", "ID_FORM = 3"), 1);
    const qint64 fresh = p.m->lstIst->ItemId(0);
    QVERIFY(fresh != old);
    QCOMPARE(a.count("INDI", "ID = ? AND MITTEL011 = '' AND LOG090 = 0", {fresh}), 1);
}

void TestCatalogue::standardRecordsAndCopiesShowNoChosenForm()
{
    Catalogue a;
    a.form(a.pj, -2);
    a.form(a.pj, -3);
    const int other = a.add("PJ", {{"OBJEKTSTRASSE", "Anderswo 1"}});
    a.form(other, 5);
    {
        Page7 p(a.pj);
        QCOMPARE(p.m->lstIst->ListCount(), 0);
        QCOMPARE(p.m->lstKann->ListCount(), 37);
        QVERIFY(p.buttons(true, false));
    }
    // A copy of a project with a chosen form holds none.
    Page7 p(other);
    QCOMPARE(p.m->lstIst->ListCount(), 1);
    p.f.pgfMain->setCurrentIndex(0);
    Dialogs::answer(QMessageBox::Yes);
    QTest::mouseClick(p.f.cmdKopieren1, Qt::LeftButton);
    const int copy = p.f.table()->value("RECNO").toInt();
    QVERIFY(copy != other);
    p.f.pgfMain->setCurrentIndex(6);
    QCOMPARE(p.m->builtFor(), qint64(copy));
    QCOMPARE(p.m->lstIst->ListCount(), 0);
    QCOMPARE(p.m->lstKann->ListCount(), 37);
}

void TestCatalogue::editOpensTheChosenRecordAndKeepsTheSelection()
{
    Catalogue a;
    a.form(a.pj, 2);
    const int three = a.form(a.pj, 3, {{"MITTEL011", "Messbetrieb Nord"}});
    Page7 p(a.pj);
    QVERIFY(p.choose(p.m->lstIst, three));
    const int row = p.m->lstIst->ListIndex();
    QVERIFY(row > 0);  // not merely the first item
    bool seen = false;
    QString header;
    qint64 current = 0;
    whenFormWindow(
        [&](FormWindow* w) {
            header = w->lblHeader->text();
            current = w->session().cursor("INDI")->value("ID").toLongLong();
            QCOMPARE(w->session().selectedAlias(), QString("INDI"));
        },
        &seen);
    QTest::mouseClick(p.f.cmdEdit7, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(header, formWindowInfo(3)->text);
    QCOMPARE(current, qint64(three));
    QCOMPARE(p.m->lstIst->ListIndex(), row);
    QCOMPARE(p.f.session().selectedAlias(), QString("PJ"));
    QCOMPARE(p.f.netDepth(), 0);
    QVERIFY(!p.f.lDoExecute);
    // The next activation of the page keeps the lists and their selection.
    p.f.pgfMain->setCurrentIndex(5);
    p.f.pgfMain->setCurrentIndex(6);
    QCOMPARE(p.m->lstIst->ListIndex(), row);
    QVERIFY(p.f.lDoExecute);
    // Without "Bearbeiten" before it, an activation rebuilds and selects the first item again.
    p.f.pgfMain->setCurrentIndex(5);
    p.f.pgfMain->setCurrentIndex(6);
    QCOMPARE(p.m->lstIst->ListIndex(), 0);
    // A double click on a chosen form edits it too; window 2 shows the catalogue's text.
    seen = false;
    p.m->lstIst->setListIndex(p.chosenRow(2));
    whenFormWindow([&](FormWindow* w) { header = w->lblHeader->text(); }, &seen);
    Q_EMIT p.m->lstIst->DblClick();
    QVERIFY(seen);
    QCOMPARE(header, QString("FNN VfEW | Anmeldung zum Netzanschluss Strom"));
    QVERIFY(!p.f.lDoExecute);
}

void TestCatalogue::everyCatalogueFormHasItsLayout()
{
    // No catalogue entry says "not available" any more: each has its window and its report.
    for (int n = 1; n <= 37; ++n) {
        QVERIFY2(formAvailable(n), qPrintable(QString("form %1").arg(n)));
        QVERIFY2(ReportRegistry::find(QString("INDIVIDUAL_%1").arg(n)), qPrintable(QString("INDIVIDUAL_%1").arg(n)));
    }
    QVERIFY(!formAvailable(38));
}

void TestCatalogue::theListsFollowTheProjectWhileTheyShow()
{
    Catalogue a;
    const int second = a.add("PJ", {{"OBJEKTSTRASSE", "Zweite Straße 2"}});
    a.form(a.pj, 2);
    const int theirs = a.form(second, 3);
    Page7 p(a.pj);
    QCOMPARE(p.m->lstIst->List(0), formWindowInfo(2)->text);
    // The page's navigator moves to the next project: the lists are that project's at once.
    connav* nave = p.f.findChild<connav*>("conNave");
    QTest::mouseClick(nave->cmdNext, Qt::LeftButton);
    QCOMPARE(p.f.table()->value("RECNO").toInt(), second);
    QCOMPARE(p.ids(p.m->lstIst), QList<qint64>{theirs});
    QCOMPARE(p.m->builtFor(), qint64(second));
    bool seen = false;
    qint64 edited = 0;
    whenFormWindow([&](FormWindow* w) { edited = w->session().cursor("INDI")->value("ID").toLongLong(); }, &seen);
    QTest::mouseClick(p.f.cmdEdit7, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(edited, qint64(theirs));
}

void TestCatalogue::anotherProjectOnReturnRebuildsTheLists()
{
    Catalogue a;
    const int second = a.add("PJ", {{"OBJEKTSTRASSE", "Zweite Straße 2"}});
    const int mine = a.form(a.pj, 2);
    Page7 p(a.pj);
    bool seen = false;
    whenFormWindow([](FormWindow*) {}, &seen);
    QTest::mouseClick(p.f.cmdEdit7, Qt::LeftButton);
    QVERIFY(seen && !p.f.lDoExecute);
    // Elsewhere the user moves to another project; back on page 7 the kept lists would be stale.
    p.f.pgfMain->setCurrentIndex(0);
    QVERIFY(p.f.table()->seek(second, "RECNO"));
    p.f.pgfMain->setCurrentIndex(6);
    QCOMPARE(p.m->builtFor(), qint64(second));
    QCOMPARE(p.m->lstIst->ListCount(), 0);
    QVERIFY(p.buttons(true, false));
    // Lists that went stale without a rebuild act on nothing and are rebuilt.
    QVERIFY(p.f.table()->seek(a.pj, "RECNO"));
    QCOMPARE(p.ids(p.m->lstIst), QList<qint64>{mine});
    {
        QSignalBlocker quiet(p.f.table());
        p.f.table()->seek(second, "RECNO");
    }
    seen = false;
    whenFormWindow([](FormWindow*) {}, &seen);
    p.m->Edit();
    QVERIFY(!seen);
    QCOMPARE(p.m->lstIst->ListCount(), 0);
}

void TestCatalogue::printsTheChosenFormThroughThePrintService_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("INDIVIDUAL_2") << 2
                                  << QVariantMap{{"MITTEL049", "Leistung-49"}, {"LOG001", true}, {"MEMO001", "Bitte Termin vorher abstimmen."}}
                                  << QStringList{"Leistung-49", "Bitte Termin vorher abstimmen.", "Anmeldung zum Netzanschluss (Strom)"};
    QTest::newRow("INDIVIDUAL_3") << 3 << QVariantMap{{"MITTEL011", "Messbetrieb Nord"}, {"LOG090", true}, {"MITTEL012", "Z-998877"}}
                                  << QStringList{"Messbetrieb Nord", "Z-998877", "Inbetriebsetzung der Kundenanlage"};
}

void TestCatalogue::printsTheChosenFormThroughThePrintService()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(int, n);
    QFETCH(QVariantMap, values);
    QFETCH(QStringList, expected);
    Catalogue a;
    values.insert("ID_INST", a.inst);
    const int id = a.form(a.pj, n, values);
    Page7 p(a.pj);
    // A project edit not stored yet is stored before the modal step and printed; the printout
    // moves no record.
    Cursor* pj = p.f.table();
    QVERIFY(pj->replace("GRUNDNAME", "Eigner-Vorabwert"));
    Cursor* inst = p.f.session().cursor("INST");
    QVERIFY(inst->seek(a.otherInst, "IN_KNUEPF"));  // until "Drucken" positions INDI, which INST follows
    bool shown = false;
    const QString file = a.out.filePath(QString("INDIVIDUAL_%1").arg(n));
    printToPdf(file, &shown);
    a.app->oPrint->nKopien = 4;  // left from an earlier job: "Drucken" sets its own
    a.app->oPrint->nNext = 0;
    QTest::mouseClick(p.f.cmdPrint7, Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY2(a.app->oPrint->lastError().isEmpty(), qPrintable(a.app->oPrint->lastError()));
    QCOMPARE(a.previews, 1);
    QCOMPARE(a.app->oPrint->cReport, QString("INDIVIDUAL_%1").arg(n));
    QCOMPARE(a.app->oPrint->nNext, 1);
    QCOMPARE(p.f.session().selectedAlias(), QString("INDI"));
    QCOMPARE(p.f.session().cursor("INDI")->value("ID").toInt(), id);
    QCOMPARE(inst->value("IN_KNUEPF").toInt(), a.inst);
    QVERIFY(!pj->hasChanges());
    QCOMPARE(a.scalar("SELECT GRUNDNAME FROM PJ WHERE RECNO = ?", {a.pj}).toString(), QString("Eigner-Vorabwert"));
    QCOMPARE(p.f.netDepth(), 0);
    QVERIFY(!p.f.lDoExecute);
    const QString text = pdfText(file + ".pdf");
    expected << "Eigner-Vorabwert" << "Musterfrau, Erika" << "Netze Süd GmbH" << "Elektro Blitz" << "✔";
    for (const QString& e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + " missing in:\n" + text.left(1500)));
    QVERIFY(!text.contains("Kabel Klaus"));
    QCOMPARE(text.count("✔"), 1);
    QCOMPARE(text.count("Eigner-Vorabwert"), 1);  // one copy
}

void TestCatalogue::theReportShowsItsOwnRecordsInstaller()
{
    Catalogue a;
    a.form(a.pj, -3, {{"ID_INST", a.inst}, {"MITTEL011", "Erster Abzug"}});
    DataSession s(a.app->database(), CompareMode::Exact);
    for (const char* t : {"PJ", "KV", "KP", "INST", "INDI"})
        s.openTable(t, {}, Buffering::None, QString(t) == "INST" ? "IN_KNUEPF" : QString());
    s.setRelation("PJ", "KV_KNUEPF", "KV", "RECNO");
    s.setRelation("INDI", "ID_INST", "INST", "IN_KNUEPF");
    s.cursor("PJ")->goTop();
    s.cursor("INDI")->goTop();
    s.cursor("INST")->seek(a.otherInst, "IN_KNUEPF");
    s.select("INDI");
    QString error;
    std::unique_ptr<ReportDocument> doc = ReportRegistry::find("INDIVIDUAL_3")(ReportContext{&s, 1}, &error);
    QVERIFY2(doc, qPrintable(error));
    // Requested means read: a later change of the record is not what was requested.
    s.cursor("INDI")->replace("MITTEL011", "Später geändert");
    QCOMPARE(s.cursor("INST")->value("IN_KNUEPF").toInt(), a.otherInst);
    QTemporaryDir dir;
    QVERIFY2(PrintRequest::printDocuments({doc.get()}, PrintRequest::pdfTarget(), dir.filePath("r.pdf"), 1, &error), qPrintable(error));
    QCOMPARE(doc->pageCount(), 3);  // two pages of the form and the sheet of signatures
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return;
    const QString text = pdfText(dir.filePath("r.pdf"));
    QVERIFY(text.contains("Elektro Blitz"));
    QVERIFY(!text.contains("Kabel Klaus"));
    QVERIFY(text.contains("Erster Abzug"));
    QVERIFY(!text.contains("Später geändert"));
    // Without a record there is nothing to print, and the request says so.
    s.cursor("INDI")->goEof();
    QVERIFY(!ReportRegistry::find("INDIVIDUAL_3")(ReportContext{&s, 1}, &error));
    QCOMPARE(error, QString("Für das Formular ist kein Datensatz ausgewählt."));
}

void TestCatalogue::theRegistryAgreesWithTheLayoutFiles()
{
    Catalogue a;
    for (int n = 1; n <= 37; ++n) {
        const FormWindowInfo* w = formWindowInfo(n);
        QCOMPARE(w->number, n);
        QVERIFY2(w->text.contains(" | ") && w->stand.size() == 8 && w->stand.startsWith(' '), qPrintable(w->text));
        // Every layout that exists prints as its report, and its file agrees with the window table.
        QCOMPARE(bool(ReportRegistry::find(QString("INDIVIDUAL_%1").arg(n))), formAvailable(n));
        if (const Layout* l = layoutByName(w->layoutName)) {
            QCOMPARE(l->catalogue, n);
            QCOMPARE(l->formName, w->formName);
            QCOMPARE(l->noResize, w->noResize);
        }
    }
    QVERIFY(formAvailable(2) && formAvailable(3));
}


void TestCatalogue::operatorFormsEditAndPrint_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 37; ++n)
        QTest::addRow("%d", n) << n;
}

void TestCatalogue::operatorFormsEditAndPrint()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(int, n);
    // The first text slot of the form's own record that the form lets the user type into.
    QString field;
    for (const Member& m : layoutByName(formWindowInfo(n)->layoutName)->members)
        if ((m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Txt) && m.bindingTable() == "INDI" && m.edStatus.value_or(1) != -1
            && QStringList{"MITTEL", "KURZ", "LANG"}.contains(m.bindingField().left(m.bindingField().size() - 3))) {
            field = m.bindingField();
            break;
        }
    QVERIFY2(!field.isEmpty(), "the form has a text slot");
    Catalogue a;
    const int id = a.form(a.pj, n, {{field, QString("Wert-%1").arg(n)}, {"ID_INST", a.inst}});
    Page7 p(a.pj);
    QVERIFY(p.choose(p.m->lstIst, id));
    // "Bearbeiten": the form's window on its record, the catalogue text as header.
    bool seen = false;
    QString header, layout, slot;
    whenFormWindow(
        [&](FormWindow* w) {
            header = w->lblHeader->text();
            layout = w->layoutView ? w->layoutView->layout().name : QString();
            slot = w->session().cursor("INDI")->value(field).toString();
        },
        &seen);
    QTest::mouseClick(p.f.cmdEdit7, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(header, formWindowInfo(n)->text);
    QCOMPARE(layout, QString("conindividual_%1").arg(n));
    QCOMPARE(slot, QString("Wert-%1").arg(n));
    QCOMPARE(p.f.netDepth(), 0);
    // "Drucken": the report of the form with the typed value.
    bool shown = false;
    const QString file = a.out.filePath(QString("INDIVIDUAL_%1").arg(n));
    printToPdf(file, &shown);
    QTest::mouseClick(p.f.cmdPrint7, Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY2(a.app->oPrint->lastError().isEmpty(), qPrintable(a.app->oPrint->lastError()));
    QCOMPARE(a.app->oPrint->cReport, QString("INDIVIDUAL_%1").arg(n));
    const QString text = pdfText(file + ".pdf");
    QVERIFY2(text.contains(QString("Wert-%1").arg(n)), qPrintable(text.left(1500)));
    QCOMPARE(p.f.netDepth(), 0);
}

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
