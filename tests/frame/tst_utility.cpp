#include "controls.h"
#include "cusscreen.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "qdgooglemap.h"
#include "scrollform.h"
#include "splitter.h"

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <type_traits>

using namespace talvika;

static_assert(std::is_base_of_v<talvika::QDGoogleMap, talvika::quendra::QDGoogleMap>);

namespace {

// A holder 600 x 400 with a panel con1 (the bars' parent) filling it. Beside the vertical bar
// bar1 (left 100, width 6): left1 ends at the bar, far1 ends well left of it, across spans the
// bar, right1 starts after it, bar2 is a second bar further right and tail lies right of bar2.
struct Panel {
    QWidget holder;
    QWidget* con1;
    splitter* bar1;
    splitter* bar2;
    QHash<QString, QWidget*> w;
    Panel()
    {
        holder.resize(600, 400);
        con1 = new QWidget(&holder);
        con1->setObjectName(QStringLiteral("con1"));
        con1->setGeometry(0, 0, 600, 400);
        auto add = [this](const QString& name, QRect g) {
            auto* c = new QLineEdit(con1);
            c->setObjectName(name);
            c->setGeometry(g);
            w.insert(name, c);
        };
        add(QStringLiteral("left1"), QRect(10, 10, 90, 20));    // right edge 100 = the bar's left
        add(QStringLiteral("far1"), QRect(10, 40, 40, 20));     // right edge 50
        add(QStringLiteral("across"), QRect(10, 70, 200, 20));  // right edge 210, beyond the margin
        add(QStringLiteral("right1"), QRect(106, 10, 190, 20));
        add(QStringLiteral("tail"), QRect(306, 10, 200, 20));
        bar1 = new splitter(QStringLiteral("bar1"), con1);
        bar1->vertical = true;
        bar1->Init();
        bar1->setGeometry(100, 0, 6, 400);
        bar2 = new splitter(QStringLiteral("bar2"), con1);
        bar2->vertical = true;
        bar2->Init();
        bar2->setGeometry(300, 0, 6, 400);
        w.insert(QStringLiteral("bar2"), bar2);
        bar1->ccontrollist = QStringLiteral("left1, far1,across,right1,bar2,tail");
        holder.show();
    }
    QRect g(const QString& name) const { return w.value(name)->geometry(); }
};

void send(splitter* bar, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF scene = bar->mapTo(bar->window(), QPointF(local));
    QMouseEvent e(type, QPointF(local), scene, bar->mapToGlobal(QPointF(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
}

// Presses the left button in the bar, moves the pointer by the steps (each from where the
// pointer is, as the bar follows it) and releases.
void drag(splitter* bar, const QList<int>& steps)
{
    QPoint at(bar->width() / 2, bar->height() / 2);
    send(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    QPoint scene = bar->mapTo(bar->window(), at);
    for (int step : steps) {
        scene += bar->vertical ? QPoint(step, 0) : QPoint(0, step);
        send(bar, QEvent::MouseMove, bar->mapFrom(bar->window(), scene), Qt::NoButton, Qt::LeftButton);
    }
    send(bar, QEvent::MouseButtonRelease, bar->mapFrom(bar->window(), scene), Qt::LeftButton, Qt::NoButton);
}

} // namespace

class TestUtility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Dialogs::clear(); cProgBackColor = QString::number(210 + 256 * 230 + 65536 * 230); }

    void verticalBarWidensTheLeftAndShiftsTheRight();
    void verticalBarStaysWithinTheHoldersWidth_data();
    void verticalBarStaysWithinTheHoldersWidth();
    void horizontalBarNeedsAHigherMaximum();
    void widthsNeverGoBelowZero();
    void noDragWithoutPressOrAfterLeaving();
    void codeMovesTheBarWithOrWithoutNeighbours();

    void scrollFormScrollsItsContents();

    void backColorIsChosenAndKeptAsDecimal();
    void cancelledChoiceChangesNothing();
    void unreadableColourTextPresetsTheShownColour();
};

void TestUtility::verticalBarWidensTheLeftAndShiftsTheRight()
{
    Panel p;
    QCOMPARE(p.bar1->cursor().shape(), Qt::SizeHorCursor);
    drag(p.bar1, {10, 20});
    QCOMPARE(p.bar1->geometry(), QRect(130, 0, 6, 400));
    QCOMPARE(p.g("left1"), QRect(10, 10, 120, 20));
    QCOMPARE(p.g("far1"), QRect(10, 40, 70, 20));      // left of the bar: it grows as well
    QCOMPARE(p.g("across"), QRect(10, 70, 200, 20));   // spans the bar: left alone
    QCOMPARE(p.g("right1"), QRect(136, 10, 160, 20));
    QCOMPARE(p.g("bar2"), QRect(330, 0, 6, 400));      // a bar is moved, never resized
    QCOMPARE(p.g("tail"), QRect(336, 10, 170, 20));
    QCOMPARE(p.bar1->mousedownat, 0);
    QVERIFY(p.bar1->property("Tag").toString().isEmpty());
    QVERIFY(p.con1->updatesEnabled());
}

void TestUtility::verticalBarStaysWithinTheHoldersWidth_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("left");
    // Bounds: 40 and 600 - 6 - 40 = 554; a step that would leave them is not taken.
    QTest::newRow("to the lower bound") << QList<int>{-60} << 40;
    QTest::newRow("below the lower bound") << QList<int>{-61} << 100;
    QTest::newRow("stopped, then back in") << QList<int>{-61, 20} << 59;  // follows the pointer
    QTest::newRow("to the upper bound") << QList<int>{454} << 554;
    QTest::newRow("beyond the upper bound") << QList<int>{455} << 100;
}

void TestUtility::verticalBarStaysWithinTheHoldersWidth()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, left);
    Panel p;
    p.bar1->ccontrollist.clear();
    drag(p.bar1, steps);
    QCOMPARE(p.bar1->x(), left);
}

