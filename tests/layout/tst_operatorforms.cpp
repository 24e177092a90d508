// The operator forms 1, 4, 5, 7 and 8: every bound slot and field with its kind and caption,
// the pickers, the windows, and what the forms add in behaviour, on real windows over a real
// database; each form's printout read back with pdftotext.
#include "layoutproject.h"
#include "paper_counts.h"
#include "slots_operator_a.h"

#include "painter.h"
#include "schema.h"

#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace talvika;
using namespace talvika::test;

namespace {

// These numbers only feed formsColumn(); other tests name their own forms. A number added here
// also needs its rows in kOperatorSlotsA, or every bound member is reported as extra, and a row in
// kOperatorFormsA, or pickersAndWindow() fails.
const QList<int> kForms = {1, 4, 5, 7, 8};

// Folds the captioned and the plain control of a kind into one word, so the slot table need not
// say which of the two a layout uses. Kinds without a case keep the name kindName() gives them.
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

// Returns a reference, so there is no null for a caller to check: a missing layout ends the whole
// test program through qFatal() instead of failing one row.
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
    // The column name must match the QFETCH(int, n) of the tests, and the row is named after the
    // number, so form 4 can be run alone as row "4".
    QTest::addColumn<int>("n");
    for (int n : kForms)
        QTest::addRow("%d", n) << n;
}

// The name of the nth member bound to a field.
QString memberOf(const Layout& l, const QString& binding, int nth = 0)
{
    // nth counts from 0. The && leaves nth untouched for other bindings, so only matches count
    // down: with nth = 1 the first match compares 1 with 0 and goes on, the second returns.
    for (const Member& m : l.members)
        if (m.binding == binding && nth-- == 0)
            return m.name;
    // The text names the binding, so a failed lookup by this name can be traced to what was asked
    // for.
    return QStringLiteral("<nothing bound to %1>").arg(binding);
}

// Goes by the start of the binding: expressions begin with "=", the rest with a table name. The
// dot belongs to the prefix, so a longer table name with the same first letters does not match. PJ
// and INDI bindings count as editable.
bool shownOnly(const QString& binding)
{
    return binding.startsWith(QLatin1Char('=')) || binding.startsWith(QLatin1String("KV.")) ||
           binding.startsWith(QLatin1String("KP.")) || binding.startsWith(QLatin1String("INST."));
}

} // namespace

// Qt Test runs each x_data() slot first and then x() once per row it added. Tests that need a
// project or a window build their own, so the picker opener is the only state that passes from one
// test to the next.
class TestOperatorForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    // Runs before every test function and row. Some tests install an opener that captures their
    // local variables by reference; left in place, it would be called after those variables are
    // gone.
    void init() { LayoutView::pickerOpener = m_defaultPicker; }

    void framesAndFixedTextsCountAsOnPaper_data();
    void framesAndFixedTextsCountAsOnPaper();
    void labelsOfOursAreMarkedAndListed();
    void formsPrintOnTwoPages_data();
    void formsPrintOnTwoPages();
    void firstPageHasNoBlankQuarter_data();
    void firstPageHasNoBlankQuarter();
    void boundFieldsAreThoseOfThePaperForm_data() { formsColumn(); }
    void boundFieldsAreThoseOfThePaperForm();
    void pickersAndWindow_data() { formsColumn(); }
    void pickersAndWindow();
    void printoutShowsTypedValuesAndParties_data() { formsColumn(); }
    void printoutShowsTypedValuesAndParties();
    void enso8PrintsItsSecondPageApart();
    void layoutMemberNamesOfTheWindows();
    void syna4DrawsRoundedFieldsAndOpensMeterListsWhole();
    void meterGridAlternativesWorkRowByRow();
    void theTwiceBoundTownStaysInSync();
    void landownerCopyFillsTheHiddenOwnerFields();
    void cancelledPickersKeepTheirKeys();
    void aStoredMeterCodeMissingFromTheListIsKept();

private:
    // The opener as it was before any test replaced it, the value init() puts back.
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};


