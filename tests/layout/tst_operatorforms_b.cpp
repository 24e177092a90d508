// Operator forms 10, 11, 12, 15 and 17: what each layout binds, its pickers, frames and
// headings, and the behaviour the forms add (the meter grid's groups, the slot bound twice,
// the landowner copy), on real windows over a real database, and each form read back from
// its printed PDF.
#include "layoutproject.h"
#include "operatorforms.h"
#include "slots_operator_b.h"

#include "engine.h"
#include "formwindow.h"
#include "painter.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

using namespace talvika;
using namespace talvika::test;

namespace {

// Pads the number to three digits, so 26 becomes INDI.LOG026. Code that reads the record directly
// drops the first five characters, the INDI. prefix, with mid(5).
QString slotName(int n) { return QStringLiteral("INDI.LOG%1").arg(n, 3, 10, QLatin1Char('0')); }

// The upright heading whose column holds the x centre of a member.
QString headingOver(const Layout& l, const Member& cell)
{
    // Only an upright label on the same page counts, and it must end at or above the top of the
    // cell with the centre strictly between its left and right edges. With no match or several,
    // the result is a text holding the number found, such as <2 Überschriften>. A comparison with
    // a real caption then fails and shows the count, where picking the first match would hide the
    // overlap.
    const double x = cell.at.rect.center().x();
    QStringList found;
    for (const Member& m : l.members)
        if (m.kind == MemberKind::Lbl && m.rotation == 90 && m.at.page == cell.at.page && m.at.rect.left() < x
            && x < m.at.rect.right() && m.at.rect.bottom() <= cell.at.rect.top())
            found << m.caption;
    return found.size() == 1 ? found.first() : QStringLiteral("<%1 Überschriften>").arg(found.size());
}

} // namespace

// Qt Test runs each test slot once per row added by the slot of the same name ending in _data. The
// tests that need records build their own Project, so none of them relies on what an earlier one
// stored.
class TestOperatorFormsB : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The opener is static and shared by all windows, so the one in place at the start is kept
    // here for init() to put back.
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    // Runs before each test and each data row. The form 17 test installs a lambda that captures
    // its local variables by reference, and that lambda must not be called once the test has
    // returned.
    void init() { LayoutView::pickerOpener = m_defaultPicker; }
    void eachFormBindsWhatItsFormLists_data();
    void eachFormBindsWhatItsFormLists();
    // Both tests need just the form number, so this one borrows the rows of the first.
    void everyFixedTextIsALabel_data() { eachFormBindsWhatItsFormLists_data(); }
    void everyFixedTextIsALabel();
    void pickersAndWindows_data();
    void pickersAndWindows();
    void framesHeadingsAndPages_data();
    void framesHeadingsAndPages();
    void meterGridHeadingsFollowTheGroups();
    void meterGridHeadingsStandOverTheSameSlotsInEveryForm_data();
    void meterGridHeadingsStandOverTheSameSlotsInEveryForm();
    void meterTableOfForm15HasOneHeadingPerColumn();
    void meterGridGroupsClearRowByRow();
    void aSlotBoundTwiceStaysInSync_data();
    void aSlotBoundTwiceStaysInSync();
    void kindCombosOfferTheirLists_data();
    void kindCombosOfferTheirLists();
    void form17OwnerCopyLeavesTypedFieldsAlone();
    void tabWalksEachBlockInReadingOrder();
    void printedFormsReadBack_data();
    void printedFormsReadBack();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestOperatorFormsB::eachFormBindsWhatItsFormLists_data()
{
    QTest::addColumn<int>("n");
    for (int n : {10, 11, 12, 15, 17})
        QTest::addRow("form %d", n) << n;
}

void TestOperatorFormsB::eachFormBindsWhatItsFormLists()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    // The helper returns a text of all differences, and an empty text means the bindings match the
    // table for this form.
    const QString problems = slotProblems(*l, expectedSlots(kOperatorSlotsB, n));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // No check box outside a meter grid carries a group; form 11's grid numbers its own.
    for (const Member& m : l->members)
        if (m.isCheck() && m.group != 0)
            QVERIFY2(n == 11, qPrintable(m.name));
}