void TestUtility::horizontalBarNeedsAHigherMaximum()
{
    QWidget holder;
    holder.resize(400, 400);
    auto* top = new QLineEdit(&holder);
    top->setObjectName(QStringLiteral("top1"));
    top->setGeometry(0, 0, 400, 40);
    auto* bottom = new QLineEdit(&holder);
    bottom->setObjectName(QStringLiteral("bottom1"));
    bottom->setGeometry(0, 44, 400, 200);
    auto* bar = new splitter(QStringLiteral("bar"), &holder);
    bar->setGeometry(0, 40, 400, 4);
    bar->ccontrollist = QStringLiteral("top1,bottom1");
    holder.show();
    QCOMPARE(bar->cursor().shape(), Qt::SizeVerCursor);

    drag(bar, {25});
    QCOMPARE(bar->y(), 40);  // both bounds are 40
    bar->maximumsize = 200;
    drag(bar, {25});
    QCOMPARE(bar->geometry(), QRect(0, 65, 400, 4));
    QCOMPARE(top->geometry(), QRect(0, 0, 400, 65));
    QCOMPARE(bottom->geometry(), QRect(0, 69, 400, 175));
}

void TestUtility::widthsNeverGoBelowZero()
{
    Panel p;
    p.w.value(QStringLiteral("left1"))->setGeometry(80, 10, 20, 20);
    p.w.value(QStringLiteral("right1"))->setGeometry(106, 10, 20, 20);
    drag(p.bar1, {-30});
    QCOMPARE(p.bar1->x(), 70);
    QCOMPARE(p.g("left1"), QRect(80, 10, 0, 20));
    drag(p.bar1, {200});
    QCOMPARE(p.g("right1"), QRect(276, 10, 0, 20));
}

