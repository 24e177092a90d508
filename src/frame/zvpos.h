#pragma once
// Window positions per profile: restored when a window opens, saved when it closes,
// in FORMPOS keyed by the window's name and the profile.

#include <QRect>
#include <QString>

class QWidget;

namespace talvika {

class zvpos {
public:
    // window: the host window (sub-window or dialog); name: the form's stored name.
    zvpos(QWidget* window, const QString& name);
    void save();
    void restore();
    // Inner size of the area windows are placed in (the main window's work area).
    static QSize areaSize(QWidget* window);

private:
    bool find(class DataSession& s, class Cursor*& c);
    QWidget* m_window;
    QString m_name;
};

} // namespace talvika
