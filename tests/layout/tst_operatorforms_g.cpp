// Operator forms 32, 34, 36 and 37: what each layout binds, its fixed texts, frames, pickers and
// window, and the behaviour these forms add (the technical table's combos, the party blocks that
// copy nothing, the site shared by the two Sachsen Netze sheets, the installer picker that Tab
// passes over), on real windows over a real database, and each form read back from its PDF.
#include "layoutproject.h"
#include "slots_operator_g.h"

#include "engine.h"
#include "formwindow.h"
#include "painter.h"

#include <QApplication>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

using namespace talvika;
using namespace talvika::test;

namespace {

const Layout* form(int n) { return layoutByName(QStringLiteral("conindividual_%1").arg(n)); }

bool ourWording(const Member& m) { return m.note.startsWith(QStringLiteral("Wortlaut")); }

cbo* comboOf(QWidget* view, const QString& name)
{
    auto* c = view->findChild<cbolbl*>(name);
    return c ? c->Cbo1 : nullptr;
}

QStringList itemsOf(cbo* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

void choose(cbo* box, const QString& item)
{
    const int i = box->findText(item);
    QVERIFY2(i >= 0, qPrintable(item));
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
}

// The next widget the Tab key reaches from w.
QWidget* tabAfter(QWidget* w)
{
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TestOperatorFormsG : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    void init() { LayoutView::pickerOpener = m_defaultPicker; }
    void eachFormBindsWhatItsFormLists_data();
    void eachFormBindsWhatItsFormLists();
    void everyFixedTextIsALabel_data() { eachFormBindsWhatItsFormLists_data(); }
    void everyFixedTextIsALabel();
    void pickersAndWindows_data();
    void pickersAndWindows();
    void framesAndPages_data();
    void framesAndPages();
    void technicalTableCombosStoreTheirItems();
    void technicalTableStandsUnderItsHeads();
    void form37TabFollowsTheLinesOfThePaper();
    void form37ListsThePowerCellsOddSlotsFirst();
    void noBoxClearsAnotherAndNothingIsCopied();
    void siteIsSharedButSupplementIsEachFormsOwn();
    void form32LandownerIsTheProjectsAndPartiesShowEmptyWithoutRecord();
    void form34InstallerPickerWorksByMouseAndTabPassesOver();
    void printedFormsReadBack_data();
    void printedFormsReadBack();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestOperatorFormsG::eachFormBindsWhatItsFormLists_data()
{
    QTest::addColumn<int>("n");
    for (int n : {32, 34, 36, 37})
        QTest::addRow("form %d", n) << n;
}

void TestOperatorFormsG::eachFormBindsWhatItsFormLists()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    QStringList expected, actual;
    for (const OperatorSlotRowG& r : kOperatorSlotsG)
        if (r.form == n)
            expected << QStringLiteral("%1 | %2 | %3 | „%4“")
                            .arg(QString::fromUtf8(r.name), QString::fromUtf8(r.binding), QString::fromUtf8(r.kind),
                                 QString::fromUtf8(r.caption));
    for (const Member& m : l->members) {
        if (!m.isBound())
            continue;
        actual << QStringLiteral("%1 | %2 | %3 | „%4“").arg(m.name, m.binding, slotKind(m.kind), m.caption);
        // Customer and installer are shown only; the record's slots and the project's fields are edited.
        const bool shownOnly = QStringList{"KV", "INST"}.contains(m.bindingTable());
        QVERIFY2(shownOnly ? m.edStatus == -1 : !m.edStatus.has_value(), qPrintable(m.name));
        QVERIFY2(m.inputMask.isEmpty() && m.group == 0 && !m.boundTwice, qPrintable(m.name));
        if (m.kind == MemberKind::Cbolbl)
            QVERIFY2(m.values.startsWith(QLatin1Char(',')), qPrintable(m.name));  // an empty first item
    }
    const QString differ = linesDiffer(expected, actual);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    // No check box of these forms belongs to a group, and none of them shows a grid operator.
    for (const Member& m : l->members)
        QVERIFY2(m.group == 0 && m.bindingTable() != QLatin1String("KP"), qPrintable(m.name));
}

void TestOperatorFormsG::everyFixedTextIsALabel()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    QMap<QString, int> expected, actual;
    for (const OperatorLabelRowG& r : kOperatorLabelsG)
        if (r.form == n) {
            expected[QString::fromUtf8(r.caption)] += r.count;
            if (r.name) {
                const Member* m = l->member(QString::fromUtf8(r.name));
                QVERIFY2(m && m->kind == MemberKind::Lbl && m->caption == QString::fromUtf8(r.caption), r.name);
            }
        }
    // The notes the form gives only by their sense: as many lines as it says, worded by us.
    const QMap<int, int> ourLines = {{32, 3}, {34, 3}, {36, 0}, {37, 18}};
    int ours = 0;
    for (const Member& m : l->members)
        if (m.kind == MemberKind::Lbl) {
            if (ourWording(m))
                ++ours;
            else
                ++actual[m.caption];
        }
    QCOMPARE(ours, ourLines.value(n));
    // Form 32's long section titles wrap where their cell ends.
    if (n == 32)
        for (const char* name : {"Lbl19", "Lbl16", "Lbl43", "Lbl39"})
            QVERIFY2(l->member(QString::fromLatin1(name))->wordWrap, name);
    const QString wrong = countsDiffer(expected, actual);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestOperatorFormsG::pickersAndWindows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("pickers");  // name|caption|picture|Tab
    QTest::newRow("32") << 32
                        << QStringList{"Cmd2|Installateur ausw.|bob_klein.png|ohne Tab",
                                       "cmdFilter|Kunde ausw.|people_kunden16.png|Tab"};
    QTest::newRow("34") << 34 << QStringList{"Cmd1|Installateur ausw.|bob_klein.png|ohne Tab"};
    QTest::newRow("36") << 36 << QStringList{};
    QTest::newRow("37") << 37 << QStringList{"Cmd2|Installateur auswählen|bob_klein.png|Tab"};
}

void TestOperatorFormsG::pickersAndWindows()
{
    QFETCH(int, n);
    QFETCH(QStringList, pickers);
    const Layout* l = form(n);
    QVERIFY(l);
    QStringList found;
    for (const Member& m : l->members) {
        if (m.kind != MemberKind::Cmd)
            continue;
        found << QStringLiteral("%1|%2|%3|%4").arg(m.name, m.caption, m.picture, m.tabStop ? "Tab" : "ohne Tab");
        // Cmd1 is the installer's picker on form 34, as Cmd2 is elsewhere.
        QCOMPARE(m.picker, m.name == QLatin1String("cmdFilter") ? PickerRole::Customer : PickerRole::Installer);
    }
    found.sort();
    QCOMPARE(found, pickers);
    Project p;
    p.form(n);
    const FormWindowInfo* info = formWindowInfo(n);
    FormWindow w(*info, &p.s, info->text);
    QCOMPARE(w.Name(), QStringLiteral("frmIndividual_29"));
    QCOMPARE(l->formName, QStringLiteral("frmIndividual_29"));
    QVERIFY(w.layoutView);
    QCOMPARE(w.layoutView->objectName(), QStringLiteral("Conindividual_%1").arg(n) + QLatin1Char('1'));
    QCOMPARE(w.lblHeader->text(), info->text);
    for (const QString& picker : pickers) {
        auto* button = w.layoutView->findChild<cmd*>(picker.section('|', 0, 0));
        QVERIFY(button);
        QCOMPARE(bool(button->focusPolicy() & Qt::TabFocus), picker.endsWith("|Tab"));
    }
}

void TestOperatorFormsG::framesAndPages_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("frames");  // empty: the form does not name them
    QTest::addColumn<QStringList>("plain");   // frames without the section colour
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("pages");
    QTest::newRow("32") << 32
                        << QStringList{"Shp1", "Shp2", "Shp3", "Shp4", "Shp5", "Shp6", "Shp7", "Shp8", "Shp9",
                                       "Shp10", "Shp11", "Shp12", "Shp14", "Shp15", "Shp16", "Shp18", "Shp19", "Shp20"}
                        << QStringList{"Shp2", "Shp4", "Shp9", "Shp20"} << 0 << 1;
    QTest::newRow("34") << 34
                        << QStringList{"Shp1", "Shp2", "Shp3", "Shp4", "Shp5", "Shp6", "Shp7", "Shp8", "Shp9", "Shp10",
                                       "Shp11", "Shp12", "Shp13", "Shp16", "Shp17", "Shp21", "Shp22", "Shp23", "Shp24", "Shp25"}
                        << QStringList{"Shp2", "Shp4", "Shp6", "Shp9"} << 0 << 1;
    QTest::newRow("36") << 36 << QStringList{} << QStringList{} << 1 << 2;
    QTest::newRow("37") << 37 << QStringList{} << QStringList{"Shp10"} << 1 << 2;
}

