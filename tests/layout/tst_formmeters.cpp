// The meter grids and tables of the operator forms: which check boxes form groups, how a tick
// clears its run within one meter row, which heading stands over which slot (alike across the
// forms a contractor fills in side by side), stored meter codes the list no longer offers, and
// the technical table of form 37; on real windows over a real database.
#include "formbehaviour.h"

#include <QMap>
#include <QPoint>
#include <QSet>

using namespace talvika;
using namespace talvika::test;

namespace {

// The run of alternatives a column of a meter row belongs to: the kinds of meter (1-7), then
// the pairs 9/10 and 12/13 and the last run from 14 on; columns 8 and 11 stand alone (0).
int meterRun(int column)
{
    return column <= 7 ? 1 : column == 8 || column == 11 ? 0 : column <= 10 ? 2 : column <= 13 ? 3 : 4;
}

// The group a meter row's cell carries: each run numbered per row, rows 1-4 in every run.
int meterGroup(int row, int column)
{
    const int run = meterRun(column);
    return run == 0 ? 0 : 4 * (run - 1) + row;
}

// The upright heading whose column holds the x centre of a member.
QString headingOver(const Layout& l, const Member& cell)
{
    const double x = cell.at.rect.center().x();
    QStringList found;
    for (const Member& m : l.members)
        if (m.kind == MemberKind::Lbl && m.rotation == 90 && m.at.page == cell.at.page && m.at.rect.left() < x
            && x < m.at.rect.right() && m.at.rect.bottom() <= cell.at.rect.top())
            found << m.caption;
    return found.size() == 1 ? found.first() : QStringLiteral("<%1 Überschriften>").arg(found.size());
}

QString headingOverSlot(const Layout& l, const QString& binding)
{
    const Member* m = l.member(memberBoundTo(l, binding));
    return m ? headingOver(l, *m) : QStringLiteral("<nichts an %1>").arg(binding);
}

} // namespace

class TestFormMeters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyMeterGridsCarryGroups_data();
    void onlyMeterGridsCarryGroups();
    void meterGroupsFollowTheColumns_data();
    void meterGroupsFollowTheColumns();
    void aTickClearsItsRunInItsRowOnly_data();
    void aTickClearsItsRunInItsRowOnly();
    void meterGridHeadingsFollowTheGroups();
    void meterGridHeadingsStandOverTheSameSlotsInEveryForm_data();
    void meterGridHeadingsStandOverTheSameSlotsInEveryForm();
    void meterTableOfForm15HasOneHeadingPerColumn();
    void aStoredMeterCodeMissingFromTheListIsKept_data();
    void aStoredMeterCodeMissingFromTheListIsKept();
    void technicalTableStandsUnderItsHeads();
    void technicalTableListsThePowerCellsOddSlotsFirst();
};

void TestFormMeters::onlyMeterGridsCarryGroups_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("grid");
    for (int n : {10, 11, 12, 15, 17, 6, 16, 18, 19, 20, 24, 25, 9, 14, 33, 35, 26, 27, 28, 30, 31, 32, 34, 36, 37})
        QTest::addRow("form %d", n) << n << (n == 11 || n == 6);
}

void TestFormMeters::onlyMeterGridsCarryGroups()
{
    // A check box outside a meter grid stands alone; form 6's and form 11's grids number their own.
    QFETCH(int, n);
    QFETCH(bool, grid);
    int grouped = 0;
    for (const Member& m : formLayout(n).members) {
        if (m.group == 0)
            continue;
        ++grouped;
        QVERIFY2(grid && m.isCheck(), qPrintable(m.name));
    }
    QCOMPARE(grouped > 0, grid);
}

void TestFormMeters::meterGroupsFollowTheColumns_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("first");    // the slot before row 1, column 1
    QTest::addColumn<int>("columns");  // cells per meter row
    QTest::addColumn<int>("grouped");  // members with a group, all in the grid
    QTest::addColumn<QString>("cell");  // a member named by its slot, as the table numbers them
    QTest::newRow("29") << 29 << 25 << 15 << 52 << "Chklbl44";
    QTest::newRow("13") << 13 << 25 << 15 << 52 << "Chklbl44";
    QTest::newRow("6") << 6 << 21 << 16 << 56 << "Chklbl40";
}

