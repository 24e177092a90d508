#include "cusscreen.h"
#include "controls.h"
#include "dialogs.h"
#include "mainwindow.h"

#include <QApplication>
#include <QMdiArea>

namespace talvika {

QString cProgBackColor = QString::number(210 + 256 * 230 + 65536 * 230);

cusscreen::cusscreen(QWidget* target) : m_target(target) {}

QWidget* cusscreen::target() const
{
    if (m_target)
        return m_target;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow*>(w))
            return w;
    return nullptr;
}

QColor cusscreen::backColor() const
{
    QWidget* w = target();
    if (auto* main = qobject_cast<MainWindow*>(w))
        return main->area()->background().color();
    return w ? w->palette().color(QPalette::Window) : QColor();
}

void cusscreen::setBackColor(const QColor& color)
{
    QWidget* w = target();
    if (auto* main = qobject_cast<MainWindow*>(w)) {
        main->area()->setBackground(color);
    } else if (w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, color);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void cusscreen::rightclick()
{
    bool ok = false;
    const int stored = cProgBackColor.trimmed().toInt(&ok);
    const QColor preset = ok && stored >= 0 && stored <= 0xFFFFFF ? vfpColor(stored) : backColor();
    const QColor chosen = Dialogs::chooseColor(target(), preset);
    if (!chosen.isValid())
        return;
    cProgBackColor = QString::number(vfpColorValue(chosen));
    setBackColor(chosen);
}

} // namespace talvika
