#include "dialogs.h"
#include "testapp.h"
#include "frmpartner.h"
#include "oapp.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace talvika;

namespace {

// A program folder with its own INI and data folder, and goApp on it.
struct App : talvika::test::TestApp {

    // Stores a partner and returns its key; KP_KNUEPF is the key unless given.
    int partner(const QString& name, int typ, const QString& notes = {}, int knuepf = 0)
    {
        DataSession s(app->database(), CompareMode::Exact);
        Cursor* kp = s.openTable("KP");
        const int key = app->NeueNr("KP", "RECNO");
        kp->appendBlank();
        kp->replaceAll({{"RECNO", key}, {"KP_KNUEPF", knuepf ? knuepf : key}, {"FIRMA1", name}, {"TYP", typ}, {"ANMERKUNG", notes}});
        return key;
    }
    int contact(int knuepf, const QString& name)
    {
        DataSession s(app->database(), CompareMode::Exact);
        Cursor* k = s.openTable("KPKONTAKT");
        const int key = app->NeueNr("KPKONTAKT", "KONT_ORDER");
        k->appendBlank();
        k->replaceAll({{"KONT_ORDER", key}, {"KP_KNUEPF", knuepf}, {"KONT_NAME", name}});
        return key;
    }
    // Stored rows, as another workstation would read them (the table's name shows the rows not deleted).
    QList<QVariantMap> stored(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        DataSession s(app->database(), CompareMode::Exact);
        Cursor* c = s.query("Ans_Check", QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
        QList<QVariantMap> rows;
        if (!c)
            return rows;
        for (c->goTop(); !c->eof(); c->skip())
            rows << rowObject(*c);
        return rows;
    }
};

// Sends text as key events one character at a time (keyClicks aborts on umlauts in Qt 6.4).
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces a box's text as typed, and leaves it with Return.
void enter(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

QString current(const frmPartner& f, const QString& field) { return f.table()->value(field).toString().trimmed(); }

// Moves the partner grid to the row with this name, as a click does.
void goToPartner(frmPartner& f, const QString& name)
{
    for (int row = 0; row < f.grdMain->model()->rowCount(); ++row)
        if (f.grdMain->model()->index(row, 0).data().toString().trimmed() == name) {
            f.grdMain->setCurrentIndex(f.grdMain->model()->index(row, 0));
            return;
        }
    QFAIL(qPrintable("no partner " + name));
}

} // namespace

class TestPartner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::clear(); }
    void screenTexts();
    void pickerRoundTrips_data();
    void pickerRoundTrips();
    void contactsKeepTheirPartnerKey();
    void contactsFollowThePartner();
    void deleteContact_data();
    void deleteContact();
    void birthdayInfo_data();
    void birthdayInfo();
    void deletePartner_data();
    void deletePartner();
    void typeTexts();
    void notesPageCaption();
};

