// Entering values into the operator forms: the lists the combos offer and what they store,
// option groups, check boxes that stand alone, text boxes that stop at their slot's width,
// pickers the Tab key passes over, the Tab order of the forms, the derived forms that differ
// from their bases only as listed, the window that fills its width, and form 35's masked boxes
// and price calculation; on real windows over a real database.
#include "formbehaviour.h"

#include "dialogs.h"
#include "form35.h"
#include "money.h"

#include <QMap>
#include <QScrollArea>
#include <QSignalSpy>
#include <algorithm>

using namespace talvika;
using namespace talvika::test;

using Quantities = QMap<int, int>;   // row -> quantity
using Amounts = QMap<int, QString>;  // row -> amount shown

namespace {

const Layout* form(int n) { return &formLayout(n); }

QString three(int i) { return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')); }

// Form 35's quantity boxes by row.
const QStringList kQuantityBoxes = {"Txt5", "Txt6", "Txt7", "Txt8", "Txt9", "Txt10", "Txt14", "Txt15", "Txt16", "Txt17", "Txt18", "Txt20"};

// The input widget of a member: check box, combo or text box.
QWidget* inputOf(QWidget* view, const QString& name)
{
    if (chk* c = boxOf(view, name))
        return c;
    if (cbo* c = comboOf(view, name))
        return c;
    return boxNamed(view, name);
}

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

QStringList names(const Layout& l)
{
    QStringList out;
    for (const Member& m : l.members)
        out << m.name;
    return out;
}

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
    const QStringList run{"Shp10", "Shp4", "Shp3", "Shp1", "Shp5", "Shp6", "Shp7", "Txtlbl16", "Txtlbl18", "Txtlbl23",
                          "Txtlbl15", "Txtlbl17", "Txtlbl22", "Txtlbl21", "Txtlbl19", "Txtlbl34", "Txtlbl4", "Txtlbl6",
                          "Shp8", "Txtlbl25", "Txtlbl24", "Txtlbl20", "Shp9", "Txtlbl29", "Txtlbl14", "Txtlbl12",
                          "Txtlbl11", "Txtlbl8", "Txtlbl7", "Txtlbl5", "Txtlbl2", "Txtlbl1", "Txtlbl3", "Txtlbl13",
                          "Txtlbl9", "Txtlbl26", "Txtlbl30", "Txtlbl32", "Txtlbl27", "Txtlbl28", "Txtlbl31", "Txtlbl33",
                          "Cmd1", "cmdFilter"};
    const QStringList base = order21();
    QStringList out = base.mid(0, 3) + run + base.mid(base.indexOf("Txtlbl22") + 1);
    for (int k = 4; k <= 9; ++k)
        out.removeOne(QStringLiteral("Cbolbl%1").arg(k));
    QStringList meters = range("Cbolbl", 4, 9);
    std::reverse(meters.begin(), meters.end());
    const int at = out.indexOf("Cbolbl3") + 1;
    for (int i = 0; i < meters.size(); ++i)
        out.insert(at + i, meters[i]);
    return out;
}

// The member a focusable widget belongs to: itself, or the compound around its inner input.
QString memberOf(QWidget* w, QWidget* view)
{
    while (w && w->parentWidget() != view)
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

class TestFormEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aComboOffersItsListAndStoresItsItems_data();
    void aComboOffersItsListAndStoresItsItems();
    void technicalTableCombosStoreTheirItems();
    void anOptionGroupStoresTheButtonsNumber_data();
    void anOptionGroupStoresTheButtonsNumber();
    void checkBoxesStandAlone_data();
    void checkBoxesStandAlone();
    void textBoxesStopAtTheSlotsWidth_data();
    void textBoxesStopAtTheSlotsWidth();
    void pickersTakeAClickWhetherTabStopsOrNot_data();
    void pickersTakeAClickWhetherTabStopsOrNot();
    void tabStepsFollowThePaper_data();
    void tabStepsFollowThePaper();
    void tabFollowsTheListedOrder_data();
    void tabFollowsTheListedOrder();
    void derivedFormsDifferOnlyAsListed();
    void scaledWindowsFillTheirWidth();
    void quantitiesReadAsNumbers_data();
    void quantitiesReadAsNumbers();
    void priceCalculation_data();
    void priceCalculation();
    void fixedPricesAreTheLayoutsBoxes();
    void form35WindowRecomputes();
    void form35MaskedBoxesKeepWhatIsTyped_data();
    void form35MaskedBoxesKeepWhatIsTyped();
    void form35TotalIsWrittenOnlyWhenItChanges();
};

void TestFormEntry::aComboOffersItsListAndStoresItsItems_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("captionless");  // the combo stands in a table cell under its heading
    QTest::addColumn<int>("opened");        // items shown at once when it opens; -1: as the style has it
    // Form 4: the meter combos open with all eight items in view.
    for (const Member& m : formLayout(4).members)
        if (m.kind == MemberKind::Cbolbl) {
            const bool meter = m.binding >= QLatin1String("INDI.KURZ004");
            QTest::addRow("4 %s", qPrintable(m.binding)) << 4 << m.binding
                                                         << (meter ? QStringLiteral(",WS,MZ,MW,DS,SG,LGZ,L+B") : QStringLiteral(",a,b,c,d,e,f"))
                                                         << false << (meter ? 8 : 0);
        }
    const QList<std::tuple<int, int, const char*>> kinds = {{10, 4, ",a,b,c,d,e"}, {11, 4, ",a,b,c,d,e,f"}, {12, 4, ",a,b,c,d,e,f"},
                                                            {15, 2, ",a,b,c,d"}, {14, 4, ",a,b,c,d,e"}};
    for (const auto& [n, combos, values] : kinds)
        for (int k = 1; k <= combos; ++k)
            QTest::addRow("%d kind %d", n, k) << n << "INDI." + slotOf("KURZ", k) << QString::fromLatin1(values) << false << -1;
    for (int n : {29, 13})
        for (int k = 1; k <= 4; ++k)
            QTest::addRow("%d KURZ%03d", n, k) << n << "INDI." + slotOf("KURZ", k) << ",a,b,c,d,e,f" << true << -1;
    for (int n : {21, 22, 23})
        for (int k = 1; k <= 9; ++k)
            QTest::addRow("%d KURZ%03d", n, k) << n << "INDI." + slotOf("KURZ", k)
                                              << (k <= 3 ? ",a,b,c,d,e,f" : ",WS,MZ,MW,DS,LGZ,SG") << true << -1;
    QTest::newRow("35 reason") << 35 << "INDI.LANG002"
                               << "Einbau BHKW,Einbau PV-Anlage,Umbau mechan. auf elektron. Zähler,Umbau Wechsel- auf Drehstromzähler,"
                                  "Versetzung Zählerschrank,Zählverfahrenwechsel"
                               << false << -1;
    for (int k = 1; k <= 12; ++k)
        QTest::addRow("9 meter %d", k) << 9 << "INDI." + slotOf("KURZ", k) << ",ET,DT,VRZ ET,VRZ DT,MW,TSG,EZ" << false << -1;
    const QStringList lists33 = {",a,b,c,d,e,f", ",WS,MZ,MW,ZFZ,mME,DS,LGZ,SG,EZ,iMsys", ",WS,MZ,MW,ZFZ,mME,DS,LGZ,SG,EZ,iMsys",
                                 ",a,b,c,d,e,f", ",3P,BKE"};
    for (int slot = 1; slot <= 15; ++slot)
        QTest::addRow("33 row %d position %d", (slot - 1) / 5 + 1, (slot - 1) % 5 + 1)
            << 33 << "INDI." + slotOf("KURZ", slot) << lists33[(slot - 1) % 5] << false << -1;
}