void TestOperatorFormsG::framesAndPages()
{
    QFETCH(int, n);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, plain);
    QFETCH(int, filled);
    QFETCH(int, pages);
    const Layout* l = form(n);
    QVERIFY(l);
    QStringList names, uncoloured;
    int solid = 0;
    for (const Member& m : l->members) {
        if (m.kind != MemberKind::Shp)
            continue;
        names << m.name;
        if (m.labelBackColor != QColor(255, 255, 225))
            uncoloured << m.name;
        QVERIFY(m.labelCaption.isEmpty());  // section titles are labels of their own
        solid += m.fillStyle.value_or(1) == 0 ? 1 : 0;
    }
    if (!frames.isEmpty()) {
        names.sort();
        frames.sort();
        QCOMPARE(names, frames);
    }
    uncoloured.sort();
    plain.sort();
    QCOMPARE(uncoloured, plain);
    QCOMPARE(solid, filled);
    QCOMPARE(l->pages, pages);
    if (pages == 2) {
        // The paper form's second page begins where "2. Seite" stands, at the top of page 2.
        const auto it = std::find_if(l->members.begin(), l->members.end(),
                                     [](const Member& m) { return m.caption == QLatin1String("2. Seite"); });
        QVERIFY(it != l->members.end());
        QCOMPARE(it->at.page, 2);
        for (const Member& m : l->members)
            if (m.at.page == 2)
                QVERIFY2(m.at.rect.top() >= it->at.rect.top(), qPrintable(m.name));
    }
}

