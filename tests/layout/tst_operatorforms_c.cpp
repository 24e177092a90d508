// Operator forms 6, 16, 18, 19, 20, 24 and 25 on a real database: each layout binds exactly
// its form's fields with their captions and carries its pickers; the behaviour these forms
// add (meter-table groups per row, the option group, the landowner copy, a field bound
// twice); and each form's PDF read back as text.
#include "layoutproject.h"
#include "slots_operator_c.h"

#include "computed.h"
#include "formwindow.h"
#include "layout.h"
#include "painter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace talvika;
using talvika::test::boxOf;
using talvika::test::pdfText;
using talvika::test::Project;
using talvika::test::textOf;
using talvika::test::type;

namespace {

QList<int> forms()
{
    QList<int> out;
    for (const BindingRow& r : kOperatorBindingsC)
        if (!out.contains(r.layout))
            out << r.layout;
    return out;
}

// One data row per form of the tables.
void formRows()
{
    QTest::addColumn<int>("n");
    for (int n : forms())
        QTest::addRow("form %d", n) << n;
}

const Layout* layoutOf(int n) { return layoutByName(QStringLiteral("conindividual_%1").arg(n)); }

QString kindWord(MemberKind k)
{
    switch (k) {
    case MemberKind::Chklbl:
    case MemberKind::Chk: return QStringLiteral("check");
    case MemberKind::Txtlbl:
    case MemberKind::Txt: return QStringLiteral("text");
    case MemberKind::Cbolbl:
    case MemberKind::Cbo: return QStringLiteral("combo");
    case MemberKind::Edt: return QStringLiteral("memo");
    case MemberKind::Opg: return QStringLiteral("option");
    default: return kindName(k);
    }
}

QString line(const QString& binding, const QString& kind, const QString& caption)
{
    return binding + QStringLiteral(" | ") + kind + QStringLiteral(" | „") + caption + QStringLiteral("“");
}

// The table's rows of form n, runs expanded, one line per binding.
QStringList expectedBindings(int n)
{
    QStringList out;
    for (const BindingRow& r : kOperatorBindingsC) {
        if (r.layout != n)
            continue;
        const QString binding = QString::fromLatin1(r.binding);
        if (r.last == 0) {
            out << line(binding, QString::fromLatin1(r.kind), QString::fromUtf8(r.caption));
            continue;
        }
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(.*\\D)(\\d{3})$")).match(binding);
        for (int i = m.captured(2).toInt(); i <= r.last; ++i)
            out << line(m.captured(1) + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QString::fromLatin1(r.kind),
                        QString::fromUtf8(r.caption));
    }
    out.sort();
    return out;
}

// The first member of layout n bound to the binding.
QString boundTo(int n, const char* binding)
{
    for (const Member& m : layoutOf(n)->members)
        if (m.binding == QLatin1String(binding))
            return m.name;
    return QStringLiteral("<nothing bound to %1>").arg(QLatin1String(binding));
}

QStringList boundMembers(const Layout& l)
{
    QStringList out;
    for (const Member& m : l.members)
        if (m.isBound())
            out << line(m.binding, kindWord(m.kind), m.caption);
    out.sort();
    return out;
}

QStringList missingFrom(const QStringList& a, const QStringList& b)
{
    QStringList out = a;
    for (const QString& s : b)
        out.removeOne(s);
    return out;
}

} // namespace

class TestOperatorFormsC : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    void init() { LayoutView::pickerOpener = m_defaultPicker; }
    void bindingsAreTheFormsFields_data();
    void bindingsAreTheFormsFields();
    void pickersAndWindows_data();
    void pickersAndWindows();
    void framesOfEachForm_data();
    void framesOfEachForm();
    void fixedTextsKeepTheirBlanks_data();
    void fixedTextsKeepTheirBlanks();
    void scaledWindowsFillTheirWidth();
    void form6MeterGroupsWorkPerRow();
    void form6OwnerTownBoxesShowOneValue();
    void form16OptionGroupStoresTheButtonsNumber();
    void form25CopiesTheLandownerFromACustomer();
    void printsWhatWasEntered_data();
    void printsWhatWasEntered();
    void formPdfsWritesEveryForm();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestOperatorFormsC::bindingsAreTheFormsFields_data() { formRows(); }

