// The operator forms 1, 4, 5, 7 and 8: every bound slot and field with its kind and caption,
// the pickers, the windows, and what the forms add in behaviour, on real windows over a real
// database; each form's printout read back with pdftotext.
#include "layoutproject.h"
#include "slots_operator_a.h"

#include "painter.h"
#include "schema.h"

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace talvika;
using namespace talvika::test;

namespace {

const QList<int> kForms = {1, 4, 5, 7, 8};

QString kindClass(MemberKind k)
{
    switch (k) {
    case MemberKind::Txtlbl:
    case MemberKind::Txt: return QStringLiteral("text");
    case MemberKind::Chklbl:
    case MemberKind::Chk: return QStringLiteral("check");
    case MemberKind::Cbolbl:
    case MemberKind::Cbo: return QStringLiteral("combo");
    case MemberKind::Edt: return QStringLiteral("memo");
    default: return kindName(k);
    }
}

const Layout& layoutOf(int n)
{
    const Layout* l = layoutByName(QStringLiteral("conindividual_%1").arg(n));
    if (!l)
        qFatal("layout %d missing", n);
    return *l;
}

// One row per form of this file.
void formsColumn()
{
    QTest::addColumn<int>("n");
    for (int n : kForms)
        QTest::addRow("%d", n) << n;
}

bool shownOnly(const QString& binding)
{
    return binding.startsWith(QLatin1Char('=')) || binding.startsWith(QLatin1String("KV.")) ||
           binding.startsWith(QLatin1String("KP.")) || binding.startsWith(QLatin1String("INST."));
}

} // namespace

class TestOperatorForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    void init() { LayoutView::pickerOpener = m_defaultPicker; }

    void boundFieldsAreThoseOfThePaperForm_data() { formsColumn(); }
    void boundFieldsAreThoseOfThePaperForm();
    void pickersAndWindow_data() { formsColumn(); }
    void pickersAndWindow();
    void printoutShowsTypedValuesAndParties_data() { formsColumn(); }
    void printoutShowsTypedValuesAndParties();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};


void TestOperatorForms::boundFieldsAreThoseOfThePaperForm()
{
    QFETCH(int, n);
    const Layout& l = layoutOf(n);
    QStringList want, have;
    for (const SlotRow& s : kOperatorSlotsA)
        if (s.layout == n)
            want << QString::fromUtf8(s.slot) + QStringLiteral(" | ") + QString::fromLatin1(s.kind) + QStringLiteral(" | ") +
                        QString::fromUtf8(s.caption);
    for (const Member& m : l.members) {
        if (!m.isBound())
            continue;
        const QString kind = kindClass(m.kind);
        have << m.binding + QStringLiteral(" | ") + kind + QStringLiteral(" | ") + (kind == QLatin1String("memo") ? QString() : m.caption);
        // Customer, grid operator, installer and expressions are display only, INDI never.
        const bool ownerPhoneShownOnly = n == 8 && m.binding == QLatin1String("PJ.GRUNDTEL");
        const bool shown = m.edStatus && *m.edStatus == -1;
        QVERIFY2(shown == (shownOnly(m.binding) || ownerPhoneShownOnly), qPrintable(m.name + QLatin1Char(' ') + m.binding));
        // A slot bound twice says so at both bindings.
        QCOMPARE(m.boundTwice, std::count_if(l.members.cbegin(), l.members.cend(), [&](const Member& o) { return o.binding == m.binding; }) > 1);
    }
    want.sort();
    have.sort();
    QStringList missing, extra;
    for (const QString& w : want)
        if (want.count(w) > have.count(w) && !missing.contains(w))
            missing << w;
    for (const QString& h : have)
        if (have.count(h) > want.count(h) && !extra.contains(h))
            extra << h;
    QVERIFY2(missing.isEmpty() && extra.isEmpty(),
             qPrintable(QStringLiteral("missing:\n  ") + missing.join(QStringLiteral("\n  ")) + QStringLiteral("\nextra:\n  ") +
                        extra.join(QStringLiteral("\n  "))));
    QCOMPARE(have, want);
}


