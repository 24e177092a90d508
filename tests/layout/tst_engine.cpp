// The engine and the painter on a real database: a project with customer, grid operator,
// installer and its standard forms, shown in form windows and written as PDF.
#include "layoutproject.h"

#include "computed.h"
#include "database.h"
#include "engine.h"
#include "formwindow.h"
#include "painter.h"
#include "render.h"
#include "validator.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace talvika;

using namespace talvika::test;

class TestEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    void init()
    {
        LayoutView::pickerOpener = m_defaultPicker;
        Dialogs::clear();
    }
    void freshRecordShowsEmptySlots();
    void computedTextsKeepTheirSeparators();
    void displayOnlyBlocksTakeNoFocus();
    void aFieldBoundTwiceShowsAnEditInBoth();
    void untouchedControlsNeverWriteBack();
    void theEmptyComboItemStoresBlanks();
    void meterGridGroupsWorkPerRow();
    void landownerTypedInOneFormShowsInTheOther();
    void pickers();
    void landownerFromCustomer();
    void framesLieBeneathTheirInputs();
    void windowCaptionsAndSharedNames();
    void printsTheSessionsRecordsWithPendingEdits();
    void storedControlCharactersNeitherShowNorPrint();
    void longMemosContinueOnAnotherPage();
    void tabRunsForwardThroughThePlantTable();
    void theDateAcceptsDatesOnly();
    void aStoredValueMissingFromTheListIsShownAndKept();
    void sheetMembers();
    void frameTitlesStayInsideTheirFrame();
    void mirroredBoxFollowsItsText_data();
    void mirroredBoxFollowsItsText();
    void theRealCustomerPickerCancelled();
    void openSelectsTheOpenersTableAgain();
    void scaledWindowsFitTheirWidth();
    void theInstallerFollowsTheLayoutsRecord();
    void aConfirmedPickOfTheSameKeyReadsTheRecordAgain();
    void operatorFrameKinds();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestEngine::freshRecordShowsEmptySlots()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, QStringLiteral("Anmeldung zum Netzanschluss (Strom)"));
    w.Refresh();
    QVERIFY(w.layoutView);
    QCOMPARE(w.layoutView->objectName(), QStringLiteral("Conindividual_id11"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl13"), QString());
    QCOMPARE(textOf(w.layoutView, "Cbolbl1"), QString());
    QVERIFY(!boxOf(w.layoutView, "Chklbl4")->isChecked());
    QCOMPARE(textOf(w.layoutView, "Txtlbl48"), QString());  // no installer yet
    QCOMPARE(textOf(w.layoutView, "Txtlbl6"), QStringLiteral("Netze Süd GmbH"));
    QCOMPARE(textOf(w.layoutView, "Txtlbl19"), QStringLiteral("Baustraße 12"));
}

void TestEngine::computedTextsKeepTheirSeparators()
{
    Project p{QString()};
    p.form(-3);
    p.s.cursor("KV")->replaceAll({{"TEL", ""}, {"FAX", ""}, {"MAIL", ""}});
    QCOMPARE(computedText("kunde_name", p.s), QStringLiteral("Musterfrau, "));
    QCOMPARE(computedText("kunde_tel_fax_mail", p.s), QStringLiteral(",,"));
    p.s.cursor("KV")->goEof();
    QCOMPARE(computedText("kunde_name", p.s), QStringLiteral(", "));
    FormWindow w(*formWindowInfo(3), &p.s, {});
    p.s.cursor("KV")->seek(p.kv, "RECNO");
    w.Refresh();
    QCOMPARE(textOf(w.layoutView, "Txtlbl71"), QStringLiteral("Musterfrau, "));
    QCOMPARE(textOf(w.layoutView, "Txtlbl74"), QStringLiteral(",,"));
}

void TestEngine::displayOnlyBlocksTakeNoFocus()
{
    Project p;
    p.form(-2, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    for (const char* name : {"Txtlbl6", "Txtlbl71", "Txtlbl74", "Txtlbl48", "Txtlbl49"}) {
        txt* box = w.layoutView->findChild<txtlbl*>(name)->Txt1;
        QVERIFY2(box->isReadOnly() && box->focusPolicy() == Qt::NoFocus && !box->isEnabled(), name);
    }
    QCOMPARE(textOf(w.layoutView, "Txtlbl48"), QStringLiteral("Elektro Blitz"));
    QVERIFY(w.layoutView->findChild<txtlbl*>("Txtlbl19")->Txt1->isEnabled());
}

void TestEngine::aFieldBoundTwiceShowsAnEditInBoth()
{
    ParseResult r = parseLayout(R"({"format": 1, "name": "conindividual_98", "formName": "frmIndividual_98", "record": "INDI",
        "members": [
          {"name": "Txtlbl1", "kind": "txtlbl", "bind": "PJ.GRUNDNAME", "twice": true, "at": [1, 10, 10, 80, 6]},
          {"name": "Txtlbl2", "kind": "txtlbl", "bind": "PJ.GRUNDNAME", "twice": true, "at": [1, 10, 20, 80, 6]},
          {"name": "Chklbl1", "kind": "chklbl", "bind": "INDI.LOG001", "twice": true, "group": 1, "at": [1, 10, 30, 5, 5]},
          {"name": "Chklbl2", "kind": "chklbl", "bind": "INDI.LOG002", "group": 1, "at": [1, 20, 30, 5, 5]},
          {"name": "Chklbl3", "kind": "chklbl", "bind": "INDI.LOG001", "twice": true, "at": [1, 30, 30, 5, 5]}]})");
    QVERIFY2(r.ok() && validateLayout(r.layout).isEmpty(), qPrintable(r.message()));
    Project p;
    p.form(-2);
    frmmain host("frmTest", &p.s);
    auto* area = new QScrollArea(host.body());
    LayoutView* v = LayoutEngine::build(r.layout, area);
    type(v->findChild<txtlbl*>("Txtlbl1")->Txt1, QStringLiteral("Neuer Eigentümer"));
    QCOMPARE(textOf(v, "Txtlbl2"), QStringLiteral("Neuer Eigentümer"));
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDNAME").toString(), QStringLiteral("Neuer Eigentümer"));
    // Ticking the twin of a grouped box, and a group clearing it, both show in its twin at once.
    QTest::mouseClick(boxOf(v, "Chklbl1"), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(boxOf(v, "Chklbl3")->isChecked());
    QTest::mouseClick(boxOf(v, "Chklbl2"), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!boxOf(v, "Chklbl3")->isChecked());
    QCOMPARE(p.indi("LOG001").toBool(), false);
    QCOMPARE(p.indi("LOG002").toBool(), true);
}

void TestEngine::untouchedControlsNeverWriteBack()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    QCOMPARE(textOf(w.layoutView, "Txtlbl78"), QStringLiteral("Altbesitz"));
    w.flushEdits();
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
    // Typing still stops at the width for a value that fits.
    txt* plz = w.layoutView->findChild<txtlbl*>("Txtlbl21")->Txt1;
    QCOMPARE(plz->maxLength(), 5);
}

void TestEngine::theEmptyComboItemStoresBlanks()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    cbo* kind = w.layoutView->findChild<cbolbl*>("Cbolbl1")->Cbo1;
    QCOMPARE(kind->count(), 7);
    QCOMPARE(kind->itemText(0), QString());
    kind->setCurrentIndex(3);
    Q_EMIT kind->activated(3);
    QCOMPARE(p.indi("KURZ001").toString(), QStringLiteral("c"));
    kind->setCurrentIndex(0);
    Q_EMIT kind->activated(0);
    QCOMPARE(p.indi("KURZ001").toString(), QString());
}

