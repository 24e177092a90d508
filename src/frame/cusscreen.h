#pragma once
// cusscreen: lets the user choose the main window's background colour on a right click. The
// colour is kept in the program-wide text cProgBackColor as a decimal number
// (red + 256 * green + 65536 * blue); a text that is no such number presets the chooser to the
// colour the window shows.

#include <QColor>
#include <QPointer>
#include <QString>

class QWidget;

namespace talvika {

// The main window's background as decimal text; starts as the program's RGB(210,230,230).
extern QString cProgBackColor;

class cusscreen {
public:
    // target: the main window (its area's background is set) or any widget (its window colour);
    // nullptr: the program's main window.
    explicit cusscreen(QWidget* target = nullptr);
    void rightclick();

    // The background the target shows now.
    QColor backColor() const;
    void setBackColor(const QColor& color);

private:
    QWidget* target() const;
    QPointer<QWidget> m_target;
};

} // namespace talvika
