// Operator forms 9, 14, 33 and 35: what each layout binds, its fixed texts, pickers and window,
// form 35's price calculation as a table and in its window, and each form read back from its
// printed PDF.
#include "layoutproject.h"
#include "operatorforms.h"
#include "slots_operator_e.h"

#include "dialogs.h"
#include "engine.h"
#include "form35.h"
#include "formwindow.h"
#include "money.h"
#include "oapp.h"
#include "painter.h"

#include <QLabel>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>

using namespace talvika;
using namespace talvika::test;

using Quantities = QMap<int, int>;  // row -> quantity
using Amounts = QMap<int, QString>;  // row -> amount shown

namespace {

// The rows of the tests that run over all forms of this group are made from this list.
const QList<int> kForms = {9, 14, 33, 35};


// Pads to three digits to build member names: three(7) is "007", which gives txt007 for a price
// and sum007 for a line sum. sum000 is the total.
QString three(int i) { return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')); }

// Form 35's quantity boxes by row.
const QStringList kQuantityBoxes = {"Txt5", "Txt6", "Txt7", "Txt8", "Txt9", "Txt10", "Txt14", "Txt15", "Txt16", "Txt17", "Txt18", "Txt20"};

} // namespace

// Each test that needs records builds its own Project. State that outlives a test is reset: the
// picker opener in init(), the desktop opener by the one test that replaces it, and the recorded
// dialogs before they are checked.
class TestOperatorFormsE : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    // Runs before every test and data row, so an opener set by one test is not called by the next
    // one after its captured locals are gone.
    void init() { LayoutView::pickerOpener = m_defaultPicker; }
    void eachFormBindsWhatItsFormLists_data();
    void eachFormBindsWhatItsFormLists();
    // Qt Test looks for a slot with the test's name plus _data, so this one passes on the rows for
    // all four forms.
    void everyFixedTextIsALabel_data() { eachFormBindsWhatItsFormLists_data(); }
    void everyFixedTextIsALabel();
    void pickersAndWindows_data();
    void pickersAndWindows();
    void valueListsAsListed_data();
    void valueListsAsListed();
    void quantitiesReadAsNumbers_data();
    void quantitiesReadAsNumbers();
    void priceCalculation_data();
    void priceCalculation();
    void fixedPricesAreTheLayoutsBoxes();
    void form35WindowRecomputes();
    void form35TotalIsWrittenOnlyWhenItChanges();
    void form35MaskedBoxesKeepWhatIsTyped_data();
    void form35MaskedBoxesKeepWhatIsTyped();
    void form35ContactLinkIsASetting();
    void operatorBlocksShowWhatTheOfficeEntered_data();
    void operatorBlocksShowWhatTheOfficeEntered();
    void form33KeepsAStoredOldMeterCode();
    void form33LandownerIsShownOnly();
    void printedFormsReadBack_data();
    void printedFormsReadBack();
    void form35PrintsTheSameSums();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestOperatorFormsE::eachFormBindsWhatItsFormLists_data()
{
    QTest::addColumn<int>("n");
    for (int n : kForms)
        QTest::addRow("form %d", n) << n;
}

// Checks two things for each form: which bound members may be edited, and whether the bindings
// with their kinds and captions are those listed in kOperatorSlotsE.
void TestOperatorFormsE::eachFormBindsWhatItsFormLists()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    QStringList expected;
    for (const OperatorSlotRowE& r : kOperatorSlotsE)
        if (r.form == n)
            expected << bindingLine(QString::fromUtf8(r.binding), QString::fromUtf8(r.kind), QString::fromUtf8(r.caption));
    for (const Member& m : l->members) {
        if (!m.isBound())
            continue;
        // Customer, grid operator, installer, computed texts and the display-only landowner
        // block of form 33 are shown only; form 35's total is the window's, its typed net
        // price always enabled.
        bool shownOnly = m.isComputed() || QStringList{"KV", "KP", "INST"}.contains(m.bindingTable());
        // Only on form 33 are these project fields locked, so the condition names the form as well
        // as the bindings.
        if (n == 33 && QStringList{"PJ.GRUNDNAME", "PJ.GRUNDSTRASSE", "PJ.GRUNDPLZ", "PJ.GRUNDORT", "PJ.GRUNDTEL",
                                   "PJ.GRUNDMAIL", "PJ.REGISTER"}.contains(m.binding))
            shownOnly = true;
        // NUM002 holds the total that the window calculates. A typed value would be overwritten by
        // the next calculation.
        if (n == 35 && m.binding == QLatin1String("INDI.NUM002"))
            shownOnly = true;
        // An unset edStatus counts as 1, an ordinary editable box. The check below works in both
        // directions: a member that should be shown only must have -1, and no other member may
        // have it.
        const int status = m.edStatus.value_or(1);
        if (n == 35 && m.binding == QLatin1String("INDI.NUM001"))
            QCOMPARE(status, 2);
        else
            QVERIFY2(shownOnly == (status == -1), qPrintable(m.name));
    }
    // The helper returns the differences as text; an empty one means that layout and table agree.
    const QString differ = bindingsDiffer(*l, expected);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    for (const Member& m : l->members)
        QVERIFY2(!m.isCheck() || m.group == 0, qPrintable(m.name));  // every box stands alone
}

