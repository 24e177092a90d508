// Operator forms 29, 13, 21, 22 and 23: what each layout binds and shows, its pickers and window,
// how the derived forms differ from their bases, the meter table's groups, the tab orders, the
// shared project against the forms' own records, and each form read back from its printed PDF.
#include "layoutproject.h"
#include "operatorforms.h"
#include "slots_operator_d.h"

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

// The number is padded with zeros to three digits, the way the record's fields are spelled:
// slotName(7) gives LOG007 and slotName(41) gives LOG041. Callers put "INDI." in front to get a
// binding.
QString slotName(int n) { return QStringLiteral("LOG%1").arg(n, 3, 10, QLatin1Char('0')); }

// Everything a member carries, so two forms can be compared member by member.
QString describe(const Member& m)
{
    return QStringList{m.name, kindName(m.kind), m.caption, m.binding, QString::number(m.edStatus.value_or(1)),
                       QString::number(m.group), m.values, QString::number(m.rotation), QString::number(m.wordWrap),
                       QString::number(m.border.value_or(-9)), m.labelBackColor ? m.labelBackColor->name() : QString(),
                       m.picture, pickerName(m.picker), QString::number(m.tabStop), QString::number(m.boundTwice),
                       QString::number(m.labelWidth), QString::number(m.fontSize), QString::number(m.bold),
                       QString::number(m.align), m.note, QString::number(m.at.page),
                       QStringLiteral("%1 %2 %3 %4").arg(m.at.rect.x()).arg(m.at.rect.y()).arg(m.at.rect.width()).arg(m.at.rect.height())}
        .join(QStringLiteral(" | "));
}

// Keeps the order of the layout, so comparing the result with a list checks sequence as well as
// membership.
QStringList names(const Layout& l)
{
    QStringList out;
    for (const Member& m : l.members)
        out << m.name;
    return out;
}

// Both ends are included and the numbers are not padded: range("Chklbl", 4, 15) gives twelve
// names, Chklbl4 to Chklbl15. If from is above to, the list is empty.
QStringList range(const QString& prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + QString::number(i);
    return out;
}

// The order in which form 21 lists its controls.
QStringList order21()
{
    // order23() cuts this list apart by name. It counts on the first three entries, on Txtlbl22
    // closing the stretch that form 23 rearranges, and on Cbolbl3 standing just before the combos
    // it turns round. The first entry must also stay a button, because the tab test looks it up as
    // one.
    return QStringList{"Cmd2", "Shp13", "Shp12", "cmdFilter", "Cmd1", "Shp9", "Shp8", "Shp7", "Shp6", "Shp5", "Shp1", "Shp3",
                       "Txtlbl33", "Txtlbl26", "Txtlbl29", "Shp4", "Shp10", "Txtlbl6", "Txtlbl31", "Txtlbl28", "Txtlbl27",
                       "Txtlbl32", "Txtlbl30", "Txtlbl4", "Txtlbl9", "Txtlbl13", "Txtlbl3", "Txtlbl1", "Txtlbl2", "Txtlbl5",
                       "Txtlbl7", "Txtlbl8", "Txtlbl11", "Txtlbl12", "Txtlbl14", "Txtlbl15", "Txtlbl17", "Txtlbl20",
                       "Txtlbl24", "Txtlbl25", "Txtlbl23", "Txtlbl16", "Txtlbl18", "Txtlbl34", "Txtlbl19", "Txtlbl21",
                       "Txtlbl22", "Chklbl1", "Chklbl2", "Chklbl3", "Txt1", "Txt2"}
        + range("Chklbl", 4, 15) + QStringList{"Chk1", "Txt3", "Lbl1", "Chklbl17"} + range("Lbl", 2, 8)
        + QStringList{"Txt4", "Txt5", "Lbl9", "Lbl10", "Lbl11"} + range("Txt", 6, 13) + range("Lbl", 12, 18)
        + QStringList{"Txt14", "Lbl19", "Lbl20", "Lbl21", "Txt17", "Txt20", "Txt16", "Lbl22", "Lbl23", "Lbl24", "Txt22",
                      "Txt24", "Txt26", "Lbl25", "Lbl26", "Lbl27"}
        + range("Txt", 27, 34)
        + QStringList{"Lbl28", "Txt35", "Lbl29", "Lbl30", "Txt36", "Txt38", "Txt39", "Txt41", "Txt42", "Lbl32", "Lbl33",
                      "Lbl31", "Txt37", "Txt40", "Txt43", "Lbl34"}
        + range("Cbolbl", 1, 9)
        + QStringList{"Txt44", "Txt45", "Txt46", "Lbl35", "Txt50", "Txt51", "Lbl36", "Lbl37", "Edt1", "Txt52", "Lbl39",
                      "Lbl40", "Lbl41", "Chklbl16", "Txt53", "Lbl38", "Lbl42", "Lbl43", "Lbl44"};
}

