/*
 * Works out where the parts of a member lie and how large its text can be, and draws the members
 * and marks that need no record value. The geometry functions calculate in millimetres on the
 * page, while text fitting and drawing expect device units, so the caller scales in between.
 * fitValue() chooses size and lines for a value, with wrapLines() doing the breaking. The drawing
 * functions save and restore the painter, so the caller's pen, brush, font and clip survive them.
 */
#include "render.h"

#include "controls.h"

#include <QPainter>
#include <QTextLayout>
#include <QPainterPath>
#include <QPixmap>

namespace talvika {

namespace {
constexpr double kCheckMm = 3.6;       // side of a check box
constexpr double kLabelAboveMm = 3.6;  // height of a caption above its box
constexpr double kGapMm = kCaptionGapMm;
} // namespace

QColor sectionColor() { return QColor(255, 255, 225); }

MemberParts memberParts(const Member& m)
{
    const QRectF r = m.at.rect;
    MemberParts parts;
    switch (m.kind) {
    case MemberKind::Txtlbl:
    case MemberKind::Cbolbl: {
        // Without a caption the input takes the whole rectangle, and the empty label tells callers
        // that there is nothing to write.
        if (m.caption.isEmpty()) {
            parts.box = r;
        } else if (m.labelAbove) {
            // The caption never takes more than half the height, so a low member keeps a usable
            // box: 10 mm splits into 3.6 and 6.4, while 6 mm splits into 3 and 3.
            parts.label = QRectF(r.left(), r.top(), r.width(), std::min(kLabelAboveMm, r.height() / 2));
            parts.box = QRectF(r.left(), parts.label.bottom(), r.width(), r.height() - parts.label.height());
        } else {
            // A negative labelWidth means none was given, and the caption gets 40 %. For a member
            // 100 mm wide the box then starts at 40 and is 60 wide, and the caption is 39 wide.
            const double w = m.labelWidth >= 0 ? std::min(m.labelWidth, r.width()) : r.width() * 0.4;
            // The caption ends a gap short of its box, so a long one never runs into it.
            parts.label = QRectF(r.left(), r.top(), std::max(0.0, w - kGapMm), r.height());
            parts.box = QRectF(r.left() + w, r.top(), r.width() - w, r.height());
        }
        break;
    }
    case MemberKind::Chklbl:
    case MemberKind::Chkmitstring:
    case MemberKind::Chk: {
        // The smallest of the three keeps the square inside a member that is lower or narrower
        // than the usual box.
        const double side = std::min({kCheckMm, r.height(), r.width()});
        if (m.caption.isEmpty()) {
            // A lone check box is centred in its rectangle; with a caption it moves to the left
            // edge.
            parts.box = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        } else {
            parts.box = QRectF(r.left(), r.center().y() - side / 2, side, side);
            parts.label = QRectF(r.left() + side + kGapMm, r.top(), std::max(0.0, r.width() - side - kGapMm), r.height());
        }
        break;
    }
    default:
        parts.box = r;
    }
    return parts;
}

QRectF optionDot(const QRectF& option)
{
    // Never higher than its option, so the buttons of tightly stacked options do not touch.
    const double side = std::min(3.2, option.height());
    return QRectF(option.left(), option.center().y() - side / 2, side, side);
}

// In an option 5 mm high the dot is 3.2 wide, so the caption starts 4.2 mm from the left.
QRectF optionCaptionRect(const QRectF& option) { return option.adjusted(optionDot(option).width() + kGapMm, 0, 0, 0); }

bool optionsAcross(const Member& m) { return m.at.rect.width() > 3 * m.at.rect.height(); }

QList<QRectF> optionRects(const Member& m)
{
    QList<QRectF> out;
    const int n = std::max<int>(1, m.options.size());
    const QRectF r = m.at.rect;
    // Equal shares in either direction: three options in 90 by 10 mm become columns 30 wide, in 30
    // by 30 mm rows 10 high.
    for (int i = 0; i < m.options.size(); ++i)
        out << (optionsAcross(m) ? QRectF(r.left() + i * r.width() / n, r.top(), r.width() / n, r.height())
                                 : QRectF(r.left(), r.top() + i * r.height() / n, r.width(), r.height() / n));
    return out;
}

QFont memberFont(const Member& m, const Layout& layout, double scale)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // The member's own size goes before the layout's. The lower limit of 1 matters at small zoom,
    // as Qt rejects point sizes of zero or less.
    f.setPointSizeF(std::max(1.0, (m.fontSize > 0 ? m.fontSize : layout.fontSize) * scale));
    f.setBold(m.bold);
    return f;
}

QRectF valueArea(const QRectF& box) { return box.adjusted(0.8, 0, -0.5, 0); }