void TestOperatorFormsB::everyFixedTextIsALabel()
{
    // Titles, notes, legends and headings: each exactly as often as the form carries it, and no other.
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    // The table may list a caption in several rows, so expected adds up their counts. Labels
    // marked as ours are left out of actual, because the table is not meant to account for them.
    QMap<QString, int> expected, actual;
    for (const OperatorLabelRow& r : kOperatorLabelsB)
        if (r.form == n)
            expected[QString::fromUtf8(r.caption)] += r.count;
    for (const Member& m : l->members)
        if (m.kind == MemberKind::Lbl && !m.ours)
            ++actual[m.caption];
    QStringList wrong;
    // Walking the union of both key sets finds captions that are missing as well as captions that
    // are extra, since value() gives 0 for a key a map lacks. A caption expected twice and found
    // once is reported as 1 statt 2.
    for (const QString& caption : QSet<QString>(expected.keyBegin(), expected.keyEnd()) + QSet<QString>(actual.keyBegin(), actual.keyEnd()))
        if (expected.value(caption) != actual.value(caption))
            wrong << QStringLiteral("„%1“: %2 statt %3").arg(caption).arg(actual.value(caption)).arg(expected.value(caption));
    // A QSet has no fixed order, so the lines are sorted to give the same message on every run.
    wrong.sort();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestOperatorFormsB::pickersAndWindows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("pickers");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("memberName");
    const QStringList nbInst{"Cmd1", "Cmd2"};
    QTest::newRow("10") << 10 << nbInst << "frmIndividual_10" << "Conindividual_101";
    QTest::newRow("11") << 11 << nbInst << "frmIndividual_11" << "Conindividual_111";
    QTest::newRow("12") << 12 << nbInst << "frmIndividual_12" << "Conindividual_121";
    QTest::newRow("15") << 15 << QStringList{"Cmd1", "Cmd2", "cmdFilter"} << "frmIndividual_15" << "Conindividual_15";
    // The names do not follow the form number: form 17 opens frmIndividual_13, and its pickers are
    // Cmd2 and Cmd3 where the other forms have Cmd1 and Cmd2. Take them from this table and do not
    // build them from n.
    QTest::newRow("17") << 17 << QStringList{"Cmd2", "Cmd3", "cmdFilter"} << "frmIndividual_13" << "Conindividual_171";
}

void TestOperatorFormsB::pickersAndWindows()
{
    QFETCH(int, n);
    QFETCH(QStringList, pickers);
    QFETCH(QString, formName);
    QFETCH(QString, memberName);
    const Layout* l = form(n);
    QVERIFY(l);
    const QString problems = pickerProblems(*l, pickers);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    Project p;
    p.form(n);
    const FormWindowInfo* info = formWindowInfo(n);
    // The window keeps a pointer to the session inside p. Declared after p, it is destroyed first,
    // so keep this order.
    FormWindow w(*info, &p.s, info->text);
    QCOMPARE(w.Name(), formName);
    QVERIFY(w.layoutView);
    QCOMPARE(w.layoutView->objectName(), memberName);
    QCOMPARE(w.lblHeader->text(), info->text);
}

void TestOperatorFormsB::framesHeadingsAndPages_data()
{
    QTest::addColumn<int>("n");
    // The three columns sectionHeavy, heavy and section split the frames between them, each frame
    // counted once, while filled is counted independently across the same frames. Form 10 thus has
    // 8 + 4 + 3 = 15 frames, and form 17 has 17, of which 4 are filled.
    QTest::addColumn<int>("sectionHeavy");  // border 2 and the section colour
    QTest::addColumn<int>("heavy");         // border 2 alone
    QTest::addColumn<int>("section");       // the section colour alone
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("upright");
    QTest::newRow("10") << 10 << 8 << 4 << 3 << 0 << 0;
    QTest::newRow("11") << 11 << 8 << 2 << 0 << 0 << 18;
    QTest::newRow("12") << 12 << 8 << 4 << 3 << 0 << 0;
    QTest::newRow("15") << 15 << 7 << 2 << 0 << 0 << 16;
    QTest::newRow("17") << 17 << 17 << 0 << 0 << 4 << 4;
}