void TestOperatorFormsC::bindingsAreTheFormsFields()
{
    QFETCH(int, n);
    const Layout* l = layoutOf(n);
    QVERIFY(l);
    const QStringList expected = expectedBindings(n);
    const QStringList actual = boundMembers(*l);
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("missing:\n  %1\nunexpected:\n  %2")
                                                .arg(missingFrom(expected, actual).join(QStringLiteral("\n  ")),
                                                     missingFrom(actual, expected).join(QStringLiteral("\n  ")))));
    // Only the fields of the customer, grid operator and installer and the joined texts are display only.
    for (const Member& m : l->members) {
        if (!m.isBound())
            continue;
        const bool shown = m.isComputed() || QStringList({"KV", "KP", "INST"}).contains(m.bindingTable());
        QVERIFY2((m.edStatus.value_or(1) < 0) == shown, qPrintable(m.name));
        // Check-box groups belong to form 6's meter table alone.
        if (n != 6)
            QVERIFY2(m.group == 0, qPrintable(m.name));
    }
}

void TestOperatorFormsC::pickersAndWindows_data() { formRows(); }

void TestOperatorFormsC::pickersAndWindows()
{
    QFETCH(int, n);
    const Layout* l = layoutOf(n);
    QVERIFY(l);
    QStringList expected, actual;
    for (const PickerRow& r : kOperatorPickersC)
        if (r.layout == n)
            expected << QStringLiteral("%1 %2 „%3“ %4").arg(r.member, r.picker, QString::fromUtf8(r.caption), r.tabStop ? "Tab" : "ohne Tab");
    const QHash<PickerRole, QString> pictures = {{PickerRole::Customer, "people_kunden16.png"},
                                                 {PickerRole::GridOperator, "people_sonstige16.png"},
                                                 {PickerRole::Installer, "bob_klein.png"},
                                                 {PickerRole::Landowner, "people_kunden16.png"}};
    for (const Member& m : l->members) {
        if (m.kind != MemberKind::Cmd)
            continue;
        actual << QStringLiteral("%1 %2 „%3“ %4").arg(m.name, pickerName(m.picker), m.caption, m.tabStop ? "Tab" : "ohne Tab");
        QCOMPARE(m.picture, pictures.value(m.picker));
    }
    expected.sort();
    actual.sort();
    QCOMPARE(actual, expected);
    // Form 16's customer button and the owner button wrap their captions, with the picture right of or above it.
    if (const Member* m = l->member(n == 16 ? QStringLiteral("cmdFilter") : QStringLiteral("Cmd3")); m && (n == 16 || n == 25)) {
        QVERIFY(m->wordWrap);
        QCOMPARE(m->picturePosition, n == 16 ? 7 : 1);
    }
    // Untabbed buttons are left out of the Tab walk.
    for (const Member* m : l->tabSequence())
        QVERIFY2(m->tabStop, qPrintable(m->name));
    const FormWindowInfo* info = formWindowInfo(n);
    QVERIFY(info);
    QCOMPARE(l->formName, info->formName);
    QCOMPARE(info->formName, n >= 17 ? QStringLiteral("frmIndividual_13") : QStringLiteral("frmIndividual_%1").arg(n));
    QCOMPARE(l->catalogue, n);
    QVERIFY(!l->noResize && !info->noResize);
    // The catalogue row the window shows as its header, with its Stand.
    const QHash<int, QPair<QString, QString>> rows = {
        {6, {"Bayernwerke | Inbetriebsetzung / Änderungsanzeige", " 04.2015"}},
        {16, {"Stadtwerke Weinheim | Fertigmeldung / Photovoltaik", " 05.2016"}},
        {18, {"Netze BW | Ladeeinrichtungen für Elektrofahrzeuge", " 11.2017"}},
        {19, {"Pfalzwerke Netz AG | Inbetriebsetzung der Mess/Steuereinrichtung", " 03.2018"}},
        {20, {"Pfalzwerke Netz AG | Inbetriebsetzung eines prov. Anschlusses", " 03.2018"}},
        {24, {"TWL | Fertigstellung / Inbetriebsetzung / Zählermontage Strom", " 03.2018"}},
        {25, {"SW Bietigheim-Bissingen | Anmeldung / Inbetriebsetzung Strom", " 03.2018"}}};
    QCOMPARE(info->text, rows.value(n).first);
    QCOMPARE(info->stand, rows.value(n).second);
}