// Form 23's: its own run after the first three, and the meter combos from the last to the first.
QStringList order23()
{
    // The same 44 names that order21() lists from cmdFilter to Txtlbl22, in another sequence. A
    // name dropped or added here makes the expected list of form 23 differ from the members of
    // form 21.
    const QStringList run{"Shp10", "Shp4", "Shp3", "Shp1", "Shp5", "Shp6", "Shp7", "Txtlbl16", "Txtlbl18", "Txtlbl23",
                          "Txtlbl15", "Txtlbl17", "Txtlbl22", "Txtlbl21", "Txtlbl19", "Txtlbl34", "Txtlbl4", "Txtlbl6",
                          "Shp8", "Txtlbl25", "Txtlbl24", "Txtlbl20", "Shp9", "Txtlbl29", "Txtlbl14", "Txtlbl12",
                          "Txtlbl11", "Txtlbl8", "Txtlbl7", "Txtlbl5", "Txtlbl2", "Txtlbl1", "Txtlbl3", "Txtlbl13",
                          "Txtlbl9", "Txtlbl26", "Txtlbl30", "Txtlbl32", "Txtlbl27", "Txtlbl28", "Txtlbl31", "Txtlbl33",
                          "Cmd1", "cmdFilter"};
    const QStringList base = order21();
    // Cmd2, Shp13 and Shp12 stay in front, then comes the run, then everything after Txtlbl22,
    // which starts at Chklbl1.
    QStringList out = base.mid(0, 3) + run + base.mid(base.indexOf("Txtlbl22") + 1);
    // The six meter combos are taken out before they are put back reversed; otherwise each would
    // stand in the list twice.
    for (int k = 4; k <= 9; ++k)
        out.removeOne(QStringLiteral("Cbolbl%1").arg(k));
    QStringList meters = range("Cbolbl", 4, 9);
    std::reverse(meters.begin(), meters.end());
    // Looked up after the removal, so the index fits the shortened list. Adding i at each
    // insertion keeps the reversed sequence: Cbolbl3, Cbolbl9, Cbolbl8 and so on down to Cbolbl4,
    // then Txt44.
    const int at = out.indexOf("Cbolbl3") + 1;
    for (int i = 0; i < meters.size(); ++i)
        out.insert(at + i, meters[i]);
    return out;
}