void TestOperatorForms::pickersAndWindow()
{
    QFETCH(int, n);
    const Layout& l = layoutOf(n);
    const OperatorForm* f = nullptr;
    for (const OperatorForm& o : kOperatorFormsA)
        if (o.n == n)
            f = &o;
    QVERIFY(f);
    const QHash<QString, std::tuple<PickerRole, QString, QString>> standard = {
        {"cmdFilter", {PickerRole::Customer, "Kunde auswählen", "people_kunden16.png"}},
        {"Cmd1", {PickerRole::GridOperator, "NB auswählen", "people_sonstige16.png"}},
        {"Cmd2", {PickerRole::Installer, "Installateur auswählen", "bob_klein.png"}},
        {"Cmd3", {PickerRole::Landowner, "Aus Kunde auswählen", "people_kunden16.png"}},
    };
    QStringList pickers, noTab;
    for (const Member& m : l.members) {
        if (m.kind != MemberKind::Cmd)
            continue;
        QVERIFY2(standard.contains(m.name), qPrintable(m.name));
        const auto& [role, caption, picture] = standard.value(m.name);
        QCOMPARE(m.picker, role);
        QCOMPARE(m.caption, caption);
        QCOMPARE(m.picture, picture);
        pickers << m.name;
        if (!m.tabStop)
            noTab << m.name;
    }
    pickers.sort();
    noTab.sort();
    QCOMPARE(pickers.join(QLatin1Char(' ')), QString::fromLatin1(f->pickers));
    QCOMPARE(noTab.join(QLatin1Char(' ')), QString::fromLatin1(f->noTab));
    // The window: catalogue text as header, its form Name, the layout scaled except in window 1.
    const FormWindowInfo* info = formWindowInfo(n);
    QCOMPARE(info->text, QString::fromUtf8(f->text));
    QCOMPARE(info->stand, QStringLiteral(" ") + QString::fromLatin1(f->stand));
    QCOMPARE(l.formName, QString::fromLatin1(f->formName));
    QCOMPARE(info->formName, l.formName);
    QCOMPARE(l.noResize, n == 1);
    Project p;
    p.form(n, p.inst);
    FormWindow w(*info, &p.s, info->text);
    w.Refresh();
    QVERIFY(w.layoutView);
    QCOMPARE(w.layoutView->Comment == QLatin1String("*NORESIZE*"), n == 1);
    // Every text box of a slot takes the field's width and no more.
    for (const Member& m : l.members)
        if (m.kind == MemberKind::Txtlbl && m.binding.startsWith(QLatin1String("INDI.MITTEL")))
            QCOMPARE(w.layoutView->findChild<txtlbl*>(m.name)->Txt1->maxLength(), 30);
}


void TestOperatorForms::printoutShowsTypedValuesAndParties()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(int, n);
    const Layout& l = layoutOf(n);
    Project p;
    p.form(n, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    // One typed value per text slot the form binds, told apart by its slot number.
    QStringList typed;
    for (const Member& m : l.members)
        if (m.binding.startsWith(QLatin1String("INDI.MITTEL")) && !typed.contains(m.binding)) {
            const QString value = QStringLiteral("W") + m.binding.right(3);
            QVERIFY(p.s.cursor("INDI")->replace(m.bindingField(), value));
            typed << value;
        }
    QVERIFY(p.s.cursor("INDI")->replace("MEMO001", "Bitte vorher anrufen."));
    typed << QStringLiteral("Bitte vorher anrufen.") << QStringLiteral("Baustraße 12");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("form.pdf"));
    const PaintResult r = writeLayoutPdf(l, p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QString text = pdfText(pdf);
    const OperatorForm* f = nullptr;
    for (const OperatorForm& o : kOperatorFormsA)
        if (o.n == n)
            f = &o;
    for (const QString& part : QString::fromUtf8(f->parties).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        typed << part;
    for (const QString& t : typed)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + text.left(3000)));
}

QTEST_MAIN(TestOperatorForms)
#include "tst_operatorforms.moc"
