#pragma once
// The painter: draws a layout with the session's current records (pending edits
// included) onto A4 pages, 1:1 in millimetres: frames with their titles, shapes, lines,
// pictures, labels (turned too), text values, ticks as check marks, the chosen item of
// combos and option groups, memos wrapped in their box and continued on a further page.
// Buttons are not printed. The device gets A4 portrait without margins.

#include "layout.h"

#include <QString>

class QPagedPaintDevice;

namespace talvika {

class DataSession;

struct PaintResult {
    bool ok = false;
    int pages = 0;
    QString error;  // German
    QString message() const { return error; }
};

PaintResult paintLayout(const Layout& layout, const DataSession& session, QPagedPaintDevice& device);
// Writes the layout as a PDF file.
PaintResult writeLayoutPdf(const Layout& layout, const DataSession& session, const QString& path);

} // namespace talvika