void TestFormMeters::meterGroupsFollowTheColumns()
{
    QFETCH(int, n);
    QFETCH(int, first);
    QFETCH(int, columns);
    QFETCH(int, grouped);
    QFETCH(QString, cell);
    const Layout& l = formLayout(n);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= columns; ++c) {
            const Member* m = l.member(memberBoundTo(l, "INDI." + slotOf("LOG", first + columns * (r - 1) + c)));
            QVERIFY(m);
            QVERIFY2(m->group == meterGroup(r, c), qPrintable(QStringLiteral("Zeile %1 Spalte %2: %3").arg(r).arg(c).arg(m->group)));
            QVERIFY2(m->caption.isEmpty(), qPrintable(m->name));
        }
    QSet<int> groups;
    int found = 0;
    for (const Member& m : l.members)
        if (m.group != 0) {
            ++found;
            groups << m.group;
        }
    QCOMPARE(found, grouped);
    QCOMPARE(groups.size(), 16);
    QCOMPARE(l.member(cell)->binding, "INDI.LOG0" + cell.right(2));
}

void TestFormMeters::aTickClearsItsRunInItsRowOnly_data()
{
    // steps: (row, column) clicked in turn, (0, 0) every cell of every row; after each click the
    // whole grid, boxes and slots, holds what the runs leave. outside: slots that tick together.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QPoint>>("steps");
    QTest::addColumn<QList<int>>("outside");
    QList<QPoint> form7;
    for (int r = 1; r <= 4; ++r)
        for (int c : {3, 8, 9, 11, 12, 14})
            form7 << QPoint(r, c);
    form7 << QPoint(2, 5) << QPoint(4, 10) << QPoint(4, 13) << QPoint(4, 15) << QPoint(2, 5);
    QTest::newRow("7: one of each run, then moved") << 7 << 25 << 15 << form7 << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("11: every cell, then moved and cleared")
        << 11 << 25 << 15 << QList<QPoint>{{0, 0}, {2, 3}, {2, 3}} << QList<int>{};
    QTest::newRow("6: sixteen columns")
        << 6 << 21 << 16
        << QList<QPoint>{{1, 1}, {3, 1}, {2, 3}, {2, 5}, {1, 14}, {1, 16}, {4, 9}, {4, 10}, {1, 8}, {1, 11}, {1, 12}, {1, 13}, {1, 13}}
        << QList<int>{1, 2, 3, 4, 5, 15, 87, 16, 21, 86};
    QTest::newRow("29: within one meter") << 29 << 25 << 15 << QList<QPoint>{{1, 1}, {2, 1}, {1, 8}, {1, 2}, {1, 9}, {1, 10}}
                                          << QList<int>{1, 2};
}

void TestFormMeters::aTickClearsItsRunInItsRowOnly()
{
    QFETCH(int, n);
    QFETCH(int, first);
    QFETCH(int, columns);
    QFETCH(QList<QPoint>, steps);
    QFETCH(QList<int>, outside);
    Project p;
    p.form(n);
    const auto w = openForm(p, n);
    const Layout& l = w->layoutView->layout();
    const auto slot = [&](int r, int c) { return first + columns * (r - 1) + c; };
    const auto member = [&](int s) { return memberBoundTo(l, "INDI." + slotOf("LOG", s)); };
    QSet<int> ticked;  // what the grid should hold
    const auto click = [&](int r, int c) {
        const int s = slot(r, c);
        tick(w->layoutView, member(s));
        if (ticked.remove(s))
            return;  // clearing touches no other box
        for (int other = 1; other <= columns; ++other)
            if (meterRun(c) != 0 && meterRun(other) == meterRun(c))
                ticked.remove(slot(r, other));
        ticked.insert(s);
    };
    const auto check = [&](int stepR, int stepC) {
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= columns; ++c) {
                const int s = slot(r, c);
                const bool want = ticked.contains(s);
                QVERIFY2(boxOf(w->layoutView, member(s))->isChecked() == want && p.indi(slotOf("LOG", s)).toBool() == want,
                         qPrintable(QStringLiteral("nach %1/%2: Zeile %3 Spalte %4").arg(stepR).arg(stepC).arg(r).arg(c)));
            }
    };
    for (const QPoint& step : steps) {
        QList<QPoint> clicks{step};
        if (step.isNull()) {
            clicks.clear();
            for (int r = 1; r <= 4; ++r)
                for (int c = 1; c <= columns; ++c)
                    clicks << QPoint(r, c);
        }
        for (const QPoint& at : clicks) {
            click(at.x(), at.y());
            check(at.x(), at.y());
            if (QTest::currentTestFailed())
                return;
        }
    }
    // The boxes outside the grid are independent.
    for (int s : outside)
        tick(w->layoutView, member(s));
    for (int s : outside)
        QVERIFY2(p.indi(slotOf("LOG", s)).toBool(), qPrintable(QString::number(s)));
}

