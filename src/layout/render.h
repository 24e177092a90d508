#pragma once
// What screen and paper share: how a compound member splits into caption and box,
// fonts by point size, and the drawing of the members that show no value (labels,
// frames, shapes, lines, pictures). Everything in millimetres times one scale, so the
// screen and the printout are the same replica.

#include "layout.h"

#include <QFont>
#include <QRectF>
#include <QVariant>

class QPainter;

namespace talvika {

struct MemberParts {
    QRectF label;  // empty when the member has no caption
    QRectF box;    // the input itself
};
// Caption and box of a member, in millimetres on its page.
MemberParts memberParts(const Member& m);
// The rectangles of an option group's buttons, in millimetres.
QList<QRectF> optionRects(const Member& m);
// Option groups wider than three times their height run across.
bool optionsAcross(const Member& m);

// The member's font at a scale: 1.0 gives the file's point sizes.
QFont memberFont(const Member& m, const Layout& layout, double scale = 1.0);
// Label text flags (alignment, word wrap).
int labelFlags(const Member& m);

// Draws a lbl, shp, shape, line or img into rect (device units); mm is device units
// per millimetre. Frames fill their area when filled or marked as section frames.
void paintStatic(QPainter& p, const Member& m, const Layout& layout, const QRectF& rect, double mm,
                 const QString& caption);
// The mark of a ticked box, drawn as the check-mark character so a reader of the PDF finds it.
void paintCheck(QPainter& p, const QRectF& box, bool ticked, double mm);

// The frame colour of sections.
QColor sectionColor();

} // namespace talvika