void TestEngine::meterGridGroupsWorkPerRow()
{
    Project p;
    p.form(-3);
    FormWindow w(*formWindowInfo(3), &p.s, {});
    w.Refresh();
    auto click = [&](const char* name) { QTest::mouseClick(boxOf(w.layoutView, name), Qt::LeftButton, {}, QPoint(4, 4)); };
    click("Chklbl28");  // row 1 column 1 (LOG026)
    click("Chklbl29");  // row 2 column 1 (LOG041): another row, another group
    QVERIFY(p.indi("LOG026").toBool() && p.indi("LOG041").toBool());
    click("Chklbl32");  // row 1 column 2 clears row 1 column 1
    QVERIFY(!p.indi("LOG026").toBool() && p.indi("LOG027").toBool() && p.indi("LOG041").toBool());
    QVERIFY(!boxOf(w.layoutView, "Chklbl28")->isChecked());
    click("Chklbl59");  // column 8 stands alone
    QVERIFY(p.indi("LOG033").toBool() && p.indi("LOG027").toBool());
    click("Chklbl32");  // unticking touches nothing else; all may be unticked
    QVERIFY(!p.indi("LOG027").toBool() && p.indi("LOG033").toBool());
    // The purpose boxes carry no group: two may be ticked together.
    click("Chklbl42");
    click("Chklbl43");
    QVERIFY(p.indi("LOG090").toBool() && p.indi("LOG091").toBool());
}

