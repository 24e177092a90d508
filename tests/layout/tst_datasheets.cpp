// The eight data sheets: each binds exactly its slots with the listed kinds and captions,
// shows its frames, labels, formula indices, pictures and rules, uses only its slot
// ranges, prints what was typed, and sheet 1 mirrors six boxes into text fields.
#include "slots_datasheets.h"
#include "testapp.h"

#include "engine.h"
#include "formwindow.h"
#include "frmmain.h"
#include "painter.h"
#include "validator.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <map>

using namespace talvika;

namespace {

const Layout* sheet(int n) { return layoutByName(QStringLiteral("conprojekte_datenblatt_%1").arg(n)); }

QString kindOfMember(MemberKind k)
{
    switch (k) {
    case MemberKind::Chklbl: return QStringLiteral("check");
    case MemberKind::Chkmitstring: return QStringLiteral("mirror");
    case MemberKind::Txtlbl: return QStringLiteral("text");
    case MemberKind::Txt: return QStringLiteral("cell");
    default: return kindName(k);
    }
}

// slot -> "kind|caption|mirror", one line per slot, sorted: a readable difference on failure.
QStringList boundOf(const Layout& l)
{
    QStringList out;
    for (const Member& m : l.members)
        if (m.isBound())
            out << m.bindingField() + QLatin1Char('|') + kindOfMember(m.kind) + QLatin1Char('|') + m.caption +
                       QLatin1Char('|') + m.mirrorField.section(QLatin1Char('.'), 1);
    out.sort();
    return out;
}

QStringList expectedBound(int n)
{
    QStringList out;
    for (const SheetSlot& s : kSheetSlots)
        if (s.sheet == n)
            out << QString::fromUtf8(s.slot) + QLatin1Char('|') + QString::fromUtf8(s.kind) + QLatin1Char('|') +
                       QString::fromUtf8(s.caption) + QLatin1Char('|') + QString::fromUtf8(s.mirror);
    out.sort();
    return out;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The project's sheet record n, current in FM, with the given values.
struct SheetRecord : talvika::test::TestApp {
    DataSession s{app->database(), CompareMode::Exact};
    explicit SheetRecord(int n, QVariantMap values = {}, int project = 42)
    {
        Cursor* fm = s.openTable("FM", {}, Buffering::Table, "KOMBI");
        // Another project's record of the same sheet and this project's main record around it.
        for (const QVariantMap& other : {QVariantMap{{"PJ_KNUEPF", project + 1}, {"FM_TYP", 10 + n}, {"FM_FELD01", "FREMD"}},
                                         QVariantMap{{"PJ_KNUEPF", project}, {"FM_TYP", 1}, {"CHECK16", true}}}) {
            QVariantMap row = other;
            row.insert("RECNO", app->NeueNr("FM", "RECNO"));
            fm->appendBlank();
            fm->replaceAll(row);
        }
        values.insert("RECNO", app->NeueNr("FM", "RECNO"));
        values.insert("PJ_KNUEPF", project);
        values.insert("FM_TYP", 10 + n);
        fm->appendBlank();
        fm->replaceAll(values);
        s.select("FM");
    }
    QVariant fm(const QString& field) const { return s.cursor("FM")->value(field); }
};

chk* boxOf(QWidget* view, const QString& member)
{
    auto* c = view->findChild<chklbl*>(member);
    return c ? c->Chk1 : nullptr;
}

const Member* byBinding(const Layout& l, const QString& field)
{
    for (const Member& m : l.members)
        if (m.bindingField() == field)
            return &m;
    return nullptr;
}

} // namespace

class TestDatasheets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachSheetBindsExactlyItsSlots_data();
    void eachSheetBindsExactlyItsSlots();
    void eachSheetShowsItsTextsPicturesAndRules_data() { eachSheetBindsExactlyItsSlots_data(); }
    void eachSheetShowsItsTextsPicturesAndRules();
    void slotsStayInsideEachSheetsFamilies_data();
    void slotsStayInsideEachSheetsFamilies();
    void openCaptionsAndPairingsAreRecorded();
    void theFormulaPicturesLoad();
    void aPrintedSheetShowsWhatWasTyped_data() { eachSheetBindsExactlyItsSlots_data(); }
    void aPrintedSheetShowsWhatWasTyped();
    void theWindowShowsTheTitleAndEveryInputIsEditable_data() { eachSheetBindsExactlyItsSlots_data(); }
    void theWindowShowsTheTitleAndEveryInputIsEditable();
    void sheetOneMirrorsItsInverterBoxes();
    void cellsTakeNoMoreThanTheirSlotHolds();
};

