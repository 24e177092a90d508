// An address list imported while the customer window is open: the window shows the new
// customers at once, and the summary names the rows equal to a stored customer.

#include "frmkunden.h"
#include "startedapp.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace talvika;

class TestCustomerImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openCustomerWindowShowsImportedRows();
};

void TestCustomerImport::openCustomerWindowShowsImportedRows()
{
    talvika::test::StartedApp started;
    QVERIFY(started.start());
    MainWindow* w = started.window();
    {
        DataSession ses(goApp->database(), CompareMode::Exact);
        Cursor* kv = ses.openTable("KV");
        kv->appendBlank();
        QVERIFY(kv->replaceAll({{"RECNO", goApp->NeueNr("KV", "RECNO")}, {"NACHNAME", "Müller"}, {"VORNAME", "Hans"},
                                {"STRASSE", "Hauptstraße 5"}, {"PLZ_ORT", "01067"}}));
    }
    w->action("barKunden")->trigger();
    frmKunden* f = nullptr;
    for (QMdiSubWindow* sub : w->area()->subWindowList())
        if (!f)
            f = sub->findChild<frmKunden*>();
    QVERIFY(f);
    QCOMPARE(f->grdMain->model()->rowCount(), 1);

    QFile csv(started.dir.filePath("adressen.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Nachname;Vorname;Stra\xC3\x9F" "e;PLZ\r\n"
              "Zander;Zora;Am Hang 1;80331\r\n"
              "M\xC3\xBCller;Hans;Hauptstra\xC3\x9F" "e 5;01067\r\n"
              "Adler;Anton;;\r\n");
    csv.close();
    Dialogs::clear();
    Dialogs::answer(csv.fileName());
    w->action("barFremd")->trigger();
    const QString summary = Dialogs::shown().last();
    QVERIFY2(summary.contains("3 Adressen wurden als Kunden übernommen."), qPrintable(summary));
    QVERIFY2(summary.contains("1 Zeile gleicht einem vorhandenen Kunden (Nachname, Vorname, Straße, PLZ) und wurde trotzdem "
                              "übernommen:\nZeile 3: Müller, Hans, Hauptstraße 5, 01067"),
             qPrintable(summary));

    // The window shows the new customers in its order at once, without being opened again.
    QCOMPARE(f->table()->rowCount(), 4);
    QAbstractItemModel* grid = f->grdMain->model();
    QCOMPARE(grid->rowCount(), 4);
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r)
        names << grid->index(r, 0).data().toString().trimmed();
    QCOMPARE(names, (QStringList{"Adler", "Müller", "Müller", "Zander"}));
    QCOMPARE(f->table()->value("NACHNAME").toString(), QString("Müller"));  // the current customer stays
}

QTEST_MAIN(TestCustomerImport)
#include "tst_customerimport.moc"
