// Form layouts on screen, on a real database: boxes inside their members at every zoom,
// display-only values that read well, check boxes with their whole border, and form and sheet
// windows that open at a readable size and scale with their window.
#include "layoutproject.h"

#include "engine.h"
#include "formwindow.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>

using namespace talvika;
using namespace talvika::test;

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct SheetProject : Project {
    SheetProject()
    {
        s.openTable("FM", {}, Buffering::Table);
    }
    void sheet(int fmType)
    {
        add("FM", {{"PJ_KNUEPF", pj}, {"FM_TYP", fmType}});
        s.cursor("FM")->goBottom();
        s.select("FM");
    }
};

// The compound members and their inner parts.
QList<QPair<QWidget*, QWidget*>> partsOf(LayoutView* v)
{
    QList<QPair<QWidget*, QWidget*>> out;
    for (QWidget* w : v->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* t = qobject_cast<txtlbl*>(w))
            out << qMakePair(w, static_cast<QWidget*>(t->Txt1)) << qMakePair(w, static_cast<QWidget*>(t->Lbl1));
        else if (auto* c = qobject_cast<cbolbl*>(w))
            out << qMakePair(w, static_cast<QWidget*>(c->Cbo1)) << qMakePair(w, static_cast<QWidget*>(c->Lbl1));
        else if (auto* c = qobject_cast<chklbl*>(w))
            out << qMakePair(w, static_cast<QWidget*>(c->Chk1)) << qMakePair(w, static_cast<QWidget*>(c->Lbl1));
    }
    return out;
}

// Whether a dark pixel lies within two pixels of p.
bool darkNear(const QImage& img, QPoint p)
{
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            const QPoint q = p + QPoint(dx, dy);
            if (img.rect().contains(q) && qGray(img.pixel(q)) < 110)
                return true;
        }
    return false;
}

// Opens a window with open() and hands the dialog that shows to look() before closing it.
void whileOpen(const std::function<void()>& open, const std::function<void(QWidget*)>& look)
{
    bool seen = false;
    QTimer::singleShot(100, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d)
            return;
        seen = true;
        look(d);
        if (auto* w = d->findChild<FormWindow*>())
            w->cmdExit->click();
        else
            d->close();
    });
    open();
    QVERIFY(seen);
}

} // namespace

class TestScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxesStayInsideTheirMembers_data();
    void boxesStayInsideTheirMembers();
    void displayOnlyValuesReadWell();
    void uncheckedBoxesShowTheirWholeBorder_data();
    void uncheckedBoxesShowTheirWholeBorder();
    void formWindowsOpenAsHighAsTheirArea_data();
    void formWindowsOpenAsHighAsTheirArea();
    void zoomStaysReadableInANarrowWindow();
    void sheetsScaleWithTheirWindow_data();
    void sheetsScaleWithTheirWindow();
};

void TestScreen::boxesStayInsideTheirMembers_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("zoom");
    for (const char* name : {"conindividual_19", "conindividual_20", "conindividual_25", "conindividual_27", "conindividual_3",
                             "conprojekte_datenblatt_1"})
        for (int zoom : {85, 91, 100, 109, 117, 123, 133, 150})
            QTest::newRow(qPrintable(QString("%1 at %2 %").arg(name).arg(zoom))) << QString(name) << zoom;
}

void TestScreen::boxesStayInsideTheirMembers()
{
    QFETCH(QString, layout);
    QFETCH(int, zoom);
    const Layout* l = layoutByName(layout);
    QVERIFY(l);
    QWidget host;
    auto* v = new LayoutView(*l, {}, &host);
    v->setZoom(zoom);
    for (const auto& [member, part] : partsOf(v)) {
        if (part->isHidden())
            continue;
        QVERIFY2(member->rect().contains(part->geometry()),
                 qPrintable(QString("%1: %2 at %3,%4 %5x%6 reaches out of %7x%8")
                                .arg(member->objectName(), part->objectName())
                                .arg(part->x()).arg(part->y()).arg(part->width()).arg(part->height())
                                .arg(member->width()).arg(member->height())));
    }
}