void TestDatasheets::eachSheetBindsExactlyItsSlots_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("sheet %d", n) << n;
}

void TestDatasheets::eachSheetBindsExactlyItsSlots()
{
    QFETCH(int, n);
    const Layout* l = sheet(n);
    QVERIFY2(l, "layout missing");
    static const char* titles[] = {"Eigenerzeugungsanlagen bis 100 kW", "Elektro-Wärmepumpenanlagen",
                                   "Elektro-Wärmespeicheranlagen",
                                   "Geräte mit Anschnittsteuerung, Gleichrichtung oder Schwingungspaketsteuerung",
                                   "Anschluß von Motoren (Aufzüge, Pumpen etc.)", "Röntgengeräte",
                                   "Anschluß von Schweißgeräten", "Anschluß von Transformatoren"};
    QCOMPARE(l->header, QString::fromUtf8(titles[n - 1]));
    QCOMPARE(l->record.table, QStringLiteral("FM"));
    QCOMPARE(l->record.fmType, 10 + n);
    QCOMPARE(l->catalogue, 0);
    QCOMPARE(l->formName, QStringLiteral("frmProjekteDatenblatt%1").arg(n));
    QVERIFY(validateLayout(*l).isEmpty());
    const QStringList actual = boundOf(*l), expected = expectedBound(n);
    for (const QString& e : expected)
        QVERIFY2(actual.contains(e), qPrintable(QStringLiteral("missing or different: ") + e));
    for (const QString& a : actual)
        QVERIFY2(expected.contains(a), qPrintable(QStringLiteral("not on the sheet: ") + a));
    QCOMPARE(actual.size(), expected.size());
    // Nothing display only, no lists, groups, masks, pickers or buttons; only the sheet's own record.
    for (const Member& m : l->members) {
        QVERIFY2(!m.edStatus && m.group == 0 && m.values.isEmpty() && m.inputMask.isEmpty() &&
                     m.picker == PickerRole::None && m.kind != MemberKind::Cmd && m.kind != MemberKind::Opg &&
                     m.kind != MemberKind::Cbolbl && m.kind != MemberKind::Cbo && m.kind != MemberKind::Edt,
                 qPrintable(m.name));
        QVERIFY2(!m.isBound() || m.bindingTable() == QLatin1String("FM"), qPrintable(m.name));
    }
}