void TestPartner::screenTexts()
{
    App a;
    a.partner("Alpha Netz", 1);
    frmPartner f;
    QCOMPARE(f.lblHeader->text(), QString("EVU / Netzbetreiber / Architekten / Sonstige Partner"));
    QCOMPARE(f.conHeader->nGradientTo, 255 + 256 * 255 + 65536 * 120);
    QStringList tabs;
    for (int i = 0; i < f.pgfMain->count(); ++i)
        tabs << f.pgfMain->tabText(i);
    QCOMPARE(tabs, (QStringList{"&1 Tabelle", "&2 Name / Adresse", "&3 Kontakte", "&4 Bemerkungen"}));
    QStringList headers;
    for (MyColumn* c : f.grdMain->columns())
        headers << c->MyHeader1->Caption;
    QCOMPARE(headers, (QStringList{"Name", "Abteilung", "Typ", "Straße / Pf", "PLZ", "Ort", "Telefon", "Fax"}));
    QCOMPARE(f.grdKontakt->column(0)->MyHeader1->Caption, QString("Name"));
    QCOMPARE(f.grdKontakt->column(1)->MyHeader1->Caption, QString("Zuständig für"));
    QStringList frames;
    for (int i = 0; i < 4; ++i)
        for (shp* s : f.pgfMain->page(i)->findChildren<shp*>())
            frames << s->title();
    QCOMPARE(frames, (QStringList{"Partner", "Partner", "Anschrift", "Kommunikation", "Kontakte", "Tabelle", "Kommunikation", "Bemerkung"}));
    QStringList hints;
    for (int i = 0; i < 4; ++i)
        for (lbl* l : f.pgfMain->page(i)->findChildren<lbl*>("lblHint"))
            hints << l->text();
    QCOMPARE(hints, (QStringList{"Sortieren oder Suchen Sie Kooperationspartner durch Klicken oder Positionieren in die gewünschte Spalte.",
                                 "Geben Sie den Namen und die Adressinformationen zu diesem Kooperationspartner ein:",
                                 "Geben Sie die Kontaktpersonen zu diesem Kooperationspartner ein:",
                                 "Geben Sie zusätzliche Informationen zu diesem Kooperationspartner ein:"}));
    QStringList labels;
    for (txtlbl* t : std::initializer_list<txtlbl*>{f.txtFirma1, f.txtAbteilung, f.txtStrasse, f.txtPlz, f.txtOrt, f.txtLand, f.txtTel, f.txtFax, f.txtMail,
                      f.txtHome, f.txtKontName, f.txtKontZustaendig, f.txtKontBirth, f.txtKontTel, f.txtKontFax, f.txtKontMobil,
                      f.txtKontMail, f.txtKontHome})
        labels << t->Lbl1->text();
    QCOMPARE(labels, (QStringList{"Name:", "Abteilung:", "Straße:", "PLZ:", "Ort:", "Land:", "Rufnummer:", "Fax:", "EMail:", "Internet:",
                                  "Name:", "Zuständig für:", "Geburtstag:", "Rufnummer:", "Fax:", "Mobil:", "EMail:", "Internet:"}));
    QCOMPARE(f.opgTyp->Lbl1->text(), QString("Typ:"));
    QCOMPARE(f.cmdNeuKontakt->text(), QString("Neuanlage"));
    QCOMPARE(f.cmdDeleteKontakt->text(), QString("Löschen"));
    f.Refresh();
    QCOMPARE(f.txtFirma1->Cmd1->isEnabled(), !f.table()->eof());  // a letter needs a current partner
    // every page has its partner line, display only
    for (int i = 0; i < 4; ++i) {
        auto* line = f.pgfMain->page(i)->findChild<txt*>("txtNameLine");
        QVERIFY(line);
        QCOMPARE(line->focusPolicy(), Qt::NoFocus);
    }
}

void TestPartner::pickerRoundTrips_data()
{
    QTest::addColumn<QString>("start");     // partner whose key goes in; empty: key 0
    QTest::addColumn<QString>("action");    // cancel, take, new, page3
    QTest::addColumn<QString>("shown");     // partner current in the picker
    QTest::addColumn<QString>("returned");  // partner whose key comes back; empty: key 0, "*" the new one
    QTest::newRow("key 0, cancelled") << "" << "cancel" << "Alpha Netz" << "";
    QTest::newRow("operator preselected and taken") << "Citynetz" << "take" << "Citynetz" << "Citynetz";
    QTest::newRow("cancel keeps the passed key") << "Citynetz" << "cancel" << "Citynetz" << "Citynetz";
    QTest::newRow("architect not offered") << "Bau Architekten" << "take" << "Alpha Netz" << "Alpha Netz";
    QTest::newRow("new partner in the picker") << "Citynetz" << "new" << "Citynetz" << "*";
    QTest::newRow("taken on the contacts page") << "Citynetz" << "page3" << "Citynetz" << "Citynetz";
}