void TestFormEntry::aComboOffersItsListAndStoresItsItems()
{
    QFETCH(int, n);
    QFETCH(QString, binding);
    QFETCH(QString, values);
    QFETCH(bool, captionless);
    QFETCH(int, opened);
    const Layout& l = formLayout(n);
    const QStringList binders = bindersOf(l, binding);
    QCOMPARE(binders.size(), 1);
    const Member* m = l.member(binders.first());
    QCOMPARE(m->kind, MemberKind::Cbolbl);
    QCOMPARE(m->values, values);
    if (captionless)
        QVERIFY(m->caption.isEmpty());
    if (opened >= 0)
        QCOMPARE(m->displayCount, opened);
    const QString slot = binding.mid(5);
    const QString last = values.section(QLatin1Char(','), -1);
    Project p;
    p.form(n);
    {
        const auto w = openForm(p, n);
        cbo* combo = comboOf(w->layoutView, binders.first());
        QVERIFY2(combo, qPrintable(binding));
        const QStringList items = itemsOf(combo);
        QCOMPARE(items.join(QLatin1Char(',')), values);
        // The first item is stored as written; a list with an empty first item sets the slot back to blank.
        choose(combo, 1);
        QCOMPARE(p.indi(slot).toString(), items[1]);
        choose(combo, 0);
        QCOMPARE(p.indi(slot).toString().trimmed(), items[0]);
        // The last item, "f" on form 12, is stored like any other and kept.
        choose(combo, combo->count() - 1);
    }
    QCOMPARE(p.indi(slot).toString(), last);
    const auto again = openForm(p, n);
    QCOMPARE(comboOf(again->layoutView, binders.first())->currentText(), last);
}

void TestFormEntry::anOptionGroupStoresTheButtonsNumber_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("captions");  // an empty one is not looked at
    QTest::addColumn<int>("first");             // buttons clicked in turn, by index
    QTest::addColumn<int>("second");
    QTest::newRow("16 kind of notice") << 16 << QStringList{"", "", "", "Photovoltaik Anlage"} << 3 << 1;
    QTest::newRow("26 operating mode") << 26
                                       << QStringList{"mit Lieferung in das VNB-Netz", "mit Bezug aus dem VNB-Netz",
                                                      "ohne Lieferung in das VNB-Netz", "ohne Bezug aus dem VNB-Netz", "Regelenergie"}
                                       << 2 << 4;
}