void TestEngine::landownerTypedInOneFormShowsInTheOther()
{
    Project p;
    p.form(-2);
    {
        FormWindow w2(*formWindowInfo(2), &p.s, {});
        w2.Refresh();
        type(w2.layoutView->findChild<txtlbl*>("Txtlbl78")->Txt1, QStringLiteral("Bauer, Hans"));
        type(w2.layoutView->findChild<txtlbl*>("Txtlbl13")->Txt1, QStringLiteral("2 Wohnungen"));
    }
    p.form(-3);
    FormWindow w3(*formWindowInfo(3), &p.s, {});
    w3.Refresh();
    QCOMPARE(textOf(w3.layoutView, "Txtlbl78"), QStringLiteral("Bauer, Hans"));
    QCOMPARE(textOf(w3.layoutView, "Txtlbl87"), QString());  // form 3's MITTEL010 is its own
    QCOMPARE(textOf(w3.layoutView, "Txtlbl32"), QString());  // the billing address is no landowner
}

void TestEngine::pickers()
{
    Project p;
    const int other = p.add("INST", {{"NAME", "Strom & Co"}});
    const int formTwo = p.form(-2, p.inst);
    p.form(-3, p.inst);
    FormWindow w(*formWindowInfo(3), &p.s, {});
    w.Refresh();
    QVariantMap passed;
    int hand = 0;
    LayoutView::pickerOpener = [&](PickerRole, const QVariantMap& param, QWidget*) {
        passed = param;
        QVariantMap back = param;
        if (hand)
            back.insert(back.firstKey(), hand);
        return back;
    };
    // Cancelled: the key goes back unchanged and nothing is written into the buffered project.
    QTest::mouseClick(w.layoutView->findChild<cmd*>("cmdFilter"), Qt::LeftButton);
    QCOMPARE(passed.value("RECNO").toInt(), p.kv);
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
    QCOMPARE(textOf(w.layoutView, "Txtlbl70"), QStringLiteral("Lindenweg 3"));
    QCOMPARE(w.netDepth(), 0);
    // The installer of -3 changes; -2 keeps its own.
    hand = other;
    QTest::mouseClick(w.layoutView->findChild<cmd*>("Cmd2"), Qt::LeftButton);
    QCOMPARE(passed.value("IN_KNUEPF").toInt(), p.inst);
    QCOMPARE(p.indi("ID_INST").toInt(), other);
    QCOMPARE(textOf(w.layoutView, "Txtlbl35"), QStringLiteral("Strom & Co"));
    p.s.cursor("INDI")->seek(formTwo, "ID");
    QCOMPARE(p.indi("ID_INST").toInt(), p.inst);
}

void TestEngine::landownerFromCustomer()
{
    Project p;
    const int lender = p.add("KV", {{"NACHNAME", "Grundmann"}, {"VORNAME", ""}, {"STRASSE", "Feldweg 1"},
                                    {"PLZ_ORT", "79000"}, {"ORT", "Acker"}, {"LAND", "Deutschland"},
                                    {"TEL", "07 1"}, {"FAX", "07 2"}, {"MOBIL", "0160 3"}});
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    int hand = 0;
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        QVariantMap back = param;
        if (role == PickerRole::Landowner && hand)
            back.insert("RECNO", hand);
        return back;
    };
    w.layoutView->runPicker(PickerRole::Landowner);  // cancelled
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDNAME").toString(), QStringLiteral("Altbesitz"));
    hand = lender;
    // The chosen customer is read on the side: the shared KV cursor never leaves the project's customer.
    QVERIFY(p.s.cursor("KV")->seek(p.kv, "RECNO"));
    int kvMoves = 0;
    connect(p.s.cursor("KV"), &Cursor::moved, this, [&] { ++kvMoves; });
    w.layoutView->runPicker(PickerRole::Landowner);
    QCOMPARE(kvMoves, 0);
    QCOMPARE(p.s.cursor("KV")->value("RECNO").toInt(), p.kv);
    Cursor* pj = p.s.cursor("PJ");
    // Text fields keep no trailing blanks: the name's ", " ends as ",".
    QCOMPARE(pj->value("GRUNDNAME").toString(), QStringLiteral("Grundmann,"));
    QCOMPARE(pj->value("GRUNDSTRASSE").toString(), QStringLiteral("Feldweg 1"));
    QCOMPARE(pj->value("GRUNDPLZ").toString(), QStringLiteral("79000"));
    QCOMPARE(pj->value("GRUNDORT").toString(), QStringLiteral("Acker"));
    QCOMPARE(pj->value("GRUNDLAND").toString(), QStringLiteral("Deutschland"));
    QCOMPARE(pj->value("GRUNDTEL").toString(), QStringLiteral("07 1"));
    QCOMPARE(pj->value("GRUNDFAX").toString(), QStringLiteral("07 2"));
    QCOMPARE(pj->value("GRUNDMOBIL").toString(), QStringLiteral("0160 3"));
    QCOMPARE(pj->value("GRUNDMAIL").toString(), QStringLiteral("alt@example.de"));
    QCOMPARE(pj->value("KV_KNUEPF").toInt(), p.kv);
    QCOMPARE(textOf(w.layoutView, "Txtlbl70"), QStringLiteral("Lindenweg 3"));  // still the project's customer
    QCOMPARE(textOf(w.layoutView, "Txtlbl78"), QStringLiteral("Grundmann,"));
}