// The ranges index into the whole text, line breaks included, so callers can cut lines or a
// remainder with mid(). The line height is written only when a line is laid out and ends as that
// of the last one; callers therefore start it at 0.
QList<QPair<int, int>> wrapLines(const QString& text, const QFont& font, double width, double* lineHeight)
{
    QList<QPair<int, int>> lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    int offset = 0;
    for (const QString& para : paragraphs) {
        QTextLayout tl(para, font);
        QTextOption opt;
        // Breaks inside a word only where the word alone is wider than the line, so that no line
        // runs past the width.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        bool any = false;
        while (true) {
            QTextLine line = tl.createLine();
            if (!line.isValid())
                break;
            // The line has neither height nor length until its width is set, so this comes before
            // both are read.
            line.setLineWidth(width);
            *lineHeight = line.height();
            lines << qMakePair(offset + line.textStart(), line.textLength());
            any = true;
        }
        tl.endLayout();
        // A paragraph that gives no line still counts as an empty one, which keeps blank lines in
        // place.
        if (!any)
            lines << qMakePair(offset, 0);
        // The added 1 is the line break removed by split(). For "ab\n\ncd" the paragraphs start at
        // 0, 3 and 4.
        offset += para.size() + 1;
    }
    return lines;
}

ValueFit fitValue(const QString& value, const QFont& font, const QRectF& area, QPaintDevice* device)
{
    QString text = value;
    // A value flows as one paragraph: stored line breaks become blanks.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const double start = font.pointSizeF();
    // A font already below the minimum is not enlarged; its own size is then the only one tried.
    const double floorPt = std::min(kMinValuePt, start);
    // No glyph of the form font is narrower than a fifth of its line height: more characters
    // than that at the smallest size fill every line the area has, and are never laid out.
    QFont smallestFont(font);
    smallestFont.setPointSizeF(floorPt);
    const QFontMetricsF smallest(QFont(smallestFont, device));
    const double smallestLines = std::max(1.0, std::floor(area.height() / smallest.height()));
    const qsizetype cap = static_cast<qsizetype>(smallestLines * area.width() / (0.2 * smallest.height())) + 2;
    const bool tooLong = text.size() > cap;
    if (tooLong)
        text.truncate(cap);
    auto sized = [&](double size) {
        QFont f(font);
        f.setPointSizeF(size);
        return f;
    };
    auto room = [&](const QFontMetricsF& fm) { return std::max(1, static_cast<int>(std::floor(area.height() / fm.height()))); };
    // One line as long as it is readable, then wrapped over the lines the box has room for.
    for (int pass = 0; !tooLong && pass < 2; ++pass)
        for (double size = start; size >= floorPt - 1e-9; size -= 0.5) {
            // Sizes fall by half a point from the start: 7.2, 6.7, 6.2, and then the loop ends,
            // since 5.7 is below 6. The tiny tolerance keeps rounding from dropping the smallest
            // size itself.
            const QFont deviceFont(sized(size), device);
            const QFontMetricsF fm(deviceFont);
            // All sizes are tried on one line before any wrapping, so a value that fits on one
            // line at 6 pt stays on one line even if two lines at 9 pt would fit.
            if (pass == 0 && fm.horizontalAdvance(text) <= area.width()) {
                return ValueFit{sized(size), QStringList{text}, fm.height(), false};
            }
            // With room for a single line, wrapping cannot gain anything over the first pass.
            if (pass == 1 && room(fm) > 1) {
                double lh = 0;
                const auto lines = wrapLines(text, deviceFont, area.width(), &lh);
                if (lines.size() <= room(fm)) {
                    ValueFit fit{sized(size), {}, fm.height(), false};
                    for (const auto& l : lines)
                        fit.lines << text.mid(l.first, l.second);
                    return fit;
                }
            }
        }
    // At the smallest size, as much as the lines hold, the last one ending in the mark.
    const QFont deviceFont(sized(floorPt), device);
    const QFontMetricsF fm(deviceFont);
    ValueFit fit{sized(floorPt), {}, fm.height(), true};
    double lh = 0;
    // With one line the range is a placeholder: only its start, 0, is used below.
    const auto lines = room(fm) > 1 ? wrapLines(text, deviceFont, area.width(), &lh) : QList<QPair<int, int>>{qMakePair(0, 0)};
    const int keep = std::min<int>(room(fm), lines.size());
    for (int i = 0; i < keep - 1; ++i)
        fit.lines << text.mid(lines[i].first, lines[i].second);
    // The last line receives the whole remaining text, not just its own range. The mark is
    // appended first, so it appears even when that text would fit by itself. keep is at least 1,
    // because room() and wrapLines() both give at least one line.
    fit.lines << fm.elidedText(text.mid(lines[keep - 1].first) + QStringLiteral("…"), Qt::ElideRight, area.width());
    return fit;
}

