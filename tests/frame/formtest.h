#pragma once
// Helpers for tests of whole forms in real widgets: modal windows, typing, Tab walks, placement.

#include "controls.h"
#include "frmmain.h"
#include "mainwindow.h"
#include "oapp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace talvika::test {

// The real start-up on a program folder of its own, without the splash's four seconds, and
// the main window at a size of the test's choosing (1400 x 900 unless told).
struct Running {
    QTemporaryDir dir;
    std::unique_ptr<Startup> startup;
    explicit Running(std::function<void(MainWindow*)> screens = {})
    {
        startup = std::make_unique<Startup>(dir.path());
        startup->splashMs = 0;
        startup->registerScreens = std::move(screens);
    }
    ~Running()
    {
        startup.reset();
        delete goApp;
    }
    MainWindow* start(QSize size = QSize(1400, 900))
    {
        if (!startup->prepare())
            return nullptr;
        MainWindow* w = startup->mainWindow();
        w->showNormal();
        w->setGeometry(QRect(QPoint(0, 0), size));
        QApplication::processEvents();
        return w;
    }
};

// Closes a modal window without asking it (a failing test must not wait on its questions).
inline void closeModal(QWidget* modal)
{
    if (auto* d = qobject_cast<QDialog*>(modal))
        d->done(QDialog::Rejected);
    else if (modal)
        modal->close();
}

// Acts inside the next modal window once it shows. Every path out closes that window: a check
// that fails inside act(), no such window within the wait, or act() leaving the window open,
// so the test fails at once instead of waiting for its time-out.
template <class Form>
void whenModal(std::function<void(Form*)> act, int waitMs = 5000)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    const QDeadlineTimer deadline(waitMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        Form* f = modal ? modal->findChild<Form*>() : nullptr;
        if (!f)
            f = qobject_cast<Form*>(modal);
        if (!f && !deadline.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (!f) {
            closeModal(modal);
            QTest::qFail("the modal window did not show", __FILE__, __LINE__);
            return;
        }
        const QPointer<QWidget> shown = modal;
        act(f);
        if (shown && shown->isVisible()) {
            const bool failed = QTest::currentTestFailed();
            closeModal(shown);
            if (!failed)
                QTest::qFail("the modal window was left open", __FILE__, __LINE__);
        }
    });
    poll->start();
}

// Sends text as key events one character at a time (keyClicks aborts on umlauts in Qt 6.4).
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A widget as a Tab walk names it: inner parts of compound controls by "owner.part".
inline QString focusName(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(none)");
    const QString name = w->objectName();
    const QWidget* p = w->parentWidget();
    if (p && (name == QLatin1String("Txt1") || name == QLatin1String("Cmd1") || name == QLatin1String("Chk1")
              || name == QLatin1String("Cbo1") || name.startsWith(QLatin1String("MyOption")) || name.startsWith(QLatin1String("cmdPrior"))
              || name.startsWith(QLatin1String("cmdNext")))) {
        if (name.startsWith(QLatin1String("MyOption")) && p->parentWidget())
            return p->parentWidget()->objectName() + QLatin1Char('.') + name;
        return p->objectName() + QLatin1Char('.') + name;
    }
    return name;
}

// Presses Tab from `start` until the focus comes back, and names the stops inside `within`
// in their order; a grid counts once, however many cells Tab crosses in it.
inline QStringList tabWalk(QWidget* start, QWidget* within, int maxKeys = 400)
{
    QStringList stops;
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QWidget* first = QApplication::focusWidget();
    QWidget* last = nullptr;
    for (int i = 0; i < maxKeys; ++i) {
        QWidget* w = QApplication::focusWidget();
        if (!w || (w == first && last && last != first))
            break;
        if (w != last && within->isAncestorOf(w))
            stops << focusName(w);
        last = w;
        QTest::keyClick(w, Qt::Key_Tab);
        QApplication::processEvents();
    }
    return stops;
}

// A form's window lies wholly inside the main window's work area (a sub-window) or inside the
// main window (a dialog), so its exit button can be reached.
inline void checkPlaced(MainWindow* w, frmmain* f)
{
    QWidget* host = f->hostWindow();
    QVERIFY(host && host->isVisible());
    QRect area, placed, exit;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(host)) {
        area = QRect(QPoint(0, 0), w->area()->viewport()->size());
        placed = sub->geometry();
        exit = QRect(f->cmdExit->mapTo(w->area()->viewport(), QPoint(0, 0)), f->cmdExit->size());
    } else {
        area = w->frameGeometry();
        placed = host->frameGeometry();
        exit = QRect(f->cmdExit->mapToGlobal(QPoint(0, 0)), f->cmdExit->size());
    }
    const auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    QVERIFY2(area.contains(placed), qPrintable(f->Name() + QStringLiteral(" at ") + text(placed) + QStringLiteral(" outside ") + text(area)));
    QVERIFY2(area.contains(exit) && f->cmdExit->isVisible(), qPrintable(f->Name() + QStringLiteral(": \"Schließen\" out of reach")));
    // Where the window is smaller than its content, the content scrolls rather than being squeezed.
    const QSize least = f->body()->minimumSizeHint();
    QVERIFY2(f->body()->width() >= least.width() && f->body()->height() >= least.height(),
             qPrintable(f->Name() + QStringLiteral(" squeezed")));
}

// Opens the forms one after the other from the main window (left open, or closed before the
// next) and checks where each lands.
inline void checkOpened(MainWindow* w, const QStringList& names, bool closeEach = false)
{
    for (const QString& name : names) {
        frmmain* f = w->openOrActivate(name);
        QVERIFY2(f, qPrintable(name));
        QApplication::processEvents();
        checkPlaced(w, f);
        if (QTest::currentTestFailed())
            return;
        if (closeEach)
            QVERIFY(w->window(name)->close());
    }
}

} // namespace talvika::test