void TestOperatorFormsB::framesHeadingsAndPages()
{
    QFETCH(int, n);
    QFETCH(int, sectionHeavy);
    QFETCH(int, heavy);
    QFETCH(int, section);
    QFETCH(int, filled);
    QFETCH(int, upright);
    const Layout* l = form(n);
    QVERIFY(l);
    const QColor light(255, 255, 225);
    // Slots 0 to 2 hold the frames that are thick and coloured, thick alone and coloured alone.
    // Slot 3 holds the filled ones.
    int counts[4] = {0, 0, 0, 0}, rotated = 0;
    for (const Member& m : l->members) {
        if (m.kind == MemberKind::Shp) {
            // A frame without a stated border width counts as width 1 and so is not thick.
            const bool coloured = m.labelBackColor == light, thick = m.border.value_or(1) == 2;
            // Must stay ahead of the counting: a frame that is neither coloured nor thick would
            // otherwise fall into slot 2 as if it were coloured.
            QVERIFY2(coloured || thick, qPrintable(m.name));
            QVERIFY(m.labelCaption.isEmpty());  // titles are labels of their own
            ++counts[coloured && thick ? 0 : thick ? 1 : 2];
            // Only an explicit fill style of 0 counts as filled; a frame that states none is taken
            // as 1.
            counts[3] += m.fillStyle.value_or(1) == 0 ? 1 : 0;
        }
        rotated += m.kind == MemberKind::Lbl && m.rotation == 90 ? 1 : 0;
    }
    QCOMPARE(counts[0], sectionHeavy);
    QCOMPARE(counts[1], heavy);
    QCOMPARE(counts[2], section);
    QCOMPARE(counts[3], filled);
    QCOMPARE(rotated, upright);
    QCOMPARE(l->pages, 2);
    // Form 17 carries a page marker as a label on each page, and the marker has to sit on the page
    // it names.
    if (n == 17) {
        for (int page : {1, 2}) {
            const QString marker = QStringLiteral("Seite %1").arg(page);
            const auto it = std::find_if(l->members.begin(), l->members.end(),
                                         [&](const Member& m) { return m.kind == MemberKind::Lbl && m.caption == marker; });
            QVERIFY(it != l->members.end());
            QCOMPARE(it->at.page, page);
        }
    }
}

void TestOperatorFormsB::meterGridHeadingsFollowTheGroups()
{
    // Each column of form 11's grid stands under a heading of its own run of alternatives.
    const Layout* l = form(11);
    QVERIFY(l);
    QMap<int, QString> head;
    // The first grid row is enough here: column 1 is LOG026 and column 15 is LOG040. The size
    // check comes before first(), which needs a list that is not empty.
    for (int c = 1; c <= 15; ++c) {
        const QStringList cell = bindersOf(*l, slotName(25 + c));
        QCOMPARE(cell.size(), 1);
        head[c] = headingOver(*l, *l->member(cell.first()));
    }
    const QSet<QString> kinds{"Wechselstromzähler", "Drehstromzähler", "Mehrtarifzähler", "Zweirichtungszähler",
                              "Lastgangzähler",     "Maximumzähler",   "Wandlerzähler"};
    // Compared as a set, so the seven kinds may stand in any order within columns 1 to 7, but each
    // must occur once, as seven columns have to yield seven different captions.
    QSet<QString> firstRun;
    for (int c = 1; c <= 7; ++c)
        firstRun << head[c];
    QCOMPARE(firstRun, kinds);
    // Columns 8 and 11 stand alone between the runs and belong to no group, which is why they are
    // checked apart from the pairs.
    QCOMPARE((QSet<QString>{head[8], head[11]}), (QSet<QString>{"Steuergeräte **)", "< 100.000 kWh/a"}));
    // A set of sets fixes which two columns belong together (9 with 10, 12 with 13, 14 with 15)
    // but neither the order of the pairs nor the order inside one. The same runs are used by runOf
    // in meterGridGroupsClearRowByRow, so a change to the grid has to be made in both places.
    const QSet<QSet<QString>> pairs{{"< 60 A", "< 100 A"}, {"Dreipunktbefestigung", "Steckbefestigung eHZ"}, {"Wechsel", "Demontage"}};
    QCOMPARE((QSet<QSet<QString>>{{head[9], head[10]}, {head[12], head[13]}, {head[14], head[15]}}), pairs);
    // The other columns: number, kind, transformer size; all four kind combos share the list.
    QCOMPARE(headingOver(*l, *l->member(bindersOf(*l, "INDI.KURZ001").first())), QStringLiteral("Art der Anlage (a,b,c,d,e,f)"));
    QCOMPARE(headingOver(*l, *l->member(bindersOf(*l, "INDI.KURZ005").first())), QStringLiteral("Wandlergröße in A"));
}

