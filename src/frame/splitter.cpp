#include "splitter.h"

#include <QMouseEvent>
#include <QVariant>
#include <algorithm>

namespace talvika {

namespace {
const char* const kTag = "Tag";

bool marked(const QWidget* w) { return w->property(kTag).toString() == QLatin1String(splitter::kMarker); }
} // namespace

splitter::splitter(const QString& name, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    // A shape drawn solid.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Dark));
    setPalette(p);
    Init();
}

void splitter::Init()
{
    setCursor(vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

int splitter::coordinate(const QMouseEvent* e) const
{
    // In the window's coordinates, which stay put while the bar moves under the pointer.
    const QPointF at = e->scenePosition();
    return vertical ? qRound(at.x()) : qRound(at.y());
}

void splitter::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        mousedownat = coordinate(e);
    e->accept();
}

void splitter::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    if (!(e->buttons() & Qt::LeftButton) || mousedownat == 0)
        return;
    const int now = coordinate(e);
    const int movement = now - mousedownat;
    if (movement == 0)
        return;
    if (vertical) {
        const int newLeft = x() + movement;
        QWidget* holder = parentWidget();
        if (holder && !holder->isWindow() && holder->parentWidget())
            holder = holder->parentWidget();
        const int upper = (holder ? holder->width() : 0) - width() - minimumsize;
        if (newLeft < minimumsize || newLeft > upper)
            return;
        Move(newLeft, y(), width(), height());
    } else {
        const int newTop = y() + movement;
        if (newTop < minimumsize || newTop > maximumsize)
            return;
        Move(x(), newTop, width(), height());
    }
    mousedownat = now;
}

void splitter::mouseReleaseEvent(QMouseEvent* e)
{
    mousedownat = 0;
    e->accept();
}

void splitter::leaveEvent(QEvent* e)
{
    mousedownat = 0;
    QFrame::leaveEvent(e);
}

QWidget* splitter::control(const QString& path) const
{
    // "con1.txt1" names txt1 inside con1, both below the bar's parent.
    QWidget* at = parentWidget();
    for (const QString& part : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (!at)
            return nullptr;
        at = at->findChild<QWidget*>(part.trimmed(), Qt::FindDirectChildrenOnly);
    }
    return at == parentWidget() ? nullptr : at;
}

void splitter::Move(int nLeft, int nTop, int nWidth, int nHeight)
{
    if (mousedownat == 0) {
        setGeometry(nLeft, nTop, nWidth, nHeight);
        return;
    }
    setProperty(kTag, QString::fromLatin1(kMarker));
    QWidget* screen = parentWidget() ? parentWidget() : this;
    const bool updates = screen->updatesEnabled();
    screen->setUpdatesEnabled(false);

    const int movement = vertical ? nLeft - x() : nTop - y();
    const int barPos = vertical ? x() : y();
    const int margin = (vertical ? width() : height()) / 2;  // whole pixels
    for (const QString& name : ccontrollist.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QWidget* c = control(name.trimmed());
        if (!c || marked(c))
            continue;
        const bool bar = qobject_cast<splitter*>(c) != nullptr;
        // The same rule along the bar's axis: left and width, or top and height.
        const QRect g = c->geometry();
        int pos = vertical ? g.x() : g.y();
        int len = vertical ? g.width() : g.height();
        if (pos <= barPos) {
            if (pos + len <= barPos + margin && !bar)
                len = std::max(0, len + movement);
        } else {
            pos += movement;
            if (!bar)
                len = std::max(0, len - movement);
        }
        c->setGeometry(vertical ? QRect(pos, g.y(), len, g.height()) : QRect(g.x(), pos, g.width(), len));
    }
    setGeometry(nLeft, nTop, nWidth, nHeight);
    screen->setUpdatesEnabled(updates);
    setProperty(kTag, QString());
}

} // namespace talvika