void TestDatasheets::eachSheetShowsItsTextsPicturesAndRules()
{
    QFETCH(int, n);
    const Layout* l = sheet(n);
    QVERIFY(l);
    QStringList frames, labels, pictures, wantFrames, wantLabels, wantPictures;
    int lines = 0, wantLines = 0;
    for (const Member& m : l->members) {
        if (m.name == QLatin1String("LblTitel")) {  // the printed title, the window's header text
            QCOMPARE(m.caption, l->header);
            continue;
        }
        if (m.kind == MemberKind::Shp)
            frames << m.labelCaption;
        else if (m.kind == MemberKind::Lbl)
            labels << m.caption;
        else if (m.kind == MemberKind::Img)
            pictures << m.picture;
        else if (m.kind == MemberKind::Line)
            ++lines;
        else
            QVERIFY2(m.isBound(), qPrintable(m.name + QStringLiteral(" is of an unexpected kind")));
    }
    for (const SheetStatic& s : kSheetStatics) {
        if (s.sheet != n)
            continue;
        const QString kind = QString::fromUtf8(s.kind), text = QString::fromUtf8(s.text);
        if (kind == QLatin1String("frame"))
            wantFrames << text;
        else if (kind == QLatin1String("label") || kind == QLatin1String("index"))
            wantLabels << text;
        else if (kind == QLatin1String("picture"))
            wantPictures << text;
        else
            wantLines += text.toInt();
    }
    for (QStringList* list : {&frames, &labels, &pictures, &wantFrames, &wantLabels, &wantPictures})
        list->sort();
    QCOMPARE(frames, wantFrames);
    QCOMPARE(labels, wantLabels);
    QCOMPARE(pictures, wantPictures);
    QCOMPARE(lines, wantLines);
}

void TestDatasheets::slotsStayInsideEachSheetsFamilies_data()
{
    // The fields each sheet uses, family by family (mirror texts included).
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("ranges");
    QTest::newRow("1") << 1 << "CHECK 1-35; FM_FELD 1-31; FELDLANG 1-2";
    QTest::newRow("2") << 2 << "CHECK 1-27; FM_FELD 1-27; FELDNORM 1-5";
    QTest::newRow("3") << 3 << "CHECK 1-14; FM_FELD 1-17; FELDNORM 1-2";
    QTest::newRow("4") << 4 << "CHECK 1-4; FM_FELD 1-4; FELDLANG 1-1";
    QTest::newRow("5") << 5 << "CHECK 1-15; FM_FELD 1-13; FELDNORM 1-2; FELDLANG 1-1";
    QTest::newRow("6") << 6 << "CHECK 1-10; FM_FELD 1-3; FELDLANG 1-1";
    QTest::newRow("7") << 7 << "CHECK 1-9; FM_FELD 1-6";
    QTest::newRow("8") << 8 << "CHECK 1-4; FM_FELD 1-7; FELDLANG 1-1";
}

