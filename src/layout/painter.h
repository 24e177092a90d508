#pragma once
// The painter: draws a layout with the session's current records (pending edits
// included) onto A4 pages, 1:1 in millimetres: frames with their titles, shapes, lines,
// pictures, labels (turned too), text values, ticks as check marks, the chosen item of
// combos and option groups, memos wrapped in their box and continued on a further page.
// Buttons are not printed. The device gets A4 portrait without margins.

#include "layout.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace talvika {

class DataSession;

struct PaintResult {
    bool ok = false;
    int pages = 0;
    QString error;  // German
    QString message() const { return error; }
};

// What a layout shows of the session's records, read once and moving no record: the value
// of each binding (mirrored fields too) and the hook's own texts by member name. The
// installer is always the one of the layout's own record, whichever record INST follows.
struct LayoutValues {
    QHash<QString, QVariant> byBinding;
    QHash<QString, QString> extra;
    QVariant value(const QString& binding) const { return byBinding.value(binding); }
};
LayoutValues readLayoutValues(const Layout& layout, const DataSession& session);

// What a report prints on a layout's sheets besides the layout: members it leaves out, and its
// own lines, drawn on each sheet (counted from 1, remarks continued included) after its members.
struct SheetExtras {
    QSet<QString> leftOut;
    std::function<void(QPainter&, int sheet)> finish;
};

PaintResult paintLayout(const Layout& layout, const DataSession& session, QPagedPaintDevice& device);
// Paints on an active painter whose origin is the paper's top left corner; mm is device
// units per millimetre and newPage() starts the next sheet.
PaintResult paintLayoutPages(const Layout& layout, const LayoutValues& values, QPainter& painter, double mm,
                             const std::function<bool()>& newPage, const SheetExtras& extras = {});
// The sheets paintLayoutPages() fills at this resolution: the layout's pages and the pages of
// remarks continued.
int layoutSheetCount(const Layout& layout, const LayoutValues& values, double mm);
// Writes the layout as a PDF file.
PaintResult writeLayoutPdf(const Layout& layout, const DataSession& session, const QString& path);

} // namespace talvika