void TestOperatorFormsB::meterGridHeadingsStandOverTheSameSlotsInEveryForm_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"conindividual_3", "conindividual_7", "conindividual_13", "conindividual_29"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestOperatorFormsB::meterGridHeadingsStandOverTheSameSlotsInEveryForm()
{
    // A contractor used to one form ticks the same meter on the others: each slot of the grid
    // and the transformer size stand under the same heading as in form 11.
    QFETCH(QString, name);
    const Layout* l = layoutByName(name);
    const Layout* base = form(11);
    QVERIFY(l && base);
    QStringList cells;
    // Four rows of 15 columns, LOG026 to LOG085.
    for (int c = 1; c <= 60; ++c)
        cells << slotName(25 + c);
    // Each row adds its kind combo and its transformer size, which lie four numbers apart: row 1
    // has KURZ001 and KURZ005, row 4 has KURZ004 and KURZ008.
    for (int r = 1; r <= 4; ++r)
        cells << QStringLiteral("INDI.KURZ%1").arg(r, 3, 10, QLatin1Char('0')) << QStringLiteral("INDI.KURZ%1").arg(4 + r, 3, 10, QLatin1Char('0'));
    // Differences are collected and not checked one by one, so a single run names every slot that
    // stands under another heading.
    QStringList differ;
    for (const QString& slot : cells) {
        const QString here = headingOver(*l, *l->member(bindersOf(*l, slot).value(0)));
        const QString there = headingOver(*base, *base->member(bindersOf(*base, slot).value(0)));
        if (here != there)
            differ << QStringLiteral("%1: „%2“ statt „%3“").arg(slot, here, there);
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));
}

void TestOperatorFormsB::meterTableOfForm15HasOneHeadingPerColumn()
{
    const Layout* l = form(15);
    QVERIFY(l);
    QStringList heads;
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 14; ++c) {
            // Row 1 covers LOG030 to LOG043 and row 2 covers LOG044 to LOG057. For r = 2 and c = 3
            // the slot is 29 + 14 + 3 = 46, whose heading must equal the one noted for LOG032.
            const QStringList cell = bindersOf(*l, slotName(29 + 14 * (r - 1) + c));
            QCOMPARE(cell.size(), 1);
            const QString h = headingOver(*l, *l->member(cell.first()));
            if (r == 1)
                heads << h;
            else
                QCOMPARE(h, heads.value(c - 1));  // meter 2's box stands under meter 1's
        }
    // Fourteen different texts for fourteen columns mean that no two columns share a heading.
    QCOMPARE(QSet<QString>(heads.begin(), heads.end()).size(), 14);
    QVERIFY(!heads.contains("Art der Anlage") && !heads.contains("lfd. Nr.: Zähler"));
    QCOMPARE(headingOver(*l, *l->member(bindersOf(*l, "INDI.KURZ002").first())), QStringLiteral("Art der Anlage"));
}