void TestScreen::displayOnlyValuesReadWell()
{
    Project p;
    p.s.cursor("KP")->replace("FIRMA1", "Stadtwerke München Netzanschluss und Zählerwesen, Nr. 4711");
    p.form(-2);
    FormWindow w(*formWindowInfo(2), &p.s, {});
    w.resize(1000, 800);
    w.show();
    w.Refresh();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int displayOnly = 0;
    for (txtlbl* t : w.layoutView->findChildren<txtlbl*>()) {
        if (t->Txt1->nEdStatus >= 0 || t->Txt1->isHidden())
            continue;
        ++displayOnly;
        const QPalette pal = t->Txt1->palette();
        const QColor text = pal.color(QPalette::Disabled, QPalette::Text), base = pal.color(QPalette::Disabled, QPalette::Base);
        QVERIFY2(contrast(text, base) >= 4.5, qPrintable(t->objectName() + QString(": contrast %1").arg(contrast(text, base))));
        QVERIFY2(base != pal.color(QPalette::Active, QPalette::Base), qPrintable(t->objectName() + " looks like an input"));
    }
    QVERIFY(displayOnly > 10);
    // As drawn: the long operator name shows its beginning, dark on the read-only background.
    txt* box = qobject_cast<txtlbl*>(w.layoutView->control("Txtlbl6"))->Txt1;
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->cursorPosition(), 0);
    const QImage img = box->grab().toImage();
    const QColor background = img.pixelColor(4, img.height() / 2);
    QCOMPARE(background, readOnlyBackground());
    QColor darkest = background;
    for (int x = 0; x < img.width() / 3; ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < qGray(darkest.rgb()))
                darkest = img.pixelColor(x, y);
    QVERIFY2(contrast(darkest, background) >= 4.5, qPrintable(QString("text contrast %1").arg(contrast(darkest, background))));
}

void TestScreen::uncheckedBoxesShowTheirWholeBorder_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("width");  // of the window
    for (int width : {700, 900, 1250}) {
        QTest::newRow(qPrintable(QString("form 14 Chklbl at %1").arg(width))) << 14 << "Chklbl1" << width;
        QTest::newRow(qPrintable(QString("form 3 grid cell at %1").arg(width))) << 3 << "Chk1" << width;
        QTest::newRow(qPrintable(QString("form 7 grid cell at %1").arg(width))) << 7 << "Chk1" << width;
    }
}

void TestScreen::uncheckedBoxesShowTheirWholeBorder()
{
    QFETCH(int, form);
    QFETCH(QString, member);
    QFETCH(int, width);
    Project p;
    p.form(form);
    FormWindow w(*formWindowInfo(form), &p.s, {});
    w.resize(width, 700);
    w.show();
    w.Refresh();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The first box of the member, or of the layout when the member has another name.
    QWidget* m = w.layoutView->control(member);
    chk* box = qobject_cast<chk*>(m);
    if (auto* c = qobject_cast<chklbl*>(m))
        box = c->Chk1;
    if (!box)
        box = w.layoutView->findChild<chk*>();
    QVERIFY(box);
    QVERIFY(box->isEnabled() && !box->isChecked());
    const QRect r(box->mapTo(w.layoutView, QPoint(0, 0)), box->size());
    const QImage img = w.layoutView->grab(r.adjusted(-3, -3, 3, 3)).toImage();
    const QRect b = QRect(QPoint(3, 3), r.size()).adjusted(0, 0, -1, -1);
    const QPoint mid = b.center();
    for (const QPoint& edge : {QPoint(mid.x(), b.top()), QPoint(mid.x(), b.bottom()), QPoint(b.left(), mid.y()), QPoint(b.right(), mid.y())})
        QVERIFY2(darkNear(img, edge), qPrintable(QString("%1: no border at %2,%3 of %4x%5").arg(box->objectName()).arg(edge.x()).arg(edge.y()).arg(b.width()).arg(b.height())));
    // Its inside stays light: the border is a line, not a filled square.
    QVERIFY(qGray(img.pixel(mid)) > 200);
}