void TestOperatorFormsE::everyFixedTextIsALabel()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    QMap<QString, int> expected;
    // A caption can occur on several labels, so the counts are added up per text and the number of
    // labels is compared, not just whether the text is there.
    for (const OperatorLabelRowE& r : kOperatorLabelsE)
        if (r.form == n)
            expected[QString::fromUtf8(r.caption)] += r.count;
    const QString differ = labelsDiffer(*l, expected);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
}

void TestOperatorFormsE::pickersAndWindows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("pickers");
    QTest::addColumn<QStringList>("skippedByTab");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("memberName");
    QTest::addColumn<int>("frames");
    // The member name is written out in every row because it follows no single rule: form 9 has a
    // 1 added, form 35 does not. The picker names are given in sorted order, as the test sorts
    // what it finds.
    QTest::newRow("9") << 9 << QStringList{"Cmd1", "Cmd2", "cmdFilter"} << QStringList{} << "frmIndividual_9" << "Conindividual_91" << 20;
    // On form 14 the Tab key passes over two of the three pickers; they remain usable by mouse,
    // which the test tries at its end.
    QTest::newRow("14") << 14 << QStringList{"Cmd1", "Cmd2", "cmdFilter"} << QStringList{"Cmd1", "Cmd2"} << "frmIndividual_14"
                        << "Conindividual_141" << 15;
    // Form 33 uses the window name of form 29 and has no button for a grid operator.
    QTest::newRow("33") << 33 << QStringList{"Cmd2", "cmdFilter"} << QStringList{} << "frmIndividual_29" << "Conindividual_331" << 18;
    QTest::newRow("35") << 35 << QStringList{"cmdFilter"} << QStringList{} << "frmIndividual_35" << "Conindividual_35" << 20;
}

// Goes through the layout once to collect buttons and frames, then opens the window and compares
// its names and header with the window info.
void TestOperatorFormsE::pickersAndWindows()
{
    QFETCH(int, n);
    QFETCH(QStringList, pickers);
    QFETCH(QStringList, skippedByTab);
    QFETCH(QString, formName);
    QFETCH(QString, memberName);
    QFETCH(int, frames);
    const Layout* l = form(n);
    QVERIFY(l);
    // The name of a button alone decides its caption and its role. A button with an unknown name
    // would get an empty caption from the lookup and fail the comparison.
    const QMap<QString, QPair<QString, PickerRole>> standard = {
        {"cmdFilter", {"Kunde auswählen", PickerRole::Customer}},
        {"Cmd1", {"NB auswählen", PickerRole::GridOperator}},
        {"Cmd2", {"Installateur auswählen", PickerRole::Installer}},
    };
    const QMap<PickerRole, QString> pictures = {{PickerRole::Customer, "people_kunden16.png"},
                                                {PickerRole::GridOperator, "people_sonstige16.png"},
                                                {PickerRole::Installer, "bob_klein.png"}};
    QStringList found, skipped;
    int shapes = 0;
    for (const Member& m : l->members) {
        if (m.kind == MemberKind::Shp) {
            ++shapes;
            QVERIFY(m.labelCaption.isEmpty());
        }
        if (m.kind != MemberKind::Cmd)
            continue;
        found << m.name;
        QCOMPARE(m.caption, standard.value(m.name).first);
        QCOMPARE(m.picker, standard.value(m.name).second);
        QCOMPARE(m.picture, pictures.value(m.picker));
        if (!m.tabStop)
            skipped << m.name;
    }
    // Upper case sorts before lower case here, so the result is Cmd1, Cmd2, cmdFilter, as in the
    // data rows.
    found.sort();
    skipped.sort();
    QCOMPARE(found, pickers);
    QCOMPARE(skipped, skippedByTab);
    QCOMPARE(shapes, frames);
    Project p;
    p.form(n);
    const FormWindowInfo* info = formWindowInfo(n);
    FormWindow w(*info, &p.s, info->text);
    QCOMPARE(w.Name(), formName);
    QVERIFY(w.layoutView);
    QCOMPARE(w.layoutView->objectName(), memberName);
    QCOMPARE(w.lblHeader->text(), info->text);
    QVERIFY(!info->noResize);  // scaled with its window
    // A picker the Tab key passes over still works by mouse.
    for (const QString& name : skippedByTab) {
        auto* button = w.layoutView->findChild<cmd*>(name);
        QVERIFY(!(button->focusPolicy() & Qt::TabFocus));
        bool opened = false;
        // Notes that it was called and returns the parameters unchanged, so the click is proved
        // without choosing anyone.
        LayoutView::pickerOpener = [&](PickerRole, const QVariantMap& param, QWidget*) {
            opened = true;
            return param;
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(opened);
    }
}

void TestOperatorFormsE::valueListsAsListed_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("values");
    // This list has no empty first item, so item 0 is a real reason and is stored as written.
    QTest::newRow("35 reason") << 35 << "INDI.LANG002"
                               << "Einbau BHKW,Einbau PV-Anlage,Umbau mechan. auf elektron. Zähler,Umbau Wechsel- auf Drehstromzähler,"
                                  "Versetzung Zählerschrank,Zählverfahrenwechsel";
    for (int k = 1; k <= 4; ++k)
        QTest::addRow("14 kind %d", k) << 14 << QStringLiteral("INDI.KURZ%1").arg(k, 3, 10, QLatin1Char('0')) << ",a,b,c,d,e";
    for (int k = 1; k <= 12; ++k)
        QTest::addRow("9 meter %d", k) << 9 << QStringLiteral("INDI.KURZ%1").arg(k, 3, 10, QLatin1Char('0')) << ",ET,DT,VRZ ET,VRZ DT,MW,TSG,EZ";
    // The five lists repeat for each of three rows. Slot 8, for example, is row 2, position 3,
    // because (8 - 1) / 5 + 1 = 2 and (8 - 1) % 5 + 1 = 3.
    const QStringList lists33 = {",a,b,c,d,e,f", ",WS,MZ,MW,ZFZ,mME,DS,LGZ,SG,EZ,iMsys", ",WS,MZ,MW,ZFZ,mME,DS,LGZ,SG,EZ,iMsys",
                                 ",a,b,c,d,e,f", ",3P,BKE"};
    for (int slot = 1; slot <= 15; ++slot)
        QTest::addRow("33 row %d position %d", (slot - 1) / 5 + 1, (slot - 1) % 5 + 1)
            << 33 << QStringLiteral("INDI.KURZ%1").arg(slot, 3, 10, QLatin1Char('0')) << lists33[(slot - 1) % 5];
}