void TestFormMeters::meterGridHeadingsFollowTheGroups()
{
    // Each column of form 11's grid stands under a heading of its own run of alternatives.
    const Layout& l = formLayout(11);
    QMap<int, QString> head;
    for (int c = 1; c <= 15; ++c) {
        QCOMPARE(bindersOf(l, "INDI." + slotOf("LOG", 25 + c)).size(), 1);
        head[c] = headingOverSlot(l, "INDI." + slotOf("LOG", 25 + c));
    }
    const QSet<QString> kinds{"Wechselstromzähler", "Drehstromzähler", "Mehrtarifzähler", "Zweirichtungszähler",
                              "Lastgangzähler",     "Maximumzähler",   "Wandlerzähler"};
    QSet<QString> firstRun;
    for (int c = 1; c <= 7; ++c)
        firstRun << head[c];
    QCOMPARE(firstRun, kinds);
    QCOMPARE((QSet<QString>{head[8], head[11]}), (QSet<QString>{"Steuergeräte **)", "< 100.000 kWh/a"}));
    const QSet<QSet<QString>> pairs{{"< 60 A", "< 100 A"}, {"Dreipunktbefestigung", "Steckbefestigung eHZ"}, {"Wechsel", "Demontage"}};
    QCOMPARE((QSet<QSet<QString>>{{head[9], head[10]}, {head[12], head[13]}, {head[14], head[15]}}), pairs);
    // The other columns: number, kind, transformer size; all four kind combos share the list.
    QCOMPARE(headingOverSlot(l, "INDI.KURZ001"), QStringLiteral("Art der Anlage (a,b,c,d,e,f)"));
    QCOMPARE(headingOverSlot(l, "INDI.KURZ005"), QStringLiteral("Wandlergröße in A"));
}

void TestFormMeters::meterGridHeadingsStandOverTheSameSlotsInEveryForm_data()
{
    QTest::addColumn<int>("n");
    for (int n : {3, 7, 13, 29})
        QTest::addRow("conindividual_%d", n) << n;
}

void TestFormMeters::meterGridHeadingsStandOverTheSameSlotsInEveryForm()
{
    // A contractor used to one form ticks the same meter on the others: each slot of the grid
    // and the transformer size stand under the same heading as in form 11.
    QFETCH(int, n);
    const Layout& l = formLayout(n);
    const Layout& base = formLayout(11);
    QStringList cells;
    for (int c = 1; c <= 60; ++c)
        cells << "INDI." + slotOf("LOG", 25 + c);
    for (int r = 1; r <= 4; ++r)
        cells << "INDI." + slotOf("KURZ", r) << "INDI." + slotOf("KURZ", 4 + r);
    QStringList differ;
    for (const QString& cell : cells) {
        const QString here = headingOverSlot(l, cell);
        const QString there = headingOverSlot(base, cell);
        if (here != there)
            differ << QStringLiteral("%1: „%2“ statt „%3“").arg(cell, here, there);
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));
}

void TestFormMeters::meterTableOfForm15HasOneHeadingPerColumn()
{
    const Layout& l = formLayout(15);
    QStringList heads;
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 14; ++c) {
            const QString cell = "INDI." + slotOf("LOG", 29 + 14 * (r - 1) + c);
            QCOMPARE(bindersOf(l, cell).size(), 1);
            const QString h = headingOverSlot(l, cell);
            if (r == 1)
                heads << h;
            else
                QCOMPARE(h, heads.value(c - 1));  // meter 2's box stands under meter 1's
        }
    QCOMPARE(QSet<QString>(heads.begin(), heads.end()).size(), 14);
    QVERIFY(!heads.contains("Art der Anlage") && !heads.contains("lfd. Nr.: Zähler"));
    QCOMPARE(headingOverSlot(l, "INDI.KURZ002"), QStringLiteral("Art der Anlage"));
}

