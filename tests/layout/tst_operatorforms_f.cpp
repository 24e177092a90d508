// Operator forms 26, 27, 28, 30 and 31: what each layout binds, its fixed texts, pickers,
// frames and pages, and the behaviour the forms add (form 26's operating mode, form 27's site
// shown twice, form 28's own firm from the master data), on real windows over a real database,
// and each form read back from its printed PDF.
#include "operatorforms.h"
#include "slots_operator_f.h"

#include "engine.h"
#include "formwindow.h"
#include "frameforms.h"
#include "painter.h"
#include "render.h"

#include <QPainter>
#include <QTemporaryDir>

using namespace talvika;
using namespace talvika::test;

namespace {

// The project fields a form shows without taking input: the site address as form 27's
// operator address (its object block edits it) and as form 28's plant address.
QStringList shownOnlyProjectFields(int n)
{
    return n == 27 || n == 28 ? QStringList{"Txtlbl19", "Txtlbl21", "Txtlbl7"} : QStringList{};
}

} // namespace

class TestOperatorFormsF : public QObject {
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
    void form31ShowsTheOperatorsPicture();
    void form26OperatingModeHasNoWayBackToNone();
    void form27SiteShownTwiceStaysInSync();
    void form28OwnFirmFollowsTheMasterData();
    void form31PartiesAreTypedIntoTheForm();
    void printedFormsReadBack_data();
    void printedFormsReadBack();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestOperatorFormsF::eachFormBindsWhatItsFormLists_data()
{
    QTest::addColumn<int>("n");
    for (int n : {26, 27, 28, 30, 31})
        QTest::addRow("form %d", n) << n;
}

void TestOperatorFormsF::eachFormBindsWhatItsFormLists()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    const QString mismatch = slotMismatch(kOperatorSlotsF, n, *l);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    for (const Member& m : l->members) {
        if (!m.isBound())
            continue;
        // Customer, installer, own firm and computed texts are shown only, and so are the
        // project fields the form names; everything else is edited.
        const bool shownOnly = m.isComputed() || m.isKonstant() || QStringList{"KV", "KP", "INST"}.contains(m.bindingTable())
                               || shownOnlyProjectFields(n).contains(m.name);
        QVERIFY2(shownOnly == (m.edStatus.value_or(1) == -1), qPrintable(m.name));
        QVERIFY2(!m.isCheck() || m.group == 0, qPrintable(m.name));  // every box stands alone
    }
}

void TestOperatorFormsF::everyFixedTextIsALabel()
{
    QFETCH(int, n);
    const Layout* l = form(n);
    QVERIFY(l);
    const QString mismatch = labelMismatch(kOperatorLabelsF, n, *l);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestOperatorFormsF::pickersAndWindows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("pickers");  // name=caption, "!" when Tab passes over it
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("memberName");
    const QStringList shortPair{"Cmd2=Installateur ausw.!", "cmdFilter=Kunde ausw."};
    QTest::newRow("26") << 26 << shortPair << "frmIndividual_26" << "Conindividual_261";
    QTest::newRow("27") << 27 << shortPair << "frmIndividual_27" << "Conindividual_271";
    QTest::newRow("28") << 28 << QStringList{"Cmd2=Installateur ausw.!"} << "frmIndividual_28" << "Conindividual_281";
    QTest::newRow("30") << 30 << QStringList{"Cmd2=Installateur auswählen!"} << "frmIndividual_29" << "Conindividual_301";
    QTest::newRow("31") << 31 << QStringList{"Cmd2=Installateur auswählen"} << "frmIndividual_29" << "Conindividual_311";
}

