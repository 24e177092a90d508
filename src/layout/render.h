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
class QPaintDevice;

namespace talvika {

struct MemberParts {
    QRectF label;  // empty when the member has no caption
    QRectF box;    // the input itself
};
// Caption and box of a member, in millimetres on its page.
MemberParts memberParts(const Member& m);
// The rectangles of an option group's buttons, in millimetres.
QList<QRectF> optionRects(const Member& m);
// The round button of one option and the rectangle of its caption, in millimetres.
QRectF optionDot(const QRectF& option);
QRectF optionCaptionRect(const QRectF& option);
// Option groups wider than three times their height run across.
bool optionsAcross(const Member& m);

// The member's font at a scale: 1.0 gives the file's point sizes.
QFont memberFont(const Member& m, const Layout& layout, double scale = 1.0);
// Label text flags (alignment, word wrap).
int labelFlags(const Member& m);

// The clear space between a caption and the box beside it.
constexpr double kCaptionGapMm = 1.0;
// On paper a value shrinks no further than this; below, it is wrapped or cut with "…".
constexpr double kMinValuePt = 6.0;

// Where a box's value is written, in millimetres: a little inside its border.
QRectF valueArea(const QRectF& box);
// How a value goes into its area on a device: the largest size from the font's down to
// kMinValuePt at which it fits, wrapped over the lines the area has the height for; at the
// smallest size what still does not fit ends in "…" (cut). Only as much of the text is laid
// out as could ever fit, so a value's length costs nothing beyond that.
struct ValueFit {
    QFont font;
    QStringList lines;
    double lineHeight = 0;  // device units
    bool cut = false;
};
ValueFit fitValue(const QString& text, const QFont& font, const QRectF& area, QPaintDevice* device);
// Lays text out at a width on a device font; the lines' text ranges, and the line height.
QList<QPair<int, int>> wrapLines(const QString& text, const QFont& font, double width, double* lineHeight);

// Draws a lbl, shp, shape, line or img into rect (device units); mm is device units
// per millimetre. Frames fill their area when filled or marked as section frames.
void paintStatic(QPainter& p, const Member& m, const Layout& layout, const QRectF& rect, double mm,
                 const QString& caption);
// The tick of a ticked box, the same on screen and paper.
void paintTick(QPainter& p, const QRectF& box);
// The mark of a ticked box, drawn as the check-mark character so a reader of the PDF finds it.
void paintCheck(QPainter& p, const QRectF& box, bool ticked, double mm);

// The frame colour of sections.
QColor sectionColor();

} // namespace talvika