void TestOperatorFormsB::meterGridGroupsClearRowByRow()
{
    Project p;
    p.form(11);
    FormWindow w(*formWindowInfo(11), &p.s, {});
    w.Refresh();
    const Layout& l = w.layoutView->layout();
    // Fifteen slots per row starting at LOG026: row 2, column 3 is 25 + 15 + 3 = 43.
    auto cell = [&](int r, int c) { return 25 + 15 * (r - 1) + c; };
    // Gives the run of alternatives a column belongs to: 1 to 7, 9 and 10, 12 and 13, 14 and 15.
    // Columns 8 and 11 give 0, meaning they exclude nothing.
    auto runOf = [](int c) { return c <= 7 ? 1 : c == 9 || c == 10 ? 2 : c == 12 || c == 13 ? 3 : c >= 14 ? 4 : 0; };
    QSet<int> ticked;  // what the grid should hold
    // Compares all 60 boxes after each click, both as shown in the window and as stored in INDI. A
    // tick cleared in the wrong row, or cleared on screen but not in the record, is therefore
    // noticed at the step that caused it.
    auto check = [&](const QString& step) {
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 15; ++c) {
                const int slot = cell(r, c);
                const QString name = bindersOf(l, slotName(slot)).value(0);
                const bool want = ticked.contains(slot);
                QVERIFY2(boxOf(w.layoutView, name)->isChecked() == want && p.indi(slotName(slot).mid(5)).toBool() == want,
                         qPrintable(QStringLiteral("%1: Zeile %2 Spalte %3").arg(step).arg(r).arg(c)));
            }
    };
    // Clicks the real box and then updates ticked by the rule the grid should follow, so that
    // check() has something independent to compare with.
    auto click = [&](int r, int c) {
        const int slot = cell(r, c);
        // The click lands 4 pixels in from the top left corner; without a point QTest would click
        // the centre of the widget.
        QTest::mouseClick(boxOf(w.layoutView, bindersOf(l, slotName(slot)).value(0)), Qt::LeftButton, {}, QPoint(4, 4));
        if (ticked.contains(slot)) {
            ticked.remove(slot);  // clearing touches no other box
        } else {
            // The test for 0 matters because columns 8 and 11 share that value: without it,
            // ticking 11 would be expected to clear 8. The loop also passes over c itself, so the
            // insert has to come after it.
            for (int other = 1; other <= 15; ++other)
                if (runOf(c) != 0 && runOf(other) == runOf(c))
                    ticked.remove(cell(r, other));
            ticked.insert(slot);
        }
    };
    // Every column of every row in turn: each tick clears its run in its own row only.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 15; ++c) {
            click(r, c);
            check(QStringLiteral("Haken %1/%2").arg(r).arg(c));
        }
    // Row 2 now holds column 7 of its first run and the free columns 8 and 11: a tick in the
    // run moves within it and leaves both free boxes; a second click leaves the run empty.
    QVERIFY(p.indi("LOG047").toBool() && p.indi("LOG048").toBool() && p.indi("LOG051").toBool());
    // Column 3 of row 2 is LOG043 and takes over from LOG047, column 7 of the same run.
    click(2, 3);
    check("Spalte 3");
    QVERIFY(p.indi("LOG043").toBool() && !p.indi("LOG047").toBool() && p.indi("LOG048").toBool() && p.indi("LOG051").toBool());
    click(2, 3);
    check("gelöst");
    for (int c = 1; c <= 7; ++c)
        QVERIFY(!p.indi(slotName(cell(2, c)).mid(5)).toBool());
}

void TestOperatorFormsB::aSlotBoundTwiceStaysInSync_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("slot");
    QTest::newRow("form 11") << 11 << "MITTEL020";
    QTest::newRow("form 15") << 15 << "MITTEL029";
}

void TestOperatorFormsB::aSlotBoundTwiceStaysInSync()
{
    QFETCH(int, n);
    QFETCH(QString, slot);
    Project p;
    p.form(n);
    FormWindow w(*formWindowInfo(n), &p.s, {});
    w.Refresh();
    const QStringList both = bindersOf(w.layoutView->layout(), "INDI." + slot);
    // Exactly two members must share the slot, and both have to carry the boundTwice mark.
    QCOMPARE(both.size(), 2);
    for (const QString& name : both)
        QVERIFY(w.layoutView->layout().member(name)->boundTwice);
    txt* first = boxNamed(w.layoutView, both[0]);
    txt* second = boxNamed(w.layoutView, both[1]);
    // Typing goes first into one box and then into the other, so a link that works in one
    // direction only would fail. Each time the other box and the stored value must follow.
    type(first, QStringLiteral("Karlsruhe"));
    QCOMPARE(second->text(), QStringLiteral("Karlsruhe"));
    QCOMPARE(p.indi(slot).toString(), QStringLiteral("Karlsruhe"));
    type(second, QStringLiteral("Ettlingen"));
    QCOMPARE(first->text(), QStringLiteral("Ettlingen"));
    QCOMPARE(p.indi(slot).toString(), QStringLiteral("Ettlingen"));
    QCOMPARE(first->maxLength(), 30);
}