void TestOperatorForms::framesAndFixedTextsCountAsOnPaper_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("count");
    // The text c.what is both the row's name and the expression the test takes apart, so its
    // spelling decides what is counted.
    for (const PaperCount& c : kPaperCounts)
        QTest::addRow("%d %s", c.form, c.what) << c.form << QString::fromUtf8(c.what) << c.count;
}

// Counts the members that match one expression: "label:" with a whole caption, "upright", "shape",
// or "frame" followed by terms separated by spaces. "frame titled border=1" counts the frames with
// the title colour and border 1. An expression of no known form counts nothing, so found stays 0.
void TestOperatorForms::framesAndFixedTextsCountAsOnPaper()
{
    QFETCH(int, n);
    QFETCH(QString, what);
    QFETCH(int, count);
    const Layout& l = layoutOf(n);
    const QColor titled(255, 255, 225);
    // All terms must hold, so "frame" without terms matches every frame. An unknown term matches
    // none.
    const auto frameMatches = [&](const Member& m, const QStringList& terms) {
        for (const QString& t : terms) {
            // "border=default" has to be tested before the general "border=", where "default"
            // would convert to 0 and select the frames with border 0. For "border=1", mid(7)
            // leaves "1"; a frame with no border set equals no number. An unset fill style counts
            // as 1, not filled.
            const bool ok = t == QLatin1String("titled")   ? m.labelBackColor == titled
                            : t == QLatin1String("plain")  ? m.labelBackColor != titled
                            : t == QLatin1String("filled") ? m.fillStyle.value_or(1) == 0
                            : t == QLatin1String("border=default") ? !m.border.has_value()
                            : t.startsWith(QLatin1String("border=")) ? m.border == t.mid(7).toInt()
                                                                     : false;
            if (!ok)
                return false;
        }
        return true;
    };
    int found = 0;
    for (const Member& m : l.members) {
        // Each comparison yields true or false and adds 1 or 0. Labels marked as ours are left
        // out, since the paper form does not have them, and the caption must match as a whole.
        if (what.startsWith(QLatin1String("label:")))
            found += m.kind == MemberKind::Lbl && !m.ours && m.caption == what.mid(6);
        else if (what == QLatin1String("upright"))
            found += m.kind == MemberKind::Lbl && m.rotation == 90;
        else if (what == QLatin1String("shape"))
            found += m.kind == MemberKind::Shape && m.curvature == 5 && m.fillStyle.value_or(1) == 0;
        else if (what.startsWith(QLatin1String("frame")))
            found += m.kind == MemberKind::Shp && frameMatches(m, what.split(QLatin1Char(' ')).mid(1));
    }
    // Form 17's 47 uncaptioned cells stand in pairs under "Bisher" and "Neu"; in pairs they carry
    // 34 "kW" and 2 "m³/h", not the 36 and 3 counted for the paper form.
    if (n == 17 && (what == QLatin1String("label:kW") || what == QStringLiteral("label:m³/h")))
        QEXPECT_FAIL("", "47 Zellen tragen paarweise 34-mal kW und 2-mal m³/h", Continue);
    // The expected failure set above applies to this comparison only, so no other check may come
    // between them. Should the two numbers ever agree, Qt Test reports an unexpected pass, which
    // also fails the test.
    QCOMPARE(found, count);
}

void TestOperatorForms::formsPrintOnTwoPages_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("4") << 4;
    QTest::newRow("7") << 7;
}

void TestOperatorForms::formsPrintOnTwoPages()
{
    // The date and remarks share the first page, not a third page of their own.
    QFETCH(int, n);
    Project p;
    p.form(n, p.inst);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    const PaintResult r = writeLayoutPdf(layoutOf(n), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    // Two separate counts have to agree: the pages the painter wrote and the pages the layout
    // states.
    QCOMPARE(r.pages, 2);
    QCOMPARE(layoutOf(n).pages, 2);
    QVERIFY(pageText(pdf, 1).contains(QStringLiteral("Bemerkungen:")));
}

void TestOperatorForms::firstPageHasNoBlankQuarter_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("13") << 13;
    QTest::newRow("29") << 29;
}