// The member a focusable widget belongs to: itself, or the compound around its inner input.
QString memberOf(QWidget* w, QWidget* view)
{
    // Climbs until the parent is the view, so the result is the view's direct child. For the view
    // itself, or a widget outside it, the climb runs out of parents and the name comes back empty.
    while (w && w->parentWidget() != view)
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

// Each test that needs records builds its own Project, so none depends on what another has
// written. What they do share is the static LayoutView::pickerOpener, which init() resets.
class TestOperatorFormsD : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Saved once, before a test can replace the opener.
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    // Qt Test calls init() before every test function and every data row. That drops an opener
    // left by an earlier test, whose lambda may refer to locals that no longer exist.
    void init() { LayoutView::pickerOpener = m_defaultPicker; }
    void eachFormBindsWhatItsFormLists_data();
    void eachFormBindsWhatItsFormLists();
    void fixedTextsAndControlCounts_data();
    void fixedTextsAndControlCounts();
    void pickersAndWindows_data();
    void pickersAndWindows();
    void derivedFormsDifferOnlyAsListed();
    void meterTableGroupsFollowTheFormula_data();
    void meterTableGroupsFollowTheFormula();
    void meterTableGroupsClearWithinOneMeter();
    void billingTownBoundTwiceStaysInSync();
    void valueLists_data();
    void valueLists();
    void tabFollowsTheListedOrder_data();
    void tabFollowsTheListedOrder();
    void landownerBlockIsShownOnly();
    void threeFormsShareTheProjectNotTheirRecords();
    // Qt Test finds the rows by the name of the test plus _data, so this slot only passes on the
    // same five forms.
    void printedFormsReadBack_data() { eachFormBindsWhatItsFormLists_data(); }
    void printedFormsReadBack();

private:
    // The opener that was in place before the first test; init() restores it.
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestOperatorFormsD::eachFormBindsWhatItsFormLists_data()
{
    QTest::addColumn<int>("n");
    for (int n : {29, 13, 21, 22, 23})
        QTest::addRow("form %d", n) << n;
}

// Compares the bindings of a layout with the rows of kOperatorSlotsD for the same form number. The
// helper answers with a text: empty means no difference, anything else becomes the failure
// message.
void TestOperatorFormsD::eachFormBindsWhatItsFormLists()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    // The landowner block of 21, 22 and 23 is shown only; its fields are entered on the project form.
    const QStringList ownerShown = n >= 21 && n <= 23 ? QStringList{"PJ.GRUNDNAME", "PJ.GRUNDSTRASSE", "PJ.GRUNDPLZ", "PJ.GRUNDORT", "PJ.REGISTER"}
                                                      : QStringList{};
    const QString problems = slotProblems(*l, expectedSlots(kOperatorSlotsD, n), ownerShown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // 29 and 13 bind every slot from LOG001 to LOG091, each once.
    if (n == 29 || n == 13)
        for (int i = 1; i <= 91; ++i)
            QCOMPARE(bindersOf(*l, "INDI." + slotName(i)).size(), 1);
}

void TestOperatorFormsD::fixedTextsAndControlCounts_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("counts");  // checks, texts, combos, memos, labels, frames, buttons
    // Form 29 has one text box and one button more than form 13. These are Txtlbl75 and cmdFilter,
    // the two members that derivedFormsDifferOnlyAsListed leaves out.
    QTest::newRow("29") << 29 << QList<int>{91, 55, 4, 1, 53, 10, 3};
    QTest::newRow("13") << 13 << QList<int>{91, 54, 4, 1, 53, 10, 2};
    // One set of counts serves all three, since 22 and 23 hold the same members as 21.
    for (int n : {21, 22, 23})
        QTest::addRow("%d", n) << n << QList<int>{18, 77, 9, 1, 44, 11, 3};
}

// Checks the captions listed in the table first, then counts the members by kind, so a control
// that was added or lost shows up even when no listed text is touched.
void TestOperatorFormsD::fixedTextsAndControlCounts()
{
    QFETCH(int, n);
    QFETCH(QList<int>, counts);
    const Layout* l = form(n);
    QVERIFY(l);
    // The table holds the labels of several forms, so rows of other forms are passed over. Names
    // and captions are stored as UTF-8 and converted before comparing.
    for (const OperatorLabelRowD& r : kOperatorLabelsD) {
        if (r.form != n)
            continue;
        const Member* m = l->member(QString::fromUtf8(r.name));
        QVERIFY2(m && m->kind == MemberKind::Lbl, r.name);
        QCOMPARE(m->caption, QString::fromUtf8(r.caption));
    }
    QMap<QString, int> kinds;
    for (const Member& m : l->members) {
        // Frames are sorted out first under a key of their own. The lookups below rely on slotKind
        // giving the words check, text, combo and memo, and the kindName text for labels and
        // buttons.
        const QString k = m.isFrame() ? QStringLiteral("frame") : slotKind(m.kind);
        ++kinds[k];
        if (m.kind == MemberKind::Lbl)
            QVERIFY2(!m.caption.isEmpty(), qPrintable(m.name));
        if (m.kind == MemberKind::Shp)
            QVERIFY(m.labelCaption.isEmpty());  // section titles are labels of their own
    }
    // The sequence has to match the comment on the counts column, because the two lists are
    // compared position by position. A kind that did not occur reads as 0.
    const QList<int> actual{kinds["check"], kinds["text"], kinds["combo"], kinds["memo"], kinds[kindName(MemberKind::Lbl)],
                            kinds["frame"], kinds[kindName(MemberKind::Cmd)]};
    QCOMPARE(actual, counts);
    // Counts the members turned by 90 degrees: 18 on forms 29 and 13, none on the other three.
    int upright = 0;
    for (const Member& m : l->members)
        upright += m.rotation == 90 ? 1 : 0;
    QCOMPARE(upright, n == 29 || n == 13 ? 18 : 0);
    if (n == 29 || n == 13) {
        // Eight frames with the section colour; Shp2 and Shp9 keep the plain one.
        QStringList plain;
        for (const Member& m : l->members)
            if (m.kind == MemberKind::Shp && !m.labelBackColor)
                plain << m.name;
        // Sorted so that the check does not depend on where the two frames stand in the layout.
        plain.sort();
        QCOMPARE(plain, (QStringList{"Shp2", "Shp9"}));
    }
}