void TestUtility::noDragWithoutPressOrAfterLeaving()
{
    Panel p;
    // A move with the button held but no press in the bar.
    send(p.bar1, QEvent::MouseMove, QPoint(20, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(p.bar1->x(), 100);
    // Pressed, the pointer leaves the bar: the drag ends.
    send(p.bar1, QEvent::MouseButtonPress, QPoint(3, 10), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(p.bar1->mousedownat != 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(p.bar1, &leave);
    QCOMPARE(p.bar1->mousedownat, 0);
    send(p.bar1, QEvent::MouseMove, QPoint(23, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(p.bar1->x(), 100);
    // A move without the button does not drag either.
    send(p.bar1, QEvent::MouseButtonPress, QPoint(3, 10), Qt::LeftButton, Qt::LeftButton);
    send(p.bar1, QEvent::MouseMove, QPoint(23, 10), Qt::NoButton, Qt::NoButton);
    QCOMPARE(p.bar1->x(), 100);
}

void TestUtility::codeMovesTheBarWithOrWithoutNeighbours()
{
    Panel p;
    p.bar1->Move(110, 0, 6, 400);  // mousedownat 0: an ordinary move
    QCOMPARE(p.bar1->x(), 110);
    QCOMPARE(p.g("left1"), QRect(10, 10, 90, 20));

    // A neighbour that carries the marker is left alone.
    p.w.value(QStringLiteral("tail"))->setProperty("Tag", QString::fromLatin1(splitter::kMarker));
    p.bar1->mousedownat = 1;
    p.bar1->Move(120, 0, 6, 400);
    p.bar1->mousedownat = 0;
    QCOMPARE(p.bar1->x(), 120);
    QCOMPARE(p.g("left1"), QRect(10, 10, 100, 20));
    QCOMPARE(p.g("right1"), QRect(106, 10, 190, 20));  // now spans the bar: left alone
    QCOMPARE(p.g("bar2"), QRect(310, 0, 6, 400));
    QCOMPARE(p.g("tail"), QRect(306, 10, 200, 20));
}

void TestUtility::scrollFormScrollsItsContents()
{
    scrollform f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Form"));
    QVERIFY(f.isWindow());
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.findChild<img*>(QStringLiteral("Image1")), f.Image1);
    QCOMPARE(f.findChild<txt*>(QStringLiteral("Text1")), f.Text1);
    QPixmap tall(50, 900);
    tall.fill(Qt::darkCyan);
    f.Image1->setPixmap(tall);
    f.resize(200, 300);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.verticalScrollBar()->isVisible());
    QVERIFY(f.verticalScrollBar()->maximum() > 0);
    QCOMPARE(f.verticalScrollBar()->value(), 0);
    // The text box below the picture comes into view when it takes the focus.
    f.activateWindow();
    f.Text1->setFocus(Qt::TabFocusReason);
    f.ensureWidgetVisible(f.Text1);
    QVERIFY(f.verticalScrollBar()->value() > 0);
    QTest::keyClicks(f.Text1, QStringLiteral("abc"));
    QCOMPARE(f.Text1->text(), QStringLiteral("abc"));
}

void TestUtility::backColorIsChosenAndKeptAsDecimal()
{
    MainWindow main;
    cusscreen c(&main);
    QCOMPARE(cProgBackColor, QStringLiteral("15132370"));
    Dialogs::answer(QColor(10, 20, 30));
    c.rightclick();
    QCOMPARE(Dialogs::shown(), QStringList{QStringLiteral("Farbe: #d2e6e6")});  // preset from the text
    QCOMPARE(cProgBackColor, QStringLiteral("1971210"));
    QCOMPARE(main.area()->background().color(), QColor(10, 20, 30));
    QCOMPARE(c.backColor(), QColor(10, 20, 30));

    // Without a target it works on the program's main window.
    main.show();
    cusscreen any;
    Dialogs::answer(QColor(255, 0, 0));
    any.rightclick();
    QCOMPARE(Dialogs::shown().last(), QStringLiteral("Farbe: #0a141e"));
    QCOMPARE(cProgBackColor, QStringLiteral("255"));
    QCOMPARE(main.area()->background().color(), QColor(255, 0, 0));
}

void TestUtility::cancelledChoiceChangesNothing()
{
    MainWindow main;
    cusscreen c(&main);
    Dialogs::answer(QVariant());
    c.rightclick();
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(cProgBackColor, QStringLiteral("15132370"));
    QCOMPARE(main.area()->background().color(), QColor(210, 230, 230));
}

void TestUtility::unreadableColourTextPresetsTheShownColour()
{
    QWidget plain;
    QPalette pal = plain.palette();
    pal.setColor(QPalette::Window, QColor(1, 2, 3));
    plain.setPalette(pal);
    cusscreen c(&plain);
    for (const QString& text : {QStringLiteral("grün"), QStringLiteral("-5"), QStringLiteral("16777216")}) {
        cProgBackColor = text;
        Dialogs::clear();
        Dialogs::answer(QVariant());
        c.rightclick();
        QCOMPARE(Dialogs::shown(), QStringList{QStringLiteral("Farbe: #010203")});
        QCOMPARE(cProgBackColor, text);
    }
    Dialogs::answer(QColor(4, 5, 6));
    c.rightclick();
    QCOMPARE(plain.palette().color(QPalette::Window), QColor(4, 5, 6));
    QCOMPARE(cProgBackColor, QString::number(4 + 5 * 256 + 6 * 65536));
}

QTEST_MAIN(TestUtility)
#include "tst_utility.moc"