void TestDatasheets::slotsStayInsideEachSheetsFamilies()
{
    QFETCH(int, n);
    QFETCH(QString, ranges);
    QStringList want;
    for (const QString& r : ranges.split(QStringLiteral("; "))) {
        const QString family = r.section(QLatin1Char(' '), 0, 0);
        const QStringList span = r.section(QLatin1Char(' '), 1).split(QLatin1Char('-'));
        for (int i = span[0].toInt(); i <= span[1].toInt(); ++i)
            want << family + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QStringList used;
    for (const Member& m : sheet(n)->members) {
        if (m.isBound())
            used << m.bindingField();
        if (!m.mirrorField.isEmpty())
            used << m.mirrorField.section(QLatin1Char('.'), 1);
    }
    want.sort();
    used.sort();
    QCOMPARE(used, want);
}

void TestDatasheets::openCaptionsAndPairingsAreRecorded()
{
    // Every uncaptioned cell says which caption it completes; sheet 7's two open kinds carry
    // captions of ours, marked so.
    for (int n = 1; n <= 8; ++n)
        for (const Member& m : sheet(n)->members)
            if (m.kind == MemberKind::Txt)
                QVERIFY2(!m.note.isEmpty(), qPrintable(QStringLiteral("sheet %1: %2").arg(n).arg(m.name)));
    for (const QString& slot : {QStringLiteral("CHECK02"), QStringLiteral("CHECK03")}) {
        const Member* m = byBinding(*sheet(7), slot);
        QVERIFY(m && !m->caption.isEmpty() && m->ours && m->note.contains(QStringLiteral("Beschriftung von uns")));
    }
    // Sheet 2: the two volume boxes are paired with two of the uncaptioned cells.
    const Layout& s2 = *sheet(2);
    QVERIFY(byBinding(s2, "FM_FELD22")->note.contains(QStringLiteral("„Inhalt Warmwasserspeicher V       in l:“")));
    QVERIFY(byBinding(s2, "FM_FELD20")->note.contains(QStringLiteral("„Inhalt Pufferspeicher V     in I:“")));
}

void TestDatasheets::theFormulaPicturesLoad()
{
    for (const char* name : {"cos.bmp", "grad.bmp", "d_neu.bmp", "e.bmp", "n.bmp"}) {
        const QImage image(QStringLiteral(":/bmps/") + QString::fromLatin1(name));
        QVERIFY2(!image.isNull(), name);
        QVERIFY2(image.hasAlphaChannel(), name);  // the symbol sits on the frame's colour
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 128;
        QVERIFY2(ink > 10, name);
    }
}

void TestDatasheets::aPrintedSheetShowsWhatWasTyped()
{
    QFETCH(int, n);
    const Layout& l = *sheet(n);
    QVariantMap values;
    QStringList typed;
    int ticks = 0;
    for (const Member& m : l.members) {
        if (!m.isBound())
            continue;
        if (m.isCheck()) {
            values.insert(m.bindingField(), true);
            if (!m.mirrorField.isEmpty())
                values.insert(m.mirrorField.section(QLatin1Char('.'), 1), QStringLiteral(".T."));
            ++ticks;
        } else {
            const QString v = QStringLiteral("%1-%2").arg(n).arg(m.bindingField().right(6));
            values.insert(m.bindingField(), v);
            typed << v;
        }
    }
    SheetRecord r(n, values);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("DATENBLATT_%1.pdf").arg(n));
    const PaintResult printed = writeLayoutPdf(l, r.s, pdf);
    QVERIFY2(printed.ok, qPrintable(printed.message()));
    QCOMPARE(printed.pages, 1);
    const QString text = pdfText(pdf);
    for (const QString& v : typed)
        QVERIFY2(text.contains(v), qPrintable(v));
    QVERIFY(!text.contains(QStringLiteral("FREMD")));  // another project's sheet
    QCOMPARE(text.count(QStringLiteral("✔")), ticks);
    // Titles of the frames in full, the sheet's title, and captions as written.
    const QString flat = QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QVERIFY(flat.contains(l.header));
    for (const Member& m : l.members)
        if (!m.labelCaption.isEmpty())
            QVERIFY2(flat.contains(m.labelCaption), qPrintable(m.labelCaption));
    static const std::map<int, QStringList> slips = {
        {1, {"Asychrongenerator", "für Einzelanalage", "\"Stall\"", "\"Pitsch\""}},
        {2, {"Solarabsorger", "Grundwassser", "Einfamlienhaus", "Wärempumpe:"}},
        {3, {"Sonsitge"}},
        {5, {"4. Technische Daten des Motors:", "5. Technische Daten des Motors:"}},
    };
    if (slips.count(n))
        for (const QString& s : slips.at(n))
            QVERIFY2(flat.contains(s), qPrintable(s));
}

void TestDatasheets::theWindowShowsTheTitleAndEveryInputIsEditable()
{
    QFETCH(int, n);
    const Layout& l = *sheet(n);
    SheetRecord r(n, {{"FM_FELD01", "Wert"}});
    FormWindowInfo info;
    info.text = l.header;
    info.formName = l.formName;
    info.memberName = l.name;
    info.layoutName = l.name;
    info.noResize = l.noResize;
    FormWindow w(info, &r.s, info.text);
    w.Refresh();
    QCOMPARE(w.lblHeader->text(), l.header);
    QVERIFY(w.layoutView);
    for (const Member& m : l.members) {
        if (!m.isBound())
            continue;
        QWidget* c = w.layoutView->control(m.name);
        QVERIFY2(c, qPrintable(m.name));
        QWidget* input = qobject_cast<txtlbl*>(c) ? qobject_cast<txtlbl*>(c)->Txt1
                         : qobject_cast<chklbl*>(c) ? static_cast<QWidget*>(qobject_cast<chklbl*>(c)->Chk1)
                                                    : c;
        QVERIFY2(input->isEnabled() && input->focusPolicy() & Qt::TabFocus, qPrintable(m.name));
    }
    const Member* first = byBinding(l, "FM_FELD01");
    QWidget* c = w.layoutView->control(first->name);
    txt* box = qobject_cast<txtlbl*>(c) ? qobject_cast<txtlbl*>(c)->Txt1 : qobject_cast<txt*>(c);
    QCOMPARE(box->text(), QStringLiteral("Wert"));  // the sheet's own record, not another project's
}