int labelFlags(const Member& m)
{
    int flags = Qt::AlignVCenter;
    // 1 is right and 2 is centred; every other number means left.
    flags |= m.align == 1 ? Qt::AlignRight : m.align == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    if (m.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

void paintTick(QPainter& p, const QRectF& box)
{
    p.save();
    QFont f(QStringLiteral("DejaVu Sans"));
    // In device units and slightly larger than the box: a box 42.5 units high gives 44. Qt rejects
    // a pixel size of 0, hence the minimum.
    f.setPixelSize(std::max(1, static_cast<int>(box.height() * 1.05)));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("✔"));
    p.restore();
}

void paintCheck(QPainter& p, const QRectF& box, bool ticked, double mm)
{
    p.save();
    p.setPen(QPen(Qt::black, 0.2 * mm));
    p.setBrush(Qt::white);
    p.drawRect(box);
    if (ticked)
        paintTick(p, box);
    p.restore();
}

void paintStatic(QPainter& p, const Member& m, const Layout& layout, const QRectF& rect, double mm, const QString& caption)
{
    // The font scale below is 1 when mm matches the device's own resolution, as in printing. A
    // screen of 96 dpi has 3.78 units per millimetre; zoomed to 7.56 the scale is 2 and the type
    // doubles with the boxes.
    p.save();
    // Points stay points on paper; on screen they follow the zoom.
    const double fontScale = mm / (p.device()->logicalDpiY() / 25.4);
    switch (m.kind) {
    case MemberKind::Lbl: {
        p.setFont(memberFont(m, layout, fontScale));
        p.setPen(Qt::black);
        if (m.rotation == 90 || m.rotation == 270) {
            // Upright text: turned about the rectangle's centre, reading upwards for 90.
            p.translate(rect.center());
            p.rotate(m.rotation == 90 ? -90 : 90);
            // Width and height change places, because the painter is already turned about the
            // centre: a label 5 wide and 40 high is written into 40 by 5, starting at (-20, -2.5).
            const QRectF turned(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
            p.drawText(turned, labelFlags(m), caption);
        } else {
            // A caption ends at its label's edge, as on screen (dotted leaders are cut there).
            p.setClipRect(rect, Qt::IntersectClip);
            p.drawText(rect, labelFlags(m), caption);
        }
        break;
    }
    case MemberKind::Shp:
    case MemberKind::Shape: {
        const int border = m.border.value_or(1);
        // A fill colour fills the shape whatever its style says; a missing style counts as not
        // filled.
        const bool filled = m.fillStyle.value_or(1) == 0 || m.fillColor.has_value();
        const QColor fill = m.fillColor.value_or(m.labelBackColor.value_or(Qt::white));
        p.setPen(border > 0 ? QPen(Qt::black, border * 0.25 * mm) : QPen(Qt::NoPen));
        // An unfilled shape with a label background gets a slightly lighter tint of it; with
        // neither, whatever lies beneath stays visible.
        p.setBrush(filled || m.labelBackColor ? QBrush(filled ? fill : m.labelBackColor->lighter(102)) : Qt::NoBrush);
        // Half the line's width, so that its outer edge lies on the rectangle: border 2 draws 0.5
        // mm wide and moves in by 0.25 mm.
        const double inset = border * 0.125 * mm;
        QRectF r = rect.adjusted(inset, inset, -inset, -inset);
        QFont titleFont = memberFont(m, layout, fontScale);
        titleFont.setBold(true);
        const QFontMetricsF titleMetrics(titleFont, p.device());
        // A title sits on the top line inside the member's box: screen and paper clip at the box.
        if (!m.labelCaption.isEmpty())
            r.setTop(r.top() + titleMetrics.height() / 2);
        if (m.kind == MemberKind::Shape && m.curvature > 0) {
            // The shorter side counts: 40 by 20 with curvature 50 gives 20 * 50 / 200 = 5.
            const double radius = std::min(r.width(), r.height()) * std::min(m.curvature, 99) / 200.0;
            p.drawRoundedRect(r, radius, radius);
        } else {
            p.drawRect(r);
        }
        if (!m.labelCaption.isEmpty()) {
            // The title sits on the top line, on its own background.
            p.setFont(titleFont);
            const QFontMetricsF& fm = titleMetrics;
            // Centred on the frame's top line, which was lowered by half the title's height for
            // this. The extra 2 mm of width leave 1 mm on either side of the text.
            const QRectF title(r.left() + 2 * mm, r.top() - fm.height() / 2, fm.horizontalAdvance(m.labelCaption) + 2 * mm,
                               fm.height());
            p.setPen(Qt::NoPen);
            p.setBrush(m.labelBackColor.value_or(sectionColor()));
            p.drawRect(title);
            p.setPen(Qt::black);
            p.drawText(title, Qt::AlignCenter, m.labelCaption);
        }
        break;
    }
    case MemberKind::Line:
        p.setPen(QPen(Qt::black, m.border.value_or(1) * 0.25 * mm));
        // Drawn corner to corner, so a rectangle without height gives a level line and one without
        // width an upright line.
        p.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case MemberKind::Img: {
        const QPixmap pix = picturePixmap(m.picture);
        if (!pix.isNull()) {
            QRectF target = rect;
            if (m.stretch) {
                // Keeps the proportions and centres: a picture of 200 by 100 in a square of 100
                // becomes 100 by 50.
                QSizeF s = pix.size();
                s.scale(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(rect.center().x() - s.width() / 2, rect.center().y() - s.height() / 2, s.width(), s.height());
            } else {
                target.setSize(QSizeF(std::min(rect.width(), pix.width() * mm / 3.78), std::min(rect.height(), pix.height() * mm / 3.78)));
            }
            p.drawPixmap(target, pix, pix.rect());
        }
        break;
    }
    default:
        break;
    }
    p.restore();
}

} // namespace talvika