void TestPartner::pickerRoundTrips()
{
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, shown);
    QFETCH(QString, returned);
    App a;
    QHash<QString, int> keys;
    keys["Alpha Netz"] = a.partner("Alpha Netz", 1);
    keys["Bau Architekten"] = a.partner("Bau Architekten", 2);
    keys["Citynetz"] = a.partner("Citynetz", 1);
    keys["Dritte GmbH"] = a.partner("Dritte GmbH", 3);
    const int contact = a.contact(keys["Citynetz"], "Frau Weiß");
    const QVariantMap param{{"RECNO", start.isEmpty() ? 0 : keys[start]}};
    auto* form = new frmPartner(&param);
    bool ran = false;
    QString seen;
    QStringList offered;
    int newKey = 0;
    // Inside the picker's own event loop; a failed check still closes it.
    auto inPicker = [&] {
        ran = QApplication::activeModalWidget() == form->hostWindow();
        seen = current(*form, "FIRMA1");
        Cursor* kp = form->table();
        for (int row = 0; row < form->grdMain->model()->rowCount(); ++row)
            offered << form->grdMain->model()->index(row, 0).data().toString().trimmed();
        QVERIFY(form->cmdSelect->isVisible());
        QCOMPARE(form->lblSelect->text(), QString("Bitte wählen Sie einen NB aus und klicken auf \"Übernehmen\""));
        if (action == "cancel") {
            QTest::mouseClick(form->cmdExit, Qt::LeftButton);
            return;
        }
        if (action == "new") {
            QTest::mouseClick(form->cmdNeu1, Qt::LeftButton);
            QCOMPARE(form->pgfMain->currentIndex(), 1);
            QCOMPARE(kp->value("TYP").toInt(), 1);
            newKey = kp->value("RECNO").toInt();
            QCOMPARE(kp->value("KP_KNUEPF").toInt(), newKey);
            QCOMPARE(current(*form, "FIRMA1"), QString("Name eingeben..."));
            enter(form->txtFirma1->Txt1, "Überland-Netz");
            QCOMPARE(form->grdMain->model()->rowCount(), 3);  // visible under the filter
        }
        if (action == "page3") {
            form->pgfMain->setCurrentIndex(2);
            QCOMPARE(form->kontakte()->rowCount(), 1);
            QCOMPARE(form->kontakte()->value("KONT_ORDER").toInt(), contact);
        }
        QTest::mouseClick(form->cmdSelect, Qt::LeftButton);
    };
    QTimer::singleShot(0, [&] {
        inPicker();
        if (form->hostWindow() && form->hostWindow()->isVisible())
            QTest::mouseClick(form->cmdExit, Qt::LeftButton);
    });
    const QVariantMap back = RecordForm::pick(form);
    QVERIFY(ran);
    QCOMPARE(seen, shown);
    QCOMPARE(offered, (QStringList{"Alpha Netz", "Citynetz"}));  // grid operators only
    const int expected = returned == "*" ? newKey : returned.isEmpty() ? 0 : keys[returned];
    QCOMPARE(back.value("RECNO").toInt(), expected);
    if (returned == "*") {
        QVERIFY(newKey > keys["Dritte GmbH"]);
        const auto rows = a.stored("KP", QStringLiteral("RECNO = %1").arg(newKey));
        QCOMPARE(rows.size(), 1);  // stored before the key went back
        QCOMPARE(rows[0].value("FIRMA1").toString().trimmed(), QString("Überland-Netz"));
        QCOMPARE(rows[0].value("TYP").toInt(), 1);
    }
}