// Compares the items the combo really offers, then chooses two of them and reads the record after
// each.
void TestOperatorFormsE::valueListsAsListed()
{
    QFETCH(int, n);
    QFETCH(QString, binding);
    QFETCH(QString, values);
    Project p;
    p.form(n);
    FormWindow w(*formWindowInfo(n), &p.s, {});
    w.Refresh();
    // The combo is found through its binding, so the rows need no control names.
    const QString name = bindersOf(w.layoutView->layout(), binding).value(0);
    auto* combo = w.layoutView->findChild<cbolbl*>(name);
    QVERIFY2(combo, qPrintable(binding));
    QStringList items;
    for (int i = 0; i < combo->Cbo1->count(); ++i)
        items << combo->Cbo1->itemText(i);
    // Joining the items with commas rebuilds the list as it is written in the layout, including
    // the empty first item that shows as a leading comma.
    QCOMPARE(items.join(QLatin1Char(',')), values);
    // The first item is stored as written; a list with an empty first item sets the slot back to blank.
    combo->Cbo1->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand.
    Q_EMIT combo->Cbo1->activated(1);
    // mid(5) cuts off "INDI." and leaves the field name.
    QCOMPARE(p.indi(binding.mid(5)).toString(), items[1]);
    combo->Cbo1->setCurrentIndex(0);
    Q_EMIT combo->Cbo1->activated(0);
    // Trimmed because an emptied field may come back as blanks.
    QCOMPARE(p.indi(binding.mid(5)).toString().trimmed(), items[0]);
}

// A quantity is the run of digits after any leading blanks. What follows the digits is ignored, so
// "3 Stück" is 3, while a letter or a sign in front makes it 0. The reader accepts more than the
// one digit that the box lets through, since a record may hold older text.
void TestOperatorFormsE::quantitiesReadAsNumbers_data()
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

void TestOperatorFormsE::quantitiesReadAsNumbers()
{
    QFETCH(QString, slot);
    QFETCH(int, quantity);
    QCOMPARE(form35::quantityOf(slot), quantity);
}