void TestDatasheets::sheetOneMirrorsItsInverterBoxes()
{
    const Layout& l = *sheet(1);
    SheetRecord r(1, {{"FM_FELD17", ".T."}});
    frmmain host(l.formName, &r.s);
    LayoutView* v = LayoutEngine::build(l, new QScrollArea(host.body()));
    host.Refresh();
    v->Refresh();
    const QString insel = byBinding(l, "CHECK33")->name, netz = byBinding(l, "CHECK30")->name;
    QCOMPARE(byBinding(l, "CHECK33")->caption, QStringLiteral("inselbetriebsfähig"));
    QVERIFY(boxOf(v, insel)->isChecked());  // the text field decides, the logical slot is false
    QCOMPARE(r.fm("CHECK33").toBool(), false);
    chk* box = boxOf(v, netz);
    QVERIFY(!box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(r.fm("CHECK30").toBool(), true);
    QCOMPARE(r.fm("FM_FELD14").toString(), QStringLiteral(".T."));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(r.fm("CHECK30").toBool(), false);
    QCOMPARE(r.fm("FM_FELD14").toString(), QStringLiteral(".F."));
    // Ticking the sheet's own CHECK16 leaves the main record's flag as it was.
    QTest::mouseClick(boxOf(v, byBinding(l, "CHECK16")->name), Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(r.fm("CHECK16").toBool(), true);
    Cursor* fm = r.s.cursor("FM");
    QVERIFY(fm->locate([](const RowRef& row) { return row.value("FM_TYP").toInt() == 1; }));
    QCOMPARE(fm->value("CHECK16").toBool(), true);
    QCOMPARE(fm->value("CHECK33").toBool(), false);
}

void TestDatasheets::cellsTakeNoMoreThanTheirSlotHolds()
{
    // On sheet 7 both pulse boxes take ten characters; sheet 4's description 254.
    for (const auto& [n, field, width] : {std::tuple{7, "FM_FELD01", 10}, std::tuple{7, "FM_FELD02", 10},
                                          std::tuple{4, "FELDLANG01", 254}, std::tuple{3, "FELDNORM01", 30}}) {
        const Layout& l = *sheet(n);
        SheetRecord r(n);
        frmmain host(l.formName, &r.s);
        LayoutView* v = LayoutEngine::build(l, new QScrollArea(host.body()));
        host.Refresh();
        QWidget* w = v->control(byBinding(l, QString::fromLatin1(field))->name);
        txt* box = qobject_cast<txtlbl*>(w) ? qobject_cast<txtlbl*>(w)->Txt1 : qobject_cast<txt*>(w);
        QVERIFY2(box, field);
        host.show();
        box->setFocus();
        QTest::keyClicks(box, QString(width + 1, QLatin1Char('7')));
        QCOMPARE(box->text().size(), width);
        box->clearFocus();
        Q_EMIT box->editingFinished();
        QCOMPARE(r.fm(QString::fromLatin1(field)).toString(), QString(width, QLatin1Char('7')));
        host.hide();
    }
}

QTEST_MAIN(TestDatasheets)
#include "tst_datasheets.moc"
