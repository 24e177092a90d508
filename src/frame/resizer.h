#pragma once
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

class QWidget;

namespace talvika {

// A form's resizing control: scales the geometry and the fonts of every control below its
// root together. A container whose Comment holds "*NORESIZE*" keeps its contents at their
// designed size; a container that scales itself (property "ownZoom", a form layout) is
// handed the zoom through its setZoom(int).
class Resizer {
public:
    explicit Resizer(QWidget* root);

    static QStringList steps();  // "50%" … "200%", as the context menu offers them
    void setZoom(int percent);   // 50 to 200
    int zoom() const { return m_zoom; }

private:
    // What a control looked like at 100 %, taken the first time it is scaled.
    struct Base {
        QPointer<QWidget> widget;
        double point = -1;
        int pixel = -1;
        QSize minimum, maximum, icon;
        QRect geometry;
        bool placed = false;  // positioned by hand (its parent has no layout)
    };
    void remember(QWidget* w);
    void apply(QWidget* w, double factor);
    void scaleOne(QWidget* w, double factor, double fontFactor);

    QPointer<QWidget> m_root;
    int m_zoom = 100;
    QHash<QWidget*, Base> m_base;
};

} // namespace talvika