// Net prices are given in cents, so 1234 means 12,34. The texts are in German notation, with a
// point for thousands and a comma for the cents.
void TestOperatorFormsE::priceCalculation_data()
{
    QTest::addColumn<Quantities>("quantities");  // row -> quantity
    QTest::addColumn<qint64>("net12");                // cents
    QTest::addColumn<Amounts>("sums");     // row -> line sum shown, every other 0,00
    QTest::addColumn<QString>("gross12");
    QTest::addColumn<QString>("total");
    QTest::newRow("new record") << Quantities{} << qint64(0) << Amounts{} << "0,00" << "0,00";
    // 2 x 116,62 = 233,24, and with 355,81 the total is 589,05.
    QTest::newRow("2 x row 1, 1 x row 6") << Quantities{{1, 2}, {6, 1}} << qint64(0)
                                          << Amounts{{1, "233,24"}, {6, "355,81"}} << "0,00" << "589,05";
    QTest::newRow("row 12 net 100 x 3") << Quantities{{12, 3}} << qint64(10000) << Amounts{{12, "357,00"}}
                                        << "119,00" << "357,00";
    // The line is rounded from net times quantity, not from the rounded unit price: 12,34 x 3 x
    // 1,19 = 44,0538 gives 44,05, whereas 3 x 14,68 would give 44,04.
    QTest::newRow("row 12 net 12,34 x 3") << Quantities{{12, 3}} << qint64(1234) << Amounts{{12, "44,05"}}
                                          << "14,68" << "44,05";
    // The same rule with the smallest price: 0,09 x 1,19 = 0,1071 gives 0,11, although the unit
    // price rounds to 0,01 and nine of those would make 0,09.
    QTest::newRow("row 12 net 0,01 x 9") << Quantities{{12, 9}} << qint64(1) << Amounts{{12, "0,11"}}
                                         << "0,01" << "0,11";
    // Without a quantity the gross unit price of row 12 stays at 0,00 too, even though a net price
    // is there.
    QTest::newRow("row 12 quantity 0") << Quantities{} << qint64(10000) << Amounts{} << "0,00" << "0,00";
    QTest::newRow("row 12 net 0") << Quantities{{12, 3}} << qint64(0) << Amounts{} << "0,00" << "0,00";
    QTest::newRow("9 x row 6") << Quantities{{6, 9}} << qint64(0) << Amounts{{6, "3.202,29"}} << "0,00" << "3.202,29";
    Quantities sevens;
    Amounts sevenSums = {{1, "816,34"}, {2, "1.149,54"}, {3, "574,77"},  {4, "816,34"},  {5, "1.191,19"}, {6, "2.490,67"},
                                    {7, "1.382,78"}, {8, "816,34"}, {9, "574,77"}, {10, "816,34"}, {11, "816,34"}};
    // Fills the eleven rows with a fixed price. Row 12 is left out, as it needs a net price of its
    // own.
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

// Runs the calculation without a window or a record: quantities and a net price go in, and the
// texts for the boxes come out.
void TestOperatorFormsE::priceCalculation()
{
    QFETCH(Quantities, quantities);
    QFETCH(qint64, net12);
    QFETCH(Amounts, sums);
    QFETCH(QString, gross12);
    QFETCH(QString, total);
    // The braces set every quantity to zero, so only the rows named in the data count. Rows are
    // numbered from 1, the array from 0.
    std::array<int, form35::kRows> q{};
    for (auto it = quantities.begin(); it != quantities.end(); ++it)
        q[it.key() - 1] = it.value();
    const QHash<QString, QString> texts = form35::boxTexts(form35::calculate(q, net12));
    // A row without an entry in sums must show "0,00", so a quantity that ends up in the wrong
    // line is noticed as well.
    for (int r = 1; r <= 12; ++r)
        QVERIFY2(texts.value("sum" + three(r)) == sums.value(r, "0,00"),
                 qPrintable(QStringLiteral("Zeile %1: %2").arg(r).arg(texts.value("sum" + three(r)))));
    QCOMPARE(texts.value("txt012"), gross12);
    QCOMPARE(texts.value("sum000"), total);
}

void TestOperatorFormsE::fixedPricesAreTheLayoutsBoxes()
{
    // The calculation's gross prices are those the form shows, and each is its net plus 19 % to the cent.
    const Layout* l = form(35);
    QVERIFY(l);
    const QStringList net = {"Txt11", "Txt21", "Txt24", "Txt27", "Txt30", "Txt33", "Txt36", "Txt39", "Txt42", "Txt45", "Txt48"};
    // Index i stands for row i + 1: the first price belongs to txt001, sum001 and the net box
    // Txt11.
    for (int i = 0; i < 11; ++i) {
        const form35::FixedPrice price = form35::fixedPrices()[i];
        QCOMPARE(l->member("txt" + three(i + 1))->fixedValue, money::germanCents(price.gross));
        QCOMPARE(l->member(net[i])->fixedValue, money::germanCents(price.net));
        // Whole cents throughout; the 50 makes the division round to the nearest cent. For a net
        // price of 16600 this is 1975450 / 100 = 19754, that is 197,54.
        QCOMPARE(price.gross, (price.net * 119 + 50) / 100);
        // Fixed net prices and line sums are shown only, so nobody can type an amount that the
        // calculation would not use.
        QCOMPARE(l->member(net[i])->edStatus.value_or(1), -1);
        QCOMPARE(l->member("sum" + three(i + 1))->edStatus.value_or(1), -1);
    }
    QStringList plain;  // frames without the section colour
    for (const Member& m : l->members)
        if (m.kind == MemberKind::Shp) {
            QCOMPARE(m.border.value_or(1), 2);
            // A frame without any colour also differs from this one and is counted as plain.
            if (m.labelBackColor != QColor(255, 255, 225))
                plain << m.name;
        }
    QCOMPARE(plain, (QStringList{"Shp2", "Shp9"}));
    QCOMPARE(form35::fixedPrices()[6].net, 16600);  // row 7, the control pulse set-up
    QVERIFY(l->member("Lbl27")->caption.contains("Steuerimpulsweitergabe"));
}

// One long sequence in a single window, where every step builds on the amounts left by the one
// before. A step moved or removed changes the totals expected after it.
void TestOperatorFormsE::form35WindowRecomputes()
{
    Project p;
    p.form(35);
    FormWindow w(*formWindowInfo(35), &p.s, formWindowInfo(35)->text);
    w.Refresh();
    LayoutView* v = w.layoutView;
    auto shown = [&](const QString& name) { return boxNamed(v, name)->text(); };
    // A new record must show zeros in all twelve lines and not empty boxes.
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
    // The total is written into the record as well as shown, so that later readers of NUM002 see
    // the same sum.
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
    // 589,05 from the first two rows plus 357,00 from row 12.
    QCOMPARE(shown("sum000"), QStringLiteral("946,05"));
    // Clearing a quantity lowers the total at once.
    txt* first = boxNamed(v, "Txt5");
    // The window is not shown in this test, so the box cannot be relied on to lose a real focus.
    // editingFinished is therefore emitted by hand after the text is deleted.
    first->setFocus();
    first->selectAll();
    QTest::keyClick(first, Qt::Key_Delete);
    first->clearFocus();
    Q_EMIT first->editingFinished();
    QCOMPARE(shown("sum001"), QStringLiteral("0,00"));
    // 946,05 less the 233,24 of row 1.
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
    // 9999,99 x 9 x 1,19 = 107099,8929, rounded to 107.099,89. Together with the 11.445,42 of the
    // other rows this makes 118.545,31.
    QCOMPARE(shown("sum012"), QStringLiteral("107.099,89"));
    QCOMPARE(shown("sum000"), QStringLiteral("118.545,31"));
    for (const QString name : {"sum012", "sum000", "txt012"}) {
        txt* box = boxNamed(v, name);
        // Measures the text in the font of the box and keeps 4 pixels in reserve, so that the
        // largest amounts are not cut off.
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= box->contentsRect().width() - 4, qPrintable(name));
    }
    // Display-only boxes take no typing.
    for (const QString name : {"sum001", "sum000", "txt001", "txt012", "Txt11"})
        QVERIFY2(boxNamed(v, name)->isReadOnly() || !boxNamed(v, name)->isEnabled(), qPrintable(name));
    // A customer chosen with the picker recomputes too (and a stale stored total is mended).
    p.s.cursor("INDI")->replace("NUM002", 1.0);
    LayoutView::pickerOpener = [&](PickerRole, const QVariantMap& param, QWidget*) { return param; };
    QTest::mouseClick(v->findChild<cmd*>("cmdFilter"), Qt::LeftButton);
    QCOMPARE(p.indi("NUM002").toDouble(), 118545.31);
}