void TestOperatorFormsF::pickersAndWindows()
{
    QFETCH(int, n);
    QFETCH(QStringList, pickers);
    QFETCH(QString, formName);
    QFETCH(QString, memberName);
    const Layout* l = form(n);
    QVERIFY(l);
    const QMap<QString, PickerRole> roles = {{"cmdFilter", PickerRole::Customer}, {"Cmd2", PickerRole::Installer}};
    const QMap<PickerRole, QString> pictures = {{PickerRole::Customer, "people_kunden16.png"}, {PickerRole::Installer, "bob_klein.png"}};
    QStringList found;
    for (const Member& m : l->members) {
        if (m.kind != MemberKind::Cmd)
            continue;
        found << m.name + QLatin1Char('=') + m.caption + (m.tabStop ? QString() : QStringLiteral("!"));
        QCOMPARE(m.picker, roles.value(m.name, PickerRole::None));
        QCOMPARE(m.picture, pictures.value(m.picker));
    }
    found.sort();
    QCOMPARE(found, pickers);
    Project p;
    p.form(n);
    const FormWindowInfo* info = formWindowInfo(n);
    FormWindow w(*info, &p.s, info->text);
    QCOMPARE(w.Name(), formName);
    QVERIFY(w.layoutView);
    QCOMPARE(w.layoutView->objectName(), memberName);
    // A button that Tab passes over still takes a click.
    for (const QString& entry : pickers) {
        auto* button = w.layoutView->findChild<cmd*>(entry.section(QLatin1Char('='), 0, 0));
        QVERIFY(button);
        QCOMPARE(bool(button->focusPolicy() & Qt::TabFocus), !entry.endsWith(QLatin1Char('!')));
        QVERIFY(button->focusPolicy() & Qt::ClickFocus);
    }
}

void TestOperatorFormsF::framesAndPages_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<QList<int>>("plain");   // frames without the section colour
    QTest::addColumn<QList<int>>("filled");  // frames filled solid
    QTest::addColumn<int>("pages");
    QList<int> upTo20, upTo35;
    for (int i = 1; i <= 35; ++i) {
        if (i <= 20)
            upTo20 << i;
        if (i != 20)
            upTo35 << i;
    }
    QTest::newRow("26") << 26 << upTo20 << QList<int>{} << QList<int>{} << 2;
    QTest::newRow("27") << 27 << QList<int>{1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 17, 19} << QList<int>{2, 15} << QList<int>{} << 1;
    // The table cells of form 28's answers are thin frames of their own, without colour.
    QTest::newRow("28") << 28 << upTo35 << QList<int>{} << QList<int>{} << 2;
    QTest::newRow("30") << 30 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 21, 22, 23}
                        << QList<int>{2, 9} << QList<int>{} << 1;
    QTest::newRow("31") << 31 << QList<int>{1, 2, 3, 4, 5, 7, 10, 16, 20} << QList<int>{} << QList<int>{2, 4} << 3;
}

void TestOperatorFormsF::framesAndPages()
{
    QFETCH(int, n);
    QFETCH(QList<int>, frames);
    QFETCH(QList<int>, plain);
    QFETCH(QList<int>, filled);
    QFETCH(int, pages);
    const Layout* l = form(n);
    QVERIFY(l);
    QCOMPARE(l->pages, pages);
    const QColor light(255, 255, 225);
    QList<int> found, foundPlain, foundFilled;
    for (const Member& m : l->members) {
        if (m.kind != MemberKind::Shp)
            continue;
        const int number = m.name.mid(3).toInt();
        found << number;
        QVERIFY(m.labelCaption.isEmpty());  // titles are labels of their own
        if (m.labelBackColor != light && m.border.value_or(1) != 1)
            foundPlain << number;
        if (m.fillStyle.value_or(1) == 0)
            foundFilled << number;
    }
    std::sort(found.begin(), found.end());
    QCOMPARE(found, frames);
    if (n == 28) {
        // Sections carry the colour; the thin answer cells none.
        for (const Member& m : l->members)
            if (m.kind == MemberKind::Shp)
                QVERIFY2((m.labelBackColor == light) == (m.border.value_or(1) == 2), qPrintable(m.name));
    } else {
        QCOMPARE(foundPlain, plain);
    }
    QCOMPARE(foundFilled, filled);
    // The page markers stand on their pages.
    for (int page = 2; page <= pages && n == 31; ++page) {
        const QString marker = QStringLiteral("%1. Seite").arg(page);
        const auto it = std::find_if(l->members.begin(), l->members.end(),
                                     [&](const Member& m) { return m.kind == MemberKind::Lbl && m.caption == marker; });
        QVERIFY(it != l->members.end());
        QCOMPARE(it->at.page, page);
    }
}

