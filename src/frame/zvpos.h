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
    // A window opened before a profile is chosen (the profile choice itself) keeps no place.
    zvpos(QWidget* window, const QString& name);
    void save();
    // True when the window got the place the profile left it at.
    bool restore();
    // Inner size of the area windows are placed in (the main window's work area).
    static QSize areaSize(QWidget* window);

private:
    bool find(class DataSession& s, class Cursor*& c);
    bool active() const;
    QWidget* m_window;
    QString m_name;
    bool m_profile;  // a profile was chosen when the window opened
};

} // namespace talvika
