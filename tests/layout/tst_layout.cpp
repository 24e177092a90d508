// The layout format and its validator: every compiled-in file, and each rule with a
// small bad fixture.
#include "engine.h"
#include "layout.h"
#include "validator.h"

#include <QTest>

using namespace talvika;

namespace {

// A sound one-member layout with one member's JSON spliced in.
QByteArray fixture(const QString& members, const QString& extraHead = {})
{
    // The head text is spliced straight after the page count, so a non-empty one must start with
    // its own comma, as in `, "tabOrder": ["T9"]`. Members are separated by commas but carry none
    // at the end. Both texts go in with one arg call, so a percent sign inside them is not taken
    // for a placeholder.
    return QStringLiteral(R"({"format": 1, "name": "conindividual_99", "formName": "frmIndividual_99", "record": "INDI", "pages": 1%1,
  "members": [%2]})")
        .arg(extraHead, members)
        .toUtf8();
}

// Runs both stages a layout goes through, parsing and then the rule check, and gives their
// messages as one text. An empty result means that both stages passed.
QString errorsOf(const QByteArray& json)
{
    const ParseResult r = parseLayout(json, QStringLiteral("fixture"));
    // A layout that did not parse is not handed to the validator; the parser's message alone is
    // the answer.
    if (!r.ok())
        return r.message();
    QStringList out;
    for (const LayoutError& e : validateLayout(r.layout))
        out << e.text();
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test calls the private slots by name. A slot ending in _data fills the table for the slot it
// is named after, which then runs once per row and reads the row with QFETCH, so the names of such
// a pair must change together.
class TestLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCompiledLayoutIsSound();
    void noTwoMembersOverlap_data();
    void noTwoMembersOverlap();
    void overlapCheckSeesCoveredBoxesOnly();
    void fourTextsMendWhatThePaperLost_data();
    void fourTextsMendWhatThePaperLost();
    void captionsSurviveUntrimmed();
    void aSoundFixtureHasNoErrors();
    void rules_data();
    void rules();
    void blocksExpandWithFormulasAndNameLists();
    void formulas_data();
    void formulas();
    void tabOrderFollowsStoredOrderUnlessGiven();
};