void TestFormEntry::anOptionGroupStoresTheButtonsNumber()
{
    QFETCH(int, n);
    QFETCH(QStringList, captions);
    QFETCH(int, first);
    QFETCH(int, second);
    Project p;
    p.form(n);
    const auto w = openForm(p, n);
    w->show();
    auto* group = w->layoutView->findChild<opg*>("Opg1");
    QVERIFY(group);
    const QList<MyOption*> buttons = group->buttons();
    QCOMPARE(buttons.size(), captions.size());
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->objectName(), QStringLiteral("MyOption%1").arg(i + 1));
        if (!captions[i].isEmpty())
            QCOMPARE(buttons[i]->text(), captions[i]);
        QVERIFY(!buttons[i]->isChecked());  // a new record holds 0: none is chosen
    }
    QCOMPARE(p.indi("INT001").toInt(), 0);
    // A click on a button's circle, as on its caption, chooses it and stores its number.
    const auto click = [&](int i) { QTest::mouseClick(buttons[i], Qt::LeftButton, {}, QPoint(6, buttons[i]->height() / 2)); };
    click(first);
    QCOMPARE(p.indi("INT001").toInt(), first + 1);
    click(second);
    QCOMPARE(p.indi("INT001").toInt(), second + 1);
    QVERIFY(!buttons[first]->isChecked());
    // Clicking the chosen button again keeps it: once chosen, never back to none.
    click(second);
    QCOMPARE(p.indi("INT001").toInt(), second + 1);
    w->Refresh();
    QVERIFY(buttons[second]->isChecked());
    // A record that holds 0 again (or a number without a button) shows none chosen.
    for (int stored : {0, 9}) {
        p.s.cursor("INDI")->replace("INT001", stored);
        w->Refresh();
        for (MyOption* b : buttons)
            QVERIFY2(!b->isChecked(), qPrintable(b->text()));
    }
    w->hide();
}

void TestFormEntry::checkBoxesStandAlone_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("on");   // LOG slots ticked afterwards
    QTest::addColumn<QList<int>>("off");  // LOG slots still clear
    QList<int> rest26;
    for (int k = 1; k <= 20; ++k)
        if (k != 13 && k != 14)
            rest26 << k;
    QTest::newRow("16: Ja and Nein both") << 16 << QStringList{"Chklbl12", "Chklbl13"} << QList<int>{12, 13} << QList<int>{};
    QTest::newRow("26: ja and the single nein of one statement")
        << 26 << QStringList{"Chklbl7", "Chklbl9"} << QList<int>{13, 14} << rest26;
    QTest::newRow("25: the first Inbetriebsetzung box") << 25 << QStringList{"Chklbl42"} << QList<int>{4} << QList<int>{5};
    QTest::newRow("25: both Inbetriebsetzung boxes, each its slot")
        << 25 << QStringList{"Chklbl42", "Chklbl2"} << QList<int>{4, 5} << QList<int>{};
}

void TestFormEntry::checkBoxesStandAlone()
{
    QFETCH(int, n);
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, on);
    QFETCH(QList<int>, off);
    Project p;
    p.form(n);
    const auto w = openForm(p, n);
    for (const QString& name : clicks)
        tick(w->layoutView, name);
    for (int slot : on)
        QVERIFY2(p.indi(slotOf("LOG", slot)).toBool(), qPrintable(QString::number(slot)));
    for (int slot : off)
        QVERIFY2(!p.indi(slotOf("LOG", slot)).toBool(), qPrintable(QString::number(slot)));
}

void TestFormEntry::textBoxesStopAtTheSlotsWidth_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("member");  // or the binding of its first member
    QTest::addColumn<int>("width");
    QTest::newRow("16 short slot") << 16 << "INDI.KURZ003" << 10;
    QTest::newRow("26 make") << 26 << "Txtlbl2" << 250;
    QTest::newRow("26 type") << 26 << "Txtlbl3" << 250;
    QTest::newRow("26 elsewhere") << 26 << "Txtlbl8" << 30;
}

void TestFormEntry::textBoxesStopAtTheSlotsWidth()
{
    QFETCH(int, n);
    QFETCH(QString, member);
    QFETCH(int, width);
    Project p;
    p.form(n);
    const auto w = openForm(p, n);
    txt* box = boxNamed(w->layoutView, member.contains(QLatin1Char('.')) ? memberBoundTo(formLayout(n), member) : member);
    QVERIFY(box);
    QCOMPARE(box->maxLength(), width);
}

void TestFormEntry::pickersTakeAClickWhetherTabStopsOrNot_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tab");
    for (const char* name : {"Cmd1", "Cmd2"})
        QTest::addRow("14 %s", name) << 14 << QString::fromLatin1(name) << false;
    QTest::newRow("16 installer") << 16 << "Cmd2" << false;
    QTest::newRow("16 customer") << 16 << "cmdFilter" << true;
    for (int n : {26, 27})
        QTest::addRow("%d customer", n) << n << "cmdFilter" << true;
    for (int n : {26, 27, 28, 30, 32})
        QTest::addRow("%d installer", n) << n << "Cmd2" << false;
    QTest::newRow("31 installer") << 31 << "Cmd2" << true;
    QTest::newRow("32 customer") << 32 << "cmdFilter" << true;
    QTest::newRow("34 installer") << 34 << "Cmd1" << false;
    QTest::newRow("37 installer") << 37 << "Cmd2" << true;
}

