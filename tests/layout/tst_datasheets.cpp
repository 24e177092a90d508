// The eight data sheets: each edits its own FM record under its title, uses only its slot
// ranges, records which caption each open cell completes, and sheet 1 mirrors six boxes into
// text fields. What each binds, shows and prints is held by tst_layoutchecks, as for every layout.
#include "testapp.h"

#include "engine.h"
#include "formwindow.h"
#include "frmmain.h"
#include "validator.h"

#include <QImage>
#include <QScrollArea>
#include <QTest>

using namespace talvika;

namespace {

const Layout* sheet(int n) { return layoutByName(QStringLiteral("conprojekte_datenblatt_%1").arg(n)); }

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
    void eachSheetEditsItsOwnRecordUnderItsTitle_data();
    void eachSheetEditsItsOwnRecordUnderItsTitle();
    void slotsStayInsideEachSheetsFamilies_data();
    void slotsStayInsideEachSheetsFamilies();
    void openCaptionsAndPairingsAreRecorded();
    void theFormulaPicturesLoad();
    void sheetOneMirrorsItsInverterBoxes();
    void cellsTakeNoMoreThanTheirSlotHolds();
};

void TestDatasheets::eachSheetEditsItsOwnRecordUnderItsTitle_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("sheet %d", n) << n;
}

void TestDatasheets::eachSheetEditsItsOwnRecordUnderItsTitle()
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
    QCOMPARE(l->member(QStringLiteral("LblTitel"))->caption, l->header);  // the printed title, the window's header text
    QCOMPARE(l->record.table, QStringLiteral("FM"));
    QCOMPARE(l->record.fmType, 10 + n);
    QCOMPARE(l->catalogue, 0);
    QCOMPARE(l->formName, QStringLiteral("frmProjekteDatenblatt%1").arg(n));
    QVERIFY(validateLayout(*l).isEmpty());
    // No lists, masks or pickers; only the sheet's own record.
    for (const Member& m : l->members) {
        QVERIFY2(m.values.isEmpty() && m.inputMask.isEmpty() && m.picker == PickerRole::None, qPrintable(m.name));
        QVERIFY2(!m.isBound() || m.bindingTable() == QLatin1String("FM"), qPrintable(m.name));
    }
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