void TestOperatorFormsE::form35MaskedBoxesKeepWhatIsTyped_data()
{
    // keys: '#' is the keypad's point, '<' Backspace; '>' first puts the caret at the end
    // instead of selecting everything.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("after");
    // An invalid variant means that nothing is stored before the window opens.
    const QVariant none;
    QTest::newRow("thousands point and comma") << "num012" << none << "1.500,00" << "1500,00" << QVariant(1500.0);
    QTest::newRow("thousands point with cents") << "num012" << none << "1.234,56" << "1234,56" << QVariant(1234.56);
    // A point followed by three digits separates thousands; followed by fewer it is a decimal
    // point, as the next row shows.
    QTest::newRow("thousands point alone") << "num012" << none << "1.500" << "1500,00" << QVariant(1500.0);
    QTest::newRow("point before two digits is decimal") << "num012" << none << "12.5" << "12,50" << QVariant(12.5);
    // The keypad's point is a comma from the start, so the three digits after it do not turn it
    // into a thousands point, and the third decimal is refused.
    QTest::newRow("keypad point is the comma") << "num012" << none << "1#500" << "1,50" << QVariant(1.5);
    QTest::newRow("stored amount is shown editable") << "num012" << QVariant(1234.5) << "" << "1234,50" << QVariant(1234.5);
    QTest::newRow("edit of a stored amount") << "num012" << QVariant(1234.5) << "1.234,90" << "1234,90" << QVariant(1234.9);
    QTest::newRow("letters refused key by key") << "num012" << QVariant(1234.5) << "1.234,50abc" << "1234,50" << QVariant(1234.5);
    QTest::newRow("fifth integer digit refused") << "num012" << none << "12345" << "1234,00" << QVariant(1234.0);
    // Read as thousands this would be 12345, one integer digit too many. The point therefore stays
    // decimal, and the 5 is refused as a third decimal.
    QTest::newRow("fifth digit through a point refused") << "num012" << none << "12.345" << "12,34" << QVariant(12.34);
    QTest::newRow("third decimal refused") << "num012" << none << "1,239" << "1,23" << QVariant(1.23);
    // Backspace takes the 7 away and leaves 12345,6, which is filled up to two decimals on leaving
    // the box. The integer part keeps its five digits.
    QTest::newRow("beyond the mask: shown whole, an edit kept") << "num012" << QVariant(12345.67) << "><" << "12345,60"
                                                               << QVariant(12345.6);
    QTest::newRow("beyond the mask: no more digits") << "num012" << QVariant(12345.67) << ">8" << "12345,67" << QVariant(12345.67);
    // The stored 5.0 must be replaced by zero, not kept.
    QTest::newRow("a lone comma is nothing") << "num012" << QVariant(5.0) << "," << "0,00" << QVariant(0.0);
    // The type of the last column also picks the comparison: a number for num012, a text for the
    // quantity box.
    QTest::newRow("quantity takes one digit") << "Txt5" << none << "12" << "1" << QVariant("1");
    QTest::newRow("quantity refuses a letter") << "Txt5" << none << "x" << "" << QVariant("");
}