void TestFormMeters::aStoredMeterCodeMissingFromTheListIsKept_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("stored");   // what an older record holds
    QTest::addColumn<QString>("listed");   // a code the list does offer
    QTest::addColumn<int>("items");        // the empty item and the codes
    QTest::addColumn<int>("visible");      // items shown at once when it opens; -1: as the style has it
    QTest::addColumn<QString>("pick");     // stored as these characters
    QTest::newRow("4, an unknown code") << 4 << "KURZ004" << "ZZ9" << "WS" << 8 << 8 << "L+B";
    QTest::newRow("33, the old spelling of iMsys") << 33 << "KURZ002" << "iMys" << "iMsys" << 11 << -1 << "iMsys";
}

void TestFormMeters::aStoredMeterCodeMissingFromTheListIsKept()
{
    QFETCH(int, n);
    QFETCH(QString, slot);
    QFETCH(QString, stored);
    QFETCH(QString, listed);
    QFETCH(int, items);
    QFETCH(int, visible);
    QFETCH(QString, pick);
    Project p;
    p.form(n);
    QVERIFY(p.s.cursor("INDI")->replace(slot, stored));
    const auto w = openForm(p, n);
    cbo* meter = comboOf(w->layoutView, memberBoundTo(w->layoutView->layout(), "INDI." + slot));
    QVERIFY(meter);
    QCOMPARE(meter->count(), items);
    if (visible > 0)
        QCOMPARE(meter->maxVisibleItems(), visible);
    QCOMPARE(meter->findText(stored), -1);
    QVERIFY(meter->findText(listed) >= 0);
    QCOMPARE(meter->currentIndex(), -1);
    QCOMPARE(meter->placeholderText(), stored);
    w->flushEdits();
    w->Refresh();
    QCOMPARE(p.indi(slot).toString(), stored);
    choose(meter, meter->findText(pick));
    w->flushEdits();
    QCOMPARE(p.indi(slot).toString(), pick);
    // The empty first item stores a blank.
    choose(meter, 0);
    w->flushEdits();
    QCOMPARE(p.indi(slot).toString(), QString());
}

void TestFormMeters::technicalTableStandsUnderItsHeads()
{
    // Each row's eleven cells and combos of form 37 stand in one line, left to right in slot
    // order, under the table's heads; the totals stand under the power columns.
    const Layout& l = formLayout(37);
    const auto at = [&](const QString& slot) { return l.member(memberBoundTo(l, "INDI." + slot))->at.rect; };
    for (int r = 1; r <= 5; ++r) {
        QStringList line = {slotOf("KURZ", 3 * r - 2), slotOf("MITTEL", 12 * r - 8), slotOf("KURZ", 3 * r - 1),
                            slotOf("MITTEL", 12 * r - 7), slotOf("KURZ", 3 * r), slotOf("MITTEL", 12 * r - 6)};
        for (int k = 4; k <= 11; ++k)
            line << slotOf("MITTEL", 12 * r - 9 + k);
        line << slotOf("MITTEL", 12 * r + 3);
        for (int i = 0; i + 1 < line.size(); ++i) {
            QCOMPARE(at(line[i]).top(), at(line[0]).top());
            QVERIFY2(at(line[i]).right() <= at(line[i + 1]).left() + 0.01, qPrintable(line[i]));
        }
        if (r > 1)
            QVERIFY(at(line[0]).top() > at(slotOf("KURZ", 3 * r - 5)).top());
    }
    for (int k = 0; k < 4; ++k)
        QCOMPARE(at(slotOf("MITTEL", 64 + k)).left(), at(slotOf("MITTEL", 52 + 3 + k)).left());
}

void TestFormMeters::technicalTableListsThePowerCellsOddSlotsFirst()
{
    // After "2. Seite" form 37's file lists the power cells MITTEL071 to MITTEL081 first, then
    // MITTEL070 to MITTEL080; Tab follows the placement, not that order.
    const Layout& l = formLayout(37);
    QList<int> slotOrder;
    int page2 = -1;
    for (int i = 0; i < l.members.size(); ++i) {
        const Member& m = l.members[i];
        if (m.kind == MemberKind::Lbl && m.caption == QLatin1String("2. Seite"))
            page2 = i;
        const int slot = m.binding.startsWith(QLatin1String("INDI.MITTEL")) ? m.binding.mid(11).toInt() : 0;
        if (slot >= 70 && slot <= 81) {
            QVERIFY2(page2 >= 0, qPrintable(m.name));
            slotOrder << slot;
        }
    }
    QCOMPARE(slotOrder, (QList<int>{71, 73, 75, 77, 79, 81, 70, 72, 74, 76, 78, 80}));
    QVERIFY(l.tabByPlacement);
}

QTEST_MAIN(TestFormMeters)
#include "tst_formmeters.moc"
