// The grid, its headers and the bound controls in real widgets, in the program's German locale.
#include "controls.h"
#include "dialogs.h"
#include "frmmain.h"
#include "germanlocale.h"
#include "grid.h"
#include "testapp.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace talvika;
using talvika::test::TestApp;

namespace {

// Sends text as key events one character at a time (keyClicks aborts on umlauts in Qt 6.4).
void typeText(QWidget* w, const QString& text)
{
    // The key code is the same for each character, so the receiving widget has to take the letter
    // from the event's text.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
// grid itself. The row has to be scrolled into view, or the centre lies outside what can be
// clicked.
void clickCell(grd* g, int row, int column)
{
    const QRect r = g->visualRect(g->model()->index(row, column));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// A double click as the platform delivers it: press, release, press and double click, release,
// within the double-click time (QTest's own clicks are spaced to never make one).
void doubleClick(QWidget* w, QPoint at)
{
    // Event time in milliseconds, kept from call to call. Stepping by 10000 puts ten seconds
    // between two calls, so the last press of one and the first press of the next do not pair up
    // as a double click.
    static ulong time = 1000000;
    time += 10000;
    auto send = [&](QEvent::Type type, ulong after) {
        // Qt reports the buttons still held after the event. A release therefore carries no held
        // button, although the button that caused it is still the left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        e.setTimestamp(time + after);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, 0);
    send(QEvent::MouseButtonRelease, 60);
    // The second press follows the first by 150 ms, and the double click bears the same timestamp
    // because both stem from one physical press.
    send(QEvent::MouseButtonPress, 150);
    send(QEvent::MouseButtonDblClick, 150);
    send(QEvent::MouseButtonRelease, 210);
}

// Installers whose surnames and first names sort in opposite orders, so a re-sort by
// first name moves every row.
class InstallerGrid : public frmmain {
public:
    // With 40 rows, record 2 is Name02 with Vorname37 and record 39 is Name39 with Vorname00, so a
    // record at row r by NAME stands at row 39 - r by VORNAME. ORT runs from Ort0 to Ort6 and
    // repeats, which gives that order many equal keys.
    explicit InstallerGrid(int rows) : frmmain("frmGridTest")
    {
        inst = session().openTable("INST", {}, Buffering::Row, "NAME");
        for (int i = 0; i < rows; ++i) {
            inst->appendBlank();
            inst->replaceAll({{"IN_KNUEPF", goApp->NeueNr("INST", "IN_KNUEPF")},
                              {"NAME", QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0'))},
                              {"VORNAME", QStringLiteral("Vorname%1").arg(rows - 1 - i, 2, 10, QLatin1Char('0'))},
                              {"ORT", QStringLiteral("Ort%1").arg(i % 7)}});
        }
        // The table is row buffered, so the last record is committed before the cursor goes back
        // to the first one. The tests then begin without a pending row.
        inst->commit();
        inst->goTop();
        grid = new grd("grdInst", body());
        bodyLayout()->addWidget(grid);
        other = new txt("txtOther", body());
        bodyLayout()->addWidget(other);
        grid->bind(inst, {"NAME", "VORNAME", "ORT"});
        const QStringList tags{"NAME", "VORNAME", "ORT"};
        // Turns on the search in each header and ties it to the tag of its field. The caption
        // equals the tag, so a test can tell the resting header (NAME) from one that shows a typed
        // term (NAME04).
        for (int i = 0; i < tags.size(); ++i) {
            grid->column(i)->Ingrid1->lIngridActive = true;
            grid->column(i)->Ingrid1->cSeekTag = tags[i];
            grid->setHeaderCaption(i, tags[i]);
        }
        session().select("INST");
        resize(700, 460);
    }
    // Asks the model for the header colour instead of looking at pixels. A header without a colour
    // yields an invalid QColor, which differs from blue and so counts as unmarked.
    bool blue(int column) const
    {
        return grid->model()->headerData(column, Qt::Horizontal, Qt::ForegroundRole).value<QColor>() == QColor(0, 0, 255);
    }
    bool bold(int column) const { return grid->model()->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(); }
    // The marked row is the cursor's record, alone, and it can be seen.
    bool marksCurrentRecord() const
    {
        // selectedIndexes lists cells, so a size of 1 demands a single selected cell and a whole
        // marked row would fail. The viewport must contain the complete cell, so a cell cut off at
        // the edge fails too.
        const QModelIndex at = grid->currentIndex();
        const QModelIndexList marked = grid->selectionModel()->selectedIndexes();
        return at.isValid() && at.row() == inst->position() && marked.size() == 1 && marked.first().row() == at.row()
            && grid->viewport()->rect().contains(grid->visualRect(at));
    }
    Cursor* inst;
    grd* grid;
    txt* other;
};

} // namespace

// Checks what a user sees and what the cursor holds after real key and mouse events. The tests
// that use tables create the TestApp first and the form after it, so the form is destroyed while
// the application object still exists; a new test has to keep that order.
class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As the program starts: every test here runs in German.
    void initTestCase() { m_translated = useGermanLocale(); }
    // Runs before each data row as well, so counts of Dialogs::shown() start at zero and no answer
    // is left over from the row before.
    void init() { Dialogs::clear(); }
    void standardDialogsSpeakGerman();
    void leavingAColumnRestoresItsHeader_data();
    void leavingAColumnRestoresItsHeader();
    void markedRowIsTheCurrentRecord_data();
    void markedRowIsTheCurrentRecord();
    // Takes the same two rows, 0 and 2 frozen columns, so a case added there runs in both tests.
    void storedRowTakesItsPlaceWithoutVisitingOthers_data() { markedRowIsTheCurrentRecord_data(); }
    void storedRowTakesItsPlaceWithoutVisitingOthers();
    void headerSearchThroughARelation();
    void spinnerKeepsItsCallersSettings();
    void comboOnANumberStoresTheNumber_data();
    void comboOnANumberStoresTheNumber();
    void refusedValueStaysUntilCorrected();
    void fieldWidthIsToldWhenReached();

private:
    // Stored at start and checked in standardDialogsSpeakGerman, so missing translations are
    // reported there with their reason.
    bool m_translated = false;
};

void TestGrid::standardDialogsSpeakGerman()
{
    QVERIFY2(m_translated, "Qt's German translations (qtbase_de.qm) are not installed");
    QCOMPARE(QLocale().language(), QLocale::German);
    QCOMPARE(QLocale().territory(), QLocale::Germany);
    // The caption of a standard button may hold an ampersand for its shortcut, which depends on
    // the translation. The comparisons strip it and look at the word alone.
    QMessageBox box(QMessageBox::Question, "Frage", "Wirklich?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QString("Abbrechen"));
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("Ja"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("Nein"));
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove('&'), QString("OK"));
    QFileDialog files(nullptr, "Datei");
    // A native file dialog has no Qt child widgets, so findChild could not reach its label and
    // buttons.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>("lookInLabel");
    QVERIFY(lookIn);
    QCOMPARE(lookIn->text(), QString("Suchen in:"));
    QCOMPARE(files.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text().remove('&'), QString("Öffnen"));
}

void TestGrid::leavingAColumnRestoresItsHeader_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("keyboard") << "keyboard";
    QTest::newRow("focus") << "focus";
}

// Walks the first column's header through its states: marked on entry, showing the typed term
// during a search, plain again after leaving, marked once more on return. The data row decides
// whether mouse, keyboard or focus does the leaving and returning.
void TestGrid::leavingAColumnRestoresItsHeader()
{
    QFETCH(QString, how);
    TestApp a;
    InstallerGrid f(6);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.grid->model()->index(0, 0));
    QVERIFY(f.blue(0) && f.bold(0));
    // Lower case finds Name04, and the header shows the term in upper case in place of its caption
    // until the column is left.
    typeText(f.grid, "name04");  // the search moves the row
    QCOMPARE(f.inst->value("NAME").toString(), QString("Name04"));
    QCOMPARE(f.grid->column(0)->MyHeader1->Caption, QString("NAME04"));

    // Out of the first column into the second, or back, the row's way.
    auto go = [&](bool back) {
        // The mouse clicks row 0 whatever record is current, while the arrow keys start from the
        // current cell. The focus case moves to the text box and back, and the grid's current
        // column does not change.
        if (how == "mouse")
            clickCell(f.grid, 0, back ? 0 : 1);
        else if (how == "keyboard")
            QTest::keyClick(f.grid, back ? Qt::Key_Left : Qt::Key_Right);
        else if (back)
            f.grid->setFocus();
        else
            f.other->setFocus();
    };
    go(false);
    QCOMPARE(f.grid->column(0)->MyHeader1->Caption, QString("NAME"));
    QVERIFY(!f.blue(0));
    QVERIFY(!f.bold(0));
    // Moving the focus to the text box enters no other column, so there is no new order and no
    // second marked header to check in that case.
    if (how != "focus") {
        QCOMPARE(f.inst->order(), QString("VORNAME"));
        QVERIFY(f.blue(1));
    }

    // Entering the column again sorts by it and marks its header.
    f.inst->setOrder("ORT");
    // The order was just set to ORT in code, so NAME below has to come from entering the column.
    // In the focus case it would otherwise have been NAME all along and the check would prove
    // nothing.
    go(true);
    QCOMPARE(f.grid->currentIndex().column(), 0);
    QCOMPARE(f.inst->order(), QString("NAME"));
    QVERIFY(f.blue(0) && f.bold(0));
    QVERIFY(!f.blue(1));
    QCOMPARE(f.grid->column(0)->MyHeader1->Caption, QString("NAME"));
}

void TestGrid::markedRowIsTheCurrentRecord_data()
{
    QTest::addColumn<int>("frozen");
    QTest::newRow("grid cells") << 0;
    QTest::newRow("frozen cells") << 2;  // the customer grid keeps its two name columns in view
}

// Follows one record through re-sorts by click, double click and keys, and then through cursor
// moves made in code. After each step the cursor's position and the grid's single marked cell have
// to agree.
void TestGrid::markedRowIsTheCurrentRecord()
{
    QFETCH(int, frozen);
    TestApp a;
    InstallerGrid f(40);
    f.grid->setFrozenColumns(frozen);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.grid->model()->index(0, 0));
    QCOMPARE(f.inst->order(), QString("NAME"));
    // The view that shows the first two columns takes their clicks.
    auto* cells = frozen ? f.grid->findChild<QTableView*>("frozenColumns") : static_cast<QTableView*>(f.grid);
    QVERIFY(cells && cells->isVisible());
    auto click = [cells](int row, int column) {
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualRect(cells->model()->index(row, column)).center());
    };

    // A click into another column re-sorts: the clicked record stays current and marked.
    click(2, 1);
    QCOMPARE(f.inst->order(), QString("VORNAME"));
    QCOMPARE(f.inst->value("NAME").toString(), QString("Name02"));
    QCOMPARE(f.inst->position(), 37);
    QVERIFY(f.marksCurrentRecord());
    QTest::keyClick(f.grid, Qt::Key_Down);  // on from the real record
    // Position 38 holds Vorname38, which belongs to Name01. Had the grid kept the clicked row 2 as
    // its starting point, Down would have led to another record.
    QCOMPARE(f.inst->value("NAME").toString(), QString("Name01"));
    QVERIFY(f.marksCurrentRecord());

    // A double click into another column opens the record it chose.
    const int row = f.grid->rowAt(f.grid->viewport()->height() / 2);
    // The name is read before the click because the click re-sorts the rows. Row 30 by VORNAME,
    // for example, holds Name09, which moves to row 9 once NAME is the order.
    const QString clicked = f.inst->valueAt(row, f.inst->fieldIndex("NAME")).toString();
    QString opened;
    // Notes the record that is current at the moment the handler runs. A handler called before the
    // cursor has settled would leave another name here, and one never called leaves the string
    // empty; both fail the comparison.
    f.grid->cDblClickButton = [&] { opened = f.inst->value("NAME").toString(); };
    doubleClick(cells->viewport(), cells->visualRect(cells->model()->index(row, 0)).center());
    QCOMPARE(f.inst->order(), QString("NAME"));
    QCOMPARE(f.inst->value("NAME").toString(), clicked);
    QCOMPARE(opened, clicked);
    QVERIFY(f.marksCurrentRecord());

    // Into the next column by keyboard.
    QTest::keyClick(f.grid, Qt::Key_Right);
    // The first key goes to VORNAME and the second to ORT, so the record has to survive two
    // re-sorts in a row.
    QTest::keyClick(f.grid, Qt::Key_Right);
    QCOMPARE(f.inst->order(), QString("ORT"));
    // Several installers share a town, so the ORT value could not tell whether the cursor is on
    // the right one. The surname is unique and can.
    QCOMPARE(f.inst->value("NAME").toString(), clicked);
    QVERIFY(f.marksCurrentRecord());

    // A requery, a seek and a move in code mark the record too.
    f.inst->goBottom();
    QVERIFY(f.marksCurrentRecord());
    const QString last = f.inst->value("NAME").toString();
    // Refreshing has to keep the record, so its name is compared before and after.
    QVERIFY(f.inst->refresh());
    QCOMPARE(f.inst->value("NAME").toString(), last);
    QVERIFY(f.marksCurrentRecord());
    // The seek names its tag because the last column entered left the order at ORT. The upper-case
    // key finds Name05.
    QVERIFY(f.inst->seek("NAME05", "NAME"));
    QVERIFY(f.marksCurrentRecord());
    // After the requery the test checks that mark and cursor agree, not which record is current.
    QVERIFY(f.inst->requery());
    QVERIFY(f.marksCurrentRecord());
}