// Sends the keys one at a time to a window that has the real focus, because the rules apply to
// each key and to leaving the box.
void TestOperatorFormsE::form35MaskedBoxesKeepWhatIsTyped()
{
    QFETCH(QString, box);
    QFETCH(QVariant, stored);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QVariant, after);
    // Clears messages recorded by earlier tests, so the last check sees only those of this row.
    Dialogs::clear();
    Project p;
    p.form(35);
    // num012 is bound to NUM001; the only other box used in the rows, Txt5, is bound to KURZ001.
    const QString field = box == QLatin1String("num012") ? QStringLiteral("NUM001") : QStringLiteral("KURZ001");
    if (stored.isValid())
        QVERIFY(p.s.cursor("INDI")->replace(field, stored));
    FormWindow w(*formWindowInfo(35), &p.s, {});
    w.show();
    w.activateWindow();
    // Without an active window the focus would not really move, and leaving the box would not
    // store anything.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Refresh();
    txt* t = boxNamed(w.layoutView, box);
    t->setFocus();
    // With the caret at the end the keys add to the stored amount. In the other case everything is
    // selected and the first accepted key replaces it.
    if (keys.startsWith(QLatin1Char('>'))) {
        t->end(false);
        keys = keys.mid(1);
    } else {
        t->selectAll();
    }
    for (QChar c : keys) {
        // The keypad modifier is what tells this point from the one on the main keyboard, which
        // arrives through the last branch.
        if (c == QLatin1Char('#'))
            QTest::sendKeyEvent(QTest::Click, t, Qt::Key_Period, QStringLiteral("."), Qt::KeypadModifier);
        else if (c == QLatin1Char('<'))
            QTest::keyClick(t, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, t, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Left as a user leaves it: the next box takes the focus, nothing is emitted by hand.
    boxNamed(w.layoutView, box == QLatin1String("Txt5") ? QStringLiteral("Txt6") : QStringLiteral("Txt5"))->setFocus();
    // Makes sure the box was really left; otherwise the text compared next could be an edit still
    // in progress.
    QVERIFY(!t->hasFocus());
    QCOMPARE(t->text(), shown);
    if (after.typeId() == QMetaType::Double)
        QCOMPARE(p.indi(field).toDouble(), after.toDouble());
    else
        QCOMPARE(p.indi(field).toString().trimmed(), after.toString());
    QVERIFY(Dialogs::shown().isEmpty());  // the form has no messages
}

// Opening the form may correct a stale total once. After that, showing the record again must not
// write to it, or just looking at a form would count as a change.
void TestOperatorFormsE::form35TotalIsWrittenOnlyWhenItChanges()
{
    Project p;
    p.form(35);
    Cursor* indi = p.s.cursor("INDI");
    indi->replaceAll({{"KURZ001", "2"}, {"KURZ006", "1"}, {"NUM002", 12.5}});  // a stale total
    {
        // The first window is closed at the end of this block, so the second one starts from a
        // record that is already right.
        FormWindow w(*formWindowInfo(35), &p.s, {});
        w.Refresh();
        QCOMPARE(p.indi("NUM002").toDouble(), 589.05);  // opening brings it back in line
    }
    FormWindow w(*formWindowInfo(35), &p.s, {});
    // Set up after the correction and before the two refreshes. It listens to the whole INDI
    // cursor, so a write to any of its fields would be counted.
    QSignalSpy spy(indi, &Cursor::valueChanged);
    w.Refresh();
    w.Refresh();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(p.indi("NUM002").toDouble(), 589.05);
}

// Follows one address from the setting to the label, the printout and the click.
void TestOperatorFormsE::form35ContactLinkIsASetting()
{
    Project p;
    p.form(35);
    const Member* link = form(35)->member("Lbl7");
    // The caption is the address shown as long as no setting replaces it, so the layout must
    // supply both a caption and a setting name.
    QVERIFY(link && !link->urlSetting.isEmpty());
    QVERIFY(link->caption.startsWith("https://"));
    // Stored before the window is built, so the label is expected to show the new address from the
    // first refresh on.
    p.app->HandleIni("LINKS", link->urlSetting, {}, 2, "https://example.de/region");
    FormWindow w(*formWindowInfo(35), &p.s, {});
    w.Refresh();
    auto* label = w.layoutView->findChild<QLabel*>("Lbl7");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("https://example.de/region"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_35.pdf"));
    QVERIFY(writeLayoutPdf(*form(35), p.s, pdf).ok);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("https://example.de/region")));  // the paper shows what the screen shows
    // A click hands the shown address to the desktop, through the frame's check of addresses.
    QList<QUrl> opened;
    // The opener is a static member used by the whole program, so the old one is kept for putting
    // back.
    const auto before = oApp::opener;
    // Collects the address instead of starting a browser, and reports success.
    oApp::opener = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    QTest::mouseClick(label, Qt::LeftButton);
    // Put back before the comparison. A failing QCOMPARE leaves the function at once, and the
    // lambda would otherwise stay behind with a reference to a local list.
    oApp::opener = before;
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.de/region")});
}