void TestOperatorFormsB::kindCombosOfferTheirLists_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("combos");
    QTest::addColumn<QString>("values");
    // The leading comma stands for an empty first entry, which lets the user leave the kind blank.
    // The list for form 10 therefore has six entries.
    QTest::newRow("10") << 10 << 4 << ",a,b,c,d,e";
    QTest::newRow("11") << 11 << 4 << ",a,b,c,d,e,f";
    QTest::newRow("12") << 12 << 4 << ",a,b,c,d,e,f";
    QTest::newRow("15") << 15 << 2 << ",a,b,c,d";
}

void TestOperatorFormsB::kindCombosOfferTheirLists()
{
    QFETCH(int, n);
    QFETCH(int, combos);
    QFETCH(QString, values);
    Project p;
    p.form(n);
    {
        // The inner block closes this window before the second one opens, so the value seen later
        // has to come from the record and not from a combo that is still alive.
        FormWindow w(*formWindowInfo(n), &p.s, {});
        w.Refresh();
        for (int k = 1; k <= combos; ++k) {
            const QString name = bindersOf(w.layoutView->layout(), QStringLiteral("INDI.KURZ%1").arg(k, 3, 10, QLatin1Char('0'))).value(0);
            cbo* box = w.layoutView->findChild<cbolbl*>(name)->Cbo1;
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items.join(QLatin1Char(',')), values);
        }
        // The last letter of the list, "f" on form 12, is stored like any other and kept.
        cbo* first = w.layoutView->findChild<cbolbl*>(bindersOf(w.layoutView->layout(), "INDI.KURZ001").value(0))->Cbo1;
        first->setCurrentIndex(first->count() - 1);
        // Qt emits activated only when the user chooses an entry, not on setCurrentIndex, so the
        // test sends the signal itself to stand in for that choice.
        Q_EMIT first->activated(first->count() - 1);
    }
    // The part after the last comma: e for form 10, f for 11 and 12, d for 15.
    const QString last = values.section(QLatin1Char(','), -1);
    QCOMPARE(p.indi("KURZ001").toString(), last);
    FormWindow again(*formWindowInfo(n), &p.s, {});
    again.Refresh();
    QCOMPARE(again.layoutView->findChild<cbolbl*>(bindersOf(again.layoutView->layout(), "INDI.KURZ001").value(0))->Cbo1->currentText(), last);
}