void TestOperatorFormsG::technicalTableCombosStoreTheirItems()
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

void TestOperatorFormsG::technicalTableStandsUnderItsHeads()
{
    // Each row's eleven cells and combos stand in one line, left to right in slot order, under the
    // table's heads; the totals stand under the power columns.
    const Layout* l = form(37);
    QVERIFY(l);
    const auto at = [&](const QString& slot) { return l->member(bindersOf(*l, "INDI." + slot).value(0))->at.rect; };
    const auto slotOf = [](const char* family, int n) { return QStringLiteral("%1%2").arg(family).arg(n, 3, 10, QLatin1Char('0')); };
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

void TestOperatorFormsG::form37TabFollowsTheLinesOfThePaper()
{
    // Tab reads the paper line by line, left to right, whatever order the file stores its members in.
    Project p;
    p.form(37);
    FormWindow w(*formWindowInfo(37), &p.s, {});
    w.Refresh();
    QWidget* v = w.layoutView;
    const auto input = [&](const QString& name) -> QWidget* {
        if (chk* c = boxOf(v, name))
            return c;
        if (cbo* c = comboOf(v, name))
            return c;
        return boxNamed(v, name);
    };
    const QList<QPair<QString, QString>> steps = {
        {"Chklbl56", "Chklbl62"},   // a line of the works across both blocks
        {"Chklbl62", "Chklbl2"},
        {"Chklbl2", "Chklbl57"},    // then the next line, from the left
        {"Chklbl61", "Cbolbl12"},   // from the last works to the technical table, row 1 from its kind
        {"Txt35", "Cbolbl13"},      // the row's last cell, then its consumption
        {"Cbolbl13", "Cbolbl1"},    // and on to row 2
        {"Chklbl1", "Txt68"},       // a device, then its power
        {"Txt68", "Chklbl12"},      // then the device beside it
        {"Chklbl12", "Txt62"},
        {"Txt62", "Chklbl3"},       // and the next line, from the left
        {"Txt67", "Chklbl11"},      // the last device of the left column has no power cell
    };
    for (const auto& [from, to] : steps) {
        QWidget* a = input(from);
        QVERIFY2(a && input(to), qPrintable(from + " / " + to));
        QVERIFY2(tabAfter(a) == input(to), qPrintable(QStringLiteral("nach %1 kommt %2").arg(from, tabAfter(a)->objectName())));
    }
}

void TestOperatorFormsG::form37ListsThePowerCellsOddSlotsFirst()
{
    // After "2. Seite" the file lists the power cells MITTEL071 to MITTEL081 first, then MITTEL070 to MITTEL080.
    const Layout* l = form(37);
    QVERIFY(l);
    QList<int> slotOrder;
    int page2 = -1;
    for (int i = 0; i < l->members.size(); ++i) {
        const Member& m = l->members[i];
        if (m.kind == MemberKind::Lbl && m.caption == QLatin1String("2. Seite"))
            page2 = i;
        const int slot = m.binding.startsWith(QLatin1String("INDI.MITTEL")) ? m.binding.mid(11).toInt() : 0;
        if (slot >= 70 && slot <= 81) {
            QVERIFY2(page2 >= 0, qPrintable(m.name));
            slotOrder << slot;
        }
    }
    QCOMPARE(slotOrder, (QList<int>{71, 73, 75, 77, 79, 81, 70, 72, 74, 76, 78, 80}));
    QVERIFY(l->tabByPlacement);
}

void TestOperatorFormsG::noBoxClearsAnotherAndNothingIsCopied()
{
    Project p;
    p.form(36);
    Cursor* indi = p.s.cursor("INDI");
    indi->replaceAll({{"MITTEL006", "Nehmer, Nora"}, {"MITTEL009", "Hauptweg 1"}, {"MITTEL028", "Nutzer, Nils"}});
    FormWindow w(*formWindowInfo(36), &p.s, {});
    w.Refresh();
    QWidget* v = w.layoutView;
    for (const char* name : {"Chklbl64", "Chklbl65", "Chklbl1", "Chklbl3", "Chklbl2", "Chklbl42", "Chklbl41"})
        QTest::mouseClick(boxOf(v, name), Qt::LeftButton, {}, QPoint(4, 4));
    for (const char* slot : {"LOG012", "LOG013", "LOG017", "LOG018", "LOG001", "LOG002", "LOG003"})
        QVERIFY2(p.indi(slot).toBool(), slot);
    // "entspricht Anschlussnehmer" copies nothing: the user's block keeps what was typed, the rest stays empty.
    QCOMPARE(p.indi("MITTEL028").toString(), QStringLiteral("Nutzer, Nils"));
    QCOMPARE(p.indi("MITTEL031").toString().trimmed(), QString());
    QCOMPARE(textOf(v, "Txtlbl36"), QString());
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDNAME").toString(), QStringLiteral("Altbesitz"));  // no landowner either
    // Ticking "Strom" adds no form to the project.
    Cursor* all = p.s.openTable("INDI", "ALL_INDI");
    int forms = 0;
    for (all->goTop(); !all->eof(); all->skip())
        forms += all->value("ID_PROJ").toInt() == p.pj ? 1 : 0;
    QCOMPARE(forms, 1);
    // The text slots take any text: a word as the postcode, a birth date as typed.
    type(boxNamed(v, "Txtlbl76"), "ohne PLZ");
    type(boxNamed(v, "Txtlbl77"), "irgendwann 1970");
    QCOMPARE(p.indi("MITTEL011").toString(), QStringLiteral("ohne PLZ"));
    QCOMPARE(p.indi("MITTEL008").toString(), QStringLiteral("irgendwann 1970"));
}

void TestOperatorFormsG::siteIsSharedButSupplementIsEachFormsOwn()
{
    Project p;
    const int f37 = p.form(37);
    p.form(36);
    {
        FormWindow w(*formWindowInfo(36), &p.s, {});
        w.Refresh();
        type(boxNamed(w.layoutView, "Txtlbl19"), "Elbufer 7");
        type(boxNamed(w.layoutView, "Txtlbl22"), "Neustadt");
        type(boxNamed(w.layoutView, "Txtlbl6"), "Hinterhaus");
    }
    QCOMPARE(p.s.cursor("PJ")->value("OBJEKTSTRASSE").toString(), QStringLiteral("Elbufer 7"));
    QCOMPARE(p.s.cursor("PJ")->value("OBJEKTBAUGEBIET").toString(), QStringLiteral("Neustadt"));
    QCOMPARE(p.s.cursor("PJ")->value("OBJEKTORTSTEIL").toString().trimmed(), QString());
    p.s.cursor("INDI")->seek(f37, "ID");
    FormWindow w(*formWindowInfo(37), &p.s, {});
    w.Refresh();
    QCOMPARE(textOf(w.layoutView, "Txtlbl19"), QStringLiteral("Elbufer 7"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl22"), QStringLiteral("Neustadt"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl6"), QString());  // form 37 keeps its own supplement
    QVERIFY(boxNamed(w.layoutView, "Txtlbl19")->isEnabled());
    QVERIFY(!boxNamed(w.layoutView, "Txtlbl11")->isEnabled());  // the installer is shown only
}

void TestOperatorFormsG::form32LandownerIsTheProjectsAndPartiesShowEmptyWithoutRecord()
{
    Project p;
    p.s.cursor("PJ")->replace("KV_KNUEPF", 0);  // a project without a customer
    p.s.cursor("PJ")->goTop();
    p.form(32);
    FormWindow w(*formWindowInfo(32), &p.s, {});
    w.Refresh();
    QWidget* v = w.layoutView;
    for (const char* name : {"Txtlbl2", "Txtlbl71", "Txtlbl19", "Txtlbl21", "Txtlbl7", "Txtlbl48", "Txtlbl47", "Txtlbl46",
                             "Txtlbl45", "Txtlbl52", "Txtlbl68", "Txtlbl49", "Txtlbl51"}) {
        QVERIFY2(textOf(v, name).isEmpty(), name);
        QVERIFY2(!boxNamed(v, name)->isEnabled(), name);
    }
    QCOMPARE(textOf(v, "Txtlbl78"), QStringLiteral("Altbesitz"));
    type(boxNamed(v, "Txtlbl78"), "Eva Eigner");
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDNAME").toString(), QStringLiteral("Eva Eigner"));
    // A form left all empty is taken as it is: nothing marked, nothing asked.
    QCOMPARE(w.netDepth(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestOperatorFormsG::form34InstallerPickerWorksByMouseAndTabPassesOver()
{
    Project p;
    const int other = p.add("INST", {{"NAME", "Solar Sonne"}, {"ORT", "Lichtenau"}, {"TEL", "07 55"},
                                     {"MAIL", "sonne@example.de"}, {"STRASSE", "Nicht gezeigt 1"}});
    const int sibling = p.form(37, p.inst);
    const int own = p.form(34);
    FormWindow w(*formWindowInfo(34), &p.s, {});
    w.Refresh();
    QWidget* v = w.layoutView;
    for (const char* name : {"Txtlbl48", "Txtlbl45", "Txtlbl52", "Txtlbl68"})
        QVERIFY2(textOf(v, name).isEmpty(), name);
    QVariantMap passed;
    int hand = 0;
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        passed = param;
        passed.insert("role", int(role));
        QVariantMap back = param;
        if (hand)
            back.insert("IN_KNUEPF", hand);
        return back;
    };
    auto* button = v->findChild<cmd*>("Cmd1");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);  // cancelled: the key stays 0
    QCOMPARE(passed.value("IN_KNUEPF").toInt(), 0);
    QCOMPARE(passed.value("role").toInt(), int(PickerRole::Installer));
    QCOMPARE(p.indi("ID_INST").toInt(), 0);
    hand = other;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(p.indi("ID_INST").toInt(), other);
    QCOMPARE(textOf(v, "Txtlbl48"), QStringLiteral("Solar Sonne"));
    QCOMPARE(textOf(v, "Txtlbl45"), QStringLiteral("Lichtenau"));
    QCOMPARE(textOf(v, "Txtlbl52"), QStringLiteral("07 55"));
    QCOMPARE(textOf(v, "Txtlbl68"), QStringLiteral("sonne@example.de"));
    QCOMPARE(w.netDepth(), 0);
    // Tab goes from the site's town past the installer block and its button to the power data.
    QVERIFY(!(button->focusPolicy() & Qt::TabFocus));
    QCOMPARE(tabAfter(boxNamed(v, "Txt2")), boxNamed(v, "Txtlbl4"));
    // The project's other form keeps its own installer.
    Cursor* indi = p.s.cursor("INDI");
    indi->seek(sibling, "ID");
    QCOMPARE(indi->value("ID_INST").toInt(), p.inst);
    indi->seek(own, "ID");
}

void TestOperatorFormsG::printedFormsReadBack_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("installer");
    QTest::newRow("form 32") << 32 << 1 << true << true;
    QTest::newRow("form 34") << 34 << 1 << true << true;
    QTest::newRow("form 36") << 36 << 2 << false << false;
    QTest::newRow("form 37") << 37 << 2 << false << true;
}

void TestOperatorFormsG::printedFormsReadBack()
{
    QFETCH(int, n);
    QFETCH(int, pages);
    QFETCH(bool, customer);
    QFETCH(bool, installer);
    Project p;
    p.form(n, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    const Layout* l = form(n);
    // A typed value in the first and last text slot the form binds, the remarks and a project field.
    QStringList typed;
    Cursor* indi = p.s.cursor("INDI");
    QStringList fields;
    for (const Member& m : l->members)
        if (m.bindingTable() == QLatin1String("INDI") && (m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Txt || m.kind == MemberKind::Edt))
            fields << m.bindingField();
    fields.sort();
    for (const QString& slot : {fields.first(), fields.last(), QStringLiteral("MITTEL002")}) {
        const QString value = QStringLiteral("W-%1").arg(slot);
        indi->replace(slot, value);
        typed << value;
    }
    p.s.cursor("PJ")->replace("OBJEKTORT", "Objektstadt");
    typed << "Objektstadt";
    if (customer)
        typed << "Musterfrau";
    if (installer)
        typed << "Elektro Blitz";
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    const PaintResult r = writeLayoutPdf(*l, p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, pages);
    QString text;
    for (int page = 1; page <= pages; ++page)
        text += pageText(pdf, page);
    for (const QString& value : typed)
        QVERIFY2(pdfShows(text, value), qPrintable(value));
    QVERIFY(!text.contains(QStringLiteral("ausw")));  // buttons are not printed
    QVERIFY(!text.contains(QStringLiteral("Netze Süd GmbH")));  // no grid operator on these forms
    if (!customer)
        QVERIFY(!text.contains(QStringLiteral("Musterfrau")));
    if (pages == 2) {
        QVERIFY(!pageText(pdf, 1).contains(QStringLiteral("2. Seite")));
        QVERIFY(pageText(pdf, 2).contains(QStringLiteral("2. Seite")));
    }
}

QTEST_MAIN(TestOperatorFormsG)
#include "tst_operatorforms_g.moc"