void TestFormEntry::pickersTakeAClickWhetherTabStopsOrNot()
{
    // A picker the Tab key passes over still works by mouse.
    QFETCH(int, n);
    QFETCH(QString, button);
    QFETCH(bool, tab);
    Project p;
    p.form(n);
    const auto w = openForm(p, n, true);
    auto* b = w->layoutView->findChild<cmd*>(button);
    QVERIFY(b);
    QCOMPARE(bool(b->focusPolicy() & Qt::TabFocus), tab);
    QVERIFY(b->focusPolicy() & Qt::ClickFocus);
    if (!tab)
        QCOMPARE(b->focusPolicy(), Qt::ClickFocus);
    bool opened = false;
    PickerScript picker([&](PickerRole role, const QVariantMap& param, QWidget* parent) {
        opened = true;
        return cancelled(role, param, parent);
    });
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(opened);
}

void TestFormEntry::tabStepsFollowThePaper_data()
{
    // Each step "from>to": Tab from the first member's input reaches the second's next. Members
    // are named or given by their binding.
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("steps");
    const auto chain = [](const QStringList& walk) {
        QStringList steps;
        for (int i = 0; i + 1 < walk.size(); ++i)
            steps << walk[i] + QLatin1Char('>') + walk[i + 1];
        return steps;
    };
    // Blocks side by side are walked one after the other, not line by line across both.
    QTest::newRow("15 owner block, then the further address")
        << 15
        << chain({"PJ.GRUNDNAME", "PJ.GRUNDSTRASSE", "PJ.GRUNDPLZ", "PJ.GRUNDORT", "PJ.GRUNDTEL", "PJ.GRUNDFAX", "PJ.GRUNDMAIL",
                  "INDI.MITTEL026", "INDI.MITTEL027", "INDI.MITTEL028", "INDI.MITTEL029"});
    QTest::newRow("17 site block")
        << 17 << chain({"INDI.MITTEL012", "PJ.OBJEKTSTRASSE", "PJ.OBJEKTPLZ", "PJ.OBJEKTORT", "INDI.MITTEL065", "PJ.OBJEKTFLUR"});
    // Form 37: the paper line by line, left to right, whatever order the file stores its members in.
    QTest::newRow("37 lines of the paper")
        << 37
        << QStringList{"Chklbl56>Chklbl62",  // a line of the works across both blocks
                       "Chklbl62>Chklbl2",
                       "Chklbl2>Chklbl57",   // then the next line, from the left
                       "Chklbl61>Cbolbl12",  // from the last works to the technical table, row 1 from its kind
                       "Txt35>Cbolbl13",     // the row's last cell, then its consumption
                       "Cbolbl13>Cbolbl1",   // and on to row 2
                       "Chklbl1>Txt68",      // a device, then its power
                       "Txt68>Chklbl12",     // then the device beside it
                       "Chklbl12>Txt62",
                       "Txt62>Chklbl3",      // and the next line, from the left
                       "Txt67>Chklbl11"};    // the last device of the left column has no power cell
}

void TestFormEntry::tabStepsFollowThePaper()
{
    QFETCH(int, n);
    QFETCH(QStringList, steps);
    Project p;
    p.form(n);
    const auto w = openForm(p, n);
    QWidget* v = w->layoutView;
    const Layout& l = w->layoutView->layout();
    const auto input = [&](const QString& entry) {
        return inputOf(v, entry.contains(QLatin1Char('.')) ? memberBoundTo(l, entry) : entry);
    };
    for (const QString& step : steps) {
        QWidget* from = input(step.section(QLatin1Char('>'), 0, 0));
        QWidget* to = input(step.section(QLatin1Char('>'), 1));
        QVERIFY2(from && to, qPrintable(step));
        QVERIFY2(tabAfter(from) == to, qPrintable(QStringLiteral("Formular %1, %2: nach Tab %3").arg(n).arg(step, tabAfter(from)->objectName())));
    }
}

void TestFormEntry::tabFollowsTheListedOrder_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("21") << 21;
    QTest::newRow("23") << 23;
}

void TestFormEntry::tabFollowsTheListedOrder()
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
    for (const QString& name : n == 21 ? order21() : order23()) {
        const Member* m = l.member(name);
        if ((m->isInput() && m->edStatus.value_or(1) >= 0) || m->kind == MemberKind::Cmd)
            expected << name;
    }
    QWidget* start = w.layoutView->findChild<cmd*>(expected.first());
    QStringList walked{expected.first()};
    for (QWidget* next = start->nextInFocusChain(); next != start && walked.size() < expected.size() + 5; next = next->nextInFocusChain()) {
        if (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() || !w.layoutView->isAncestorOf(next))
            continue;
        const QString member = memberOf(next, w.layoutView);
        if (member.isEmpty() || member == walked.last())
            continue;
        if (member == expected.first())
            break;
        walked << member;
    }
    QCOMPARE(walked, expected);
    QVERIFY((walked.indexOf("cmdFilter") < walked.indexOf("Cmd1")) == (n == 21));
}