void TestEngine::framesLieBeneathTheirInputs()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    const QObjectList children = w.layoutView->children();
    // Layout 2 stores its frames after their contents; on screen they are beneath and no parent.
    const int frame = children.indexOf(w.layoutView->findChild<QWidget*>("Shp1"));
    const int field = children.indexOf(w.layoutView->findChild<QWidget*>("Txtlbl48"));
    QVERIFY(frame >= 0 && field >= 0 && frame < field);
    QCOMPARE(w.layoutView->findChild<QWidget*>("Txtlbl48")->parentWidget(), w.layoutView);
}

void TestEngine::windowCaptionsAndSharedNames()
{
    Project p;
    p.form(2);
    FormWindow fromCatalogue(*formWindowInfo(2), &p.s, QStringLiteral("FNN VfEW | Anmeldung zum Netzanschluss Strom"));
    FormWindow fromPage6(*formWindowInfo(2), &p.s, QStringLiteral("Anmeldung zum Netzanschluss (Strom)"));
    QCOMPARE(fromCatalogue.lblHeader->text(), QStringLiteral("FNN VfEW | Anmeldung zum Netzanschluss Strom"));
    QCOMPARE(fromPage6.lblHeader->text(), QStringLiteral("Anmeldung zum Netzanschluss (Strom)"));
    QCOMPARE(fromCatalogue.conScroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(fromCatalogue.Name(), QStringLiteral("frmIndividual_2"));
    QCOMPARE(formWindowInfo(7)->formName, QStringLiteral("frmIndividual_3"));
    QCOMPARE(formWindowInfo(21)->formName, QStringLiteral("frmIndividual_13"));
    QCOMPARE(formWindowInfo(36)->formName, QStringLiteral("frmIndividual_29"));
    QCOMPARE(formWindowInfo(35)->formName, QStringLiteral("frmIndividual_35"));
    QCOMPARE(formWindowInfo(10)->memberName, QStringLiteral("Conindividual_101"));
    QCOMPARE(formWindowInfo(12)->memberName, QStringLiteral("Conindividual_121"));
    QVERIFY(formWindowInfo(3)->noResize && !formWindowInfo(4)->noResize);
    QVERIFY(!formWindowInfo(0) && !formWindowInfo(38));
    // No-resize windows keep the layout at its size: never narrower, so no horizontal bar.
    QVERIFY(fromCatalogue.conScroll->minimumWidth() >= fromCatalogue.layoutView->width());
    // A catalogue form whose layout is not built yet says so and opens nothing.
    Dialogs::answer(QVariant());
    int unbuilt = 1;
    while (unbuilt <= 37 && formAvailable(unbuilt))
        ++unbuilt;
    if (unbuilt <= 37)  // once every form has its layout there is nothing left to refuse
        QVERIFY(!FormWindow::open(unbuilt, &p.s, formWindowInfo(unbuilt)->text));
}

void TestEngine::printsTheSessionsRecordsWithPendingEdits()
{
    Project p;
    p.form(-3, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    Cursor* indi = p.s.cursor("INDI");
    indi->replaceAll({{"MITTEL011", "Messbetrieb Nord"}, {"LOG090", true}, {"KURZ001", "b"}, {"MITTEL012", "Z-998877"}});
    p.s.cursor("PJ")->replace("GRUNDNAME", "Eigner-Vorabwert");  // pending, not stored
    QVERIFY(p.s.cursor("PJ")->hasChanges());
    QTemporaryDir out;
    const QString pdf = out.filePath("INDIVIDUAL_3.pdf");
    const PaintResult r = writeLayoutPdf(*layoutByName("conindividual_3"), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, 2);
    const QString text = pdfText(pdf);
    for (const char* expected : {"Messbetrieb Nord", "Eigner-Vorabwert", "Musterfrau, Erika", "Netze Süd GmbH",
                                 "Elektro Blitz", "Z-998877", "Inbetriebsetzung der Kundenanlage", "✔"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(!text.contains(QStringLiteral("NB auswählen")));  // buttons are not printed
    QCOMPARE(text.count(QStringLiteral("✔")), 1);
}

void TestEngine::storedControlCharactersNeitherShowNorPrint()
{
    Project p;
    p.form(-3);
    const QString stored = QString::fromUtf8("Mess\x07" "betrieb \u202E" "Nord\u202C\x1B");
    QVERIFY(p.s.cursor("INDI")->replace("MITTEL011", stored));
    const Layout* l = layoutByName("conindividual_3");
    QString member;
    for (const Member& m : l->members)
        if (m.binding == QLatin1String("INDI.MITTEL011"))
            member = m.name;
    QVERIFY(!member.isEmpty());
    FormWindow w(*formWindowInfo(3), &p.s, {});
    w.Refresh();
    QCOMPARE(textOf(w.layoutView, member), QStringLiteral("Messbetrieb Nord"));
    QTemporaryDir out;
    const QString pdf = out.filePath("INDIVIDUAL_3.pdf");
    QVERIFY(writeLayoutPdf(*l, p.s, pdf).ok);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Messbetrieb Nord")));
    // Shown and printed clean, stored as it came.
    QCOMPARE(p.indi("MITTEL011").toString(), stored);
}

void TestEngine::longMemosContinueOnAnotherPage()
{
    Project p;
    p.form(-2);
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Bemerkungszeile %1 mit etwas Text").arg(i);
    p.s.cursor("INDI")->replace("MEMO001", lines.join('\n'));
    QTemporaryDir out;
    const QString pdf = out.filePath("memo.pdf");
    const PaintResult r = writeLayoutPdf(*layoutByName("conindividual_2"), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, 3);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains("Bemerkungszeile 1 mit"));
    QVERIFY(text.contains("Bemerkungszeile 60 mit"));
    QVERIFY(text.contains("Fortsetzung von Seite 2"));
}

void TestEngine::tabRunsForwardThroughThePlantTable()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    // The cells are stored from MITTEL049 down; Tab goes from row 1 column 1 to column 2.
    QWidget* from = w.layoutView->findChild<txtlbl*>("Txtlbl13")->Txt1;  // MITTEL010
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    QCOMPARE(next, w.layoutView->findChild<txtlbl*>("Txtlbl16")->Txt1);  // MITTEL011
    // A display-only box is passed over; a button that the file takes out of the tab order too.
    QCOMPARE(w.layoutView->findChild<txtlbl*>("Txtlbl6")->Txt1->focusPolicy(), Qt::NoFocus);
}

void TestEngine::theDateAcceptsDatesOnly()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    txt* date = w.layoutView->findChild<txtlbl*>("Txtlbl82")->Txt1;
    Dialogs::answer(QMessageBox::Ok);
    type(date, QStringLiteral("31.02."));
    QCOMPARE(Dialogs::shown().size(), 1);  // the base text box's notice
    QVERIFY(!p.s.cursor("PJ")->value("TERMIN").toDate().isValid());
    type(date, QStringLiteral("15.03.2027"));
    QCOMPARE(p.s.cursor("PJ")->value("TERMIN").toDate(), QDate(2027, 3, 15));
    date->clear();  // clearing the date stays possible
    Q_EMIT date->editingFinished();
    QVERIFY(!p.s.cursor("PJ")->value("TERMIN").toDate().isValid());
    QCOMPARE(Dialogs::shown().size(), 1);
}

void TestEngine::aStoredValueMissingFromTheListIsShownAndKept()
{
    Project p;
    p.form(-2);
    p.s.cursor("INDI")->replace("KURZ001", "x9");
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    cbo* kind = w.layoutView->findChild<cbolbl*>("Cbolbl1")->Cbo1;
    QCOMPARE(kind->currentIndex(), -1);
    QCOMPARE(kind->placeholderText(), QStringLiteral("x9"));
    QCOMPARE(kind->count(), 7);
    w.flushEdits();
    w.Refresh();
    QCOMPARE(p.indi("KURZ001").toString(), QStringLiteral("x9"));
    p.s.cursor("INDI")->replace("KURZ001", "a");
    w.Refresh();
    QCOMPARE(kind->currentText(), QStringLiteral("a"));
}

void TestEngine::sheetMembers()
{
    // A data sheet's kinds: the mirrored check box, an option group, a picture, a link label.
    const ParseResult r = parseLayout(R"({"format": 1, "name": "conprojekte_datenblatt_9", "formName": "frmTest",
        "record": "FM", "fmType": 11, "members": [
          {"name": "Shp1", "kind": "shp", "labelCaption": "1. Energiequelle", "labelBackColor": "#FFFFE1", "border": 1, "at": [1, 10, 10, 150, 40]},
          {"name": "Chk58", "kind": "chkmitstring", "caption": "Wind", "bind": "FM.CHECK01", "mirror": "FM.FM_FELD14", "at": [1, 12, 15, 60, 5]},
          {"name": "Opg1", "kind": "opg", "bind": "FM.FM_FELD01", "options": ["eins", "zwei"], "at": [1, 12, 22, 60, 10]},
          {"name": "Img1", "kind": "img", "picture": "cos.bmp", "stretch": true, "at": [1, 80, 15, 20, 10]},
          {"name": "Line1", "kind": "line", "at": [1, 10, 52, 150, 0]},
          {"name": "Lbl7", "kind": "lbl", "caption": "https://example.de/kontakt", "urlSetting": "Kontakt", "at": [1, 12, 55, 80, 5]}]})");
    QVERIFY(r.ok());
    // An option group on a text slot is refused; an integer slot is what it stores into.
    QVERIFY(!validateLayout(r.layout).isEmpty());
    Layout l = r.layout;
    l.members[2].binding.clear();
    QVERIFY2(validateLayout(l).isEmpty(), qPrintable(validateLayout(l).value(0).text()));
    Project p;
    p.s.openTable("FM", {}, Buffering::Table);
    p.add("FM", {{"PJ_KNUEPF", p.pj}, {"FM_TYP", 11}, {"FM_FELD14", ".T."}});
    p.s.cursor("FM")->goTop();
    frmmain host("frmTest", &p.s);
    LayoutView* v = LayoutEngine::build(l, new QScrollArea(host.body()));
    chk* wind = boxOf(v, "Chk58");
    QVERIFY(wind->isChecked());  // the text decides, although the logical slot is false
    QTest::mouseClick(wind, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(p.s.cursor("FM")->value("FM_FELD14").toString(), QStringLiteral(".F."));
    QCOMPARE(p.s.cursor("FM")->value("CHECK01").toBool(), false);
    QTest::mouseClick(wind, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(p.s.cursor("FM")->value("FM_FELD14").toString(), QStringLiteral(".T."));
    QCOMPARE(p.s.cursor("FM")->value("CHECK01").toBool(), true);
    QCOMPARE(v->findChild<opg*>("Opg1")->buttons().size(), 2);
    QVERIFY(v->findChild<QWidget*>("Line1")->height() >= 1);
    QTemporaryDir out;
    const PaintResult printed = writeLayoutPdf(l, p.s, out.filePath("sheet.pdf"));
    QVERIFY2(printed.ok, qPrintable(printed.message()));
    const QString text = pdfText(out.filePath("sheet.pdf"));
    QVERIFY(text.contains("1. Energiequelle") && text.contains("Wind") && text.contains("zwei"));
}

void TestEngine::frameTitlesStayInsideTheirFrame()
{
    // A frame's widget only shows its own area: nothing of the title may lie above the top line.
    Layout l;
    Member m;
    m.name = QStringLiteral("Shp1");
    m.kind = MemberKind::Shp;
    m.border = 1;
    m.labelCaption = QStringLiteral("1. Energiequelle der Eigenerzeugungsanlage");
    m.labelBackColor = QColor(255, 255, 225);
    for (double mm : {4.0, 12.0}) {
        QImage image(int(160 * mm), int(60 * mm), QImage::Format_RGB32);
        image.fill(Qt::white);
        const QRectF frame(10 * mm, 20 * mm, 140 * mm, 30 * mm);
        QPainter p(&image);
        paintStatic(p, m, l, frame, mm, QString());
        p.end();
        int above = 0, inside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    ++(y < frame.top() - 1 ? above : inside);
        QCOMPARE(above, 0);
        QVERIFY(inside > 0);
    }
}

void TestEngine::mirroredBoxFollowsItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("logical");
    QTest::addColumn<bool>("shown");
    QTest::newRow("ticked text, false slot") << ".T." << false << true;
    QTest::newRow("trailing blanks") << ".T.       " << false << true;
    QTest::newRow("unticked text, true slot") << ".F." << true << false;
    QTest::newRow("empty text, true slot") << "" << true << false;
    QTest::newRow("other text") << "ja" << true << false;
    QTest::newRow("lower case") << ".t." << false << false;
    QTest::newRow("leading blank") << " .T." << false << false;
}

void TestEngine::mirroredBoxFollowsItsText()
{
    // Screen and paper show the text field's state; showing it writes nothing back.
    QFETCH(QString, text);
    QFETCH(bool, logical);
    QFETCH(bool, shown);
    const ParseResult r = parseLayout(R"({"format": 1, "name": "conprojekte_datenblatt_9", "formName": "frmTest",
        "record": "FM", "fmType": 11, "members": [
          {"name": "Chk1", "kind": "chkmitstring", "caption": "netzgeführt", "bind": "FM.CHECK30", "mirror": "FM.FM_FELD14", "at": [1, 12, 15, 60, 5]}]})");
    QVERIFY2(r.ok() && validateLayout(r.layout).isEmpty(), qPrintable(r.message()));
    Project p;
    p.s.openTable("FM", {}, Buffering::Table);
    p.add("FM", {{"PJ_KNUEPF", p.pj}, {"FM_TYP", 11}, {"FM_FELD14", text}, {"CHECK30", logical}});
    p.s.cursor("FM")->goTop();
    const QString stored = p.s.cursor("FM")->value("FM_FELD14").toString();
    frmmain host("frmTest", &p.s);
    LayoutView* v = LayoutEngine::build(r.layout, new QScrollArea(host.body()));
    host.Refresh();
    v->Refresh();
    QCOMPARE(boxOf(v, "Chk1")->isChecked(), shown);
    QCOMPARE(p.s.cursor("FM")->value("CHECK30").toBool(), logical);
    QCOMPARE(p.s.cursor("FM")->value("FM_FELD14").toString(), stored);
    QTemporaryDir out;
    QVERIFY(writeLayoutPdf(r.layout, p.s, out.filePath("m.pdf")).ok);
    QCOMPARE(pdfText(out.filePath("m.pdf")).contains(QStringLiteral("✔")), shown);
}

