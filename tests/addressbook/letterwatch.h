#pragma once
// Acts inside the next modal letter form a click opens; a failed check still closes it.

#include "frmserienbrief.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace talvika::test {

inline void whenLetterForm(std::function<void(frmSerienbrief*)> act, bool* seen)
{
    QTimer::singleShot(50, [act, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* f = modal ? modal->findChild<frmSerienbrief*>() : nullptr;
        if (f) {
            *seen = true;
            act(f);
        }
        if (modal && QApplication::activeModalWidget() == modal)
            modal->close();
    });
}

} // namespace talvika::test
