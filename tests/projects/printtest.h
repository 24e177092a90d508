#pragma once
// What the print tests share: printers that never reach a real device, previews printed
// straight into the request's target, answers for the printer dialog, and pdftotext.

#include "dialogs.h"
#include "frmdrucken.h"
#include "oprint.h"
#include "pdftext.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <vector>

namespace talvika::test {

// A report of the tests: one page with its text.
class NamedReport : public ReportDocument {
public:
    explicit NamedReport(QString text) : m_text(std::move(text)) {}
    void paint(QPainter& p, QPrinter&) override { p.drawText(QPointF(200, 200), m_text); }

private:
    QString m_text;
};

// The text of each page of a PDF, blanks folded.
inline QStringList pdfPages(const QString& pdf)
{
    QStringList pages;
    for (const QString& page : pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts))
        if (!page.trimmed().isEmpty())
            pages << page.simplified();
    return pages;
}

// What one preview of a run showed: its target line, its text, and whether a printer dialog
// was still on screen beside it.
struct PreviewSeen {
    QString where;
    QString text;
    bool dialogOpen = false;
};
inline std::vector<PreviewSeen>& previewsSeen()
{
    static std::vector<PreviewSeen> seen;
    return seen;
}
// The user's answer in the next previews: print (true) or close the window (false).
inline bool& printFromPreview()
{
    static bool print = true;
    return print;
}

// Every preview is counted, painted into a scratch PDF and read back, and answered with printFromPreview().
inline void quietPreviews(int* previews)
{
    previewsSeen().clear();
    printFromPreview() = true;
    PrintRequest::previewer = [previews](QPrinter&, const QString& where, const std::function<void(QPrinter*)>& paintAll) {
        ++*previews;
        PreviewSeen seen{where, {}, false};
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (qobject_cast<frmDrucken*>(w) || w->findChild<frmDrucken*>()))
                seen.dialogOpen = true;
        QTemporaryDir dir;
        QPrinter scratch(QPrinter::HighResolution);
        scratch.setOutputFormat(QPrinter::PdfFormat);
        scratch.setOutputFileName(dir.filePath(QStringLiteral("vorschau.pdf")));
        paintAll(&scratch);
        seen.text = pdfText(dir.filePath(QStringLiteral("vorschau.pdf")));
        previewsSeen().push_back(seen);
        return printFromPreview();
    };
    PrintRequest::dialogShown = nullptr;
}

// No installed printer; previews as quietPreviews.
inline void quietPrinting(int* previews)
{
    frmDrucken::installedPrinters = [] { return QStringList{}; };
    frmDrucken::defaultPrinter = [] { return QString(); };
    frmDrucken::printerReady = [](const QString&) { return true; };
    quietPreviews(previews);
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