void TestOperatorFormsB::form17OwnerCopyLeavesTypedFieldsAlone()
{
    Project p;
    // The record holds values that test the limits of the copy: an empty fax number that must
    // still overwrite, and a mail address and register entry that must not reach the project.
    const int lender = p.add("KV", {{"NACHNAME", "Grundmann"}, {"VORNAME", "Gustav"}, {"STRASSE", "Feldweg 1"},
                                    {"PLZ_ORT", "79000"}, {"ORT", "Acker"}, {"LAND", "Österreich"},
                                    {"TEL", "07 1"}, {"FAX", ""}, {"MOBIL", "0160 3"}, {"MAIL", "gm@example.de"},
                                    {"REGISTER", "HRB 9"}});
    // Adding that customer moved KV; the project's customer is current again, as the form has it.
    p.s.cursor("KV")->seek(p.kv, "RECNO");
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    p.s.cursor("INST")->replace("VORNAME", "Max");
    p.s.cursor("INST")->commit();
    p.form(17, p.inst);
    // Old values for two fields the copy has to replace, so that a field it skipped would show up.
    p.s.cursor("PJ")->replaceAll({{"GRUNDFAX", "alt 99"}, {"GRUNDLAND", "Schweiz"}});
    FormWindow w(*formWindowInfo(17), &p.s, {});
    w.Refresh();
    const Layout& l = w.layoutView->layout();
    auto box = [&](const QString& binding) { return boxNamed(w.layoutView, bindersOf(l, binding).value(0)); };
    // The landowner's register entry and birth date are typed here, the register into the project.
    QVERIFY(box("PJ.REGISTER")->isEnabled());
    type(box("PJ.REGISTER"), QStringLiteral("AG Musterstadt HRA 1"));
    type(box("INDI.MITTEL003"), QStringLiteral("12.03.1961"));
    QCOMPARE(box("INST.VORNAME")->text(), QStringLiteral("Max"));
    QVariantMap passed;
    int hand = 0;
    // Stands in for the picker dialog. It hands its parameters back unchanged while hand is 0,
    // which counts as cancelling, and adds the chosen record number once hand is set. As hand is
    // captured by reference, the same opener serves both clicks below.
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        passed = param;
        QVariantMap back = param;
        if (role == PickerRole::Landowner && hand)
            back.insert("RECNO", hand);
        return back;
    };
    QTest::mouseClick(w.layoutView->findChild<cmd*>("Cmd3"), Qt::LeftButton);  // cancelled
    QCOMPARE(passed.value("RECNO").toInt(), 0);
    Cursor* pj = p.s.cursor("PJ");
    // After a cancelled choice the project keeps its old landowner.
    QCOMPARE(pj->value("GRUNDNAME").toString(), QStringLiteral("Altbesitz"));
    hand = lender;
    QTest::mouseClick(w.layoutView->findChild<cmd*>("Cmd3"), Qt::LeftButton);
    // Last and first name are joined into one field as Grundmann, Gustav, and the empty fax number
    // replaces alt 99.
    const QMap<QString, QString> copied = {{"GRUNDNAME", "Grundmann, Gustav"}, {"GRUNDSTRASSE", "Feldweg 1"}, {"GRUNDPLZ", "79000"},
                                           {"GRUNDORT", "Acker"},  {"GRUNDLAND", "Österreich"},  {"GRUNDTEL", "07 1"},
                                           {"GRUNDFAX", ""},       {"GRUNDMOBIL", "0160 3"}};
    for (auto it = copied.begin(); it != copied.end(); ++it)
        QVERIFY2(pj->value(it.key()).toString() == it.value(), qPrintable(it.key()));
    // Mail and register are not part of the copy: the project keeps its former mail address and
    // the register entry typed above, not the HRB 9 of the chosen customer.
    QCOMPARE(pj->value("GRUNDMAIL").toString(), QStringLiteral("alt@example.de"));
    QCOMPARE(pj->value("REGISTER").toString(), QStringLiteral("AG Musterstadt HRA 1"));
    // Choosing a landowner must not change which customer the project is linked to.
    QCOMPARE(pj->value("KV_KNUEPF").toInt(), p.kv);
    QCOMPARE(p.indi("MITTEL003").toString(), QStringLiteral("12.03.1961"));
    QCOMPARE(box("INDI.MITTEL003")->text(), QStringLiteral("12.03.1961"));
    QCOMPARE(box("PJ.GRUNDNAME")->text(), QStringLiteral("Grundmann, Gustav"));
    QCOMPARE(box("KV.STRASSE")->text(), QStringLiteral("Lindenweg 3"));  // still the project's customer
    QCOMPARE(box("=kunde_name")->text(), QStringLiteral("Musterfrau, Erika"));
    QCOMPARE(w.netDepth(), 0);
}