void TestOperatorForms::firstPageHasNoBlankQuarter()
{
    // The sections of page 1 reach down to its outer frame, as on the paper form, with no empty band below.
    QFETCH(int, n);
    const Layout& l = layoutOf(n);
    // Both are the lowest edges found so far, in millimetres from the layout's rectangles.
    double frameBottom = 0, sectionsBottom = 0;
    for (const Member& m : l.members) {
        if (m.at.page != 1)
            continue;
        // On page 1 a frame taller than 250 mm is taken as the outer frame; everything else,
        // smaller frames included, counts as content.
        if (m.kind == MemberKind::Shp && m.at.rect.height() > 250)
            frameBottom = std::max(frameBottom, m.at.rect.bottom());
        else
            sectionsBottom = std::max(sectionsBottom, m.at.rect.bottom());
    }
    // Without an outer frame frameBottom would stay 0 and the difference below would be negative,
    // which passes the limit. This check rules that out.
    QVERIFY(frameBottom > 0);
    // A frame ending at 285 mm over a last section ending at 277 mm leaves 8 mm and passes; a
    // section ending at 270 mm leaves 15 mm and fails. Exactly 10 mm still passes.
    QVERIFY2(frameBottom - sectionsBottom <= 10, qPrintable(QStringLiteral("%1 mm frei").arg(frameBottom - sectionsBottom)));
}

void TestOperatorForms::labelsOfOursAreMarkedAndListed()
{
    // Every text we added where a paper form leaves the layout open is marked so and named here.
    QStringList listed, marked;
    // One table row can name several labels of a layout, separated by spaces; each becomes an
    // entry "layout.name" like those collected from the layouts below.
    for (const OursLabel& o : kOursLabels)
        for (const QString& name : QString::fromUtf8(o.names).split(QLatin1Char(' ')))
            listed << QString::fromUtf8(o.layout) + QLatin1Char('.') + name;
    for (const QString& layout : layoutNames())
        for (const Member& m : layoutByName(layout)->members)
            if (m.ours)
                marked << layout + QLatin1Char('.') + m.name;
    // Table and layouts have different orders, so both lists are sorted before they are compared.
    // The comparison also counts: a label listed twice but marked once fails.
    listed.sort();
    marked.sort();
    QCOMPARE(marked, listed);
}

// Turns each table row and each bound member into one line "binding | kind | caption" and compares
// the two sets of lines in both directions, counting repeats. On the way it checks each member's
// shown-only state and its bound-twice mark.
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
        // A memo's caption is left out on this side, so its row in kOperatorSlotsA must have an
        // empty caption too.
        have << m.binding + QStringLiteral(" | ") + kind + QStringLiteral(" | ") + (kind == QLatin1String("memo") ? QString() : m.caption);
        // Customer, grid operator, installer and expressions are display only, INDI never.
        const bool ownerPhoneShownOnly = n == 8 && m.binding == QLatin1String("PJ.GRUNDTEL");
        // Only an edStatus of -1 means shown only; a member with none set counts as editable. The
        // check below works both ways: an INDI slot wrongly marked -1 fails just like a customer
        // field that is not.
        const bool shown = m.edStatus && *m.edStatus == -1;
        QVERIFY2(shown == (shownOnly(m.binding) || ownerPhoneShownOnly), qPrintable(m.name + QLatin1Char(' ') + m.binding));
        // A slot bound twice says so at both bindings.
        QCOMPARE(m.boundTwice, std::count_if(l.members.cbegin(), l.members.cend(), [&](const Member& o) { return o.binding == m.binding; }) > 1);
    }
    want.sort();
    have.sort();
    QStringList missing, extra;
    // Compares how often a line occurs, not just whether it does: a slot wanted twice and bound
    // once is missing, though one copy is there. The contains() test keeps it from being reported
    // twice.
    for (const QString& w : want)
        if (want.count(w) > have.count(w) && !missing.contains(w))
            missing << w;
    for (const QString& h : have)
        if (have.count(h) > want.count(h) && !extra.contains(h))
            extra << h;
    QVERIFY2(missing.isEmpty() && extra.isEmpty(),
             qPrintable(QStringLiteral("missing:\n  ") + missing.join(QStringLiteral("\n  ")) + QStringLiteral("\nextra:\n  ") +
                        extra.join(QStringLiteral("\n  "))));
    // With nothing missing and nothing extra both lists hold the same lines equally often, and
    // both are sorted. A difference is named by the message above, which is easier to read than
    // the first unequal index.
    QCOMPARE(have, want);
}