void TestOperatorFormsE::operatorBlocksShowWhatTheOfficeEntered_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("key");
    // The fixed text in front of the value; where it is empty, the label shows nothing until the
    // setting is filled.
    QTest::addColumn<QString>("caption");
    QTest::newRow("16 Telefon") << 16 << "Lbl6" << "Telefon" << "";
    QTest::newRow("16 Anschrift") << 16 << "Lbl3" << "Strasse" << "";
    QTest::newRow("24 fon") << 24 << "Lbl10" << "Telefon" << "fon ";
    QTest::newRow("24 email") << 24 << "Lbl12" << "EMail" << "email: ";
}

void TestOperatorFormsE::operatorBlocksShowWhatTheOfficeEntered()
{
    // The operator's own numbers are not ours to invent: empty until an office enters them in the
    // form's INI section, then shown after their captions on screen and on paper.
    QFETCH(int, n);
    QFETCH(QString, member);
    QFETCH(QString, key);
    QFETCH(QString, caption);
    Project p;
    p.form(n);
    // Each form has its own section named after its number, for example INDIVIDUAL_16.
    const QString section = QStringLiteral("INDIVIDUAL_%1").arg(n);
    {
        FormWindow w(*formWindowInfo(n), &p.s, {});
        w.Refresh();
        auto* label = w.layoutView->findChild<QLabel*>(member);
        QVERIFY(label);
        // Before anything is entered only the fixed part may show, with no made-up number after
        // it.
        QCOMPARE(label->text(), caption);
    }
    // The form number is part of the value. The same text serves for the street as well, since the
    // label shows whatever was entered.
    const QString value = QStringLiteral("0621 505-%1").arg(n);
    p.app->HandleIni(section, key, {}, 2, value);
    // A new window, so the entered value is read while the form is being set up.
    FormWindow w(*formWindowInfo(n), &p.s, {});
    w.Refresh();
    auto* label = w.layoutView->findChild<QLabel*>(member);
    QVERIFY(label);
    QCOMPARE(label->text(), caption + value);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    QVERIFY(writeLayoutPdf(*form(n), p.s, pdf).ok);
    // On failure the message carries the first 400 characters of the printed text.
    QVERIFY2(pdfText(pdf).contains(caption + value), qPrintable(pdfText(pdf).left(400)));
}

void TestOperatorFormsE::form33KeepsAStoredOldMeterCode()
{
    // The list offers "iMsys"; a record that holds the old spelling shows it and keeps it.
    Project p;
    p.form(33);
    p.s.cursor("INDI")->replace("KURZ002", "iMys");
    FormWindow w(*formWindowInfo(33), &p.s, {});
    w.Refresh();
    // The compound control is found through its binding; Cbo1 is the combo box inside it.
    cbo* meter = w.layoutView->findChild<cbolbl*>(bindersOf(w.layoutView->layout(), "INDI.KURZ002").value(0))->Cbo1;
    // The old spelling must not be added to the list, so it cannot be chosen for another record.
    QCOMPARE(meter->findText("iMys"), -1);
    QVERIFY(meter->findText("iMsys") >= 0);
    // With no item selected a combo box displays its placeholder, and that is how the stored code
    // stays visible.
    QCOMPARE(meter->currentIndex(), -1);
    QCOMPARE(meter->placeholderText(), QStringLiteral("iMys"));
    // A second refresh with nothing selected must not write an empty choice over the stored code.
    w.Refresh();
    QCOMPARE(p.indi("KURZ002").toString().trimmed(), QStringLiteral("iMys"));
}

void TestOperatorFormsE::form33LandownerIsShownOnly()
{
    // The landowner comes from the project and is edited there; only the firm's name and the
    // birth date, which the project does not keep, are typed here into the form's record.
    Project p;
    p.form(33);
    FormWindow w(*formWindowInfo(33), &p.s, {});
    w.Refresh();
    const Layout& l = w.layoutView->layout();
    for (const char* binding : {"PJ.GRUNDNAME", "PJ.GRUNDSTRASSE", "PJ.GRUNDPLZ", "PJ.GRUNDORT", "PJ.GRUNDTEL", "PJ.GRUNDMAIL", "PJ.REGISTER"}) {
        // Read-only alone is not enough: Tab must pass over the box too, so that the user goes
        // straight to the fields that can be filled in.
        txt* box = boxNamed(w.layoutView, bindersOf(l, binding).value(0));
        QVERIFY2(box && box->isReadOnly() && !(box->focusPolicy() & Qt::TabFocus), binding);
    }
    QCOMPARE(boxNamed(w.layoutView, bindersOf(l, "PJ.GRUNDNAME").value(0))->text(), QStringLiteral("Altbesitz"));
    txt* firm = boxNamed(w.layoutView, bindersOf(l, "INDI.MITTEL039").value(0));
    txt* born = boxNamed(w.layoutView, bindersOf(l, "INDI.MITTEL040").value(0));
    type(firm, QStringLiteral("Grund & Boden GmbH"));
    type(born, QStringLiteral("im Frühjahr 1960"));  // any text, no date check
    QCOMPARE(p.indi("MITTEL039").toString().trimmed(), QStringLiteral("Grund & Boden GmbH"));
    QCOMPARE(p.indi("MITTEL040").toString().trimmed(), QStringLiteral("im Frühjahr 1960"));
    // The limit on the length is the only rule this box puts on the text.
    QCOMPARE(born->maxLength(), 30);
    // Typing the firm goes into the form's record and leaves the owner's name in the project as it
    // was.
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDNAME").toString(), QStringLiteral("Altbesitz"));
}

