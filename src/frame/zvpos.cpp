#include "zvpos.h"
#include "datasession.h"
#include "oapp.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace talvika {

zvpos::zvpos(QWidget* window, const QString& name)
    : m_window(window), m_name(name), m_profile(goApp && !goApp->oBenutzer.isEmpty())
{
}

bool zvpos::active() const { return m_profile && goApp && !goApp->oBenutzer.isEmpty() && goApp->database().isOpen(); }

QSize zvpos::areaSize(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window))
        if (sub->mdiArea())
            return sub->mdiArea()->viewport()->size();
    QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().size() : QSize(1024, 768);
}

bool zvpos::find(DataSession& s, Cursor*& c)
{
    c = s.openTable(QStringLiteral("FORMPOS"));
    if (!c)
        return false;
    const int id = goApp->oBenutzer.value(QStringLiteral("ID")).toInt();
    const QString name = m_name.left(100);
    return c->locate([&](const RowRef& r) { return r.value(QStringLiteral("FPID")).toInt() == id && r.value(QStringLiteral("FPNAME")).toString() == name; });
}

void zvpos::save()
{
    if (!active())
        return;
    DataSession s(goApp->database(), CompareMode::Exact);
    Cursor* c = nullptr;
    const bool found = find(s, c);
    if (!c)
        return;
    // The frame's place (what move() takes) and the inner size (what resize() takes): stored
    // and restored the same way, a window reopens exactly where it was, title bar or not.
    const QRect g(m_window->pos(), m_window->size());
    if (!found) {
        c->appendBlank();
        c->replaceAll({{QStringLiteral("FPNAME"), m_name}, {QStringLiteral("FPCAPTION"), m_window->windowTitle()},
                       {QStringLiteral("FPID"), goApp->oBenutzer.value(QStringLiteral("ID"))}});
    }
    c->replaceAll({{QStringLiteral("FPLEFT"), g.x()}, {QStringLiteral("FPTOP"), g.y()}, {QStringLiteral("FPWIDTH"), g.width()},
                   {QStringLiteral("FPHEIGHT"), g.height()}});
}

bool zvpos::restore()
{
    if (!active())
        return false;
    DataSession s(goApp->database(), CompareMode::Exact);
    Cursor* c = nullptr;
    if (!find(s, c))
        return false;
    const QSize area = areaSize(m_window);
    const int w = c->value(QStringLiteral("FPWIDTH")).toInt();
    const int h = c->value(QStringLiteral("FPHEIGHT")).toInt();
    if (w > area.width() || h > area.height()) {
        m_window->showMaximized();
        return true;
    }
    QRect g(c->value(QStringLiteral("FPLEFT")).toInt(), c->value(QStringLiteral("FPTOP")).toInt(), std::max(w, 50), std::max(h, 50));
    // A position saved on a bigger screen or with another layout: pulled back into view.
    if (g.right() > area.width())
        g.moveLeft(area.width() - g.width());
    if (g.bottom() > area.height())
        g.moveTop(area.height() - g.height());
    g.moveLeft(std::max(0, g.left()));
    g.moveTop(std::max(0, g.top()));
    m_window->resize(g.size());
    m_window->move(g.topLeft());
    return true;
}

} // namespace talvika