void TestOperatorForms::pickersAndWindow()
{
    QFETCH(int, n);
    const Layout& l = layoutOf(n);
    // Stays null when the table has no row for the form; the QVERIFY below then ends the test
    // before f is used.
    const OperatorForm* f = nullptr;
    for (const OperatorForm& o : kOperatorFormsA)
        if (o.n == n)
            f = &o;
    QVERIFY(f);
    // Role, caption and picture for each button name a form may use. A button with any other name
    // fails the contains() check, so a new kind of picker must be entered here first.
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
        // value() returns a copy; binding it to a const reference keeps it alive for the rest of
        // the loop body.
        const auto& [role, caption, picture] = standard.value(m.name);
        QCOMPARE(m.picker, role);
        QCOMPARE(m.caption, caption);
        QCOMPARE(m.picture, picture);
        pickers << m.name;
        if (!m.tabStop)
            noTab << m.name;
    }
    // The sort goes by character code, capitals before small letters, so the table must write
    // "Cmd1 Cmd2 cmdFilter" and not put cmdFilter first.
    pickers.sort();
    noTab.sort();
    QCOMPARE(pickers.join(QLatin1Char(' ')), QString::fromLatin1(f->pickers));
    QCOMPARE(noTab.join(QLatin1Char(' ')), QString::fromLatin1(f->noTab));
    // The window: catalogue text as header, its form Name, the layout scaled except in window 1.
    const FormWindowInfo* info = formWindowInfo(n);
    QCOMPARE(info->text, QString::fromUtf8(f->text));
    // The window's text begins with a blank that the table of this test does not repeat.
    QCOMPARE(info->stand, QStringLiteral(" ") + QString::fromLatin1(f->stand));
    QCOMPARE(l.formName, QString::fromLatin1(f->formName));
    QCOMPARE(info->formName, l.formName);
    QCOMPARE(l.noResize, n == 1);
    Project p;
    p.form(n, p.inst);
    // The window works on the project's own session by pointer, so p is declared first and
    // destroyed last.
    FormWindow w(*info, &p.s, info->text);
    w.Refresh();
    QVERIFY(w.layoutView);
    // The layout's noResize flag reaches the widget as this Comment text; the two are checked
    // separately, above and here.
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
            // The last three characters are the slot number: INDI.MITTEL020 gets "W020". A slot
            // bound in two places has the same text in both.
            const QString value = QStringLiteral("W") + m.binding.right(3);
            QVERIFY(p.s.cursor("INDI")->replace(m.bindingField(), value));
            typed << value;
        }
    QVERIFY(p.s.cursor("INDI")->replace("MEMO001", "Bitte vorher anrufen."));
    // The street is not written by this test; it comes with the sample project and has to be
    // printed beside the typed values.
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
    // The parties are separated by "|" because the names themselves contain blanks. An empty list
    // adds nothing.
    for (const QString& part : QString::fromUtf8(f->parties).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        typed << part;
    // Looks for each text anywhere in the printout, without regard to its page. The message
    // carries the first 3000 characters of the text to show what was printed instead.
    for (const QString& t : typed)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + text.left(3000)));
}