void TestPartner::contactsKeepTheirPartnerKey()
{
    App a;
    // KP_KNUEPF differs from RECNO in taken-over data: contacts follow KP_KNUEPF.
    const int key = a.partner("Alpha Netz", 1, {}, 9001);
    frmPartner f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.pgfMain->setCurrentIndex(2);
    QCOMPARE(f.session().selectedAlias(), QString("VKPKONTAKT"));
    QCOMPARE(f.kontakte()->rowCount(), 0);
    QVERIFY(f.cmdNeuKontakt->isEnabled());
    QVERIFY(!f.cmdDeleteKontakt->isEnabled());
    QVERIFY(!f.txtKontName->Txt1->isEnabled());
    QTest::mouseClick(f.cmdNeuKontakt, Qt::LeftButton);
    ViewCursor* k = f.kontakte();
    QCOMPARE(k->rowCount(), 1);
    const int order = k->value("KONT_ORDER").toInt();
    QVERIFY(order > 0);
    QCOMPARE(k->value("KP_KNUEPF").toInt(), 9001);
    QCOMPARE(f.txtKontName->Txt1->text(), QString("Name eingeben..."));
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.txtKontName->Txt1));
    QCOMPARE(f.grdKontakt->currentIndex().row(), 0);
    enter(f.txtKontName->Txt1, "Jürgen Groß");
    QCOMPARE(f.grdKontakt->model()->index(0, 0).data().toString().trimmed(), QString("Jürgen Groß"));
    QVERIFY(a.stored("KPKONTAKT").isEmpty());  // buffered until the form stores
    QVERIFY(f.storeChanges());
    const auto rows = a.stored("KPKONTAKT");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("KONT_ORDER").toInt(), order);
    QCOMPARE(rows[0].value("KP_KNUEPF").toInt(), 9001);
    QCOMPARE(rows[0].value("KONT_NAME").toString().trimmed(), QString("Jürgen Groß"));
    QCOMPARE(f.table()->value("RECNO").toInt(), key);
}

void TestPartner::contactsFollowThePartner()
{
    App a;
    const int alpha = a.partner("Alpha Netz", 1);
    a.partner("Bau Architekten", 2);
    a.contact(alpha, "Herr Ähm");
    a.contact(alpha, "Frau Özil");
    frmPartner f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.pgfMain->setCurrentIndex(2);
    QCOMPARE(f.grdKontakt->model()->rowCount(), 2);
    QCOMPARE(f.txtKontName->Txt1->text(), QString("Herr Ähm"));
    auto* nav = f.pgfMain->page(2)->findChild<connav*>("conNav");
    QCOMPARE(nav->cAlias, QString("vKPKontakt"));
    QTest::mouseClick(nav->cmdNext, Qt::LeftButton);
    QCOMPARE(f.txtKontName->Txt1->text(), QString("Frau Özil"));
    QCOMPARE(current(f, "FIRMA1"), QString("Alpha Netz"));  // the navigator moves contacts, not partners
    // a contact still buffered when the partner changes is stored, not dropped
    QTest::mouseClick(f.cmdNeuKontakt, Qt::LeftButton);
    f.pgfMain->setCurrentIndex(0);
    goToPartner(f, "Bau Architekten");
    f.pgfMain->setCurrentIndex(2);
    QCOMPARE(f.grdKontakt->model()->rowCount(), 0);
    QVERIFY(f.txtKontName->Txt1->text().isEmpty());
    QVERIFY(!f.txtKontName->Txt1->isEnabled());
    QVERIFY(!f.cmdDeleteKontakt->isEnabled());
    QCOMPARE(a.stored("KPKONTAKT", QStringLiteral("KP_KNUEPF = %1").arg(alpha)).size(), 3);
    f.pgfMain->setCurrentIndex(0);
    goToPartner(f, "Alpha Netz");
    f.pgfMain->setCurrentIndex(2);
    QCOMPARE(f.grdKontakt->model()->rowCount(), 3);
}

void TestPartner::deleteContact_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes") << int(QMessageBox::Yes) << QStringList{"Frau Özil"};
    QTest::newRow("no") << int(QMessageBox::No) << QStringList{"Herr Ähm", "Frau Özil"};
}

void TestPartner::deleteContact()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    App a;
    const int alpha = a.partner("Alpha Netz", 1);
    a.contact(alpha, "Herr Ähm");
    a.contact(alpha, "Frau Özil");
    frmPartner f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.pgfMain->setCurrentIndex(2);
    Dialogs::answer(answer);
    QTest::mouseClick(f.cmdDeleteKontakt, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList{"Frage: Möchten Sie diesen Datensatz wirklich löschen?"});
    QCOMPARE(f.grdKontakt->model()->rowCount(), left.size());
    QCOMPARE(f.txtKontName->Txt1->text(), left.first());
    QVERIFY(f.storeChanges());
    QStringList names;
    for (const auto& r : a.stored("KPKONTAKT"))
        names << r.value("KONT_NAME").toString().trimmed();
    QCOMPARE(names, left);
    QCOMPARE(a.stored("KP").size(), 1);  // the partner stays
}