void TestFormEntry::derivedFormsDifferOnlyAsListed()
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
    QCOMPARE(bindersOf(*l13, "INDI.MITTEL020"), QStringList{"Txtlbl31"});
    QCOMPARE(bindersOf(*l29, "INDI.MITTEL020"), (QStringList{"Txtlbl31", "Txtlbl75"}));
    QCOMPARE(l29->member("Txtlbl71")->caption, QStringLiteral("Name, Vorname"));
    // 22 is 21 member for member in the same order; 23 lists the same members in its own order.
    const Layout* l21 = form(21);
    QMap<QString, QString> byName21;
    for (const Member& m : l21->members)
        byName21.insert(m.name, describe(m));
    QCOMPARE(names(*l21), order21());
    for (int n : {22, 23}) {
        const Layout* l = form(n);
        QVERIFY(l);
        QCOMPARE(names(*l), n == 22 ? order21() : order23());
        for (const Member& m : l->members)
            QCOMPARE(describe(m), byName21.value(m.name));
        QCOMPARE(l->note, l21->note);
        QCOMPARE(l->pages, l21->pages);
    }
}

void TestFormEntry::scaledWindowsFillTheirWidth()
{
    // Sized before it shows (as a window opens at its stored size) and resized while open, a
    // scaled window's layout fills the width of its scroll area.
    Project p;
    p.form(25);
    FormWindow w(*formWindowInfo(25), &p.s, {});
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY2(w.layoutView->width() >= w.conScroll->viewport()->width() * 0.97,
                 qPrintable(QStringLiteral("%1 of %2").arg(w.layoutView->width()).arg(w.conScroll->viewport()->width())));
    QVERIFY(w.layoutView->width() <= w.conScroll->viewport()->width());
    w.resize(700, 700);
    QTRY_VERIFY(w.layoutView->width() >= w.conScroll->viewport()->width() * 0.97);
    QVERIFY(w.layoutView->width() <= w.conScroll->viewport()->width());
}

void TestFormEntry::quantitiesReadAsNumbers_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("quantity");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks") << "          " << 0;
    QTest::newRow("digit") << "7" << 7;
    QTest::newRow("padded") << "3         " << 3;
    QTest::newRow("leading blanks") << "  4" << 4;
    QTest::newRow("with unit") << "3 Stück" << 3;
    QTest::newRow("not a number") << "drei" << 0;
    QTest::newRow("letter first") << "x3" << 0;
    QTest::newRow("sign") << "-3" << 0;
    QTest::newRow("two digits") << "12" << 12;
}

void TestFormEntry::quantitiesReadAsNumbers()
{
    QFETCH(QString, slot);
    QFETCH(int, quantity);
    QCOMPARE(form35::quantityOf(slot), quantity);
}

void TestFormEntry::priceCalculation_data()
{
    QTest::addColumn<Quantities>("quantities");  // row -> quantity
    QTest::addColumn<qint64>("net12");                // cents
    QTest::addColumn<Amounts>("sums");     // row -> line sum shown, every other 0,00
    QTest::addColumn<QString>("gross12");
    QTest::addColumn<QString>("total");
    QTest::newRow("new record") << Quantities{} << qint64(0) << Amounts{} << "0,00" << "0,00";
    QTest::newRow("2 x row 1, 1 x row 6") << Quantities{{1, 2}, {6, 1}} << qint64(0)
                                          << Amounts{{1, "233,24"}, {6, "355,81"}} << "0,00" << "589,05";
    QTest::newRow("row 12 net 100 x 3") << Quantities{{12, 3}} << qint64(10000) << Amounts{{12, "357,00"}}
                                        << "119,00" << "357,00";
    QTest::newRow("row 12 net 12,34 x 3") << Quantities{{12, 3}} << qint64(1234) << Amounts{{12, "44,05"}}
                                          << "14,68" << "44,05";
    QTest::newRow("row 12 net 0,01 x 9") << Quantities{{12, 9}} << qint64(1) << Amounts{{12, "0,11"}}
                                         << "0,01" << "0,11";
    QTest::newRow("row 12 quantity 0") << Quantities{} << qint64(10000) << Amounts{} << "0,00" << "0,00";
    QTest::newRow("row 12 net 0") << Quantities{{12, 3}} << qint64(0) << Amounts{} << "0,00" << "0,00";
    QTest::newRow("9 x row 6") << Quantities{{6, 9}} << qint64(0) << Amounts{{6, "3.202,29"}} << "0,00" << "3.202,29";
    Quantities sevens;
    Amounts sevenSums = {{1, "816,34"}, {2, "1.149,54"}, {3, "574,77"},  {4, "816,34"},  {5, "1.191,19"}, {6, "2.490,67"},
                                    {7, "1.382,78"}, {8, "816,34"}, {9, "574,77"}, {10, "816,34"}, {11, "816,34"}};
    for (int r = 1; r <= 11; ++r)
        sevens[r] = 7;
    QTest::newRow("7 in every row 1-11") << sevens << qint64(0) << sevenSums << "0,00" << "11.445,42";
    // Above what the mask shows: the gross of a net price over 8.403,35 passes 9.999,99.
    QTest::newRow("row 12 net 8.403,36 x 9") << Quantities{{12, 9}} << qint64(840336) << Amounts{{12, "89.999,99"}}
                                             << "10.000,00" << "89.999,99";
    // Each line sum is rounded once; the total adds the rounded lines.
    QTest::newRow("row 12 with a fixed row") << Quantities{{1, 1}, {12, 1}} << qint64(1)
                                             << Amounts{{1, "116,62"}, {12, "0,01"}} << "0,01" << "116,63";
}

