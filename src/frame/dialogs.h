#pragma once
// Every message box, input box, file and colour chooser of the program goes through
// here, so a test can answer them in advance instead of chasing modal windows.

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace talvika {

class Dialogs {
public:
    // A message box; returns the button pressed (the default button when a test answers nothing).
    static QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // Yes/No question; No is the default unless defaultYes.
    static bool question(QWidget* parent, const QString& title, const QString& text, bool defaultYes = false);
    static void info(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    // An input box; false when it was cancelled.
    static bool input(QWidget* parent, const QString& title, const QString& prompt, QString& value);
    // A file or folder chooser; empty when cancelled.
    static QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    // A file name to write to; empty when cancelled. Without confirmOverwrite the caller asks itself.
    static QString saveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                            bool confirmOverwrite = true);
    static QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir);
    // A colour chooser; invalid when cancelled.
    static QColor chooseColor(QWidget* parent, const QColor& initial);

    // For tests: answers for the next dialogs, in order. A message takes a StandardButton,
    // an input a QString (an invalid QVariant cancels), a chooser a QString or QColor.
    static void answer(const QVariant& value);
    static void clear();
    static bool scripted();                 // true once a test has called answer() or clear()
    static QStringList shown();             // texts of the dialogs shown so far ("title: text")
    static int pending();

private:
    static bool take(QVariant& value);
};

} // namespace talvika
