#pragma once
// What the print tests share: printers that never reach a real device, previews printed
// straight into the request's target, answers for the printer dialog, and pdftotext.

#include "dialogs.h"
#include "frmdrucken.h"
#include "oprint.h"
#include "pdftext.h"

#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <functional>

namespace talvika::test {

// No installed printer; every preview is counted and printed from where it shows.
inline void quietPrinting(int* previews)
{
    frmDrucken::installedPrinters = [] { return QStringList{}; };
    frmDrucken::defaultPrinter = [] { return QString(); };
    frmDrucken::printerReady = [](const QString&) { return true; };
    PrintRequest::previewer = [previews](QPrinter& printer, const std::function<void(QPrinter*)>& paintAll) {
        ++*previews;
        paintAll(&printer);
    };
    PrintRequest::dialogShown = nullptr;
}

// Answers the printer dialog; a dialog the answer left open is closed, so no test hangs on it.
inline void answerDialog(std::function<void(frmDrucken&)> act)
{
    PrintRequest::dialogShown = [act](frmDrucken& d) {
        act(d);
        QTimer::singleShot(0, &d, [&d] {
            if (QWidget* host = d.hostWindow(); host && host->isVisible())
                host->close();
        });
    };
}

} // namespace talvika::test
