#include "dialogs.h"
#include "formtest.h"
#include "startedapp.h"
#include "testapp.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmstrassen.h"
#include "database.h"
#include "addressbook.h"
#include "mainwindow.h"
#include "oapp.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace talvika;

namespace {

struct App : talvika::test::TestApp {
    int count(const QString& table)
    {
        return app->database().connection().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    }
};

using talvika::test::typeText;
using talvika::test::whenModal;

} // namespace

class TestAddressBook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::clear(); }
    void installerPickerRoundTrips_data();
    void installerPickerRoundTrips();
    void customerPickerTakesANewCustomerAtOnce();
    void customerPickerCutsPagesAndOpensPage2();
    void deletingLastAndOnly();
    void birthdaySearches();
    void streetPicker_data();
    void streetPicker();
    void streetPickerFillsTheAddress();
    void vCardBecomesACustomer();
    void twoWindowsOnOneRow();
    void nameLineIsDisplayOnly();
    void firstColumnsStayInView();
    void menuOpensTheFormsOnce();
    void leavingAConflictingRowSaysSo();
};

void TestAddressBook::installerPickerRoundTrips_data()
{
    QTest::addColumn<int>("passed");   // 0, or which installer (1, 2)
    QTest::addColumn<bool>("take");
    QTest::addColumn<int>("expected");  // 0 = the key passed
    QTest::newRow("key 0, cancel") << 0 << false << 0;
    QTest::newRow("key 0, take the first in name order") << 0 << true << 1;
    QTest::newRow("existing key, cancel") << 2 << false << 2;
    QTest::newRow("existing key, take it") << 2 << true << 2;
}

void TestAddressBook::installerPickerRoundTrips()
{
    QFETCH(int, passed);
    QFETCH(bool, take);
    QFETCH(int, expected);
    App a;
    const int anna = a.add("INST", {{"NAME", "Anna Elektro"}});
    const int zeta = a.add("INST", {{"NAME", "Zeta Strom"}});
    const QList<int> keys{0, anna, zeta};
    QVariantMap param{{"IN_KNUEPF", keys[passed]}};
    int pages = 0;
    QString current;
    whenModal<frmInst>([&](frmInst* f) {
        pages = f->pgfMain->count();
        current = f->table()->value("NAME").toString();
        QVERIFY(f->lblSelect->isVisible());
        QCOMPARE(f->lblSelect->text(), QString("Bitte wählen Sie einen Installateur aus und klicken auf \"Übernehmen\""));
        QVERIFY(f->cmdSelect->isVisible());
        QTest::mouseClick(take ? f->cmdSelect : f->cmdExit, Qt::LeftButton);
    });
    const QVariantMap back = RecordForm::pick(new frmInst(&param));
    QCOMPARE(pages, 3);
    QCOMPARE(current, passed == 2 ? QString("Zeta Strom") : QString("Anna Elektro"));
    QCOMPARE(back.value("IN_KNUEPF").toInt(), expected == 0 ? keys[passed] : keys[expected]);
}

void TestAddressBook::customerPickerTakesANewCustomerAtOnce()
{
    App a;
    a.add("KV", {{"NACHNAME", "Alt"}});
    QVariantMap param{{"RECNO", 0}};
    whenModal<frmKunden>([&](frmKunden* f) {
        QTest::mouseClick(f->cmdNeu1, Qt::LeftButton);
        QCOMPARE(f->pgfMain->currentIndex(), 1);
        f->txtNachname->Txt1->setFocus();
        f->txtNachname->Txt1->selectAll();
        typeText(f->txtNachname->Txt1, "Neumüller");
        QTest::mouseClick(f->cmdSelect, Qt::LeftButton);
    });
    const QVariantMap back = RecordForm::pick(new frmKunden(&param));
    const int key = back.value("RECNO").toInt();
    QVERIFY(key > 1);
    DataSession s(a.app->database(), CompareMode::Exact);
    Cursor* kv = s.openTable("KV");
    QVERIFY(kv->seek(key, "RECNO"));
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Neumüller"));
    QCOMPARE(kv->value("KV_KNUEPF").toInt(), key);
}

void TestAddressBook::customerPickerCutsPagesAndOpensPage2()
{
    App a;
    a.add("KV", {{"NACHNAME", "Berger"}});
    const int key = a.add("KV", {{"NACHNAME", "Albers"}});
    QVariantMap param{{"RECNO", key}};
    whenModal<frmKunden>([&](frmKunden* f) {
        QCOMPARE(f->pgfMain->count(), 4);  // no project overview in a picker
        QCOMPARE(f->table()->value("NACHNAME").toString(), QString("Albers"));
        f->grdMain->DblClick();              // a double click opens page 2, it does not pick
        QCOMPARE(f->pgfMain->currentIndex(), 1);
        QVERIFY(QApplication::activeModalWidget());
        QTest::mouseClick(f->cmdExit, Qt::LeftButton);
    });
    QCOMPARE(RecordForm::pick(new frmKunden(&param)).value("RECNO").toInt(), key);
    // The modeless form has all five pages and no select button.
    frmKunden f;
    QCOMPARE(f.pgfMain->count(), 5);
    QVERIFY(f.cmdSelect->isHidden());
}

