#include "dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QList>

namespace talvika {

namespace {
struct Script {
    bool active = false;
    QList<QVariant> answers;
    QStringList shown;
};
Script& script()
{
    static Script s;
    return s;
}
} // namespace

void Dialogs::answer(const QVariant& value)
{
    script().active = true;
    script().answers << value;
}

void Dialogs::clear()
{
    script().active = true;
    script().answers.clear();
    script().shown.clear();
}

bool Dialogs::scripted() { return script().active; }
QStringList Dialogs::shown() { return script().shown; }
int Dialogs::pending() { return int(script().answers.size()); }

bool Dialogs::take(QVariant& value)
{
    if (!script().active)
        return false;
    value = script().answers.isEmpty() ? QVariant() : script().answers.takeFirst();
    return true;
}

QMessageBox::StandardButton Dialogs::message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    script().shown << title + QStringLiteral(": ") + text;
    QVariant a;
    if (take(a)) {
        if (a.isValid())
            return QMessageBox::StandardButton(a.toInt());
        if (defaultButton != QMessageBox::NoButton)
            return defaultButton;
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

bool Dialogs::question(QWidget* parent, const QString& title, const QString& text, bool defaultYes)
{
    return message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

void Dialogs::info(QWidget* parent, const QString& title, const QString& text)
{
    message(parent, QMessageBox::Information, title, text);
}

void Dialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    message(parent, QMessageBox::Warning, title, text);
}

bool Dialogs::input(QWidget* parent, const QString& title, const QString& prompt, QString& value)
{
    script().shown << title + QStringLiteral(": ") + prompt;
    QVariant a;
    if (take(a)) {
        if (!a.isValid())
            return false;
        value = a.toString();
        return true;
    }
    bool ok = false;
    const QString v = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = v;
    return ok;
}

QString Dialogs::openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    script().shown << caption;
    QVariant a;
    if (take(a))
        return a.toString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Dialogs::saveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                          bool confirmOverwrite)
{
    script().shown << caption;
    QVariant a;
    if (take(a))
        return a.toString();
    return QFileDialog::getSaveFileName(parent, caption, start, filter, nullptr,
                                        confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

QString Dialogs::chooseFolder(QWidget* parent, const QString& caption, const QString& dir)
{
    script().shown << caption;
    QVariant a;
    if (take(a))
        return a.toString();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor Dialogs::chooseColor(QWidget* parent, const QColor& initial)
{
    script().shown << QStringLiteral("Farbe: ") + initial.name();
    QVariant a;
    if (take(a))
        return a.value<QColor>();
    return QColorDialog::getColor(initial, parent);
}

} // namespace talvika