void TestOperatorFormsC::framesOfEachForm_data()
{
    // Titled (light yellow) and plain frames, each with a heavy line, the class's line or none.
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("counts");  // titled heavy, titled default, plain heavy, plain default, no line
    QTest::newRow("form 6") << 6 << QList<int>{7, 0, 2, 0, 0};
    QTest::newRow("form 16") << 16 << QList<int>{4, 0, 1, 1, 0};
    QTest::newRow("form 18") << 18 << QList<int>{10, 0, 3, 0, 0};
    QTest::newRow("form 19") << 19 << QList<int>{2, 4, 9, 0, 0};
    QTest::newRow("form 20") << 20 << QList<int>{0, 0, 1, 0, 0};
    QTest::newRow("form 24") << 24 << QList<int>{18, 0, 5, 0, 0};
    QTest::newRow("form 25") << 25 << QList<int>{5, 18, 0, 0, 15};
}

void TestOperatorFormsC::framesOfEachForm()
{
    QFETCH(int, n);
    QFETCH(QList<int>, counts);
    QList<int> found(5, 0);
    for (const Member& m : layoutOf(n)->members) {
        if (m.kind != MemberKind::Shp)
            continue;
        QVERIFY2(m.labelCaption.isEmpty(), qPrintable(m.name));  // titles are labels of their own
        if (m.border == 0)
            ++found[4];
        else
            ++found[(m.labelBackColor == QColor(255, 255, 225) ? 0 : 2) + (m.border ? 0 : 1)];
        if (m.border && *m.border != 0)
            QCOMPARE(*m.border, 2);
    }
    QCOMPARE(found, counts);
}

void TestOperatorFormsC::fixedTextsKeepTheirBlanks_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("count");
    for (const LabelRow& r : kOperatorLabelsC)
        QTest::addRow("%d „%s“", r.layout, r.caption) << r.layout << QString::fromUtf8(r.caption) << r.count;
}

void TestOperatorFormsC::fixedTextsKeepTheirBlanks()
{
    QFETCH(int, n);
    QFETCH(QString, caption);
    QFETCH(int, count);
    int found = 0;
    for (const Member& m : layoutOf(n)->members)
        found += m.kind == MemberKind::Lbl && m.caption == caption;
    QCOMPARE(found, count);
}

void TestOperatorFormsC::scaledWindowsFillTheirWidth()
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

void TestOperatorFormsC::form6MeterGroupsWorkPerRow()
{
    Project p;
    p.form(6);
    FormWindow w(*formWindowInfo(6), &p.s, {});
    w.Refresh();
    auto click = [&](int slot) {
        chk* box = boxOf(w.layoutView, QStringLiteral("Chklbl%1").arg(slot));
        QVERIFY2(box, qPrintable(QString::number(slot)));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    };
    auto on = [&](int slot) { return p.indi(QStringLiteral("LOG%1").arg(slot, 3, 10, QLatin1Char('0'))).toBool(); };
    // Row r, column c is LOG 21 + 16(r-1) + c; its group: columns 1-7 r, 9-10 4+r, 12-13 8+r, 14-16 12+r, 8 and 11 none.
    const Layout* l = layoutOf(6);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 16; ++c) {
            const int expected = c <= 7 ? r : c == 8 || c == 11 ? 0 : c <= 10 ? 4 + r : c <= 13 ? 8 + r : 12 + r;
            const Member* m = l->member(boundTo(6, qPrintable(QStringLiteral("INDI.LOG%1").arg(21 + 16 * (r - 1) + c, 3, 10, QLatin1Char('0')))));
            QVERIFY(m);
            QVERIFY2(m->group == expected, qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(m->group)));
        }
    // Row 2, columns 1 to 7: one choice; the other rows keep theirs.
    click(22);  // row 1 column 1
    click(54);  // row 3 column 1
    click(40);  // row 2 column 3
    click(42);  // row 2 column 5
    QVERIFY(!on(40) && on(42) && on(22) && on(54));
    // Row 1, columns 14 to 16; row 4, columns 9 and 10.
    click(35);
    click(37);
    QVERIFY(!on(35) && on(37));
    click(78);
    click(79);
    QVERIFY(!on(78) && on(79));
    // Columns 8 and 11 stand alone and clear nothing.
    click(29);
    click(32);
    QVERIFY(on(29) && on(32) && on(22) && on(37));
    // Columns 12 and 13 are a pair of their own; clearing the ticked box leaves the pair clear.
    click(33);
    click(34);
    QVERIFY(!on(33) && on(34));
    click(34);
    QVERIFY(!on(33) && !on(34) && on(37));
    QVERIFY(!boxOf(w.layoutView, QStringLiteral("Chklbl40"))->isChecked());
    // Everything outside the meter table is independent.
    for (int slot : {1, 2, 3, 4, 5, 15, 87, 16, 21, 86})
        click(slot);
    for (int slot : {1, 2, 3, 4, 5, 15, 87, 16, 21, 86})
        QVERIFY2(on(slot), qPrintable(QString::number(slot)));
}