void TestOperatorFormsD::pickersAndWindows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("pickers");
    QTest::addColumn<QString>("formName");
    const QStringList all{"Cmd1", "Cmd2", "cmdFilter"};
    QTest::newRow("29") << 29 << all << "frmIndividual_29";
    QTest::newRow("13") << 13 << QStringList{"Cmd1", "Cmd2"} << "frmIndividual_13";
    // These three expect the window name of form 13, so the name cannot be worked out from the
    // form number.
    for (int n : {21, 22, 23})
        QTest::addRow("%d", n) << n << all << "frmIndividual_13";
}

// Checks the pickers on the layout alone, then opens a real window to see that its name, its view
// and its header agree with the form's window info.
void TestOperatorFormsD::pickersAndWindows()
{
    QFETCH(int, n);
    QFETCH(QStringList, pickers);
    QFETCH(QString, formName);
    const Layout* l = form(n);
    QVERIFY(l);
    const QString problems = pickerProblems(*l, pickers);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(l->formName, formName);
    // Declared before the window, which is handed the address of p.s. Locals are destroyed in
    // reverse order, so the window goes first.
    Project p;
    p.form(n);
    const FormWindowInfo* info = formWindowInfo(n);
    FormWindow w(*info, &p.s, info->text);
    QCOMPARE(w.Name(), formName);
    QVERIFY(w.layoutView);
    // The closing 1 is added separately because "%11" inside the literal would be read as place
    // marker 11. For form 29 the name is Conindividual_291.
    QCOMPARE(w.layoutView->objectName(), QStringLiteral("Conindividual_%1").arg(n) + QLatin1Char('1'));
    QCOMPARE(w.lblHeader->text(), info->text);
    QVERIFY(!l->noResize);  // scaled with its window
}

// Rebuilds form 13 from copies of the members of form 29 with the known differences applied, then
// compares the two lists as text. A difference that is not listed here fails, and so does a change
// of order.
void TestOperatorFormsD::derivedFormsDifferOnlyAsListed()
{
    // 13 is 29 without the customer picker and the second billing town, with two captions of its own.
    const Layout* l29 = form(29);
    const Layout* l13 = form(13);
    QVERIFY(l29 && l13);
    QStringList base, derived;
    for (const Member& m : l29->members) {
        if (m.name == "cmdFilter" || m.name == "Txtlbl75")
            continue;
        Member copy = m;
        if (m.name == "Txtlbl71")
            copy.caption = QStringLiteral("Name, Vorname bzw. Firmenname");
        if (m.name == "Lbl42")
            copy.caption.replace(QStringLiteral("den Messstellenbetreiber"), QStringLiteral("den Bessstellenbetreiber"));
        if (m.name == "Txtlbl31") {  // alone on its slot in 13
            copy.boundTwice = false;
            copy.note.clear();
        }
        base << describe(copy);
    }
    for (const Member& m : l13->members)
        derived << describe(m);
    QCOMPARE(derived, base);
    // The same field has one box on form 13 and two on form 29, which is why boundTwice and the
    // note were reset on the copy above.
    QCOMPARE(bindersOf(*l13, "INDI.MITTEL020"), QStringList{"Txtlbl31"});
    QCOMPARE(bindersOf(*l29, "INDI.MITTEL020"), (QStringList{"Txtlbl31", "Txtlbl75"}));
    QCOMPARE(l29->member("Txtlbl71")->caption, QStringLiteral("Name, Vorname"));
    // 22 is 21 member for member in the same order; 23 lists the same members in its own order.
    const Layout* l21 = form(21);
    // Keyed by name, since form 23 lists its members in another order and cannot be compared by
    // position.
    QMap<QString, QString> byName21;
    for (const Member& m : l21->members)
        byName21.insert(m.name, describe(m));
    QCOMPARE(names(*l21), order21());
    for (int n : {22, 23}) {
        const Layout* l = form(n);
        QVERIFY(l);
        QCOMPARE(names(*l), n == 22 ? order21() : order23());
        // The positions are part of describe(), so form 23 may differ in sequence but not in where
        // a control stands on the page. A name unknown to form 21 would yield an empty text and
        // fail.
        for (const Member& m : l->members)
            QCOMPARE(describe(m), byName21.value(m.name));
        // Note and page count belong to the layout and are not covered by describe().
        QCOMPARE(l->note, l21->note);
        QCOMPARE(l->pages, l21->pages);
    }
}

