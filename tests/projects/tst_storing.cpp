// Buffered edits of the project form reach the file while the work goes on: when a page is
// turned, around a modal step and when the window is left, not only when it closes. A process
// killed after that loses nothing; a store that fails keeps the page and the edit.
#include "dialogs.h"
#include "frmprojekte.h"
#include "grid.h"
#include "projectapp.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace talvika;

namespace {

struct StoreApp : talvika::test::ProjectApp {
    int pj = 0;
    StoreApp()
    {
        pj = add("PJ", {{"OBJEKTSTRASSE", "Altweg 1"}});
        add("FM", {{"PJ_KNUEPF", pj}, {"FM_TYP", 1}});
    }
};

// Types a text into a box as the user does, key by key.
void type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// The work of the killed process: a project's site and its page-6 ticks, then another page.
int editAndWait(const QString& folder)
{
    oApp app(folder);
    goApp = &app;
    if (!app.My1Time() || !app.ProfilCheck())
        return 2;
    Dialogs::clear();
    frmProjekte f;
    f.show();
    if (!f.table()->goTop())
        return 3;
    f.pgfMain->setCurrentIndex(1);
    type(f.txtStrasse->Txt1, "Neuweg 7");
    f.pgfMain->setCurrentIndex(5);
    QTest::mouseClick(f.chkAnmeldung->Chk1, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(f.chkDatenblatt[2]->Chk1, Qt::LeftButton, {}, QPoint(4, 4));
    f.pgfMain->setCurrentIndex(0);
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The project form shown, on page 2 with the site street being typed.
void typeStreet(frmProjekte& f, const QString& street)
{
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.table()->goTop());
    f.pgfMain->setCurrentIndex(1);
    type(f.txtStrasse->Txt1, street);
}

} // namespace

class TestStoring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editsSurviveAKilledProcess();
    void storedOnEachOccasion_data();
    void storedOnEachOccasion();
    void failedStoreKeepsPageAndEdit();
};

void TestStoring::editsSurviveAKilledProcess()
{
    StoreApp a;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--edit-and-wait", a.dir.path()});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start();
    QVERIFY(child.waitForStarted());
    QByteArray out;
    while (!out.contains("READY") && child.state() == QProcess::Running)
        if (child.waitForReadyRead(30000))
            out += child.readAllStandardOutput();
        else
            break;
    QVERIFY2(out.contains("READY"), out.constData());
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(a.scalar("SELECT OBJEKTSTRASSE FROM PJ WHERE RECNO = ?", {a.pj}).toString(), QString("Neuweg 7"));
    QCOMPARE(a.scalar("SELECT CHECKAN FROM FM WHERE PJ_KNUEPF = ? AND FM_TYP = 1", {a.pj}).toInt(), 1);
    QCOMPARE(a.scalar("SELECT CHECK18 FROM FM WHERE PJ_KNUEPF = ? AND FM_TYP = 1", {a.pj}).toInt(), 1);
}

void TestStoring::storedOnEachOccasion_data()
{
    QTest::addColumn<QString>("occasion");
    QTest::newRow("page turned") << "page";
    QTest::newRow("modal step begins") << "showNet";
    QTest::newRow("modal step ends (the edit made inside it)") << "hideNet";
    QTest::newRow("window left") << "deactivated";
}

void TestStoring::storedOnEachOccasion()
{
    QFETCH(QString, occasion);
    StoreApp a;
    frmProjekte f;
    typeStreet(f, "Neuweg 7");
    const int caret = f.txtStrasse->Txt1->cursorPosition();
    if (occasion == "page") {
        f.pgfMain->setCurrentIndex(2);
    } else if (occasion == "showNet") {
        f.ShowNet();
        QCOMPARE(a.scalar("SELECT OBJEKTSTRASSE FROM PJ WHERE RECNO = ?", {a.pj}).toString(), QString("Neuweg 7"));
        f.HideNet();
    } else if (occasion == "hideNet") {
        f.ShowNet();
        // A form window writes into the same buffer while the net is up.
        QVERIFY(f.table()->replace("OBJEKTORT", "Au"));
        QCOMPARE(a.scalar("SELECT OBJEKTORT FROM PJ WHERE RECNO = ?", {a.pj}).toString(), QString());
        f.HideNet();
        QCOMPARE(a.scalar("SELECT OBJEKTORT FROM PJ WHERE RECNO = ?", {a.pj}).toString(), QString("Au"));
    } else {
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    QCOMPARE(a.scalar("SELECT OBJEKTSTRASSE FROM PJ WHERE RECNO = ?", {a.pj}).toString(), QString("Neuweg 7"));
    QVERIFY(!f.session().hasChanges());
    if (occasion != "page") {
        // A store leaves the box as it is: its text and the caret.
        QCOMPARE(f.txtStrasse->Txt1->text(), QString("Neuweg 7"));
        QCOMPARE(f.txtStrasse->Txt1->cursorPosition(), caret);
    }
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestStoring::failedStoreKeepsPageAndEdit()
{
    StoreApp a;
    frmProjekte f;
    typeStreet(f, "Neuweg 7");
    // Another workstation stores the same field meanwhile.
    Database other;
    QVERIFY(other.open(a.app->oVar.cDatenPfad));
    QVERIFY(other.connection().exec("UPDATE main.PJ SET OBJEKTSTRASSE = 'Dortweg 2'"));
    f.pgfMain->setCurrentIndex(2);
    QCOMPARE(f.pgfMain->currentIndex(), 1);
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().contains("OBJEKTSTRASSE") || Dialogs::shown().first().contains("Straße"),
             qPrintable(Dialogs::shown().first()));
    QVERIFY(f.table()->hasChanges());
    QCOMPARE(f.table()->value("OBJEKTSTRASSE").toString(), QString("Neuweg 7"));
    QCOMPARE(f.txtStrasse->Txt1->text(), QString("Neuweg 7"));
    QCOMPARE(a.scalar("SELECT OBJEKTSTRASSE FROM PJ WHERE RECNO = ?", {a.pj}).toString(), QString("Dortweg 2"));
}

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--edit-and-wait") {
        QApplication app(argc, argv);
        return editAndWait(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestStoring t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_storing.moc"