// A new record is put into the grid's order when stored, and a marked one taken out, without
// the view walking the cursor over the neighbouring records on the way.
void TestGrid::storedRowTakesItsPlaceWithoutVisitingOthers()
{
    QFETCH(int, frozen);
    TestApp a;
    InstallerGrid f(40);
    f.grid->setFrozenColumns(frozen);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.grid->setFocus();
    QVERIFY(f.inst->appendBlank());
    // Name10a sorts after Name10 and before Name11, so storing it has to move the row into the
    // middle of the list, away from both ends.
    QVERIFY(f.inst->replaceAll({{"IN_KNUEPF", goApp->NeueNr("INST", "IN_KNUEPF")}, {"NAME", QStringLiteral("Name10a")}}));
    QVERIFY(f.marksCurrentRecord());
    QStringList visited;
    // Connected after the append, so the list holds the moves made by the commit and not those of
    // creating the record. The end-of-file state gets an entry of its own because no record's name
    // would stand for it.
    connect(f.inst, &Cursor::moved, &f, [&] { visited << (f.inst->eof() ? QStringLiteral("<eof>") : f.inst->value("NAME").toString()); });
    QVERIFY(f.inst->commit().ok);
    // The list may be empty, and last() must not be called on an empty list; the empty string then
    // fails the comparison.
    QCOMPARE(visited.isEmpty() ? QString() : visited.last(), QString("Name10a"));
    // Repeated signals for the new record itself are allowed. What is left after removing them
    // would be a neighbour or the end of the file, and there must be none.
    visited.removeAll(QStringLiteral("Name10a"));
    QCOMPARE(visited, QStringList());
    QCOMPARE(f.grid->model()->rowCount(), 41);
    // Name00 to Name10 fill positions 0 to 10, so the new record comes to stand at 11.
    QCOMPARE(f.inst->position(), 11);
    for (int row : {10, 11, 12})
        QCOMPARE(f.grid->model()->index(row, 0).data().toString(), QStringList({"Name10", "Name10a", "Name11"}).at(row - 10));
    QVERIFY(f.marksCurrentRecord());
    // The frozen view keeps a current row of its own, which has to follow the move as well.
    if (frozen) {
        auto* cells = f.grid->findChild<QTableView*>("frozenColumns");
        QVERIFY(cells);
        QCOMPARE(cells->currentIndex().row(), 11);
    }

    visited.clear();
    QVERIFY(f.inst->markDeleted());
    QCOMPARE(f.grid->model()->rowCount(), 40);
    QCOMPARE(f.inst->value("NAME").toString(), QString("Name11"));
    // Exactly one move is allowed: from the deleted record straight to the one after it, which
    // takes over position 11.
    QCOMPARE(visited, QStringList({"Name11"}));
    QVERIFY(f.marksCurrentRecord());
}