void TestAddressBook::deletingLastAndOnly()
{
    App a;
    a.add("INST", {{"NAME", "A"}});
    a.add("INST", {{"NAME", "B"}});
    frmInst f;
    f.show();
    f.table()->goBottom();
    Dialogs::answer(int(QMessageBox::Yes));
    QTest::mouseClick(f.cmdDelete1, Qt::LeftButton);
    QCOMPARE(f.table()->value("NAME").toString(), QString("A"));  // the new last one
    QVERIFY(Dialogs::shown().last().contains("Verknüpfungen zu Projekten gehen verloren!"));
    Dialogs::answer(int(QMessageBox::Yes));
    QTest::mouseClick(f.cmdDelete1, Qt::LeftButton);
    QVERIFY(f.table()->eof());
    QVERIFY(!f.cmdDelete1->isEnabled());
    QVERIFY(f.cmdNeu1->isEnabled());
    QVERIFY(f.storeChanges());
    QCOMPARE(a.count("INST"), 0);
    QCOMPARE(f.netDepth(), 0);
}

void TestAddressBook::birthdaySearches()
{
    App a;
    a.add("KV", {{"NACHNAME", "Jung"}, {"GEBURTSTAG", QDate(1990, 7, 14)}});
    a.add("KV", {{"NACHNAME", "Alt"}, {"GEBURTSTAG", QDate(1950, 7, 14)}});
    a.add("KV", {{"NACHNAME", "Mitte"}, {"GEBURTSTAG", QDate(1970, 1, 3)}});
    a.add("KV", {{"NACHNAME", "Ohne"}});
    frmKunden f;
    f.resize(1000, 700);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    grd* g = f.grdMain;
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 11));  // month and day
    typeText(g, "0714");
    QCOMPARE(f.table()->value("NACHNAME").toString(), QString("Jung"));  // same day and month: the first in tag order
    QCOMPARE(g->model()->data(g->model()->index(f.table()->position(), 11)).toString(), QString("0714"));
    QTest::qWait(1900);
    g->setCurrentIndex(g->model()->index(f.table()->position(), 9));  // year first
    typeText(g, "197");
    QCOMPARE(f.table()->value("NACHNAME").toString(), QString("Mitte"));
    QVERIFY(g->model()->data(g->model()->index(f.table()->position(), 10)).toString().contains("Jahre"));
}

void TestAddressBook::streetPicker_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");  // empty: no picker
    // "HAUPTSTRASSE 9" is stored in capitals: byte for byte another street than Hauptstraße.
    QTest::newRow("haup: other customers and sites, any case, one row per address")
        << "haup" << QStringList{"HAUPTSTRASSE//", "Hauptstraße/70173/Stuttgart", "Hauptweg/01067/Dresden", "hauptweg/80331/München"};
    QTest::newRow("three characters") << "hau" << QStringList{};
    QTest::newRow("five characters") << "haupt" << QStringList{};
    QTest::newRow("blanks around four")
        << "  haup " << QStringList{"HAUPTSTRASSE//", "Hauptstraße/70173/Stuttgart", "Hauptweg/01067/Dresden", "hauptweg/80331/München"};
    QTest::newRow("umlaut in capitals") << "GROß" << QStringList{"große Gasse/90402/Nürnberg"};
    QTest::newRow("percent is literal") << "%aup" << QStringList{};
    QTest::newRow("quote is literal") << "'\" _" << QStringList{};
}