void TestOperatorFormsD::meterTableGroupsFollowTheFormula_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("29") << 29;
    QTest::newRow("13") << 13;
}

// Works out the expected group of each box in the table of four meters by fifteen columns, then
// counts the groups of the whole layout.
void TestOperatorFormsD::meterTableGroupsFollowTheFormula()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    QSet<int> groups;
    int grouped = 0;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 15; ++c) {
            // Each meter has four groups of alternatives, and columns 8 and 11 stay free with
            // group 0. For meter 2, columns 1 to 7 give group 2, columns 9 and 10 group 6, 12 and
            // 13 group 10, 14 and 15 group 14.
            const int want = c <= 7 ? r : c == 9 || c == 10 ? 4 + r : c == 12 || c == 13 ? 8 + r : c >= 14 ? 12 + r : 0;
            // The slots run on from LOG026, fifteen to a meter: meter 1 column 1 is 26, meter 2
            // column 1 is 41, and meter 4 column 15 is 85.
            const Member* m = l->member(bindersOf(*l, "INDI." + slotName(25 + 15 * (r - 1) + c)).value(0));
            QVERIFY(m);
            QCOMPARE(m->group, want);
            QVERIFY(m->caption.isEmpty());
        }
    for (const Member& m : l->members)
        if (m.group != 0) {
            ++grouped;
            groups << m.group;
        }
    // Four meters times the 13 columns that have a group. The count covers every member of the
    // layout, so it also shows that no control outside the table is grouped.
    QCOMPARE(grouped, 52);
    // Four groups for each of four meters, with no number used by two meters.
    QCOMPARE(groups.size(), 16);
    // Slot 44 is meter 2, column 4, since 25 + 15 + 4 = 44.
    QCOMPARE(l->member("Chklbl44")->binding, QStringLiteral("INDI.LOG044"));  // the table's own numbering
}

void TestOperatorFormsD::meterTableGroupsClearWithinOneMeter()
{
    Project p;
    p.form(29);
    FormWindow w(*formWindowInfo(29), &p.s, {});
    w.Refresh();
    const Layout& l = w.layoutView->layout();
    // Finds the box by the slot it is bound to, so the test does not depend on control names.
    auto click = [&](int slot) {
        QTest::mouseClick(boxOf(w.layoutView, bindersOf(l, "INDI." + slotName(slot)).value(0)), Qt::LeftButton, {}, QPoint(4, 4));
    };
    click(26);  // meter 1, column 1
    click(41);  // meter 2, column 1
    click(33);  // meter 1, column 8: free
    click(27);  // meter 1, column 2 replaces column 1 only
    // Slots 26 and 27 are both in group 1, so the later click clears the earlier one. Slot 33 has
    // no group and slot 41 is in group 2, so both keep their ticks.
    QVERIFY(!p.indi("LOG026").toBool());
    QVERIFY(p.indi("LOG027").toBool() && p.indi("LOG033").toBool() && p.indi("LOG041").toBool());
    // Both slots are in group 5, so the second click clears the first, while slot 27 in group 1 is
    // left alone.
    click(34);
    click(35);  // columns 9 and 10 are alternatives
    QVERIFY(!p.indi("LOG034").toBool() && p.indi("LOG035").toBool() && p.indi("LOG027").toBool());
    click(1);
    click(2);  // kinds of installation outside the table tick together
    QVERIFY(p.indi("LOG001").toBool() && p.indi("LOG002").toBool());
}