void TestOperatorFormsF::form31ShowsTheOperatorsPicture()
{
    const Layout* l = form(31);
    QVERIFY(l);
    const Member* img = l->member(QStringLiteral("Img1"));
    QVERIFY(img);
    QCOMPARE(img->kind, MemberKind::Img);
    QCOMPARE(img->picture, QStringLiteral("wolfenbüttellogo.png"));
    QVERIFY(img->stretch);
    const QPixmap pix = picturePixmap(img->picture);
    QVERIFY(!pix.isNull());
    // Scaled into its box, the picture keeps its proportions.
    QImage sheet(840, 1188, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    const double mm = sheet.width() / kPageWidthMm;
    {
        QPainter painter(&sheet);
        paintStatic(painter, *img, *l, QRectF(img->at.rect.left() * mm, img->at.rect.top() * mm, img->at.rect.width() * mm,
                                              img->at.rect.height() * mm), mm, {});
    }
    QRect inked;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (sheet.pixel(x, y) != qRgb(255, 255, 255))
                inked |= QRect(x, y, 1, 1);
    QVERIFY(!inked.isEmpty());
    QVERIFY(qAbs(double(inked.width()) / inked.height() - double(pix.width()) / pix.height()) < 0.1);
}

void TestOperatorFormsF::form26OperatingModeHasNoWayBackToNone()
{
    Project p;
    p.form(26);
    FormWindow w(*formWindowInfo(26), &p.s, {});
    w.show();
    w.Refresh();
    auto* modes = w.layoutView->findChild<opg*>("Opg1");
    QVERIFY(modes);
    QCOMPARE(modes->buttons().size(), 5);
    const QStringList captions{"mit Lieferung in das VNB-Netz", "mit Bezug aus dem VNB-Netz", "ohne Lieferung in das VNB-Netz",
                               "ohne Bezug aus dem VNB-Netz", "Regelenergie"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(modes->buttons()[i]->objectName(), QStringLiteral("MyOption%1").arg(i + 1));
        QCOMPARE(modes->buttons()[i]->text(), captions[i]);
        QVERIFY(!modes->buttons()[i]->isChecked());  // a new record chose none
    }
    QCOMPARE(p.indi("INT001").toInt(), 0);
    // A click on a button's circle, as on its caption, chooses it.
    auto click = [&](int i) { QTest::mouseClick(modes->buttons()[i], Qt::LeftButton, {}, QPoint(6, modes->buttons()[i]->height() / 2)); };
    click(2);
    QCOMPARE(p.indi("INT001").toInt(), 3);
    click(4);
    QCOMPARE(p.indi("INT001").toInt(), 5);
    QVERIFY(!modes->buttons()[2]->isChecked());
    // Clicking the chosen button again keeps it: once chosen, never back to none.
    click(4);
    QCOMPARE(p.indi("INT001").toInt(), 5);
    w.Refresh();
    QVERIFY(modes->buttons()[4]->isChecked());
    // The "ja" and the single "nein" of one statement are ticked together, each in its slot.
    QTest::mouseClick(boxOf(w.layoutView, "Chklbl7"), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(boxOf(w.layoutView, "Chklbl9"), Qt::LeftButton, {}, QPoint(4, 4));
    for (int k = 1; k <= 20; ++k)
        QVERIFY2(p.indi(QStringLiteral("LOG%1").arg(k, 3, 10, QLatin1Char('0'))).toBool() == (k == 13 || k == 14), qPrintable(QString::number(k)));
    // Typing stops at the slot's width: 250 for the makes and types, 30 elsewhere.
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl2")->maxLength(), 250);
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl3")->maxLength(), 250);
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl8")->maxLength(), 30);
    w.hide();
}

void TestOperatorFormsF::form27SiteShownTwiceStaysInSync()
{
    Project p;
    p.form(27);
    FormWindow w(*formWindowInfo(27), &p.s, {});
    w.Refresh();
    const Layout& l = w.layoutView->layout();
    for (const char* field : {"PJ.OBJEKTSTRASSE", "PJ.OBJEKTPLZ", "PJ.OBJEKTORT"}) {
        const QStringList both = bindersOf(l, field);
        QCOMPARE(both.size(), 2);
        for (const QString& name : both)
            QVERIFY(l.member(name)->boundTwice);
    }
    // The operator block shows the site and takes no input; the object block edits it.
    for (const char* shown : {"Txtlbl19", "Txtlbl21", "Txtlbl7"})
        QVERIFY(!boxNamed(w.layoutView, shown)->isEnabled());
    for (const char* edited : {"Txtlbl6", "Txtlbl8", "Txtlbl9"})
        QVERIFY(boxNamed(w.layoutView, edited)->isEnabled());
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl19")->text(), QStringLiteral("Baustraße 12"));
    type(boxNamed(w.layoutView, "Txtlbl6"), QStringLiteral("Am Ladepark 4"));
    type(boxNamed(w.layoutView, "Txtlbl8"), QStringLiteral("72070"));
    type(boxNamed(w.layoutView, "Txtlbl9"), QStringLiteral("Tübingen"));
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl19")->text(), QStringLiteral("Am Ladepark 4"));
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl21")->text(), QStringLiteral("72070"));
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl7")->text(), QStringLiteral("Tübingen"));
    Cursor* pj = p.s.cursor("PJ");
    QCOMPARE(pj->value("OBJEKTSTRASSE").toString(), QStringLiteral("Am Ladepark 4"));
    QCOMPARE(pj->value("OBJEKTORT").toString(), QStringLiteral("Tübingen"));
    // The connection owner is the project's landowner, edited here; the operator its customer.
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl3")->text(), QStringLiteral("Altbesitz"));
    QVERIFY(boxNamed(w.layoutView, "Txtlbl3")->isEnabled());
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl71")->text(), QStringLiteral("Musterfrau, Erika"));
    w.hide();
}

void TestOperatorFormsF::form28OwnFirmFollowsTheMasterData()
{
    Project p;
    goApp->oKonstant.insert({{"NAME1", "Elektro Sonne GmbH"}, {"NAME2", "Meisterbetrieb"}, {"STRASSE", "Werkweg 2"},
                             {"PLZ_ORT", "72160"}, {"ORT", "Horb"}, {"TEL", "07451 1"}, {"MAIL", "info@sonne.de"}});
    p.form(28);
    FormWindow w(*formWindowInfo(28), &p.s, {});
    w.Refresh();
    const QMap<QString, QString> firm = {{"Txtlbl14", "Elektro Sonne GmbH"}, {"Txtlbl15", "Meisterbetrieb"}, {"Txtlbl13", "Werkweg 2"},
                                         {"Txtlbl1", "72160"}, {"Txtlbl12", "Horb"}, {"Txtlbl17", "07451 1"}, {"Txtlbl18", "info@sonne.de"}};
    for (auto it = firm.begin(); it != firm.end(); ++it) {
        QCOMPARE(boxNamed(w.layoutView, it.key())->text(), it.value());
        QVERIFY(!boxNamed(w.layoutView, it.key())->isEnabled());
    }
    // No installer yet: only the register card and the operator stay empty.
    QVERIFY(boxNamed(w.layoutView, "Txtlbl49")->text().isEmpty() && boxNamed(w.layoutView, "Txtlbl51")->text().isEmpty());
    // The plant address is the project's site and customer, shown only.
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl19")->text(), QStringLiteral("Baustraße 12"));
    QVERIFY(!boxNamed(w.layoutView, "Txtlbl19")->isEnabled());
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl8")->text(), QString());
    // The master data window, closed with its exit button, hands over a fresh copy.
    {
        frmStammdaten master;
        master.show();
        master.Refresh();
        master.txtName1->Txt1->setFocus();
        master.txtName1->Txt1->selectAll();
        type(master.txtName1->Txt1, QStringLiteral("Elektro Mond KG"));
        master.txtTel->Txt1->setFocus();
        master.txtTel->Txt1->selectAll();
        QTest::keyClick(master.txtTel->Txt1, Qt::Key_Delete);
        Q_EMIT master.txtTel->Txt1->editingFinished();
        QTest::mouseClick(master.cmdExit, Qt::LeftButton);
        QVERIFY(Dialogs::shown().isEmpty());
    }
    QCOMPARE(goApp->oKonstant.value("NAME1").toString().trimmed(), QStringLiteral("Elektro Mond KG"));
    w.Refresh();
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl14")->text(), QStringLiteral("Elektro Mond KG"));
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl17")->text(), QString());  // an emptied field shows empty
    // Choosing an installer fills only its register card and operator; the firm stays ours.
    LayoutView::pickerOpener = [&](PickerRole, const QVariantMap&, QWidget*) { return QVariantMap{{"IN_KNUEPF", p.inst}}; };
    QTest::mouseClick(w.layoutView->findChild<cmd*>("Cmd2"), Qt::LeftButton);
    QCOMPARE(p.indi("ID_INST").toInt(), p.inst);
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl49")->text(), QStringLiteral("A-4711"));
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl51")->text(), QStringLiteral("Netze Süd"));
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl14")->text(), QStringLiteral("Elektro Mond KG"));
    QCOMPARE(w.netDepth(), 0);
    QCOMPARE(boxNamed(w.layoutView, "Txtlbl20")->maxLength(), 10);  // the count of inverters, a short slot
}

void TestOperatorFormsF::form31PartiesAreTypedIntoTheForm()
{
    Project p;
    p.form(31);
    FormWindow w(*formWindowInfo(31), &p.s, {});
    w.Refresh();
    // The connection owner's street is this record's own; the site street is the project's.
    txt* ownerStreet = boxNamed(w.layoutView, "Txtlbl12");
    QVERIFY(ownerStreet->text().isEmpty());
    type(ownerStreet, QStringLiteral("Eigentümerweg 1"));
    type(boxNamed(w.layoutView, "Txtlbl19"), QStringLiteral("Neue Straße 5"));
    QCOMPARE(p.indi("MITTEL007").toString(), QStringLiteral("Eigentümerweg 1"));
    QCOMPARE(p.s.cursor("PJ")->value("OBJEKTSTRASSE").toString(), QStringLiteral("Neue Straße 5"));
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDSTRASSE").toString(), QString());
    // A second form 31 of the project keeps its own parties and shares the site.
    const int first = p.s.cursor("INDI")->value("ID").toInt();
    p.form(31);
    FormWindow other(*formWindowInfo(31), &p.s, {});
    other.Refresh();
    QVERIFY(boxNamed(other.layoutView, "Txtlbl12")->text().isEmpty());
    QCOMPARE(boxNamed(other.layoutView, "Txtlbl19")->text(), QStringLiteral("Neue Straße 5"));
    // A cell stops at its slot's width.
    QCOMPARE(ownerStreet->maxLength(), 30);
    QVERIFY(p.s.cursor("INDI")->seek(first, "ID"));
    QCOMPARE(p.indi("MITTEL007").toString(), QStringLiteral("Eigentümerweg 1"));
    w.hide();
}

void TestOperatorFormsF::printedFormsReadBack_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("shown");     // texts the sample project puts on the paper
    QTest::addColumn<QStringList>("notShown");  // what the form does not show
    const QString customer = "Musterfrau, Erika", installer = "Elektro Blitz", operatorName = "Netze Süd GmbH";
    QTest::newRow("26") << 26 << QStringList{customer, installer, "Lindenweg 3"} << QStringList{operatorName, "Baustraße 12"};
    QTest::newRow("27") << 27 << QStringList{customer, installer, "Altbesitz", "Baustraße 12"} << QStringList{operatorName};
    QTest::newRow("28") << 28 << QStringList{customer, "A-4711", "Baustraße 12", "Elektro Sonne GmbH"} << QStringList{operatorName, installer};
    QTest::newRow("30") << 30 << QStringList{customer, installer, "Baustraße 12"} << QStringList{operatorName};
    QTest::newRow("31") << 31 << QStringList{installer, "A-4711", "Baustraße 12"} << QStringList{operatorName, customer, "Altbesitz"};
}

void TestOperatorFormsF::printedFormsReadBack()
{
    QFETCH(int, n);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    Project p;
    goApp->oKonstant.insert({{"NAME1", "Elektro Sonne GmbH"}});
    p.form(n, p.inst);
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    // A typed value in every text slot the form binds, so each is found on its page.
    QStringList typed;
    Cursor* indi = p.s.cursor("INDI");
    for (const Member& m : form(n)->members) {
        if (m.bindingTable() != QLatin1String("INDI") || m.isCheck() || m.kind == MemberKind::Opg)
            continue;
        const QString value = m.bindingField() == QLatin1String("MEMO001") ? QStringLiteral("Zählerstand 12345 notiert")
                                                                          : QStringLiteral("W") + m.bindingField().right(5);
        indi->replace(m.bindingField(), value);
        typed << value;
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    const PaintResult r = writeLayoutPdf(*form(n), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, form(n)->pages);
    QString text;
    for (int page = 1; page <= r.pages; ++page)
        text += pageText(pdf, page);
    for (const QString& value : typed + shown)
        QVERIFY2(text.contains(value), qPrintable(value));
    for (const QString& value : notShown)
        QVERIFY2(!text.contains(value), qPrintable(value));
    QVERIFY(!text.contains(QStringLiteral("ausw")));  // buttons are not printed
    if (n == 31)
        for (int page = 2; page <= 3; ++page) {
            QVERIFY(pageText(pdf, page).contains(QStringLiteral("%1. Seite").arg(page)));
            QVERIFY(!pageText(pdf, 1).contains(QStringLiteral("%1. Seite").arg(page)));
        }
}

QTEST_MAIN(TestOperatorFormsF)
#include "tst_operatorforms_f.moc"