void TestScreen::formWindowsOpenAsHighAsTheirArea_data()
{
    QTest::addColumn<int>("form");     // catalogue form; 0: the sheet of fmType
    QTest::addColumn<int>("fmType");
    QTest::addColumn<QSize>("area");
    for (const QSize area : {QSize(1400, 900), QSize(1024, 768)}) {
        const QString at = QString(" in %1x%2").arg(area.width()).arg(area.height());
        QTest::newRow(qPrintable("catalogue form 14" + at)) << 14 << 0 << area;
        QTest::newRow(qPrintable("catalogue form 29" + at)) << 29 << 0 << area;
        QTest::newRow(qPrintable("registration form" + at)) << 2 << 0 << area;
        QTest::newRow(qPrintable("older sheet" + at)) << 0 << 1 << area;
        QTest::newRow(qPrintable("data sheet 4" + at)) << 0 << 14 << area;
    }
}

void TestScreen::formWindowsOpenAsHighAsTheirArea()
{
    QFETCH(int, form);
    QFETCH(int, fmType);
    QFETCH(QSize, area);
    SheetProject p;
    if (form)
        p.form(form);
    else
        p.sheet(fmType);
    QWidget opener;
    opener.setGeometry(QRect(QPoint(0, 0), area));
    opener.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opener));
    whileOpen(
        [&] {
            if (form)
                FormWindow::open(form, &p.s, formWindowInfo(form)->text, &opener);
            else
                FormWindow::openSheet(fmType, &p.s, &opener);
        },
        [&](QWidget* d) {
            auto* w = d->findChild<FormWindow*>();
            QVERIFY(w && w->layoutView);
            QCOMPARE(d->frameGeometry().height(), area.height());
            QVERIFY(opener.geometry().contains(d->frameGeometry()));
            // As wide as the layout at 100 %: nothing scaled down, nothing to scroll sideways.
            QCOMPARE(w->layoutView->zoom(), 100);
            QVERIFY(w->layoutView->width() <= w->conScroll->viewport()->width());
            QVERIFY(w->conScroll->viewport()->width() - w->layoutView->width() < 30);
        });
}

void TestScreen::zoomStaysReadableInANarrowWindow()
{
    Project p;
    p.form(14);
    FormWindow w(*formWindowInfo(14), &p.s, {});
    w.resize(400, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.layoutView->zoom() >= FormWindow::kLeastZoom);
    // The window keeps the width that zoom needs: the layout is never cut at the side.
    QVERIFY(w.layoutView->width() <= w.conScroll->viewport()->width());
    QCOMPARE(w.conScroll->horizontalScrollBar()->isVisible(), false);
    for (QScrollArea* area : w.findChildren<QScrollArea*>())
        QVERIFY2(!area->horizontalScrollBar()->isVisible(), qPrintable(area->objectName() + " scrolls sideways"));
    // The zoom steps of the context menu stop there too.
    w.setZoom(50);
    QCOMPARE(w.layoutView->zoom(), FormWindow::kLeastZoom);
}

void TestScreen::sheetsScaleWithTheirWindow_data()
{
    QTest::addColumn<int>("fmType");
    for (int type : {1, 11, 12, 13, 14, 15, 16, 17, 18})
        QTest::newRow(qPrintable(QString("FM_TYP %1").arg(type))) << type;
}

void TestScreen::sheetsScaleWithTheirWindow()
{
    QFETCH(int, fmType);
    SheetProject p;
    p.sheet(fmType);
    const FormWindowInfo* info = sheetWindowInfo(fmType);
    QVERIFY(info && !info->noResize);
    FormWindow w(*info, &p.s, info->text);
    w.resize(1380, 960);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY2(w.layoutView->zoom() > 150, qPrintable(QString("zoom %1").arg(w.layoutView->zoom())));
    QVERIFY(w.layoutView->Comment.isEmpty());
    // Its members grew with it.
    QWidget* first = nullptr;
    for (QWidget* c : w.layoutView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<txtlbl*>(c) || qobject_cast<chklbl*>(c)) {
            first = c;
            break;
        }
    QVERIFY(first);
    const Member* m = w.layoutView->layout().member(first->objectName());
    QVERIFY(first->width() > m->at.rect.width() * w.layoutView->logicalDpiX() / 25.4 * 1.5);
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