// Searches a column whose text comes from another table. Projects 10 to 14 belong to Maier,
// Müller, mann, Schulz and Maier, so a search for MA matches 10, 12 and 14.
void TestGrid::headerSearchThroughARelation()
{
    TestApp a;
    frmmain f("frmRelation");
    Cursor* kv = f.session().openTable("KV");
    QHash<int, QString> surnames;
    for (const auto& [key, name] : QList<QPair<int, QString>>{{1, "Müller"}, {2, "Maier"}, {3, "mann"}, {4, "Schulz"}}) {
        kv->appendBlank();
        kv->replaceAll({{"RECNO", key}, {"NACHNAME", name}});
        surnames.insert(key, name);
    }
    Cursor* pj = f.session().openTable("PJ", {}, Buffering::None, "RECNO");
    for (const auto& [project, customer] : QList<QPair<int, int>>{{10, 2}, {11, 1}, {12, 3}, {13, 4}, {14, 2}}) {
        pj->appendBlank();
        pj->replaceAll({{"RECNO", project}, {"KV_KNUEPF", customer}, {"OBJEKTORT", QString("Ort %1").arg(project)}});
    }
    pj->goTop();
    auto* grid = new grd("grdProjekte", f.body());
    f.bodyLayout()->addWidget(grid);
    grid->bind(pj, {"KV_KNUEPF", "OBJEKTORT"});
    MyHeader* header = grid->column(0)->MyHeader1;
    // The customer's surname, looked up as the project form does.
    grid->column(0)->expression = [kv](const RowRef& r) {
        return kv->seek(r.value("KV_KNUEPF"), "RECNO") ? kv->value("NACHNAME") : QVariant(QString());
    };
    // Looks the surname up in the hash, so searching does not depend on where KV stands. It
    // returns upper case because the term is upper-cased too, which lets mann match MA.
    header->locateExpression = [&surnames](const RowRef& r) { return surnames.value(r.value("KV_KNUEPF").toInt()).toUpper(); };
    f.session().select("PJ");
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));

    // The answer has to be queued before the click, since the click opens the prompt that takes
    // it. The result is the number of the project the cursor stands on afterwards, found or not.
    auto search = [&](const QString& term) {
        Dialogs::answer(term);
        header->Click();
        return pj->value("RECNO").toInt();
    };
    // Counts the message over the whole test, so the expected number grows from 0 to 1 to 2.
    auto notFound = [] { return Dialogs::shown().filter("Die Suchbedingung wurde nicht gefunden!").size(); };
    QCOMPARE(search("ma"), 10);  // a new term: the first match
    QCOMPARE(header->cLocateFor, QString("MA"));
    QCOMPARE(grid->currentIndex().row(), pj->position());
    QCOMPARE(search("MA"), 12);  // the same term: the next one
    // Blanks around the term are dropped before it is compared with the last one, so this goes on
    // from project 12 to 14.
    QCOMPARE(search(" ma "), 14);
    QCOMPARE(grid->currentIndex().row(), pj->position());
    QCOMPARE(notFound(), 0);
    QCOMPARE(search("ma"), 14);  // past the last: told, and the last match stays
    QCOMPARE(notFound(), 1);
    // Starts from the top again: from project 14 back to 10, the first Maier.
    QCOMPARE(search("mai"), 10);  // a longer term is a new one
    QCOMPARE(search("mü"), 11);
    // Without a match the cursor stays on project 11, where the search before had put it.
    QCOMPARE(search("x"), 11);
    QCOMPARE(notFound(), 2);
    QVERIFY(Dialogs::shown().first().startsWith("Suchen: Suchbegriff"));
}