void TestOperatorFormsB::tabWalksEachBlockInReadingOrder()
{
    // Blocks side by side are walked one after the other, not line by line across both.
    const QList<QPair<int, QStringList>> walks = {
        {15, {"PJ.GRUNDNAME", "PJ.GRUNDSTRASSE", "PJ.GRUNDPLZ", "PJ.GRUNDORT", "PJ.GRUNDTEL", "PJ.GRUNDFAX", "PJ.GRUNDMAIL",
              "INDI.MITTEL026", "INDI.MITTEL027", "INDI.MITTEL028", "INDI.MITTEL029"}},
        {17, {"INDI.MITTEL012", "PJ.OBJEKTSTRASSE", "PJ.OBJEKTPLZ", "PJ.OBJEKTORT", "INDI.MITTEL065", "PJ.OBJEKTFLUR"}},
    };
    for (const auto& [n, bindings] : walks) {
        Project p;
        p.form(n);
        FormWindow w(*formWindowInfo(n), &p.s, {});
        w.Refresh();
        const Layout& l = w.layoutView->layout();
        // Checks neighbouring pairs, so a list of 11 fields gives 10 steps and a failure names the
        // field after which the order breaks.
        for (int i = 0; i + 1 < bindings.size(); ++i) {
            QWidget* from = boxNamed(w.layoutView, bindersOf(l, bindings[i]).value(0));
            QVERIFY(from);
            // The focus chain also holds widgets that Tab does not stop at, and these are passed
            // over. The chain is a ring, so the loop ends at the starting box if nothing else
            // accepts Tab, and the comparison below then fails.
            QWidget* next = from->nextInFocusChain();
            while (next != from && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QVERIFY2(next == boxNamed(w.layoutView, bindersOf(l, bindings[i + 1]).value(0)),
                     qPrintable(QStringLiteral("Formular %1 nach %2").arg(n).arg(bindings[i])));
        }
    }
}

void TestOperatorFormsB::printedFormsReadBack_data()
{
    QTest::addColumn<int>("n");
    // True where the grid operator's name must appear in the print, false where it must not appear
    // at all.
    QTest::addColumn<bool>("gridOperator");
    for (int n : {10, 11, 12, 15})
        QTest::addRow("form %d", n) << n << true;
    QTest::newRow("form 17") << 17 << false;
}

void TestOperatorFormsB::printedFormsReadBack()
{
    QFETCH(int, n);
    QFETCH(bool, gridOperator);
    Project p;
    p.form(n, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    // One typed value in every text slot family the form binds, and a project field.
    QStringList typed;
    Cursor* indi = p.s.cursor("INDI");
    for (const char* slot : {"MITTEL001", "MITTEL004", "MEMO001", "KURZ001", "LANG001"}) {
        const QString binding = QStringLiteral("INDI.") + QLatin1String(slot);
        // A slot this form does not bind is skipped, which lets one list of slots serve all five
        // forms.
        const QStringList binders = bindersOf(*form(n), binding);
        if (binders.isEmpty())
            continue;
        const Member* m = form(n)->member(binders.first());
        // A combo gets a letter from its list instead of a free text. It is not added to typed,
        // because a single c would be found in almost any page text and prove nothing.
        const QString value = m->kind == MemberKind::Cbolbl ? QStringLiteral("c") : QStringLiteral("Wert-%1").arg(QLatin1String(slot));
        indi->replace(QLatin1String(slot), value);
        if (m->kind != MemberKind::Cbolbl)
            typed << value;
    }
    p.s.cursor("PJ")->replace("OBJEKTORT", "Objektstadt");
    typed << "Objektstadt" << "Altbesitz" << "Musterfrau, Erika" << "Elektro Blitz";
    if (gridOperator)
        typed << "Netze Süd GmbH";
    // The folder and the PDF in it are deleted when out goes out of scope, so it has to live until
    // the last pageText() call.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    // The PDF is written from the layout and the session alone, with no window open, so the values
    // must come from the records set above.
    const PaintResult r = writeLayoutPdf(*form(n), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, 2);
    // Both pages are joined because the test does not care which of them carries a value.
    const QString text = pageText(pdf, 1) + pageText(pdf, 2);
    for (const QString& value : typed)
        QVERIFY2(pdfShows(text, value), qPrintable(value));
    QVERIFY(!text.contains(QStringLiteral("auswählen")));  // buttons are not printed
    if (!gridOperator)
        QVERIFY(!text.contains(QStringLiteral("Netze Süd GmbH")));
    // Page 1 must show its own marker and not that of page 2, which would happen if members were
    // printed on the wrong page.
    if (n == 17) {
        QVERIFY(pageText(pdf, 1).contains("Seite 1") && !pageText(pdf, 1).contains("Seite 2"));
        QVERIFY(pageText(pdf, 2).contains("Seite 2"));
    }
}

QTEST_MAIN(TestOperatorFormsB)
#include "tst_operatorforms_b.moc"