// Types into each of the two boxes in turn, because either may be the one edited last. The other
// box must follow at once and the record must hold the latest text.
void TestOperatorFormsD::billingTownBoundTwiceStaysInSync()
{
    Project p;
    p.form(29);
    FormWindow w(*formWindowInfo(29), &p.s, {});
    w.Refresh();
    txt* first = boxNamed(w.layoutView, "Txtlbl31");
    txt* second = boxNamed(w.layoutView, "Txtlbl75");
    type(first, QStringLiteral("Albstadt"));
    QCOMPARE(second->text(), QStringLiteral("Albstadt"));
    type(second, QStringLiteral("Ebingen"));
    QCOMPARE(first->text(), QStringLiteral("Ebingen"));
    QCOMPARE(p.indi("MITTEL020").toString(), QStringLiteral("Ebingen"));
    QVERIFY(w.layoutView->layout().member("Txtlbl31")->boundTwice && w.layoutView->layout().member("Txtlbl75")->boundTwice);
    // Both stand in the billing address block, one under the other.
    const Member* a = w.layoutView->layout().member("Txtlbl31");
    const Member* b = w.layoutView->layout().member("Txtlbl75");
    QCOMPARE(a->at.page, b->at.page);
    QCOMPARE(a->at.rect.left(), b->at.rect.left());
    // Txtlbl30 must start at the same left edge as the two town boxes.
    QCOMPARE(w.layoutView->layout().member("Txtlbl30")->at.rect.left(), a->at.rect.left());
}

void TestOperatorFormsD::valueLists_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("values");
    for (int n : {29, 13})
        for (int k = 1; k <= 4; ++k)
            QTest::addRow("%d KURZ%03d", n, k) << n << QStringLiteral("KURZ%1").arg(k, 3, 10, QLatin1Char('0')) << ",a,b,c,d,e,f";
    // On these forms the first three combos offer the letters and the six after them the meter
    // codes. The leading comma stands for an empty first item, so a choice can be taken back.
    for (int n : {21, 22, 23})
        for (int k = 1; k <= 9; ++k)
            QTest::addRow("%d KURZ%03d", n, k) << n << QStringLiteral("KURZ%1").arg(k, 3, 10, QLatin1Char('0'))
                                              << (k <= 3 ? ",a,b,c,d,e,f" : ",WS,MZ,MW,DS,LGZ,SG");
}

void TestOperatorFormsD::valueLists()
{
    QFETCH(int, n);
    QFETCH(QString, slot);
    QFETCH(QString, values);
    const Layout* l = form(n);
    QVERIFY(l);
    // One combo per slot is demanded before the first binder is used, so first() is not called on
    // an empty list.
    const QStringList binders = bindersOf(*l, "INDI." + slot);
    QCOMPARE(binders.size(), 1);
    const Member* m = l->member(binders.first());
    QCOMPARE(m->kind, MemberKind::Cbolbl);
    QCOMPARE(m->values, values);
    QVERIFY(m->caption.isEmpty());
}

// Form 22 is left out because derivedFormsDifferOnlyAsListed already proves that it lists its
// members in the order of form 21.
void TestOperatorFormsD::tabFollowsTheListedOrder_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("21") << 21;
    QTest::newRow("23") << 23;
}