void TestGrid::spinnerKeepsItsCallersSettings()
{
    TestApp a;
    frmmain f("frmSpin");
    Cursor* indi = f.session().openTable("INDI");
    indi->appendBlank();
    indi->replace("INT001", 3);
    auto* copies = new spn("spnKopien", f.body());
    copies->ControlSource = "INDI.INT001";
    // Range, decimals and step are set before the form is shown and refreshed. Binding to the
    // field must not replace them with limits taken from the field.
    copies->setRange(1, 9);
    copies->setDecimals(0);
    copies->setSingleStep(1);
    auto* amount = new spn("spnMenge", f.body());
    amount->ControlSource = "INDI.NUM001";
    amount->setRange(0, 5000);
    amount->setSingleStep(0.25);
    f.bodyLayout()->addWidget(copies);
    f.bodyLayout()->addWidget(amount);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Refresh();
    QCOMPARE(copies->minimum(), 1.0);
    QCOMPARE(copies->maximum(), 9.0);
    QCOMPARE(copies->decimals(), 0);
    QCOMPARE(copies->singleStep(), 1.0);
    QCOMPARE(copies->text(), QString("3"));
    QCOMPARE(amount->maximum(), 5000.0);

    // Typed.
    copies->setFocus();
    copies->selectAll();
    typeText(copies, "7");
    // Leaving the box with Tab stores the typed number.
    QTest::keyClick(copies, Qt::Key_Tab);
    QCOMPARE(indi->value("INT001"), QVariant(7));
    // Spun: stored at once, so a refresh of the form shows it still.
    copies->setFocus();
    QTest::keyClick(copies, Qt::Key_Up);
    QCOMPARE(indi->value("INT001"), QVariant(8));
    f.Refresh();
    QCOMPARE(copies->text(), QString("8"));
    QTest::keyClick(copies, Qt::Key_Up);
    // Starting from 8, the first Up reaches 9 and the second has no effect, so 9 is what is
    // stored.
    QTest::keyClick(copies, Qt::Key_Up);  // the caller's top is the top
    QCOMPARE(indi->value("INT001"), QVariant(9));
    copies->selectAll();
    typeText(copies, "12");
    QTest::keyClick(copies, Qt::Key_Tab);
    // Leaves open whether 12 is refused or brought into range; what counts is that the field never
    // receives a value outside 1 to 9.
    QVERIFY(indi->value("INT001").toInt() >= 1 && indi->value("INT001").toInt() <= 9);
    QCOMPARE(copies->decimals(), 0);

    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_Up);
    QTest::keyClick(amount, Qt::Key_Up);
    // Two steps of 0.25 from the blank record's zero make 0.5, so each step arrives in the field
    // without being rounded.
    QCOMPARE(indi->value("NUM001").toDouble(), 0.5);
    f.Refresh();
    QCOMPARE(amount->text(), QString("0,50"));  // German, with the field's two decimals
    QCOMPARE(amount->singleStep(), 0.25);
}

