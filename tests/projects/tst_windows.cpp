// The project window in the work area of a main window at 1024 x 768: inside the area, its
// "Schließen" in sight, every tab of its page frame within reach of its scroll bars, and its
// site line readable.
#include "frmprojekte.h"
#include "projectapp.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace talvika;

class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theProjectWindowStaysWithinReach_data();
    void theProjectWindowStaysWithinReach();
};

void TestWindows::theProjectWindowStaysWithinReach_data()
{
    QTest::addColumn<QSize>("area");  // the main window's work area below its menu and tool bar
    QTest::newRow("1024 x 768") << QSize(1024, 650);
    QTest::newRow("1400 x 900") << QSize(1400, 780);
}

void TestWindows::theProjectWindowStaysWithinReach()
{
    QFETCH(QSize, area);
    talvika::test::ProjectApp app;
    app.add("PJ", {{"OBJEKTSTRASSE", "Gartenweg 14"}});
    QMdiArea mdi;
    mdi.resize(area);
    mdi.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    auto* f = new frmProjekte;
    QMdiSubWindow* sub = f->showIn(&mdi);
    QApplication::processEvents();
    const QRect room = mdi.viewport()->rect();
    QVERIFY2(room.contains(sub->geometry()), qPrintable(QString("%1x%2 in %3x%4").arg(sub->width()).arg(sub->height()).arg(room.width()).arg(room.height())));
    const QRect exit(f->cmdExit->mapTo(mdi.viewport(), QPoint(0, 0)), f->cmdExit->size());
    QVERIFY(f->cmdExit->isVisible() && room.contains(exit));
    // The body scrolls: what the window cannot show at once lies within its scroll range.
    auto* scroll = f->findChild<QScrollArea*>("scroll");
    QVERIFY(scroll);
    QTabBar* tabs = f->pgfMain->tabBar();
    const QRect last = tabs->tabRect(tabs->count() - 1).translated(tabs->mapTo(scroll->widget(), QPoint(0, 0)));
    QVERIFY(last.right() < scroll->widget()->width());
    QVERIFY(scroll->widget()->width() - scroll->viewport()->width() <= scroll->horizontalScrollBar()->maximum());
    // The site line above the pages shows the project in the normal text colour on the
    // display-only background.
    auto* site = f->findChild<txt*>("txtNameLine");
    QVERIFY(site && site->text().contains("Gartenweg 14"));
    const QPalette pal = site->palette();
    QCOMPARE(pal.color(QPalette::Disabled, QPalette::Text), pal.color(QPalette::Active, QPalette::Text));
    QCOMPARE(pal.color(QPalette::Disabled, QPalette::Base), readOnlyBackground());
    sub->close();
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