// Checks first that layouts were compiled in at all, then that their files loaded, then runs each
// one through the validator.
void TestLayout::everyCompiledLayoutIsSound()
{
    // With an empty name list the loop below would pass without checking anything; two known names
    // rule that out.
    QVERIFY(layoutNames().contains(QStringLiteral("conindividual_2")));
    QVERIFY(layoutNames().contains(QStringLiteral("conindividual_3")));
    // Load errors are asked for separately, because the validator only sees layouts that have
    // already become Layout objects.
    QVERIFY2(layoutFileErrors().isEmpty(), qPrintable(layoutFileErrors().join(QLatin1Char('\n'))));
    for (const QString& name : layoutNames()) {
        const QList<LayoutError> errors = validateLayout(*layoutByName(name));
        QStringList lines;
        // The layout's name goes before each message, since one test run covers all the layouts.
        for (const LayoutError& e : errors)
            lines << name + QStringLiteral(": ") + e.text();
        QVERIFY2(errors.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }
}

void TestLayout::noTwoMembersOverlap_data()
{
    QTest::addColumn<QString>("name");
    // One row per compiled layout, so an overlap in one is reported under its name and the others
    // are still checked.
    for (const QString& name : layoutNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestLayout::noTwoMembersOverlap()
{
    // Boxes, buttons and labels stand apart, so none hides what another shows; only frames lie beneath.
    QFETCH(QString, name);
    const QStringList clashes = overlappingMembers(*layoutByName(name));
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
}

void TestLayout::overlapCheckSeesCoveredBoxesOnly()
{
    // A town box on its neighbour's row is caught; a frame beneath, edges that touch and another page are not.
    const ParseResult r = parseLayout(fixture(QStringLiteral(
        R"({"name": "Shp1", "kind": "shp", "at": [1, 5, 5, 100, 50]},
           {"name": "Txtlbl1", "kind": "txtlbl", "caption": "PLZ Ort:", "bind": "KV.PLZ_ORT", "displayOnly": true, "at": [1, 10, 10, 70, 5.5]},
           {"name": "Txt1", "kind": "txt", "bind": "KV.ORT", "displayOnly": true, "at": [1, 80, 10, 20, 5.5]},
           {"name": "Txtlbl2", "kind": "txtlbl", "caption": "Telefon:", "bind": "KV.TEL", "displayOnly": true, "at": [1, 10, 16.5, 90, 5.5]},
           {"name": "Txt2", "kind": "txt", "bind": "KV.MAIL", "displayOnly": true, "at": [1, 60, 20, 30, 5.5]},
           {"name": "Txt3", "kind": "txt", "bind": "KV.FAX", "displayOnly": true, "at": [2, 60, 20, 30, 5.5]})"))
                                          .replace("\"pages\": 1", "\"pages\": 2"));
    // Txt3 stands on page 2, which is why the fixture's page count is raised to 2 after it is
    // built.
    QVERIFY2(r.ok(), qPrintable(r.message()));
    // Placements are page, x, y, width, height. Txtlbl2 covers x 10 to 100 and y 16.5 to 22, Txt2
    // covers x 60 to 90 and y 20 to 25.5, so they share a strip 2 high. Txtlbl1 ends at x 80,
    // exactly where Txt1 begins, and that does not count. Comparing the whole list also proves
    // that no other pair is reported.
    QCOMPARE(overlappingMembers(r.layout), QStringList{QStringLiteral("Txtlbl2 / Txt2")});
}

void TestLayout::fourTextsMendWhatThePaperLost_data()
{
    // The only texts that differ from the paper forms' quotations on purpose: three symbols the
    // quotations lost (φ, ε) and one typo in a meter code. A stored "iMys" is kept and shown.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("26") << "conindividual_26" << "Lbl26" << "Verschiebungsfaktor cos φ (bei Lieferung):" << "Verschiebungsfaktor cos (bei Lieferung):";
    QTest::newRow("28") << "conindividual_28" << "Lbl26" << "Verschiebungsfaktor cos φ (Bezug):" << "Verschiebungsfaktor cos (Bezug):";
    QTest::newRow("30") << "conindividual_30" << "Lbl20" << "Leistungszahl ε" << "Leistungszahl €";
    // The one row whose member is not a label: its text is an item of a value list, so the test
    // takes the other branch for it.
    QTest::newRow("33") << "conindividual_33" << "Cbolbl4" << "iMsys" << "iMys";
}

// Looks from both sides: the named member must carry our text, and no member of the same layout
// may still carry the quoted one.
void TestLayout::fourTextsMendWhatThePaperLost()
{
    QFETCH(QString, layout);
    QFETCH(QString, member);
    QFETCH(QString, ours);
    QFETCH(QString, quoted);
    const Layout* l = layoutByName(layout);
    // The layout is tested before its member is looked up, and both before the reference below is
    // taken.
    QVERIFY(l && l->member(member));
    const Member& m = *l->member(member);
    // A label holds its text in the caption, the other kind in a comma-separated list. The list is
    // split so that whole items are compared, not pieces of them.
    if (m.kind == MemberKind::Lbl)
        QCOMPARE(m.caption, ours);
    else
        QVERIFY2(m.values.split(QLatin1Char(',')).contains(ours), qPrintable(m.values));
    // All members are searched, not just the named one, so a second copy of the quoted text
    // elsewhere in the layout fails too.
    for (const Member& other : l->members)
        QVERIFY2(other.caption != quoted && !other.values.split(QLatin1Char(',')).contains(quoted), qPrintable(other.name));
}

void TestLayout::captionsSurviveUntrimmed()
{
    const ParseResult r = parseLayout(fixture(QStringLiteral(
        R"({"name": "Lbl1", "kind": "lbl", "caption": "  Ersatz für:      \"Zähler\"  ", "at": [1, 10, 10, 50, 5]})")));
    QVERIFY2(r.ok(), qPrintable(r.message()));
    // Leading, trailing and repeated inner blanks must all come back, and the escaped quotes as
    // plain ones. value(0) yields an empty member if the list is empty, so the comparison fails
    // instead of reading out of range.
    QCOMPARE(r.layout.members.value(0).caption, QStringLiteral("  Ersatz für:      \"Zähler\"  "));
    // The ten-blank value list keeps its empty first item.
    const Layout* l3 = layoutByName(QStringLiteral("conindividual_3"));
    QVERIFY(l3);
    QCOMPARE(l3->member(QStringLiteral("Lbl38"))->caption, QStringLiteral("Ersatz für:      Zählernummer/-stand"));
    QCOMPARE(l3->member(QStringLiteral("Cbolbl1"))->values, QStringLiteral(",a,b,c,d,e,f"));
    // A note on the whole form is kept as written, like a member's.
    const ParseResult noted = parseLayout(fixture(QStringLiteral(R"({"name": "Lbl1", "kind": "lbl", "at": [1, 10, 10, 50, 5]})"),
                                                  QStringLiteral(R"(, "note": " Spalte 0: bisher ")")));
    QVERIFY2(noted.ok(), qPrintable(noted.message()));
    QCOMPARE(noted.layout.note, QStringLiteral(" Spalte 0: bisher "));
}

// The counterpart to the rules test: these members use bindings, a group, a value list and a
// picker in permitted ways, so the validator is shown to accept them as well as to refuse the bad
// ones.
void TestLayout::aSoundFixtureHasNoErrors()
{
    QCOMPARE(errorsOf(fixture(QStringLiteral(
                 R"({"name": "Txtlbl1", "kind": "txtlbl", "caption": "Ort", "bind": "PJ.OBJEKTORT", "at": [1, 10, 10, 80, 5]},
                    {"name": "Txtlbl2", "kind": "txtlbl", "bind": "KV.ORT", "displayOnly": true, "at": [1, 10, 20, 80, 5]},
                    {"name": "Chklbl1", "kind": "chklbl", "bind": "INDI.LOG001", "group": 1, "at": [1, 10, 30, 5, 5]},
                    {"name": "Cbolbl1", "kind": "cbolbl", "bind": "INDI.KURZ001", "values": ",a,b", "at": [1, 10, 40, 20, 5]},
                    {"name": "Cmd2", "kind": "cmd", "caption": "Installateur auswählen", "picker": "installer", "at": [1, 10, 50, 40, 6]})"))),
             QString());
}

// Each row pairs a small bad layout with a piece of the message it must cause. The head column is
// empty unless the rule concerns the layout as a whole or needs another record type.
void TestLayout::rules_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("expected");  // a piece of the German message
    // The third placeholder takes further keys and stands directly before the placement, so a
    // non-empty text there must end with a comma.
    const QString box = QStringLiteral(R"({"name": "%1", "kind": "%2", %3 "at": [1, 10, 10, 40, 5]})");
    auto m = [&](const QString& name, const QString& kind, const QString& rest) { return box.arg(name, kind, rest); };
    QTest::newRow("unknown key") << m("T1", "txt", R"("bnd": "INDI.MITTEL001",)") << "" << "unbekannter Schlüssel „bnd“";
    QTest::newRow("unknown kind") << m("T1", "textbox", "") << "" << "unbekannte Art";
    QTest::newRow("caption not text") << m("T1", "lbl", R"("caption": 5,)") << "" << "muss ein Text sein";
    QTest::newRow("no such field") << m("T1", "txt", R"("bind": "INDI.MITTEL083",)") << "" << "gibt es nicht";
    QTest::newRow("key field") << m("T1", "txt", R"("bind": "INDI.ID_INST",)") << "" << "Schlüsselfeld";
    QTest::newRow("FM type is a key") << m("T1", "txt", R"("bind": "FM.FM_TYP",)") << R"(, "record": "FM", "fmType": 1)" << "Schlüsselfeld";
    QTest::newRow("outside the slot families") << m("T1", "txt", R"("bind": "PJ.ANGELEGT",)") << "" << "gehört nicht zu den Feldern";
    QTest::newRow("other record family") << m("T1", "chklbl", R"("bind": "FM.CHECK01",)") << "" << "gehört nicht zu den Feldern";
    QTest::newRow("lower-case binding") << m("T1", "txt", R"("bind": "indi.mittel001",)") << "" << "Großbuchstaben";
    QTest::newRow("customer editable") << m("T1", "txtlbl", R"("bind": "KV.ORT",)") << "" << "nur zur Anzeige";
    QTest::newRow("installer editable") << m("T1", "txtlbl", R"("bind": "INST.NAME", "edStatus": 1,)") << "" << "nur zur Anzeige";
    QTest::newRow("computed editable") << m("T1", "txtlbl", R"("bind": "=kunde_name",)") << "" << "nur zur Anzeige";
    QTest::newRow("own firm editable") << m("T1", "txtlbl", R"("bind": "goApp.oKonstant.NAME1",)") << "" << "nur zur Anzeige";
    QTest::newRow("unknown computed text") << m("T1", "txtlbl", R"("bind": "=kunde_alter", "displayOnly": true,)") << "" << "unbekannter berechneter Text";
    QTest::newRow("unknown own-firm field") << m("T1", "txtlbl", R"("bind": "goApp.oKonstant.KONTO", "displayOnly": true,)") << "" << "unbekanntes Feld der eigenen Firma";
    QTest::newRow("bound twice") << m("T1", "txt", R"("bind": "INDI.MITTEL001",)") + "," + m("T2", "txt", R"("bind": "INDI.MITTEL001",)") << "" << "mehrfach gebunden";
    // The mark on one of the two members is not enough; the double binding is still reported.
    QTest::newRow("twice on one only") << m("T1", "txt", R"("bind": "INDI.MITTEL001", "twice": true,)") + "," + m("T2", "txt", R"("bind": "INDI.MITTEL001",)") << "" << "mehrfach gebunden";
    // The last item has 18 characters, over the limit of 10 named in the message.
    QTest::newRow("list item too long") << m("C1", "cbolbl", R"("bind": "INDI.KURZ001", "values": ",a,Baustrom-Anschluss",)") << "" << "länger als 10 Zeichen";
    QTest::newRow("name twice") << m("T1", "txt", R"("bind": "INDI.MITTEL001",)") + "," + m("T1", "txt", R"("bind": "INDI.MITTEL002",)") << "" << "Name doppelt";
    QTest::newRow("unknown picker") << m("Cmd1", "cmd", R"("picker": "architect",)") << "" << "unbekannte Auswahl";
    QTest::newRow("picker on a label") << m("Lbl1", "lbl", R"("picker": "customer",)") << "" << "gehört auf eine Schaltfläche";
    // The head names the record again after the INDI that the fixture already writes, and the row
    // counts on the later value being used.
    QTest::newRow("installer picker on FM") << m("Cmd2", "cmd", R"("picker": "installer",)") << R"(, "record": "FM", "fmType": 1)" << "schreibt in INDI";
    QTest::newRow("group on a text box") << m("T1", "txt", R"("bind": "INDI.MITTEL001", "group": 2,)") << "" << "nur bei Kontrollkästchen";
    QTest::newRow("check box on text") << m("C1", "chklbl", R"("bind": "INDI.MITTEL001",)") << "" << "passt nicht zum Feld";
    // The box starts at 190 mm and is 40 mm wide, so it ends at 230 mm, beyond the 210 mm width of
    // an A4 page.
    QTest::newRow("off the page") << R"({"name": "T1", "kind": "txt", "bind": "INDI.MITTEL001", "at": [1, 190, 10, 40, 5]})" << "" << "nicht ganz auf der A4-Seite";
    QTest::newRow("page beyond count") << R"({"name": "T1", "kind": "txt", "bind": "INDI.MITTEL001", "at": [2, 10, 10, 40, 5]})" << "" << "außerhalb der 1 Seiten";
    QTest::newRow("no size") << R"({"name": "T1", "kind": "txt", "bind": "INDI.MITTEL001", "at": [1, 10, 10, 0, 5]})" << "" << "größer als 0";
    QTest::newRow("placement incomplete") << R"({"name": "T1", "kind": "txt", "at": [1, 10, 10]})" << "" << "[Seite, x, y, Breite, Höhe]";
    QTest::newRow("mirror missing") << m("C1", "chkmitstring", R"("bind": "FM.CHECK01",)") << R"(, "record": "FM", "fmType": 11)" << "„mirror“";
    QTest::newRow("mirror onto a logical") << m("C1", "chkmitstring", R"("bind": "FM.CHECK01", "mirror": "FM.CHECK02",)") << R"(, "record": "FM", "fmType": 11)" << "Textfeld";
    QTest::newRow("options outside a group") << m("T1", "txt", R"("options": ["a"],)") << "" << "nur bei Optionsgruppen";
    QTest::newRow("turned box") << m("T1", "txt", R"("bind": "INDI.MITTEL001", "rotation": 90,)") << "" << "gedreht werden nur Beschriftungen";
    QTest::newRow("unknown tab member") << m("T1", "txt", R"("bind": "INDI.MITTEL001",)") << R"(, "tabOrder": ["T9"])" << "unbekanntes Mitglied";
    QTest::newRow("ours on a box") << m("T1", "txt", R"("bind": "INDI.MITTEL001", "ours": true,)") << "" << "„ours“ kennzeichnet eine Beschriftung";
    QTest::newRow("ours not a flag") << m("L1", "lbl", R"("caption": "Menge", "ours": "ja",)") << "" << "ours";
    QTest::newRow("form note not text") << m("T1", "txt", "") << R"(, "note": 5)" << "muss ein Text sein";
    // The lone brace leaves the whole document malformed, so this row ends at the parser.
    QTest::newRow("not JSON") << "{" << "" << "keine gültige JSON-Datei";
    // These three rows hold numbers outside the int range. They must be refused with the ordinary
    // range or placement message, not converted first and checked afterwards.
    QTest::newRow("page far beyond int") << R"({"name": "T1", "kind": "txt", "bind": "INDI.MITTEL001", "at": [3e10, 10, 10, 40, 5]})" << "" << "[Seite, x, y, Breite, Höhe]";
    QTest::newRow("block rows far beyond int") << R"({"block": {"rows": 1e300, "cols": 1, "x": 1, "y": 1, "w": 5, "h": 5, "member": {"kind": "chk", "bind": "INDI.LOG001"}}})" << "" << "ganze Zahl von 1 bis 100";
    QTest::newRow("block page beyond int") << R"({"block": {"rows": 1, "cols": 1, "page": -3e9, "x": 1, "y": 1, "w": 5, "h": 5, "member": {"name": "C1", "kind": "chk", "bind": "INDI.LOG001"}}})" << "" << "ganze Zahl von 1 bis 99";
}

void TestLayout::rules()
{
    QFETCH(QString, members);
    QFETCH(QString, head);
    QFETCH(QString, expected);
    const QString errors = errorsOf(fixture(members, head));
    // Only the expected piece has to occur, so a fixture may cause further messages; the failure
    // text prints all of them.
    QVERIFY2(errors.contains(expected), qPrintable(QStringLiteral("expected „%1“ in:\n%2").arg(expected, errors)));
}

// Expands a block of 2 rows and 3 columns and checks names, bindings, groups, places and notes
// against values worked out by hand.
void TestLayout::blocksExpandWithFormulasAndNameLists()
{
    // With the order "cols" a column is filled before the next begins: A1 and A2 are rows 1 and 2
    // of column 1, and C2 is row 2 of column 3. The ":3" in the binding pads the result to three
    // digits.
    const ParseResult r = parseLayout(fixture(QStringLiteral(R"({"block": {"rows": 2, "cols": 3, "order": "cols",
        "names": ["A1", "A2", "B1", "B2", "C1", "C2"], "groupByCol": ["r", "0", "4 + r"],
        "page": 1, "xs": [10, 20, 35], "y": 50, "dy": 6, "w": 5, "h": 5,
        "member": {"kind": "chklbl", "bind": "INDI.LOG{25 + 15*(r-1) + c:3}", "note": "Zeile {r}"}}})")));
    QVERIFY2(r.ok(), qPrintable(r.message()));
    const QList<Member>& m = r.layout.members;
    // A wrong count ends the test here, before the indexed reads below.
    QCOMPARE(m.size(), 6);
    QCOMPARE(m[0].name, QStringLiteral("A1"));
    // Row 1, column 1 gives 25 + 15*0 + 1 = 26, padded to 026.
    QCOMPARE(m[0].binding, QStringLiteral("INDI.LOG026"));
    QCOMPARE(m[1].binding, QStringLiteral("INDI.LOG041"));  // row 2 of column 1
    QCOMPARE(m[5].binding, QStringLiteral("INDI.LOG043"));
    // Each column has its own group formula: "r" gives 2 in row 2 of column 1, "0" gives 0 in
    // column 2, and "4 + r" gives 6 in row 2 of column 3.
    QCOMPARE(m[1].group, 2);
    QCOMPARE(m[2].group, 0);
    QCOMPARE(m[5].group, 6);
    // The x comes from the third entry of the list, the y from 50 plus one step of 6.
    QCOMPARE(m[5].at.rect, QRectF(35, 56, 5, 5));
    QCOMPARE(m[1].note, QStringLiteral("Zeile 2"));
    QVERIFY(validateLayout(r.layout).isEmpty());

    // Two rows of one column make two members, but only one name is given; the parser must refuse
    // the block.
    QVERIFY(!parseLayout(fixture(QStringLiteral(R"({"block": {"rows": 2, "cols": 1, "names": ["A"], "x": 1, "y": 1, "w": 5, "h": 5,
        "member": {"kind": "chk", "bind": "INDI.LOG00{r}"}}})"))).ok());
}

void TestLayout::formulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");  // -999: refused
    // 25 + 15*3 + 15 = 85.
    QTest::newRow("slot") << "25 + 15*(r-1) + c" << 4 << 15 << 85;
    QTest::newRow("precedence") << "2+3*4" << 0 << 0 << 14;
    QTest::newRow("unary minus") << "-r+10" << 3 << 0 << 7;
    // Integer division drops the remainder: 7/2 gives 3.
    QTest::newRow("division") << "c/2" << 0 << 7 << 3;
    QTest::newRow("by zero") << "c/0" << 0 << 7 << -999;
    QTest::newRow("names no variable") << "x+1" << 0 << 0 << -999;
    QTest::newRow("unclosed") << "(r+1" << 1 << 0 << -999;
    QTest::newRow("no code") << "system(1)" << 0 << 0 << -999;
    QTest::newRow("product beyond int") << "999999*999999" << 0 << 0 << -999;
    // Each product is 1999998000 and fits an int, but the sum of 5999994000 does not. Wrapped to
    // 32 bits it would be 1705026704, a plausible positive number, so looking at the sign of the
    // result would not reveal the overflow.
    QTest::newRow("sum beyond int") << "999999*2000+999999*2000+999999*2000" << 0 << 0 << -999;
    // Just below the int limit of 2147483647, so the overflow check must not refuse too early.
    QTest::newRow("large but inside int") << "2147*999999" << 0 << 0 << 2146997853;
}

void TestLayout::formulas()
{
    QFETCH(QString, formula);
    QFETCH(int, r);
    QFETCH(int, c);
    QFETCH(int, expected);
    // A refused formula yields no value and is turned into -999 here, so no row can use -999 as a
    // genuine result.
    QCOMPARE(evalFormula(formula, r, c).value_or(-999), expected);
}

void TestLayout::tabOrderFollowsStoredOrderUnlessGiven()
{
    // Stored in the order T3, T1, L1, K1, T2. The label and the button with its tab stop off must
    // not turn up in any of the sequences below.
    const QString three = QStringLiteral(R"({"name": "T3", "kind": "txt", "bind": "INDI.MITTEL003", "at": [1, 10, 30, 40, 5]},
        {"name": "T1", "kind": "txt", "bind": "INDI.MITTEL001", "at": [1, 10, 10, 40, 5]},
        {"name": "L1", "kind": "lbl", "caption": "x", "at": [1, 60, 10, 40, 5]},
        {"name": "K1", "kind": "cmd", "caption": "x", "tabStop": false, "at": [1, 60, 20, 40, 5]},
        {"name": "T2", "kind": "txt", "bind": "INDI.MITTEL002", "at": [1, 60, 10, 40, 5]})");
    // Copies the names out, so the comparisons hold no member pointers once the temporary layout
    // is gone.
    auto names = [](const Layout& l) {
        QStringList out;
        for (const Member* m : l.tabSequence())
            out << m->name;
        return out;
    };
    QCOMPARE(names(parseLayout(fixture(three)).layout), QStringList({"T3", "T1", "T2"}));
    // By placement the row counts before the column: T1 and T2 share y 10 and are ordered by x,
    // and T3 follows at y 30.
    QCOMPARE(names(parseLayout(fixture(three, R"(, "tabOrder": "placement")")).layout), QStringList({"T1", "T2", "T3"}));
    // A partial list only moves its members to the front; the rest follow in stored order.
    QCOMPARE(names(parseLayout(fixture(three, R"(, "tabOrder": ["T2"])")).layout), QStringList({"T2", "T3", "T1"}));
    // Layout 2 stores its table cells from the last slot down; Tab still runs forward through them.
    const Layout* l2 = layoutByName(QStringLiteral("conindividual_2"));
    QVERIFY(l2);
    const QStringList seq = names(*l2);
    const int first = seq.indexOf(QStringLiteral("Txtlbl13"));   // MITTEL010, row 1 column 1
    const int second = seq.indexOf(QStringLiteral("Txtlbl16"));  // MITTEL011
    const int last = seq.indexOf(QStringLiteral("Txtlbl67"));    // MITTEL049
    // indexOf gives -1 for a missing name. As the first index must be at least 0 and the others
    // larger still, the chain also proves that all three were found.
    QVERIFY(first >= 0 && first < second && second < last);
}

// Supplies main. The moc include after it is needed because the Q_OBJECT class is defined in a
// source file, not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