// An empty data list means that the item's text is itself the value. The column choose is the
// index of the item to pick, and stored gives the expected value together with its type.
void TestGrid::comboOnANumberStoresTheNumber_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QVariantList>("data");
    QTest::addColumn<int>("choose");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("value list of German numbers") << "KVWERT.WT_MENGE" << QStringList{"", "0,5", "1,25", "2,5"} << QVariantList{}
                                                  << 2 << QVariant(1.25);
    QTest::newRow("empty item on a number") << "KVWERT.WT_MENGE" << QStringList{"", "0,5", "1,25"} << QVariantList{} << 0
                                            << QVariant(0.0);
    QTest::newRow("shown texts, stored numbers") << "KP.TYP" << QStringList{"Netzbetreiber", "Architekt", "Sonstige"}
                                                 << QVariantList{1, 2, 3} << 1 << QVariant(2.0);
    QTest::newRow("value list on a text") << "KVWERT.WT_EINHEIT" << QStringList{"St.", "Std.", "AW"} << QVariantList{} << 1
                                          << QVariant(QString("Std."));
}

// Picks an item with the keyboard, checks value and type in the table, and then has the form show
// the stored value again.
void TestGrid::comboOnANumberStoresTheNumber()
{
    QFETCH(QString, source);
    QFETCH(QStringList, items);
    QFETCH(QVariantList, data);
    QFETCH(int, choose);
    QFETCH(QVariant, stored);
    TestApp a;
    frmmain f("frmCombo");
    // KVWERT.WT_MENGE splits into the table KVWERT and the field WT_MENGE.
    const QString alias = source.section('.', 0, 0);
    const QString field = source.section('.', 1);
    Cursor* c = f.session().openTable(alias);
    c->appendBlank();
    auto* box = new cbo("cboTest", f.body());
    box->ControlSource = source;
    // data.value(i) yields an invalid variant past the end of the list, so one loop serves items
    // with and without data.
    for (int i = 0; i < items.size(); ++i)
        box->addItem(items[i], data.value(i));
    f.bodyLayout()->addWidget(box);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Start on another item than the one to choose, then choose it with the keyboard.
    const int start = choose == 0 ? 1 : choose - 1;
    box->setCurrentIndex(start);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. It is emitted
    // by hand so that the starting item is handled as a real choice.
    Q_EMIT box->activated(start);
    box->setFocus();
    QTest::keyClick(box, choose > start ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(box->currentIndex(), choose);
    const QVariant got = c->value(field);
    // The type is compared on its own because QVariant treats numbers of different types as equal:
    // an integer 2 would pass for 2.0.
    QCOMPARE(got.typeId(), stored.typeId());
    QCOMPARE(got, stored);
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shown().join("\n")));
    // Shown again from the stored value, as the same item, with no item added.
    box->setCurrentIndex(start);
    f.Refresh();
    QCOMPARE(box->currentIndex(), choose);
    // A stored 1.25 has to find the item 1,25 again; if it did not match, the box might gain an
    // extra entry.
    QCOMPARE(box->count(), items.size());
}