void TestPartner::birthdayInfo_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<bool>("refused");
    const QDate before(1970, 2, 1);
    QTest::newRow("valid date") << "3.4.1985" << QDate(1985, 4, 3) << false;
    QTest::newRow("no such day") << "31.02.1985" << before << true;
    QTest::newRow("emptied") << "" << QDate() << false;
}

void TestPartner::birthdayInfo()
{
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    QFETCH(bool, refused);
    App a;
    const int alpha = a.partner("Alpha Netz", 1);
    const int k = a.contact(alpha, "Herr Ähm");
    {
        DataSession s(a.app->database(), CompareMode::Exact);
        Cursor* c = s.openTable("KPKONTAKT");
        c->goTop();
        c->replace("KONT_BIRTH", QDate(1970, 2, 1));
    }
    frmPartner f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.pgfMain->setCurrentIndex(2);
    QCOMPARE(f.lblGebInfo->text(), goApp->GetGebInfo(QDate(1970, 2, 1)));
    QVERIFY(!f.lblGebInfo->text().isEmpty());
    enter(f.txtKontBirth->Txt1, typed);
    QCOMPARE(f.kontakte()->value("KONT_BIRTH").toDate(), stored);
    QCOMPARE(f.lblGebInfo->text(), goApp->GetGebInfo(stored));
    if (refused) {
        QCOMPARE(Dialogs::shown().size(), 1);
        QVERIFY2(Dialogs::shown()[0].contains("kein gültiges Datum"), qPrintable(Dialogs::shown()[0]));
        QCOMPARE(f.txtKontBirth->Txt1->text(), typed);  // kept for correcting, nothing stored
        QVERIFY(!f.storeChanges());  // the window stays open with it
        QCOMPARE(f.txtKontBirth->Txt1->text(), typed);
        QTest::keyClick(f.txtKontBirth->Txt1, Qt::Key_Escape);  // gives it up
        QCOMPARE(f.txtKontBirth->Txt1->text(), QString("01.02.1970"));
    } else {
        QVERIFY(Dialogs::shown().isEmpty());
    }
    QVERIFY(f.storeChanges());
    const auto rows = a.stored("KPKONTAKT", QStringLiteral("KONT_ORDER = %1").arg(k));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("KONT_BIRTH").toDate(), stored);
}

void TestPartner::deletePartner_data()
{
    QTest::addColumn<QStringList>("partners");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("after");  // current partner afterwards, empty: none
    QTest::addColumn<int>("left");
    QTest::newRow("last in name order") << QStringList{"Citynetz", "Alpha Netz", "Bau Architekten"} << "Citynetz" << int(QMessageBox::Yes)
                                        << "Bau Architekten" << 2;
    QTest::newRow("first moves on") << QStringList{"Citynetz", "Alpha Netz", "Bau Architekten"} << "Alpha Netz" << int(QMessageBox::Yes)
                                    << "Bau Architekten" << 2;
    QTest::newRow("the only one") << QStringList{"Alpha Netz"} << "Alpha Netz" << int(QMessageBox::Yes) << "" << 0;
    QTest::newRow("answered no") << QStringList{"Alpha Netz", "Bau Architekten"} << "Bau Architekten" << int(QMessageBox::No)
                                 << "Bau Architekten" << 2;
}

