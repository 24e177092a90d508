// datenupdate: creates the database DATEN in the current folder and takes over the
// data of the earlier data folder ../DATA. One optional parameter names a single step.
#include "gendbcx.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cstdio>

namespace {

class frmUpdate : public QDialog {
public:
    frmUpdate()
    {
        setWindowTitle(QStringLiteral("Datenübernahme"));
        setObjectName(QStringLiteral("frmUpdate"));
        auto* layout = new QVBoxLayout(this);
        text1 = new QLabel(this);
        text1->setObjectName(QStringLiteral("text1"));
        text1->setMinimumWidth(360);
        layout->addWidget(text1);
        auto* hint = new QLabel(QStringLiteral("Esc bricht nach der laufenden Tabelle ab."), this);
        layout->addWidget(hint);
    }
    QLabel* text1;
    bool escape = false;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            escape = true;  // taken after the current table, never closes the window half way
        else
            QDialog::keyPressEvent(e);
    }
    void reject() override { escape = true; }
};

class WindowUi : public talvika::GenDbcUi {
public:
    bool askOverwrite(const QString& text, const QString& title) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    void print(const QString& line) override { std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData()); }
    void showProgress() override
    {
        m_window.show();
        QApplication::processEvents();
    }
    void setProgress(const QString& text) override
    {
        m_window.text1->setText(text);
        print(text);
        QApplication::processEvents();
    }
    bool escapePressed() override
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10 && !m_window.escape)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_window.escape;
    }
    void hideProgress() override { m_window.hide(); }
    void report(const QString& text, bool failed) override
    {
        print(text);
        QMessageBox::information(nullptr, failed ? QStringLiteral("Fehler") : QStringLiteral("Info"), text);
    }

private:
    frmUpdate m_window;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString method = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    WindowUi ui;
    talvika::GenDBCX gen(ui, QDir::currentPath());
    if (!gen.Init())
        return 0;  // declined: nothing was changed
    const bool ok = gen.run(method);
    if (method.trimmed().isEmpty() || method.trimmed().startsWith(QLatin1String("APPEND_DATA"), Qt::CaseInsensitive)) {
        if (!gen.error().isEmpty() && gen.takeoverReport().taken.isEmpty() && gen.takeoverReport().failures.isEmpty())
            ui.report(gen.error(), true);
        else
            ui.report(QStringLiteral("Die Datenbank %1 wurde angelegt.\n").arg(QDir::toNativeSeparators(gen.database().filePath()))
                          + gen.takeoverReport().text(),
                      !ok);
    } else if (!ok) {
        ui.report(gen.error(), true);
    }
    return ok ? 0 : 1;
}