void TestOperatorFormsC::form6OwnerTownBoxesShowOneValue()
{
    Project p;
    p.form(6);
    FormWindow w(*formWindowInfo(6), &p.s, {});
    w.Refresh();
    type(w.layoutView->findChild<txtlbl*>("Txtlbl2")->Txt1, QStringLiteral("Eigenort"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl31"), QStringLiteral("Eigenort"));
    type(w.layoutView->findChild<txtlbl*>("Txtlbl31")->Txt1, QStringLiteral("Neuort"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl2"), QStringLiteral("Neuort"));
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDORT").toString(), QStringLiteral("Neuort"));
    // The further address keeps its own town.
    QCOMPARE(p.indi("MITTEL020").toString(), QString());
    // No customer linked: the joined boxes keep their separators.
    p.s.cursor("KV")->goEof();
    w.Refresh();
    QCOMPARE(textOf(w.layoutView, boundTo(6, "=kunde_name")), QStringLiteral(", "));
    QCOMPARE(textOf(w.layoutView, boundTo(6, "=kunde_tel_fax_mail")), QStringLiteral(",,"));
}

void TestOperatorFormsC::form16OptionGroupStoresTheButtonsNumber()
{
    Project p;
    p.form(16);
    FormWindow w(*formWindowInfo(16), &p.s, {});
    w.Refresh();
    auto* group = w.layoutView->findChild<opg*>("Opg1");
    QVERIFY(group);
    QCOMPARE(group->buttons().size(), 4);
    QCOMPARE(group->buttons().at(3)->text(), QStringLiteral("Photovoltaik Anlage"));
    // A new record holds 0: no kind of notice is chosen.
    QCOMPARE(p.indi("INT001").toInt(), 0);
    for (MyOption* b : group->buttons())
        QVERIFY(!b->isChecked());
    auto choose = [](MyOption* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); };
    choose(group->buttons().at(3));
    QCOMPARE(p.indi("INT001").toInt(), 4);
    choose(group->buttons().at(1));
    QCOMPARE(p.indi("INT001").toInt(), 2);
    QVERIFY(!group->buttons().at(3)->isChecked());
    // A record that holds 0 again (or a number without a button) shows none chosen.
    for (int stored : {0, 9}) {
        p.s.cursor("INDI")->replace("INT001", stored);
        w.Refresh();
        for (MyOption* b : group->buttons())
            QVERIFY2(!b->isChecked(), qPrintable(b->text()));
    }
    // Sixteen independent boxes: "Ja" and "Nein" may both be ticked.
    QTest::mouseClick(boxOf(w.layoutView, "Chklbl12"), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(boxOf(w.layoutView, "Chklbl13"), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(p.indi("LOG012").toBool() && p.indi("LOG013").toBool());
    // The installer button takes a click but no Tab; the customer button takes both.
    QCOMPARE(w.layoutView->findChild<cmd*>("Cmd2")->focusPolicy(), Qt::ClickFocus);
    QVERIFY(w.layoutView->findChild<cmd*>("cmdFilter")->focusPolicy() & Qt::TabFocus);
    // The short boxes stop at ten characters.
    QCOMPARE(w.layoutView->findChild<txtlbl*>(boundTo(16, "INDI.KURZ003"))->Txt1->maxLength(), 10);
}

void TestOperatorFormsC::form25CopiesTheLandownerFromACustomer()
{
    Project p;
    const int lender = p.add("KV", {{"NACHNAME", "Grundherrschaft-Lindenberger"}, {"VORNAME", "Maximiliane-Sophie"},
                                    {"STRASSE", "Feldweg 1"}, {"PLZ_ORT", "74321"}, {"ORT", "Bietigheim"}, {"LAND", "Deutschland"},
                                    {"TEL", "07142 1"}, {"FAX", "07142 2"}, {"MOBIL", "0160 3"}, {"MAIL", "grund@example.de"}});
    // Adding that customer moved KV; the project's customer is current again, as the form has it.
    p.s.cursor("KV")->seek(p.kv, "RECNO");
    p.form(25);
    FormWindow w(*formWindowInfo(25), &p.s, {});
    w.Refresh();
    int hand = 0;
    QVariantMap passed;
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        passed = param;
        QVariantMap back = param;
        if (role == PickerRole::Landowner && hand)
            back.insert("RECNO", hand);
        return back;
    };
    auto cmd3 = w.layoutView->findChild<cmd*>("Cmd3");
    QVERIFY(cmd3);
    QTest::mouseClick(cmd3, Qt::LeftButton);  // closed without a choice
    QCOMPARE(passed.value("RECNO").toInt(), 0);
    QCOMPARE(textOf(w.layoutView, boundTo(25, "PJ.GRUNDNAME")), QStringLiteral("Altbesitz"));
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
    hand = lender;
    QTest::mouseClick(cmd3, Qt::LeftButton);
    Cursor* pj = p.s.cursor("PJ");
    QCOMPARE(pj->value("GRUNDNAME").toString(), QStringLiteral("Grundherrschaft-Lindenberger, Maximilian"));  // cut at 40
    QCOMPARE(textOf(w.layoutView, boundTo(25, "PJ.GRUNDNAME")), pj->value("GRUNDNAME").toString());
    for (const auto& [field, value] : QList<QPair<const char*, const char*>>{{"GRUNDSTRASSE", "Feldweg 1"}, {"GRUNDPLZ", "74321"},
                                                                              {"GRUNDORT", "Bietigheim"}, {"GRUNDTEL", "07142 1"},
                                                                              {"GRUNDFAX", "07142 2"}}) {
        QCOMPARE(pj->value(field).toString(), QString::fromUtf8(value));
        QCOMPARE(textOf(w.layoutView, boundTo(25, qPrintable(QStringLiteral("PJ.") + field))), QString::fromUtf8(value));
    }
    // Also the two owner fields this form does not show; the mail and the project's customer stay.
    QCOMPARE(pj->value("GRUNDLAND").toString(), QStringLiteral("Deutschland"));
    QCOMPARE(pj->value("GRUNDMOBIL").toString(), QStringLiteral("0160 3"));
    QCOMPARE(pj->value("GRUNDMAIL").toString(), QStringLiteral("alt@example.de"));
    QCOMPARE(pj->value("KV_KNUEPF").toInt(), p.kv);
    QCOMPARE(textOf(w.layoutView, boundTo(25, "=kunde_name")), QStringLiteral("Musterfrau, Erika"));
    QCOMPARE(textOf(w.layoutView, boundTo(25, "=kunde_tel_fax")), QStringLiteral("0711 123,0711 124"));
    // The two "Inbetriebsetzung" boxes keep slots of their own.
    QTest::mouseClick(boxOf(w.layoutView, "Chklbl42"), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(p.indi("LOG004").toBool() && !p.indi("LOG005").toBool());
    QTest::mouseClick(boxOf(w.layoutView, "Chklbl2"), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(p.indi("LOG004").toBool() && p.indi("LOG005").toBool());
    // With no customer linked the joined boxes keep their separators.
    p.s.cursor("KV")->goEof();
    w.Refresh();
    QCOMPARE(textOf(w.layoutView, boundTo(25, "=kunde_name")), QStringLiteral(", "));
    QCOMPARE(textOf(w.layoutView, boundTo(25, "=kunde_tel_fax")), QStringLiteral(","));
}

void TestOperatorFormsC::printsWhatWasEntered_data() { formRows(); }

// Every text slot and project field holds a value that names it, every box is ticked, every
// combo holds its last item; the PDF shows all of them and the linked customer and installer.
void TestOperatorFormsC::printsWhatWasEntered()
{
    QFETCH(int, n);
    Project p;
    p.form(n, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    p.s.cursor("KV")->replaceAll({{"NAMEFIRMA", "Musterbau KG"}, {"GEBURTSTAG", QDate(1971, 5, 6)}, {"REGISTER", "HRB 77"}});
    p.s.cursor("INST")->replaceAll({{"TEL", "07 31"}, {"FAX", "07 32"}, {"MAIL", "blitz@example.de"}});
    const Layout* l = layoutOf(n);
    QVERIFY(l);
    QStringList expected;
    int ticks = 0;
    for (const Member& m : l->members) {
        if (!m.isBound())
            continue;
        const QString table = m.bindingTable();
        const QString field = m.bindingField();
        if (m.isCheck()) {
            p.s.cursor("INDI")->replace(field, true);
            ++ticks;
        } else if (m.kind == MemberKind::Opg) {
            p.s.cursor("INDI")->replace(field, int(m.options.size()));
            expected << m.options;
        } else if (m.kind == MemberKind::Cbolbl || m.kind == MemberKind::Cbo) {
            const QString last = m.values.section(QLatin1Char(','), -1);
            p.s.cursor("INDI")->replace(field, last);
        } else if (table == QLatin1String("INDI") || table == QLatin1String("PJ")) {
            Cursor* c = p.s.cursor(table);
            const FieldDef* f = tableDef(c->sourceName())->field(field);
            QVERIFY(f);
            if (f->type == FieldType::Date) {
                c->replace(field, QDate(2027, 3, 15));
                expected << QStringLiteral("15.03.2027");
            } else {
                const QString value = f->width > 0 ? field.left(f->width) : field;
                c->replace(field, value);
                expected << value;
            }
        } else if (m.isComputed()) {
            expected << computedText(m.binding.mid(1), p.s);
        } else {
            const QString shown = p.s.cursor(table)->value(field).toString();
            if (!shown.isEmpty() && !shown.contains(QLatin1Char('-')))
                expected << shown;
        }
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    const PaintResult r = writeLayoutPdf(*l, p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, l->pages);
    const QString text = pdfText(pdf);
    for (const QString& e : expected)
        QVERIFY2(test::pdfShows(text, e), qPrintable(e));
    QCOMPARE(text.count(QStringLiteral("✔")), ticks);
}

// The sample project of scripts/form-pdfs.sh: each of these forms' PDF holds its slots' sample
// values (a text slot shows its own name) and the customer and installer, and its window has a picture.
void TestOperatorFormsC::formPdfsWritesEveryForm()
{
    QTemporaryDir out;
    QProcess run;
    run.setProcessEnvironment([] {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return e;
    }());
    run.start(QDir(qEnvironmentVariable("TALVIKA_TEST_BIN", QCoreApplication::applicationDirPath())).filePath(QStringLiteral("formpdfs")),
              {out.path()});
    QVERIFY2(run.waitForFinished(240000), "formpdfs did not finish");
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    for (int n : forms()) {
        const Layout* l = layoutOf(n);
        const QString text = pdfText(out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n)));
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(n)));
        QStringList expected;
        for (const Member& m : l->members) {
            if (m.bindingTable() == QLatin1String("INDI") && (m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Txt))
                expected << m.bindingField().left(m.bindingField().startsWith(QLatin1String("KURZ")) ? 10 : 30);
            else if (m.binding == QLatin1String("=kunde_name"))
                expected << QStringLiteral("Kundenname, Kundenvorname");
            else if (m.bindingTable() == QLatin1String("KV"))
                expected << QStringLiteral("Kunden");
            else if (m.bindingTable() == QLatin1String("INST"))
                expected << QStringLiteral("Installateur");
        }
        for (const QString& e : expected)
            QVERIFY2(test::pdfShows(text, e), qPrintable(QStringLiteral("%1: %2").arg(n).arg(e)));
        QVERIFY(QFileInfo(out.filePath(QStringLiteral("individual_%1.png").arg(n))).size() > 0);
        QVERIFY(QFileInfo(out.filePath(QStringLiteral("individual_%1_alle_seiten.png").arg(n))).size() > 0);
    }
}

QTEST_MAIN(TestOperatorFormsC)
#include "tst_operatorforms_c.moc"