void TestOperatorFormsD::tabFollowsTheListedOrder()
{
    // Form 21 walks its controls in the order it lists them; form 23 differs from it only there.
    QFETCH(int, n);
    Project p;
    p.form(n);
    FormWindow w(*formWindowInfo(n), &p.s, {});
    w.show();
    w.Refresh();
    const Layout& l = w.layoutView->layout();
    QStringList expected;
    // Only inputs that may be edited and buttons are expected. An unset edStatus counts as 1,
    // while -1 marks a box that is shown only and drops out.
    for (const QString& name : n == 21 ? order21() : order23()) {
        const Member* m = l.member(name);
        if ((m->isInput() && m->edStatus.value_or(1) >= 0) || m->kind == MemberKind::Cmd)
            expected << name;
    }
    // The first expected name is Cmd2 in both orders, which is why it can be looked up as a
    // button.
    QWidget* start = w.layoutView->findChild<cmd*>(expected.first());
    QStringList walked{expected.first()};
    // The focus chain is a ring, so the walk ends when it is back at the start. The limit of five
    // extra names also ends a walk that collects too much, and the comparison then reports it.
    for (QWidget* next = start->nextInFocusChain(); next != start && walked.size() < expected.size() + 5; next = next->nextInFocusChain()) {
        // The chain runs through the whole window. Widgets outside the view, disabled ones and
        // those that Tab passes over are skipped.
        if (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() || !w.layoutView->isAncestorOf(next))
            continue;
        // A compound control can put more than one inner widget into the chain. They map to the
        // same member, and a repeat right after itself is counted once.
        const QString member = memberOf(next, w.layoutView);
        if (member.isEmpty() || member == walked.last())
            continue;
        if (member == expected.first())
            break;
        walked << member;
    }
    QCOMPARE(walked, expected);
    // The plainest sign of the two orders: form 21 reaches cmdFilter before Cmd1, form 23 the
    // other way round.
    QVERIFY((walked.indexOf("cmdFilter") < walked.indexOf("Cmd1")) == (n == 21));
}

void TestOperatorFormsD::landownerBlockIsShownOnly()
{
    Project p;
    p.form(21);
    // The fax is left blank on purpose: Txtlbl19 is expected to read "07222 1,", so the comma
    // stays when the second part is missing.
    p.s.cursor("PJ")->replaceAll({{"GRUNDTEL", "07222 1"}, {"GRUNDFAX", ""}, {"GRUNDORT", "Rastatt"}});
    FormWindow w(*formWindowInfo(21), &p.s, {});
    w.Refresh();
    for (const char* name : {"Txtlbl21", "Txtlbl18", "Txtlbl16", "Txt51", "Txtlbl19", "Txtlbl22"}) {
        txt* box = boxNamed(w.layoutView, name);
        QVERIFY2(box && !box->isEnabled(), qPrintable(name));
    }
    QCOMPARE(textOf(w.layoutView, "Txtlbl21"), QStringLiteral("Altbesitz"));
    QCOMPARE(textOf(w.layoutView, "Txt51"), QStringLiteral("Rastatt"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl19"), QStringLiteral("07222 1,"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl20"), QStringLiteral("0711 123,erika@example.de"));
    // The site is the project's and edited here.
    QVERIFY(boxNamed(w.layoutView, "Txtlbl1")->isEnabled() && boxNamed(w.layoutView, "Txtlbl7")->isEnabled());
    type(boxNamed(w.layoutView, "Txtlbl1"), QStringLiteral("Im Grün"));
    QCOMPARE(p.s.cursor("PJ")->value("OBJEKTBAUGEBIET").toString(), QStringLiteral("Im Grün"));
    // The neighbouring project field must stay blank, so the typed text went into its own field
    // and no other. Trimming lets a field padded with blanks pass.
    QCOMPARE(p.s.cursor("PJ")->value("OBJEKTFLUR").toString().trimmed(), QString());
}