void TestOperatorForms::syna4DrawsRoundedFieldsAndOpensMeterListsWhole()
{
    const Layout& l = layoutOf(4);
    int shapes = 0, thinFrames = 0;
    for (const Member& m : l.members) {
        if (m.kind == MemberKind::Shape) {
            ++shapes;
            QCOMPARE(m.curvature, 5);
            QCOMPARE(m.fillStyle.value_or(1), 0);
        }
        if (m.kind == MemberKind::Shp && m.border == 1)
            ++thinFrames;
        if (m.kind == MemberKind::Cbolbl) {
            // Comparing the names as text works because the slot numbers have three digits:
            // KURZ003 sorts before KURZ004, and KURZ010 after it.
            const bool meter = m.binding >= QLatin1String("INDI.KURZ004");
            // The leading comma makes an empty first item. With the seven meter codes that gives
            // eight items, the displayCount that lets the list open without scrolling.
            QCOMPARE(m.values, meter ? QStringLiteral(",WS,MZ,MW,DS,SG,LGZ,L+B") : QStringLiteral(",a,b,c,d,e,f"));
            QCOMPARE(m.displayCount, meter ? 8 : 0);
        }
    }
    // The loop checks only the shapes it meets, so a layout without any would pass it; the counts
    // close that gap.
    QCOMPARE(shapes, 11);
    QCOMPARE(thinFrames, 1);
}

void TestOperatorForms::enso8PrintsItsSecondPageApart()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const Layout& l = layoutOf(8);
    Project p;
    p.form(8);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("enso.pdf"));
    QVERIFY(writeLayoutPdf(l, p.s, pdf).ok);
    // Equal values for -f and -l limit the output to one page, and the final "-" sends it to
    // standard output. If the tool fails or needs more than 30 seconds, the text may be empty or
    // cut short.
    const auto pageText = [&](int page) {
        QProcess run;
        run.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                                 QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        run.waitForFinished(30000);
        return QString::fromUtf8(run.readAllStandardOutput());
    };
    const QString first = pageText(1), second = pageText(2);
    // Comes before the check for an absent text, which an empty page would also pass.
    QVERIFY(first.contains(QStringLiteral("4 Auszuführende Arbeiten am Netzanschluss")));
    QVERIFY(!first.contains(QStringLiteral("2. Seite")));
    QVERIFY(second.contains(QStringLiteral("2. Seite")));
    QVERIFY(second.contains(QStringLiteral("5 Angaben zu der/den elektrischen Anlage/n")));
}

void TestOperatorForms::layoutMemberNamesOfTheWindows()
{
    // The windows host their layout under these member names: the number followed by a 1.
    const QList<std::pair<int, const char*>> names = {
        {1, "Conindividual_id11"}, {3, "Conindividual_31"}, {4, "Conindividual_41"}, {7, "Conindividual_71"},
        {10, "Conindividual_101"}, {12, "Conindividual_121"}, {15, "Conindividual_15"}, {21, "Conindividual_211"}};
    // Forms 1 and 15 depart from the pattern, with "Conindividual_id11" and "Conindividual_15", so
    // the names are listed and not built from the number.
    for (const auto& [n, name] : names)
        QCOMPARE(formWindowInfo(n)->memberName, QString::fromLatin1(name));
    Project p;
    p.form(1);
    FormWindow w(*formWindowInfo(1), &p.s, {});
    QCOMPARE(w.layoutView->objectName(), QStringLiteral("Conindividual_id11"));
    // Window 1 keeps the layout at its designed size: never narrower than the sheet.
    QVERIFY(w.conScroll->minimumWidth() >= w.layoutView->width());
}