void TestFormEntry::priceCalculation()
{
    QFETCH(Quantities, quantities);
    QFETCH(qint64, net12);
    QFETCH(Amounts, sums);
    QFETCH(QString, gross12);
    QFETCH(QString, total);
    std::array<int, form35::kRows> q{};
    for (auto it = quantities.begin(); it != quantities.end(); ++it)
        q[it.key() - 1] = it.value();
    const QHash<QString, QString> texts = form35::boxTexts(form35::calculate(q, net12));
    for (int r = 1; r <= 12; ++r)
        QVERIFY2(texts.value("sum" + three(r)) == sums.value(r, "0,00"),
                 qPrintable(QStringLiteral("Zeile %1: %2").arg(r).arg(texts.value("sum" + three(r)))));
    QCOMPARE(texts.value("txt012"), gross12);
    QCOMPARE(texts.value("sum000"), total);
}

void TestFormEntry::fixedPricesAreTheLayoutsBoxes()
{
    // The calculation's gross prices are those the form shows, and each is its net plus 19 % to the cent.
    const Layout* l = form(35);
    QVERIFY(l);
    const QStringList net = {"Txt11", "Txt21", "Txt24", "Txt27", "Txt30", "Txt33", "Txt36", "Txt39", "Txt42", "Txt45", "Txt48"};
    for (int i = 0; i < 11; ++i) {
        const form35::FixedPrice price = form35::fixedPrices()[i];
        QCOMPARE(l->member("txt" + three(i + 1))->fixedValue, money::germanCents(price.gross));
        QCOMPARE(l->member(net[i])->fixedValue, money::germanCents(price.net));
        QCOMPARE(price.gross, (price.net * 119 + 50) / 100);
        QCOMPARE(l->member(net[i])->edStatus.value_or(1), -1);
        QCOMPARE(l->member("sum" + three(i + 1))->edStatus.value_or(1), -1);
    }
    QStringList plain;  // frames without the section colour
    for (const Member& m : l->members)
        if (m.kind == MemberKind::Shp) {
            QCOMPARE(m.border.value_or(1), 2);
            if (m.labelBackColor != QColor(255, 255, 225))
                plain << m.name;
        }
    QCOMPARE(plain, (QStringList{"Shp2", "Shp9"}));
    QCOMPARE(form35::fixedPrices()[6].net, 16600);  // row 7, the control pulse set-up
    QVERIFY(l->member("Lbl27")->caption.contains("Steuerimpulsweitergabe"));
}

void TestFormEntry::form35WindowRecomputes()
{
    Project p;
    p.form(35);
    FormWindow w(*formWindowInfo(35), &p.s, formWindowInfo(35)->text);
    w.Refresh();
    LayoutView* v = w.layoutView;
    auto shown = [&](const QString& name) { return boxNamed(v, name)->text(); };
    for (int r = 1; r <= 12; ++r)
        QCOMPARE(shown("sum" + three(r)), QStringLiteral("0,00"));
    QCOMPARE(shown("sum000"), QStringLiteral("0,00"));
    QCOMPARE(p.indi("NUM002").toDouble(), 0.0);
    // Leaving a quantity box stores it and recomputes at once.
    type(boxNamed(v, "Txt5"), "2");
    QCOMPARE(p.indi("KURZ001").toString().trimmed(), QStringLiteral("2"));
    QCOMPARE(shown("sum001"), QStringLiteral("233,24"));
    type(boxNamed(v, "Txt10"), "1");
    QCOMPARE(shown("sum006"), QStringLiteral("355,81"));
    QCOMPARE(shown("sum000"), QStringLiteral("589,05"));
    QCOMPARE(p.indi("NUM002").toDouble(), 589.05);
    // The quantity mask takes one digit only.
    type(boxNamed(v, "Txt6"), "x");
    QCOMPARE(boxNamed(v, "Txt6")->text(), QString());
    // Row 12: the typed net price, always enabled, and its quantity.
    QVERIFY(boxNamed(v, "num012")->isEnabled() && !boxNamed(v, "num012")->isReadOnly());
    type(boxNamed(v, "num012"), "100,00");
    QCOMPARE(p.indi("NUM001").toDouble(), 100.0);
    QCOMPARE(shown("txt012"), QStringLiteral("0,00"));  // no quantity yet
    type(boxNamed(v, "Txt20"), "3");
    QCOMPARE(shown("txt012"), QStringLiteral("119,00"));
    QCOMPARE(shown("sum012"), QStringLiteral("357,00"));
    QCOMPARE(shown("sum000"), QStringLiteral("946,05"));
    // Clearing a quantity lowers the total at once.
    txt* first = boxNamed(v, "Txt5");
    first->setFocus();
    first->selectAll();
    QTest::keyClick(first, Qt::Key_Delete);
    first->clearFocus();
    Q_EMIT first->editingFinished();
    QCOMPARE(shown("sum001"), QStringLiteral("0,00"));
    QCOMPARE(shown("sum000"), QStringLiteral("712,81"));
    QCOMPARE(p.indi("NUM002").toDouble(), 712.81);
    // Totals beyond the mask are shown and stored whole.
    for (int r = 0; r < 11; ++r)
        type(boxNamed(v, kQuantityBoxes[r]), "7");
    type(boxNamed(v, "Txt20"), "0");
    QCOMPARE(shown("sum000"), QStringLiteral("11.445,42"));
    QCOMPARE(p.indi("NUM002").toDouble(), 11445.42);
    // The largest amounts fit their boxes whole.
    type(boxNamed(v, "num012"), "9999,99");
    type(boxNamed(v, "Txt20"), "9");
    QCOMPARE(shown("sum012"), QStringLiteral("107.099,89"));
    QCOMPARE(shown("sum000"), QStringLiteral("118.545,31"));
    for (const QString name : {"sum012", "sum000", "txt012"}) {
        txt* box = boxNamed(v, name);
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= box->contentsRect().width() - 4, qPrintable(name));
    }
    // Display-only boxes take no typing.
    for (const QString name : {"sum001", "sum000", "txt001", "txt012", "Txt11"})
        QVERIFY2(boxNamed(v, name)->isReadOnly() || !boxNamed(v, name)->isEnabled(), qPrintable(name));
    // A customer chosen with the picker recomputes too (and a stale stored total is mended).
    p.s.cursor("INDI")->replace("NUM002", 1.0);
    PickerScript picker(cancelled);
    QTest::mouseClick(v->findChild<cmd*>("cmdFilter"), Qt::LeftButton);
    QCOMPARE(p.indi("NUM002").toDouble(), 118545.31);
}