// Edits form 22 and then looks at the records of 21 and 23. A project field must show up in the
// other forms, whereas a form field and the chosen installer must stay with the record of 22.
void TestOperatorFormsD::threeFormsShareTheProjectNotTheirRecords()
{
    Project p;
    const int other = p.add("INST", {{"NAME", "Strom & Co"}});
    const int id21 = p.form(21, p.inst);
    const int id23 = p.form(23, p.inst);
    // Form 22 is created last, and the window below is expected to work on that record, as the ID
    // check after it confirms.
    const int id22 = p.form(22, p.inst);
    // Stands in for the selection dialog. It hands back the parameters it was given, with the
    // second installer put in when an installer is asked for.
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        QVariantMap back = param;
        if (role == PickerRole::Installer)
            back.insert(QStringLiteral("IN_KNUEPF"), other);
        return back;
    };
    {
        // The window lives in its own block, so it is gone before the INDI cursor is moved to the
        // other records.
        FormWindow w(*formWindowInfo(22), &p.s, {});
        w.Refresh();
        type(boxNamed(w.layoutView, "Txt5"), QStringLiteral("2"));
        type(boxNamed(w.layoutView, "Txtlbl3"), QStringLiteral("Kurpark 1"));
        QTest::mouseClick(w.layoutView->findChild<cmd*>("Cmd2"), Qt::LeftButton);
        QCOMPARE(textOf(w.layoutView, "Txtlbl27"), QStringLiteral("Strom & Co"));
    }
    Cursor* indi = p.s.cursor("INDI");
    QCOMPARE(indi->value("ID").toInt(), id22);
    QCOMPARE(indi->value("MITTEL008").toString(), QStringLiteral("2"));
    QCOMPARE(indi->value("ID_INST").toInt(), other);
    // Both other records must still have a blank field and the installer they were created with.
    for (int id : {id21, id23}) {
        indi->seek(id, "ID");
        QCOMPARE(indi->value("MITTEL008").toString().trimmed(), QString());
        QCOMPARE(indi->value("ID_INST").toInt(), p.inst);
    }
    // The cursor has to stand on the record of form 23 before its window is opened. The street
    // then comes from the shared project, the installer from the record itself.
    indi->seek(id23, "ID");
    FormWindow w23(*formWindowInfo(23), &p.s, {});
    w23.Refresh();
    QCOMPARE(textOf(w23.layoutView, "Txtlbl3"), QStringLiteral("Kurpark 1"));
    QCOMPARE(textOf(w23.layoutView, "Txtlbl27"), QStringLiteral("Elektro Blitz"));
}

// Fills some fields, prints without opening a window and looks for the values in the text taken
// from the PDF.
void TestOperatorFormsD::printedFormsReadBack()
{
    QFETCH(int, n);
    Project p;
    p.form(n, p.inst);
    // No window is open here, so the test itself puts the INST cursor on the linked installer.
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    Cursor* indi = p.s.cursor("INDI");
    QStringList typed;
    // Slots that a form does not bind are passed over, so one list serves all five forms. Each
    // value contains its slot name and cannot be mistaken for another.
    for (const char* slot : {"MITTEL001", "MITTEL011", "MITTEL020", "MITTEL049", "MEMO001"}) {
        if (bindersOf(*form(n), QStringLiteral("INDI.") + QLatin1String(slot)).isEmpty())
            continue;
        const QString value = QStringLiteral("W-%1").arg(QLatin1String(slot));
        indi->replace(QLatin1String(slot), value);
        typed << value;
    }
    const bool sheet21 = n >= 21 && n <= 23;
    // The value must fit the form's own list: KURZ004 is a meter code on 21 to 23 and a letter on
    // 29 and 13. Only LGZ is searched for later, as a single "e" would be found in nearly any
    // text.
    indi->replace("KURZ004", sheet21 ? "LGZ" : "e");
    p.s.cursor("PJ")->replace("OBJEKTORT", "Objektstadt");
    typed << "Objektstadt" << "Altbesitz" << "Musterfrau, Erika" << "Elektro Blitz" << "Netze Süd GmbH" << "A-4711";
    if (sheet21)
        typed << "LGZ" << "0711 123,erika@example.de";
    else
        typed << "0711 123,0711 124,erika@example.de";
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    const PaintResult r = writeLayoutPdf(*form(n), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, 2);
    const QString text = pdfText(pdf);
    for (const QString& value : typed)
        QVERIFY2(pdfShows(text, value), qPrintable(value));
    QVERIFY(!text.contains(QStringLiteral("auswählen")));  // buttons are not printed
    // The town is bound to two boxes on form 29 and to one on form 13, and every box prints its
    // value.
    if (n == 29)
        QCOMPARE(text.count(QStringLiteral("W-MITTEL020")), 2);
    if (n == 13)
        QCOMPARE(text.count(QStringLiteral("W-MITTEL020")), 1);
}

QTEST_MAIN(TestOperatorFormsD)
#include "tst_operatorforms_d.moc"