// Takes a date box through refusal, a refused page change, Esc and correction, and then a number
// box through text and range errors. The running count of messages shows that each refusal is told
// once and that success is silent.
void TestGrid::refusedValueStaysUntilCorrected()
{
    TestApp a;
    frmmain f("frmKunde");
    Cursor* kv = f.session().openTable("KV");
    kv->appendBlank();
    kv->replaceAll({{"RECNO", 1}, {"NACHNAME", "Muster"}});
    f.session().select("KV");
    auto* pages = new pgf("pgfKunde", f.body());
    f.bodyLayout()->addWidget(pages);
    MyPage* list = pages->addPage("MyPage1", "Liste");
    MyPage* detail = pages->addPage("MyPage2", "Kunde");
    auto* listName = new txtlbl("txtListe", "Suche:", "", list);
    (new QVBoxLayout(list))->addWidget(listName);
    auto* detailLayout = new QVBoxLayout(detail);
    auto* name = new txtlbl("txtNachname", "Nachname:", "KV.NACHNAME", detail);
    auto* birthday = new txtlbl("txtGeburtstag", "Geburtstag:", "KV.GEBURTSTAG", detail);
    auto* amountLabel = new QLabel("&Menge:", detail);
    auto* amount = new txt("txtMenge", detail);
    amount->ControlSource = "KVWERT.WT_MENGE";
    // The box has no caption of its own, so the message has to find this label through the buddy
    // link. It shows Menge without the ampersand.
    amountLabel->setBuddy(amount);
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(birthday), static_cast<QWidget*>(amountLabel), static_cast<QWidget*>(amount)})
        detailLayout->addWidget(w);
    f.session().openTable("KVWERT")->appendBlank();
    f.resize(600, 400);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    pages->setCurrentIndex(1);
    f.Refresh();
    txt* box = birthday->Txt1;
    box->setFocus();
    typeText(box, "31.02.1980");
    QTest::keyClick(box, Qt::Key_Tab);

    // The message names the field as the screen does, never by its internal name.
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString message = Dialogs::shown().last();
    QCOMPARE(message, QString("Info: Der Wert „31.02.1980“ passt nicht in das Feld Geburtstag: kein gültiges Datum."));
    QCOMPARE(box->text(), QString("31.02.1980"));
    QCOMPARE(QApplication::focusWidget(), box);
    f.Refresh();  // what is typed survives a refresh of the form
    QCOMPARE(box->text(), QString("31.02.1980"));

    // Turning the page is refused while the value is: the page, the text and the focus stay.
    QTabBar* tabs = pages->tabBar();
    // The click moves the focus away from the refused box, so the check runs again and the same
    // message appears a second time.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(box->text(), QString("31.02.1980"));
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(Dialogs::shown().size(), 2);
    QCOMPARE(Dialogs::shown().last(), message);

    // Esc brings back the stored value; then the page turns.
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(pages->currentIndex(), 0);
    // Neither Esc nor the page change adds a message, because the box no longer holds a refused
    // value.
    QCOMPARE(Dialogs::shown().size(), 2);

    // Corrected: stored, nothing more to say.
    pages->setCurrentIndex(1);
    box->setFocus();
    // The second character is the letter l, not the digit 1, so the text is no date. Return checks
    // the box just as Tab does.
    typeText(box, "3l.02.1980");
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(Dialogs::shown().size(), 3);
    box->selectAll();
    typeText(box, "17.05.1980");
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(kv->value("GEBURTSTAG").toDate(), QDate(1980, 5, 17));
    QCOMPARE(Dialogs::shown().size(), 3);
    QVERIFY(f.storeChanges());

    // A plain box takes its caption from the label that names it.
    amount->setFocus();
    typeText(amount, "viel");
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(Dialogs::shown().last(), QString("Info: Der Wert „viel“ passt nicht in das Feld Menge: keine Zahl."));
    QCOMPARE(amount->text(), QString("viel"));
    // Ranges in German numbers.
    amount->selectAll();
    typeText(amount, "1000");
    QTest::keyClick(amount, Qt::Key_Return);
    // The limits appear with a decimal comma, the way the user types them.
    QCOMPARE(Dialogs::shown().last(), QString("Info: Der Wert „1000“ passt nicht in das Feld Menge: erlaubt sind -99,99 bis 999,99."));
    // A short date is a date.
    box->setFocus();
    box->selectAll();
    typeText(box, "1.2.27");
    QTest::keyClick(box, Qt::Key_Tab);
    // Read as day, month and year, with the two-digit year 27 taken as 2027.
    QCOMPARE(kv->value("GEBURTSTAG").toDate(), QDate(2027, 2, 1));
}