void TestPartner::deletePartner()
{
    QFETCH(QStringList, partners);
    QFETCH(QString, deleted);
    QFETCH(int, answer);
    QFETCH(QString, after);
    QFETCH(int, left);
    App a;
    QHash<QString, int> keys;
    for (const QString& p : partners)
        keys[p] = a.partner(p, 1);
    a.contact(keys[deleted], "Herr Ähm");
    frmPartner f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    goToPartner(f, deleted);
    Dialogs::answer(answer);
    QTest::mouseClick(f.cmdDelete1, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(),
             QStringList{"Frage: Möchten Sie diesen Datensatz wirklich löschen?\nVerknüpfungen zu Projekten gehen verloren!"});
    QCOMPARE(f.table()->eof(), after.isEmpty());
    QCOMPARE(current(f, "FIRMA1"), after);
    QCOMPARE(f.grdMain->model()->rowCount(), left);
    QCOMPARE(f.pgfMain->page(0)->findChild<txt*>("txtNameLine")->text(), after.isEmpty() ? QString() : after + " (EVU / Netzbetreiber)");
    QCOMPARE(f.cmdDelete1->isEnabled(), !after.isEmpty());
    QVERIFY(f.storeChanges());
    QCOMPARE(a.stored("KP").size(), left);
    // the contact keeps its partner key
    const auto contacts = a.stored("KPKONTAKT");
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts[0].value("KP_KNUEPF").toInt(), keys[deleted]);
}

void TestPartner::typeTexts()
{
    App a;
    a.partner("Alpha Netz", 1);
    a.partner("Bau Architekten", 2);
    a.partner("Dritte GmbH", 3);
    frmPartner f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QStringList captions;
    for (MyOption* o : f.opgTyp->Opg1->buttons())
        captions << o->text();
    QCOMPARE(captions, (QStringList{"EVU / Netzbetreiber", "Architekt / Planungsbüro", "Sonstiger Partner"}));
    QStringList cells;
    for (int row = 0; row < 3; ++row) {
        const QString cell = f.grdMain->model()->index(row, 2).data().toString();
        QCOMPARE(cell.size(), 25);
        cells << cell.trimmed();
    }
    QCOMPARE(cells, captions);
    // the type column is neither searched nor sorted: its header does nothing
    const QString order = f.table()->order();
    QHeaderView* header = f.grdMain->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    QVERIFY(Dialogs::shown().isEmpty());
    QCOMPARE(f.table()->order(), order);
    QVERIFY(!f.grdMain->column(2)->Ingrid1->lIngridActive);
    // choosing a type shows at once in the partner line and the grid
    f.pgfMain->setCurrentIndex(1);
    QCOMPARE(current(f, "FIRMA1"), QString("Alpha Netz"));
    auto* line = f.pgfMain->page(1)->findChild<txt*>("txtNameLine");
    QCOMPARE(line->text(), QString("Alpha Netz (EVU / Netzbetreiber)"));
    QVERIFY(f.opgTyp->Opg1->buttons()[0]->isChecked());
    QTest::mouseClick(f.opgTyp->Opg1->buttons()[2], Qt::LeftButton, {}, QPoint(6, f.opgTyp->Opg1->buttons()[2]->height() / 2));
    QCOMPARE(f.table()->value("TYP").toInt(), 3);
    QCOMPARE(line->text(), QString("Alpha Netz (Sonstiger Partner)"));
    QCOMPARE(f.grdMain->model()->index(0, 2).data().toString(), goApp->GetPartner(3));
    enter(f.txtFirma1->Txt1, "Alpha Süd");
    QCOMPARE(line->text(), QString("Alpha Süd (Sonstiger Partner)"));
}

void TestPartner::notesPageCaption()
{
    App a;
    a.partner("Alpha Netz", 1, "Zählerplatz nur nach Anmeldung");
    a.partner("Bau Architekten", 2);
    frmPartner f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Refresh();
    QTabBar* tabs = f.pgfMain->tabBar();
    QCOMPARE(tabs->tabTextColor(3), QColor(255, 0, 0));
    goToPartner(f, "Bau Architekten");
    QCOMPARE(tabs->tabTextColor(3), QColor(0, 0, 0));
    f.pgfMain->setCurrentIndex(3);
    f.edtBemerkung->setFocus();
    typeText(f.edtBemerkung, "Ü");
    QCOMPARE(tabs->tabTextColor(3), QColor(255, 0, 0));
    QVERIFY(f.storeChanges());
    const auto rows = a.stored("KP", "FIRMA1 = 'Bau Architekten'");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("ANMERKUNG").toString(), QString("Ü"));
}

QTEST_MAIN(TestPartner)
#include "tst_partner.moc"