// Clicks real check boxes in a grid of four rows and reads the result from the record. Columns 3
// and 5 exclude each other, as do 9 and 10, 12 and 13, 14 and 15, each within its own row; 8 and
// 11 stand alone.
void TestOperatorForms::meterGridAlternativesWorkRowByRow()
{
    Project p;
    p.form(7);
    FormWindow w(*formWindowInfo(7), &p.s, {});
    w.Refresh();
    const Layout& l = layoutOf(7);
    const auto cell = [&](int r, int c) {
        // Fifteen slots per row, starting after LOG025: row 2, column 3 is 25 + 15 + 3 = LOG043,
        // and the grid ends at LOG085 in row 4, column 15. The number is padded to three digits to
        // match the field names.
        return boxOf(w.layoutView, memberOf(l, QStringLiteral("INDI.LOG%1").arg(25 + 15 * (r - 1) + c, 3, 10, QLatin1Char('0'))));
    };
    // Reads the stored field right after a click, with no flushEdits() between, so a tick has to
    // reach the record at once.
    const auto slot = [&](int r, int c) { return p.indi(QStringLiteral("LOG%1").arg(25 + 15 * (r - 1) + c, 3, 10, QLatin1Char('0'))).toBool(); };
    // Every row: a kind of meter in column 3, the free columns 8 and 11, one of each pair.
    for (int r = 1; r <= 4; ++r)
        for (int c : {3, 8, 9, 11, 12, 14})
            QTest::mouseClick(cell(r, c), Qt::LeftButton);
    // Row 2: column 5 clears column 3 (LOG043 -> LOG045); the other rows keep theirs.
    QTest::mouseClick(cell(2, 5), Qt::LeftButton);
    QVERIFY(!slot(2, 3) && slot(2, 5));
    for (int r : {1, 3, 4})
        QVERIFY(slot(r, 3) && !slot(r, 5));
    // Row 4: column 10 clears 9 (LOG080 -> LOG079), 13 clears 12, 15 clears 14.
    for (const auto& [on, off] : {std::pair{10, 9}, std::pair{13, 12}, std::pair{15, 14}}) {
        QTest::mouseClick(cell(4, on), Qt::LeftButton);
        QVERIFY2(slot(4, on) && !slot(4, off), qPrintable(QString::number(on)));
        // Row 3 had the same boxes ticked and serves as the control: a rule that acted on the
        // whole column would show here.
        QVERIFY(slot(3, off) && !slot(3, on));
        QVERIFY(!cell(4, off)->isChecked());
    }
    // Columns 8 and 11 are free: ticked with everything else, and nothing cleared them.
    for (int r = 1; r <= 4; ++r)
        QVERIFY(slot(r, 8) && slot(r, 11));
    // Clearing the ticked box leaves its group clear.
    QTest::mouseClick(cell(2, 5), Qt::LeftButton);
    for (int c = 1; c <= 7; ++c)
        QVERIFY(!slot(2, c));
    // Clearing the group of columns 1 to 7 must leave the rest of the row as it was.
    QVERIFY(slot(2, 8) && slot(2, 9));
    // The boxes outside the grid are independent.
    for (const char* slotName : {"LOG001", "LOG002", "LOG003", "LOG004", "LOG005", "LOG006"})
        QTest::mouseClick(boxOf(w.layoutView, memberOf(l, QStringLiteral("INDI.") + slotName)), Qt::LeftButton);
    // A loop of its own, run after all six clicks, so a box that cleared an earlier one would be
    // noticed.
    for (const char* slotName : {"LOG001", "LOG002", "LOG003", "LOG004", "LOG005", "LOG006"})
        QVERIFY(p.indi(slotName).toBool());
}

void TestOperatorForms::theTwiceBoundTownStaysInSync()
{
    Project p;
    p.form(7);
    FormWindow w(*formWindowInfo(7), &p.s, {});
    w.Refresh();
    // Both boxes are bound to MITTEL020 and are found by their names in the layout, so renaming
    // either there means changing it here.
    auto* first = w.layoutView->findChild<txtlbl*>("Txtlbl31");
    auto* second = w.layoutView->findChild<txtlbl*>("Txtlbl75");
    QVERIFY(first && second);
    type(first->Txt1, QStringLiteral("Durlach"));
    QCOMPARE(p.indi("MITTEL020").toString(), QStringLiteral("Durlach"));
    QCOMPARE(second->Txt1->text(), QStringLiteral("Durlach"));  // at once, before any refresh
    type(second->Txt1, QStringLiteral("Grötzingen"));
    QCOMPARE(first->Txt1->text(), QStringLiteral("Grötzingen"));
    QCOMPARE(p.indi("MITTEL020").toString(), QStringLiteral("Grötzingen"));
}