void TestAddressBook::streetPicker()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    App a;
    a.add("KV", {{"NACHNAME", "Selbst"}, {"STRASSE", "Hauptgasse 1"}, {"PLZ_ORT", "11111"}, {"ORT", "Eigen"}});
    a.add("KV", {{"NACHNAME", "Nachbar"}, {"STRASSE", "HAUPTSTRASSE 9"}});
    a.add("KV", {{"NACHNAME", "Dritter"}, {"STRASSE", "Hauptstraße 5"}, {"PLZ_ORT", "70173"}, {"ORT", "Stuttgart"}});
    a.add("KV", {{"NACHNAME", "Vierter"}, {"STRASSE", "Hauptstraße 7a"}, {"PLZ_ORT", "70173"}, {"ORT", "Stuttgart"}});
    a.add("KV", {{"NACHNAME", "Fünfter"}, {"STRASSE", "große Gasse 3"}, {"PLZ_ORT", "90402"}, {"ORT", "Nürnberg"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "hauptweg 12"}, {"OBJEKTPLZ", "80331"}, {"OBJEKTORT", "München"}});
    a.add("PJ", {{"OBJEKTSTRASSE", "Hauptweg 2"}, {"OBJEKTPLZ", "01067"}, {"OBJEKTORT", "Dresden"}});
    frmKunden f;
    f.show();
    f.table()->seek("SELBST", "KOMBI");
    f.pgfMain->setCurrentIndex(1);
    QStringList got;
    bool opened = false;
    if (!offered.isEmpty())
        whenModal<frmStrassen>([&](frmStrassen* p) {
            opened = true;
            Cursor* c = p->session().cursor("Ans_Strassen");
            for (int i = 0; i < c->rowCount(); ++i)
                got << c->valueAt(i, 0).toString() + "/" + c->valueAt(i, 1).toString() + "/" + c->valueAt(i, 2).toString();
            QTest::mouseClick(p->cmdExit, Qt::LeftButton);
        });
    f.txtStrasse->Txt1->setFocus();
    f.txtStrasse->Txt1->setText(typed);
    Q_EMIT f.txtStrasse->Txt1->textEdited(typed);
    QApplication::processEvents();
    QCOMPARE(opened, !offered.isEmpty());
    QCOMPARE(got.join(" | "), offered.join(" | "));
    QVERIFY(!f.session().isOpen("Ans_Strassen"));
    QCOMPARE(f.session().selectedAlias(), QString("KV"));
}

void TestAddressBook::streetPickerFillsTheAddress()
{
    App a;
    a.add("KV", {{"NACHNAME", "Dritter"}, {"STRASSE", "Lindenallee 5"}, {"PLZ_ORT", ""}, {"ORT", "Ulm"}});
    a.add("KV", {{"NACHNAME", "Neu"}, {"PLZ_ORT", "99999"}, {"ORT", "Alt"}});
    frmKunden f;
    f.show();
    f.table()->seek("NEU", "KOMBI");
    f.pgfMain->setCurrentIndex(1);
    // Cancel keeps what was typed.
    whenModal<frmStrassen>([](frmStrassen* p) { QTest::mouseClick(p->cmdExit, Qt::LeftButton); });
    f.txtStrasse->Txt1->setText("Lind");
    Q_EMIT f.txtStrasse->Txt1->textEdited("Lind");
    QApplication::processEvents();
    QCOMPARE(f.txtStrasse->Txt1->text(), QString("Lind"));
    QCOMPARE(f.table()->value("PLZ_ORT").toString(), QString("99999"));
    // Taking a row: street, an empty postcode, the town; the caret behind the street and a blank.
    whenModal<frmStrassen>([](frmStrassen* p) { QTest::keyClick(p->lstStrassen, Qt::Key_Return); });
    Q_EMIT f.txtStrasse->Txt1->textEdited("Lind");
    QApplication::processEvents();
    QCOMPARE(f.table()->value("STRASSE").toString(), QString("Lindenallee"));
    QCOMPARE(f.table()->value("PLZ_ORT").toString(), QString());
    QCOMPARE(f.table()->value("ORT").toString(), QString("Ulm"));
    QCOMPARE(f.txtStrasse->Txt1->text(), QString("Lindenallee "));
    QCOMPARE(f.txtStrasse->Txt1->cursorPosition(), 12);
    QCOMPARE(f.txtOrt->Txt1->text(), QString("Ulm"));
}

void TestAddressBook::vCardBecomesACustomer()
{
    App a;
    frmKunden f;
    QVERIFY(!f.importVCardBytes("Kein vCard"));
    QCOMPARE(a.count("KV"), 0);
    QVERIFY(Dialogs::shown().last().contains("Kein Vistenkartenformat"));
    QVERIFY(f.importVCardBytes("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Schäfer;Jörg;;;\r\nADR;TYPE=WORK:;;Bahnhofstraße 3;Köln;;50667;DE\r\n"
                               "TEL;TYPE=CELL:0170 123\r\nEND:VCARD\r\n"));
    QVERIFY(f.storeChanges());
    DataSession s(a.app->database(), CompareMode::Exact);
    Cursor* kv = s.openTable("KV");
    QCOMPARE(kv->rowCount(), 1);
    QCOMPARE(kv->value("NACHNAME").toString(), QString("Schäfer"));
    QCOMPARE(kv->value("VORNAME").toString(), QString("Jörg"));
    QCOMPARE(kv->value("STRASSE").toString(), QString("Bahnhofstraße 3"));
    QCOMPARE(kv->value("PLZ_ORT").toString(), QString("50667"));
    QCOMPARE(kv->value("MOBIL").toString(), QString("0170 123"));
    QCOMPARE(kv->value("KV_KNUEPF").toInt(), kv->value("RECNO").toInt());
}