void TestOperatorFormsE::printedFormsReadBack_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("gridOperator");
    QTest::addColumn<bool>("installer");
    // The two flags say whose names the printed form must contain. Forms 33 and 35 have no picker
    // for a grid operator, and form 35 has none for an installer either.
    QTest::newRow("form 9") << 9 << true << true;
    QTest::newRow("form 14") << 14 << true << true;
    QTest::newRow("form 33") << 33 << false << true;
    QTest::newRow("form 35") << 35 << false << false;
}

// Writes test values straight into the records, prints without a window and searches the text of
// the PDF for them.
void TestOperatorFormsE::printedFormsReadBack()
{
    QFETCH(int, n);
    QFETCH(bool, gridOperator);
    QFETCH(bool, installer);
    QVERIFY(form(n));
    Project p;
    p.form(n, p.inst);
    // With no window open, the test itself has to put the INST cursor on the installer linked to
    // the form.
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    QStringList typed;
    Cursor* indi = p.s.cursor("INDI");
    for (const char* slot : {"MITTEL001", "MITTEL038", "MEMO001", "LANG001"}) {
        const QString binding = QStringLiteral("INDI.") + QLatin1String(slot);
        const QStringList binders = bindersOf(*form(n), binding);
        // A slot bound to a list is passed over as well, because the made-up value is not one of
        // its items.
        if (binders.isEmpty() || form(n)->member(binders.first())->kind == MemberKind::Cbolbl)
            continue;
        const QString value = QStringLiteral("Wert-%1").arg(QLatin1String(slot));
        indi->replace(QLatin1String(slot), value);
        typed << value;
    }
    p.s.cursor("PJ")->replace("OBJEKTORT", "Objektstadt");
    typed << "Objektstadt" << "Musterfrau, Erika";
    if (installer)
        typed << "Elektro Blitz";
    if (gridOperator)
        typed << "Netze Süd GmbH";
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    const PaintResult r = writeLayoutPdf(*form(n), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    // The expected number comes from the layout, as the forms of this group need not have the same
    // length.
    QCOMPARE(r.pages, form(n)->pages);
    const QString text = pdfText(pdf);
    for (const QString& value : typed)
        QVERIFY2(pdfShows(text, value), qPrintable(value));
    QVERIFY(!text.contains(QStringLiteral("auswählen")));  // buttons are not printed
    // The project does have a grid operator, so its absence shows that the form leaves the name
    // out and not that there was none to print.
    if (!gridOperator)
        QVERIFY(!text.contains(QStringLiteral("Netze Süd GmbH")));
}

void TestOperatorFormsE::form35PrintsTheSameSums()
{
    // The printout computes as the window does, also from a record whose stored total is stale.
    Project p;
    p.form(35);
    // The record is filled past the window, so nothing has been calculated when printing starts.
    // "3 Stück" must count as 3, and the stored total of 1.0 fits none of the quantities.
    p.s.cursor("INDI")->replaceAll({{"KURZ001", "2"}, {"KURZ006", "1"}, {"KURZ012", "3 Stück"}, {"NUM001", 12.34},
                                    {"NUM002", 1.0}, {"LANG002", "Einbau PV-Anlage"}});
    QTemporaryDir out;
    const QString pdf = out.filePath("INDIVIDUAL_35.pdf");
    const PaintResult r = writeLayoutPdf(*form(35), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    const QString text = pdfText(pdf);
    // Two line sums, then the unit price and sum of row 12, then the total: 233,24 + 355,81 +
    // 44,05 = 633,10. The last two are the fixed price of row 1 and the typed net price.
    for (const QString amount : {"233,24", "355,81", "14,68", "44,05", "633,10", "116,62", "12,34"})
        QVERIFY2(text.contains(amount), qPrintable(amount));
    QVERIFY(text.contains("Einbau PV-Anlage"));
    QVERIFY(text.contains(QStringLiteral("✓")));
    // This would be the stale total. The search also matches inside longer amounts, so new test
    // values must not produce one that ends in 1,00.
    QVERIFY(!text.contains("1,00"));
}

QTEST_MAIN(TestOperatorFormsE)
#include "tst_operatorforms_e.moc"
