#include "resizer.h"

#include "controls.h"

#include <QAbstractButton>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace talvika {

namespace {
int scaled(int v, double f) { return static_cast<int>(std::lround(v * f)); }
// QWIDGETSIZE_MAX and 0 mean "no limit" and stay so.
int scaledLimit(int v, double f) { return v <= 0 || v >= QWIDGETSIZE_MAX ? v : std::min(QWIDGETSIZE_MAX, scaled(v, f)); }
QSize scaledLimits(QSize s, double f) { return {scaledLimit(s.width(), f), scaledLimit(s.height(), f)}; }
}

Resizer::Resizer(QWidget* root) : m_root(root) {}

QStringList Resizer::steps()
{
    return QStringLiteral("50%;75%;100% (Original);125%;150%;175%;200%").split(QLatin1Char(';'));
}

void Resizer::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 50, 200);
    if (!m_root)
        return;
    // Controls deleted since the last step leave their entries; a new control at the same
    // address must not take them over.
    m_base.removeIf([](const auto& entry) { return entry.value().widget.isNull(); });
    // Controls inherit their parent's font: take every designed size before any is changed.
    remember(m_root);
    apply(m_root, m_zoom / 100.0);
}

void Resizer::apply(QWidget* w, double factor)
{
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow())
            continue;
        if (c->property("ownZoom").toBool()) {
            auto* k = qobject_cast<con*>(c);
            if (!(k && k->Comment.contains(QLatin1String("*NORESIZE*"))))
                QMetaObject::invokeMethod(c, "setZoom", Q_ARG(int, m_zoom));
            continue;
        }
        // A "*NORESIZE*" container changes its own size but keeps its designed font, which its
        // contents inherit instead of the form's scaled one.
        auto* k = qobject_cast<con*>(c);
        const bool keepsContents = k && k->Comment.contains(QLatin1String("*NORESIZE*"));
        scaleOne(c, factor, keepsContents ? 1.0 : factor);
        if (!keepsContents)
            apply(c, factor);
    }
}

void Resizer::remember(QWidget* w)
{
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c->property("ownZoom").toBool())
            continue;
        if (const auto it = m_base.constFind(c); it == m_base.constEnd() || it->widget != c) {
            Base b;
            b.widget = c;
            b.point = c->font().pointSizeF();
            b.pixel = c->font().pixelSize();
            b.minimum = c->minimumSize();
            b.maximum = c->maximumSize();
            if (auto* button = qobject_cast<QAbstractButton*>(c))
                b.icon = button->iconSize();
            // Only our own containers place controls by hand; the internals of Qt's compound
            // widgets (scroll bars, viewports, a spin box's line edit) are placed by their owner.
            b.placed = qobject_cast<con*>(c->parentWidget()) && !c->parentWidget()->layout();
            b.geometry = c->geometry();
            m_base.insert(c, b);
        }
        auto* k = qobject_cast<con*>(c);
        if (!(k && k->Comment.contains(QLatin1String("*NORESIZE*"))))
            remember(c);
    }
}

void Resizer::scaleOne(QWidget* c, double factor, double fontFactor)
{
    const auto it = m_base.constFind(c);
    if (it == m_base.constEnd() || it->widget != c)
        return;
    const Base& b = *it;
    QFont f = c->font();
    if (b.point > 0)
        f.setPointSizeF(std::max(4.0, b.point * fontFactor));
    else if (b.pixel > 0)
        f.setPixelSize(std::max(5, scaled(b.pixel, fontFactor)));
    c->setFont(f);
    c->setMinimumSize(scaledLimits(b.minimum, factor));
    c->setMaximumSize(scaledLimits(b.maximum, factor));
    if (auto* button = qobject_cast<QAbstractButton*>(c); button && b.icon.isValid())
        button->setIconSize(QSize(scaled(b.icon.width(), factor), scaled(b.icon.height(), factor)));
    if (b.placed)
        c->setGeometry(QRect(scaled(b.geometry.x(), factor), scaled(b.geometry.y(), factor), scaled(b.geometry.width(), factor),
                             scaled(b.geometry.height(), factor)));
}

} // namespace talvika