void TestAddressBook::twoWindowsOnOneRow()
{
    App a;
    const int key = a.add("KV", {{"NACHNAME", "Doppelt"}});
    frmKunden window;
    window.table()->seek(key, "RECNO");
    window.table()->setBuffering(Buffering::Table);
    window.table()->replace("ORT", "Aus dem Fenster");
    QVariantMap param{{"RECNO", key}};
    whenModal<frmKunden>([](frmKunden* picker) {
        picker->table()->replace("ORT", "Aus dem Picker");
        QTest::mouseClick(picker->cmdSelect, Qt::LeftButton);
    });
    QCOMPARE(RecordForm::pick(new frmKunden(&param)).value("RECNO").toInt(), key);
    QVERIFY(!window.storeChanges());  // the second store sees the conflict
    QVERIFY(Dialogs::shown().last().contains("Aus dem Picker"));
    QVERIFY(window.table()->hasChanges());  // nothing typed is lost
    DataSession s(a.app->database(), CompareMode::Exact);
    QCOMPARE(s.openTable("KV")->value("ORT").toString(), QString("Aus dem Picker"));
}

void TestAddressBook::nameLineIsDisplayOnly()
{
    App a;
    a.add("KV", {{"NACHNAME", "Maier"}, {"VORNAME", "Eva"}});
    frmKunden f;
    f.Refresh();
    for (txt* line : f.findChildren<txt*>("txtNameLine")) {
        QCOMPARE(line->text(), QString("Maier, Eva"));
        QVERIFY(!line->isEnabled());
        QCOMPARE(line->focusPolicy(), Qt::NoFocus);
    }
}

void TestAddressBook::firstColumnsStayInView()
{
    App a;
    a.add("INST", {{"NAME", "Elektro Nord"}, {"MOBIL", "0170 1"}});
    frmInst f;
    f.resize(700, 500);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* frozen = f.grdMain->findChild<QTableView*>("frozenColumns");
    QVERIFY(frozen && frozen->isVisible());
    // The name and the eighth column (Mobil, shown second) stay; the others scroll.
    QStringList shown;
    for (int logical = 0; logical < 8; ++logical)
        if (!frozen->isColumnHidden(logical))
            shown << f.grdMain->column(logical)->ControlSource;
    QCOMPARE(shown, (QStringList{"NAME", "MOBIL"}));
    QCOMPARE(frozen->horizontalHeader()->visualIndex(7), 1);
    f.grdMain->horizontalScrollBar()->setValue(f.grdMain->horizontalScrollBar()->maximum());
    QCOMPARE(frozen->geometry().left(), f.grdMain->frameWidth());
    QCOMPARE(frozen->width(), f.grdMain->columnWidth(0) + f.grdMain->columnWidth(7));
    // Both views share one current row.
    QCOMPARE(frozen->selectionModel(), f.grdMain->selectionModel());
}

void TestAddressBook::menuOpensTheFormsOnce()
{
    talvika::test::StartedApp started;
    QVERIFY(started.start());
    MainWindow* w = started.window();
    for (const auto& [bar, form] : QList<QPair<QString, QString>>{{"barKunden", "frmKunden"}, {"barPartner", "frmPartner"}, {"barInst", "frmInst"}}) {
        QAction* a = w->action(bar);
        QVERIFY(a->isEnabled());
        a->trigger();
        a->trigger();
        int count = 0;
        for (QMdiSubWindow* sub : w->area()->subWindowList())
            count += sub->objectName() == form;
        QCOMPARE(count, 1);
    }
    QVERIFY(w->toolbar()->findChild<QAction*>("Cmd2")->isEnabled());
}

void TestAddressBook::leavingAConflictingRowSaysSo()
{
    App a;
    a.add("INST", {{"NAME", "Anna"}});
    a.add("INST", {{"NAME", "Bert"}});
    frmInst f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Cursor* inst = f.table();
    inst->goTop();
    QVERIFY(inst->replace("ORT", "Hier"));
    Database other;
    QVERIFY(other.open(goApp->oVar.cDatenPfad));
    QVERIFY(other.connection().exec("UPDATE main.INST SET ORT = 'Dort' WHERE NAME = 'Anna'"));
    f.grdMain->setCurrentIndex(f.grdMain->model()->index(1, 0));  // the user clicks the next row
    QApplication::processEvents();
    QCOMPARE(inst->value("NAME").toString(), QString("Anna"));    // the row with the edit stays current
    QCOMPARE(f.grdMain->currentIndex().row(), 0);
    QVERIFY(inst->hasChanges());
    QVERIFY(Dialogs::shown().join("\n").contains("Dort"));
}

QTEST_MAIN(TestAddressBook)
#include "tst_addressbook.moc"