void TestEngine::theRealCustomerPickerCancelled()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    bool seen = false;
    QTimer::singleShot(100, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* picker = modal ? modal->findChild<frmmain*>("frmKunden") : nullptr;
        seen = picker != nullptr;
        if (picker)
            picker->cmdExit->click();
        else if (modal)
            modal->close();
    });
    QTest::mouseClick(w.layoutView->findChild<cmd*>("cmdFilter"), Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(p.s.cursor("PJ")->value("KV_KNUEPF").toInt(), p.kv);
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
    QCOMPARE(textOf(w.layoutView, "Txtlbl70"), QStringLiteral("Lindenweg 3"));
}

void TestEngine::openSelectsTheOpenersTableAgain()
{
    Project p;
    p.form(-3);
    p.s.select("PJ");
    QString selectedInside;
    QTimer::singleShot(100, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* w = modal ? modal->findChild<FormWindow*>() : nullptr;
        if (w) {
            selectedInside = w->lblHeader->text();
            w->cmdExit->click();
        } else if (modal) {
            modal->close();
        }
    });
    QVERIFY(FormWindow::open(3, &p.s, QStringLiteral("Anmeldung zur Inbetriebnahme / Inbetriebsetzung (Strom)")));
    QCOMPARE(selectedInside, QStringLiteral("Anmeldung zur Inbetriebnahme / Inbetriebsetzung (Strom)"));
    QCOMPARE(p.s.selectedAlias(), QStringLiteral("PJ"));
}