void TestFormEntry::form35MaskedBoxesKeepWhatIsTyped_data()
{
    // keys: '#' is the keypad's point, '<' Backspace; '>' first puts the caret at the end
    // instead of selecting everything.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("after");
    const QVariant none;
    QTest::newRow("thousands point and comma") << "num012" << none << "1.500,00" << "1500,00" << QVariant(1500.0);
    QTest::newRow("thousands point with cents") << "num012" << none << "1.234,56" << "1234,56" << QVariant(1234.56);
    QTest::newRow("thousands point alone") << "num012" << none << "1.500" << "1500,00" << QVariant(1500.0);
    QTest::newRow("point before two digits is decimal") << "num012" << none << "12.5" << "12,50" << QVariant(12.5);
    QTest::newRow("keypad point is the comma") << "num012" << none << "1#500" << "1,50" << QVariant(1.5);
    QTest::newRow("stored amount is shown editable") << "num012" << QVariant(1234.5) << "" << "1234,50" << QVariant(1234.5);
    QTest::newRow("edit of a stored amount") << "num012" << QVariant(1234.5) << "1.234,90" << "1234,90" << QVariant(1234.9);
    QTest::newRow("letters refused key by key") << "num012" << QVariant(1234.5) << "1.234,50abc" << "1234,50" << QVariant(1234.5);
    QTest::newRow("fifth integer digit refused") << "num012" << none << "12345" << "1234,00" << QVariant(1234.0);
    QTest::newRow("fifth digit through a point refused") << "num012" << none << "12.345" << "12,34" << QVariant(12.34);
    QTest::newRow("third decimal refused") << "num012" << none << "1,239" << "1,23" << QVariant(1.23);
    QTest::newRow("beyond the mask: shown whole, an edit kept") << "num012" << QVariant(12345.67) << "><" << "12345,60"
                                                               << QVariant(12345.6);
    QTest::newRow("beyond the mask: no more digits") << "num012" << QVariant(12345.67) << ">8" << "12345,67" << QVariant(12345.67);
    QTest::newRow("a lone comma is nothing") << "num012" << QVariant(5.0) << "," << "0,00" << QVariant(0.0);
    QTest::newRow("quantity takes one digit") << "Txt5" << none << "12" << "1" << QVariant("1");
    QTest::newRow("quantity refuses a letter") << "Txt5" << none << "x" << "" << QVariant("");
}