void TestOperatorForms::landownerCopyFillsTheHiddenOwnerFields()
{
    Project p;
    // A second customer beside the project's own. The empty FAX and the REGISTER are there on
    // purpose: the first must blank a filled project field, the second must not be copied.
    const int owner = p.add("KV", {{"NACHNAME", "Grundherr"}, {"VORNAME", "Otto"}, {"STRASSE", "Wiesenweg 2"}, {"PLZ_ORT", "76131"},
                                   {"ORT", "Karlsruhe"}, {"LAND", "Österreich"}, {"TEL", "0721 1"}, {"FAX", ""}, {"MOBIL", "0151 2"},
                                   {"MAIL", "otto@example.de"}, {"REGISTER", "HRB 9"}});
    p.form(8);
    Cursor* pj = p.s.cursor("PJ");
    // Filled beforehand with values unlike the owner's, so that a field overwritten and a field
    // left alone can be told apart afterwards.
    QVERIFY(pj->replaceAll({{"GRUNDFAX", "alt-Fax"}, {"REGISTER", "eigenes Register"}, {"GRUNDSTRASSE", "Getippt 1"}}));
    QVERIFY(p.s.cursor("KV")->seek(p.kv, "RECNO"));
    FormWindow w(*formWindowInfo(8), &p.s, {});
    w.Refresh();
    const Layout& l = layoutOf(8);
    // The owner's phone is shown only: no focus, no typing.
    txt* phone = w.layoutView->findChild<txtlbl*>(memberOf(l, "PJ.GRUNDTEL"))->Txt1;
    QVERIFY(phone->isReadOnly() && phone->focusPolicy() == Qt::NoFocus);
    // Starts at -1 because 0 is the key expected below; a picker that never opened would otherwise
    // look right.
    int asked = -1;
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        asked = param.value("RECNO").toInt();
        return role == PickerRole::Landowner ? QVariantMap{{"RECNO", owner}} : param;
    };
    int kvMoves = 0;
    // Connected after the seek above, so only moves caused by the picker are counted.
    connect(p.s.cursor("KV"), &Cursor::moved, this, [&] { ++kvMoves; });
    QTest::mouseClick(w.layoutView->findChild<cmd*>("Cmd3"), Qt::LeftButton);
    QCOMPARE(asked, 0);  // no customer preselected
    QCOMPARE(pj->value("GRUNDNAME").toString(), QStringLiteral("Grundherr, Otto"));
    QCOMPARE(pj->value("GRUNDSTRASSE").toString(), QStringLiteral("Wiesenweg 2"));
    QCOMPARE(pj->value("GRUNDPLZ").toString(), QStringLiteral("76131"));
    QCOMPARE(pj->value("GRUNDORT").toString(), QStringLiteral("Karlsruhe"));
    QCOMPARE(pj->value("GRUNDTEL").toString(), QStringLiteral("0721 1"));
    // The fields this form does not show are overwritten too, with blanks where the customer has none.
    QCOMPARE(pj->value("GRUNDLAND").toString(), QStringLiteral("Österreich"));
    QCOMPARE(pj->value("GRUNDFAX").toString(), QString());
    QCOMPARE(pj->value("GRUNDMOBIL").toString(), QStringLiteral("0151 2"));
    // Mail, register and the project's customer stay; the customer cursor never moved.
    QCOMPARE(pj->value("GRUNDMAIL").toString(), QStringLiteral("alt@example.de"));
    QCOMPARE(pj->value("REGISTER").toString(), QStringLiteral("eigenes Register"));
    QCOMPARE(pj->value("KV_KNUEPF").toInt(), p.kv);
    QCOMPARE(kvMoves, 0);
    QCOMPARE(textOf(w.layoutView, memberOf(l, "KV.STRASSE")), QStringLiteral("Lindenweg 3"));
    // The window shows the copied values without a call to Refresh() by the test.
    QCOMPARE(phone->text(), QStringLiteral("0721 1"));
    QCOMPARE(textOf(w.layoutView, memberOf(l, "PJ.GRUNDNAME")), QStringLiteral("Grundherr, Otto"));
    QCOMPARE(w.netDepth(), 0);
    // Cancelled (key 0): nothing changes.
    LayoutView::pickerOpener = [](PickerRole, const QVariantMap& param, QWidget*) { return param; };
    // A new name that no customer has, so any copy made after the cancelled picker would replace
    // it visibly.
    QVERIFY(pj->replace("GRUNDNAME", "Bleibt"));
    QTest::mouseClick(w.layoutView->findChild<cmd*>("Cmd3"), Qt::LeftButton);
    QCOMPARE(pj->value("GRUNDNAME").toString(), QStringLiteral("Bleibt"));
}