// The field holds 40 characters. Typing 39 leaves room for one more, so of bcd the b is kept and
// the other two are dropped.
void TestGrid::fieldWidthIsToldWhenReached()
{
    TestApp a;
    frmmain f("frmInstTest");
    Cursor* inst = f.session().openTable("INST");
    inst->appendBlank();
    auto* name = new txtlbl("txtName", "Name:", "INST.NAME", f.body());
    f.bodyLayout()->addWidget(name);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Refresh();
    txt* box = name->Txt1;
    box->setFocus();
    typeText(box, QString(39, QLatin1Char('a')));
    QCOMPARE(box->toolTip(), QString());  // room left: nothing to say
    typeText(box, "bcd");
    QCOMPARE(box->text(), QString(39, QLatin1Char('a')) + "b");
    QCOMPARE(box->toolTip(), QString("höchstens 40 Zeichen"));
    // A paste that is cut says how much was left out.
    box->setToolTip({});
    box->selectAll();
    // The paste replaces the whole selection, so 40 of the 52 characters fit and 12 are reported
    // as left out.
    QGuiApplication::clipboard()->setText(QString(52, QLatin1Char('z')));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->text(), QString(40, QLatin1Char('z')));
    QCOMPARE(box->toolTip(), QString("höchstens 40 Zeichen: 12 Zeichen wurden nicht eingefügt"));
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(inst->value("NAME").toString(), QString(40, QLatin1Char('z')));
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