void TestFormEntry::form35MaskedBoxesKeepWhatIsTyped()
{
    QFETCH(QString, box);
    QFETCH(QVariant, stored);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QVariant, after);
    Dialogs::clear();
    Project p;
    p.form(35);
    const QString field = box == QLatin1String("num012") ? QStringLiteral("NUM001") : QStringLiteral("KURZ001");
    if (stored.isValid())
        QVERIFY(p.s.cursor("INDI")->replace(field, stored));
    FormWindow w(*formWindowInfo(35), &p.s, {});
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Refresh();
    txt* t = boxNamed(w.layoutView, box);
    t->setFocus();
    if (keys.startsWith(QLatin1Char('>'))) {
        t->end(false);
        keys = keys.mid(1);
    } else {
        t->selectAll();
    }
    for (QChar c : keys) {
        if (c == QLatin1Char('#'))
            QTest::sendKeyEvent(QTest::Click, t, Qt::Key_Period, QStringLiteral("."), Qt::KeypadModifier);
        else if (c == QLatin1Char('<'))
            QTest::keyClick(t, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, t, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Left as a user leaves it: the next box takes the focus, nothing is emitted by hand.
    boxNamed(w.layoutView, box == QLatin1String("Txt5") ? QStringLiteral("Txt6") : QStringLiteral("Txt5"))->setFocus();
    QVERIFY(!t->hasFocus());
    QCOMPARE(t->text(), shown);
    if (after.typeId() == QMetaType::Double)
        QCOMPARE(p.indi(field).toDouble(), after.toDouble());
    else
        QCOMPARE(p.indi(field).toString().trimmed(), after.toString());
    QVERIFY(Dialogs::shown().isEmpty());  // the form has no messages
}

void TestFormEntry::form35TotalIsWrittenOnlyWhenItChanges()
{
    Project p;
    p.form(35);
    Cursor* indi = p.s.cursor("INDI");
    indi->replaceAll({{"KURZ001", "2"}, {"KURZ006", "1"}, {"NUM002", 12.5}});  // a stale total
    {
        FormWindow w(*formWindowInfo(35), &p.s, {});
        w.Refresh();
        QCOMPARE(p.indi("NUM002").toDouble(), 589.05);  // opening brings it back in line
    }
    FormWindow w(*formWindowInfo(35), &p.s, {});
    QSignalSpy spy(indi, &Cursor::valueChanged);
    w.Refresh();
    w.Refresh();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(p.indi("NUM002").toDouble(), 589.05);
}

void TestFormEntry::technicalTableCombosStoreTheirItems()
{
    Project p;
    p.form(37);
    {
        FormWindow w(*formWindowInfo(37), &p.s, {});
        w.Refresh();
        QWidget* v = w.layoutView;
        const Layout& l = w.layoutView->layout();
        const QString kinds = ",a,b,c,d,e,f,g", meters = ",DW,DD,DD2,DZ,DZ2,DP,DP2,DL,DL2,WP,WP2,WL,WL2",
                      use = ",<6.000,6.000-100.000,>100.000";
        for (int r = 1; r <= 5; ++r) {
            const auto combo = [&](const QString& slot) { return comboOf(v, bindersOf(l, "INDI." + slot).value(0)); };
            const QString k = QStringLiteral("KURZ%1").arg(3 * r - 2, 3, 10, QLatin1Char('0'));
            const QString a = QStringLiteral("KURZ%1").arg(3 * r - 1, 3, 10, QLatin1Char('0'));
            const QString b = QStringLiteral("KURZ%1").arg(3 * r, 3, 10, QLatin1Char('0'));
            const QString u = QStringLiteral("MITTEL%1").arg(12 * r + 3, 3, 10, QLatin1Char('0'));
            QCOMPARE(itemsOf(combo(k)).join(','), kinds);
            QCOMPARE(itemsOf(combo(a)).join(','), meters);
            QCOMPARE(itemsOf(combo(b)).join(','), meters);
            QCOMPARE(itemsOf(combo(u)).join(','), use);
            for (const QString& slot : {k, a, b, u})
                QCOMPARE(combo(slot)->currentText(), QString());  // a new record shows every combo empty
        }
        // The bare letter, the meter code ("DW" in both columns), the band as its text.
        choose(comboOf(v, "Cbolbl1"), "g");
        choose(comboOf(v, "Cbolbl2"), "DW");
        choose(comboOf(v, "Cbolbl3"), "DW");
        choose(comboOf(v, "Cbolbl5"), "6.000-100.000");
        choose(comboOf(v, "Cbolbl20"), ">100.000");
        choose(comboOf(v, "Cbolbl20"), "");  // the empty first item sets the slot back to blank
        // Power values typed in the rows change no total: what was typed after the total stays.
        type(boxNamed(v, "Txt58"), "11");
        type(boxNamed(v, "Txt5"), "4,6");
        type(boxNamed(v, "Txt10"), "kein Wert");  // nothing tests a cell for being a number
    }
    QCOMPARE(p.indi("KURZ004").toString(), QStringLiteral("g"));
    QCOMPARE(p.indi("KURZ005").toString(), QStringLiteral("DW"));
    QCOMPARE(p.indi("KURZ006").toString(), QStringLiteral("DW"));
    QCOMPARE(p.indi("MITTEL027").toString(), QStringLiteral("6.000-100.000"));
    QCOMPARE(p.indi("MITTEL063").toString().trimmed(), QString());
    QCOMPARE(p.indi("MITTEL064").toString(), QStringLiteral("11"));
    QCOMPARE(p.indi("MITTEL021").toString(), QStringLiteral("4,6"));
    QCOMPARE(p.indi("MITTEL019").toString(), QStringLiteral("kein Wert"));
    FormWindow again(*formWindowInfo(37), &p.s, {});
    again.Refresh();
    QCOMPARE(comboOf(again.layoutView, "Cbolbl2")->currentText(), QStringLiteral("DW"));
    QCOMPARE(comboOf(again.layoutView, "Cbolbl5")->currentText(), QStringLiteral("6.000-100.000"));
}

QTEST_MAIN(TestFormEntry)
#include "tst_formentry.moc"