void TestOperatorForms::cancelledPickersKeepTheirKeys()
{
    Project p;
    p.form(4, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    FormWindow w(*formWindowInfo(4), &p.s, {});
    w.Refresh();
    const Layout& l = layoutOf(4);
    QStringList opened;
    LayoutView::pickerOpener = [&](PickerRole, const QVariantMap& param, QWidget*) {
        // Takes the first value of the map whatever its key is called, since the three pickers are
        // told apart by the order of the clicks.
        opened << QString::number(param.first().toInt());
        return param;  // every way of closing without "Übernehmen"
    };
    for (const char* button : {"cmdFilter", "Cmd1", "Cmd2"})
        QTest::mouseClick(w.layoutView->findChild<cmd*>(button), Qt::LeftButton);
    // Each picker must open on the key the project holds now: customer for cmdFilter, grid
    // operator for Cmd1, installer for Cmd2.
    QCOMPARE(opened, (QStringList{QString::number(p.kv), QString::number(p.kp), QString::number(p.inst)}));
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
    // The installer's key is stored in the form's INDI record, so the check on PJ above does not
    // cover it.
    QCOMPARE(p.indi("ID_INST").toInt(), p.inst);
    QCOMPARE(textOf(w.layoutView, memberOf(l, "=kunde_name")), QStringLiteral("Musterfrau, Erika"));
    QCOMPARE(textOf(w.layoutView, memberOf(l, "KP.FIRMA1")), QStringLiteral("Netze Süd GmbH"));
    QCOMPARE(textOf(w.layoutView, memberOf(l, "INST.NAME")), QStringLiteral("Elektro Blitz"));
    QCOMPARE(w.netDepth(), 0);
}

void TestOperatorForms::aStoredMeterCodeMissingFromTheListIsKept()
{
    Project p;
    p.form(4);
    QVERIFY(p.s.cursor("INDI")->replace("KURZ004", "ZZ9"));
    FormWindow w(*formWindowInfo(4), &p.s, {});
    w.Refresh();
    const Layout& l = layoutOf(4);
    cbo* meter = w.layoutView->findChild<cbolbl*>(memberOf(l, "INDI.KURZ004"))->Cbo1;
    QCOMPARE(meter->count(), 8);  // the empty item and seven codes, all shown when it opens
    QCOMPARE(meter->maxVisibleItems(), 8);
    // No item can stand for a code outside the list, so the stored text appears as the
    // placeholder.
    QCOMPARE(meter->placeholderText(), QStringLiteral("ZZ9"));
    // Flushing and refreshing without a choice by the user must not write the empty selection over
    // the stored code.
    w.flushEdits();
    w.Refresh();
    QCOMPARE(p.indi("KURZ004").toString(), QStringLiteral("ZZ9"));
    // "L+B" is stored as those three characters; the empty first item stores a blank.
    meter->setCurrentIndex(meter->findText("L+B"));
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the user,
    // so the test emits it to act as one.
    Q_EMIT meter->activated(meter->currentIndex());
    w.flushEdits();
    QCOMPARE(p.indi("KURZ004").toString(), QStringLiteral("L+B"));
    meter->setCurrentIndex(0);
    Q_EMIT meter->activated(0);
    w.flushEdits();
    QCOMPARE(p.indi("KURZ004").toString(), QString());
}

QTEST_MAIN(TestOperatorForms)
#include "tst_operatorforms.moc"