void TestEngine::scaledWindowsFitTheirWidth()
{
    // A scaled window (its layout not marked no-resize) fits the layout to its width.
    Project p;
    p.form(-3);
    FormWindowInfo info = *formWindowInfo(3);
    info.noResize = false;
    FormWindow w(info, &p.s, {});
    w.resize(500, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // It fills the width from the first showing on, not only after a later resize.
    auto fills = [&w] {
        const int room = w.conScroll->viewport()->width();
        return w.layoutView->width() <= room && w.layoutView->width() >= room * 0.97;
    };
    QVERIFY(fills());
    QVERIFY(w.layoutView->zoom() < 100);
    const int narrow = w.layoutView->zoom();
    w.resize(1100, 600);
    QTest::qWait(20);
    QVERIFY(w.layoutView->zoom() > narrow);
    QVERIFY(fills());
}

void TestEngine::theInstallerFollowsTheLayoutsRecord()
{
    Project p;
    const int other = p.add("INST", {{"NAME", "Hauptsatz-Installateur"}});
    p.s.openTable("FM", {}, Buffering::Table);
    p.s.setRelation("FM", "IN_KNUEPF", "INST", "IN_KNUEPF");
    p.form(-2, p.inst);
    p.add("FM", {{"PJ_KNUEPF", p.pj}, {"FM_TYP", 1}, {"IN_KNUEPF", other}});
    p.s.cursor("FM")->goTop();  // FM moved last: INST stands on the main record's installer
    QCOMPARE(p.s.cursor("INST")->value("NAME").toString(), QStringLiteral("Hauptsatz-Installateur"));
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    QCOMPARE(textOf(w.layoutView, "Txtlbl48"), QStringLiteral("Elektro Blitz"));
}

void TestEngine::aConfirmedPickOfTheSameKeyReadsTheRecordAgain()
{
    Project p;
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.Refresh();
    LayoutView::pickerOpener = [&](PickerRole, const QVariantMap& param, QWidget*) {
        // The customer is edited and stored inside the picker, then taken again.
        DataSession own(p.app->database(), CompareMode::Exact);
        Cursor* kv = own.openTable("KV", {}, Buffering::Table, "RECNO");
        kv->seek(p.kv, "RECNO");
        kv->replace("STRASSE", "Neue Allee 7");
        kv->commit();
        return param;
    };
    QTest::mouseClick(w.layoutView->findChild<cmd*>("cmdFilter"), Qt::LeftButton);
    QCOMPARE(textOf(w.layoutView, "Txtlbl70"), QStringLiteral("Neue Allee 7"));
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
}

void TestEngine::operatorFrameKinds()
{
    // What the later operator forms build from: a bare box, combos on long slots (one list without
    // an empty item), an always-enabled amount with its mask, a display-only project field, the
    // landowner's and the customer's joined contacts, and an installer picker named Cmd1 that Tab skips.
    const ParseResult r = parseLayout(R"({"format": 1, "name": "conindividual_98", "formName": "frmIndividual_29",
        "record": "INDI", "members": [
          {"name": "Chk1", "kind": "chk", "bind": "INDI.LOG018", "at": [1, 10, 10, 5, 5]},
          {"name": "Cbolbl1", "kind": "cbolbl", "bind": "INDI.MITTEL039", "values": ",iMsys,mME", "at": [1, 10, 20, 40, 5]},
          {"name": "Cbolbl2", "kind": "cbolbl", "bind": "INDI.LANG002", "values": "Kundenwunsch,Umbau", "at": [1, 10, 30, 60, 5]},
          {"name": "num012", "kind": "txt", "bind": "INDI.NUM001", "inputMask": "9999.99", "edStatus": 2, "at": [1, 10, 40, 20, 5]},
          {"name": "Txtlbl21", "kind": "txtlbl", "caption": "Name des Kunden:", "bind": "PJ.GRUNDNAME", "displayOnly": true, "at": [1, 10, 50, 80, 5]},
          {"name": "Txtlbl19", "kind": "txtlbl", "caption": "Telefon, Fax:", "bind": "=grund_tel_fax", "displayOnly": true, "at": [1, 10, 60, 80, 5]},
          {"name": "Txtlbl20", "kind": "txtlbl", "caption": "Telefon, eMail:", "bind": "=kunde_tel_mail", "displayOnly": true, "at": [1, 10, 70, 80, 5]},
          {"name": "Img1", "kind": "img", "picture": "bob_klein.png", "stretch": true, "at": [1, 100, 10, 20, 10]},
          {"name": "Cmd1", "kind": "cmd", "caption": "Installateur ausw.", "picture": "bob_klein.png", "picker": "installer", "tabStop": false, "at": [1, 100, 30, 36, 6]}]})");
    QVERIFY2(r.ok(), qPrintable(r.message()));
    QVERIFY2(validateLayout(r.layout).isEmpty(), qPrintable(validateLayout(r.layout).value(0).text()));
    Project p;
    p.form(29);
    p.s.cursor("PJ")->replace("GRUNDTEL", "07 1");
    frmmain host("frmIndividual_29", &p.s);
    LayoutView* v = LayoutEngine::build(r.layout, new QScrollArea(host.body()));
    host.show();
    v->Refresh();
    chk* bare = v->findChild<chk*>("Chk1");
    QTest::mouseClick(bare, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(p.indi("LOG018").toBool());
    cbo* meter = v->findChild<cbolbl*>("Cbolbl1")->Cbo1;
    meter->setCurrentIndex(1);
    Q_EMIT meter->activated(1);
    QCOMPARE(p.indi("MITTEL039").toString(), QStringLiteral("iMsys"));
    cbo* reason = v->findChild<cbolbl*>("Cbolbl2")->Cbo1;
    QCOMPARE(reason->itemText(0), QStringLiteral("Kundenwunsch"));
    QCOMPARE(reason->count(), 2);
    reason->setCurrentIndex(1);
    Q_EMIT reason->activated(1);
    QCOMPARE(p.indi("LANG002").toString(), QStringLiteral("Umbau"));
    txt* amount = v->findChild<txt*>("num012");
    QVERIFY(amount->isEnabled());
    int at = 0;
    QString probe = QStringLiteral("12345");
    QCOMPARE(amount->validator()->validate(probe, at), QValidator::Invalid);
    probe = QStringLiteral("12.345");
    QCOMPARE(amount->validator()->validate(probe, at), QValidator::Invalid);
    for (const char* fits : {"1234.56", "1234,5", "7", ""}) {
        probe = QString::fromLatin1(fits);
        QCOMPARE(amount->validator()->validate(probe, at), QValidator::Acceptable);
    }
    QVERIFY(!v->findChild<txtlbl*>("Txtlbl21")->Txt1->isEnabled());
    QCOMPARE(textOf(v, "Txtlbl21"), QStringLiteral("Altbesitz"));
    QCOMPARE(textOf(v, "Txtlbl19"), QStringLiteral("07 1,"));
    QCOMPARE(textOf(v, "Txtlbl20"), QStringLiteral("0711 123,erika@example.de"));
    QVERIFY(v->findChild<QWidget*>("Img1"));
    cmd* installer = v->findChild<cmd*>("Cmd1");
    QVERIFY(!(installer->focusPolicy() & Qt::TabFocus));
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        QVariantMap back = param;
        if (role == PickerRole::Installer)
            back.insert(QStringLiteral("IN_KNUEPF"), p.inst);
        return back;
    };
    QTest::mouseClick(installer, Qt::LeftButton);  // skipped by Tab, still works by mouse
    QCOMPARE(p.indi("ID_INST").toInt(), p.inst);
}

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
