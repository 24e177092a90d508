/*
 * Turns a layout and the values bound to it into painted A4 sheets, or into a mere count of them.
 * The values are gathered first, so the painting itself never asks the session. One LayoutPainter
 * serves a whole layout: it paints the pages in turn and collects the memo text that found no
 * room, so its continuation has to run after the last ordinary page. The sheet count sends the
 * memos through the same code on a throwaway picture, because only the same wrapping gives the
 * same number. The functions at the end add the device: page size, resolution, and the beginning
 * and end of the painter.
 */
#include "painter.h"

#include "computed.h"
#include "datasession.h"
#include "engine.h"
#include "render.h"
#include "textfunctions.h"

#include <QDate>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace talvika {

namespace {

struct Overflow {
    QString text;  // what did not fit
    int page = 0;
};

// Holds references only, so layout, values and painter must outlive it. Rectangles stay in
// millimetres until px() multiplies them by m_mm; mixing the two units is the easiest mistake to
// make here.
class LayoutPainter {
public:
    LayoutPainter(const Layout& l, const LayoutValues& v, QPainter& p, double mm) : m_l(l), m_v(v), m_p(p), m_mm(mm) {}

    QRectF px(const QRectF& r) const { return QRectF(r.left() * m_mm, r.top() * m_mm, r.width() * m_mm, r.height() * m_mm); }

    QString valueText(const Member& m) const
    {
        // The hook's text comes before everything else, even for a bound member, and an empty text
        // from the hook still wins because contains() is asked.
        if (m_v.extra.contains(m.name))
            return m_v.extra.value(m.name);
        if (!m.isBound())
            return m.fixedValue;
        const QVariant v = m_v.value(m.binding);
        // An invalid date prints as nothing.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
        // German notation with two decimals and grouped thousands: 1234.5 prints as 1.234,50.
        if (v.typeId() == QMetaType::Double)
            return QLocale(QLocale::German, QLocale::Germany).toString(v.toDouble(), 'f', 2);
        return displayText(v.toString());
    }

    bool ticked(const Member& m) const
    {
        // This kind takes its tick from the text in its mirrored field, not from the field it is
        // bound to.
        if (m.kind == MemberKind::Chkmitstring)
            return mirrorTicked(m_v.value(m.mirrorField));
        return m_v.value(m.binding).toBool();
    }

    void caption(const Member& m, const QRectF& r)
    {
        if (m.caption.isEmpty() || r.isEmpty())
            return;
        m_p.setFont(memberFont(m, m_l));
        m_p.setPen(Qt::black);
        m_p.drawText(px(r), labelFlags(m), m.caption);
    }

    void box(const QRectF& r)
    {
        m_p.setPen(QPen(QColor(120, 120, 120), 0.15 * m_mm));
        m_p.setBrush(Qt::white);
        m_p.drawRect(px(r));
    }

    // A value inside its box: smaller down to 6 pt and wrapped where the box has the height;
    // what still does not fit ends in "…", never silently cut.
    void value(const Member& m, const QRectF& r, const QString& text)
    {
        if (text.isEmpty())
            return;
        // valueArea() insets by millimetres, so it must run before px() scales the result.
        const QRectF area = px(valueArea(r));
        const ValueFit fit = fitValue(text, memberFont(m, m_l), area, m_p.device());
        m_p.setFont(fit.font);
        m_p.setPen(Qt::black);
        // Centres the block of lines in the area. With an area 60 units high and two lines of 20,
        // top is 30 - 20 = 10 and the lines start at 10 and 30.
        const double top = area.center().y() - fit.lineHeight * fit.lines.size() / 2;
        for (int i = 0; i < fit.lines.size(); ++i)
            m_p.drawText(QRectF(area.left(), top + i * fit.lineHeight, area.width(), fit.lineHeight),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, fit.lines[i]);
    }

    // Unlike value(), a memo keeps its type size and starts at the top; the lines that do not fit
    // are stored for continuation() instead of being cut.
    void memo(const Member& m, const QRectF& r, int page)
    {
        box(r);
        const QString text = valueText(m);
        if (text.isEmpty())
            return;
        const QFont f = memberFont(m, m_l);
        m_p.setFont(f);
        m_p.setPen(Qt::black);
        const QRectF inner = px(r).adjusted(m_mm, 0.5 * m_mm, -m_mm, -0.5 * m_mm);
        double lh = 0;
        // Measured with the font as the painter's device renders it; screen metrics would break
        // the lines at other places than the printed text needs.
        const QFont deviceFont(f, m_p.device());
        const auto lines = wrapLines(text, deviceFont, inner.width(), &lh);
        // At least one line is painted even in a box lower than a line. An inner height of 100
        // with lines of 30 holds 3. Without a line height all lines count as fitting, which also
        // avoids dividing by zero.
        const int fit = lh > 0 ? std::max(1, static_cast<int>(inner.height() / lh)) : static_cast<int>(lines.size());
        for (int i = 0; i < lines.size() && i < fit; ++i)
            m_p.drawText(QRectF(inner.left(), inner.top() + i * lh, inner.width(), lh), Qt::AlignLeft | Qt::AlignTop,
                         text.mid(lines[i].first, lines[i].second));
        // The remainder begins at the first character of the first unpainted line, so nothing is
        // lost or printed twice: with 5 lines and room for 3 it starts at lines[3].
        if (lines.size() > fit)
            m_overflow << Overflow{text.mid(lines[fit].first), page};
    }

    void member(const Member& m, int page)
    {
        const MemberParts parts = memberParts(m);
        switch (m.kind) {
        case MemberKind::Lbl:
            // A bound label prints its record value, any other the text labelText() gives for it.
            paintStatic(m_p, m, m_l, px(m.at.rect), m_mm, m.isBound() ? valueText(m) : labelText(m, m_l));
            break;
        case MemberKind::Shp:
        case MemberKind::Shape:
        case MemberKind::Line:
        case MemberKind::Img:
            paintStatic(m_p, m, m_l, px(m.at.rect), m_mm, m.caption);
            break;
        case MemberKind::Txtlbl:
        case MemberKind::Txt:
        case MemberKind::Cbolbl:
        case MemberKind::Cbo:
            caption(m, parts.label);
            box(parts.box);
            value(m, parts.box, valueText(m));
            break;
        case MemberKind::Chklbl:
        case MemberKind::Chk:
        case MemberKind::Chkmitstring:
            paintCheck(m_p, px(parts.box), ticked(m), m_mm);
            caption(m, parts.label);
            break;
        case MemberKind::Opg: {
            // Options count from 1 in the data. A missing value converts to 0, which matches no
            // option, so every button stays empty.
            const int chosen = m_v.value(m.binding).toInt();
            const QList<QRectF> rects = optionRects(m);
            for (int i = 0; i < rects.size(); ++i) {
                const QRectF dot = optionDot(rects[i]);
                const double side = dot.width();
                m_p.setPen(QPen(Qt::black, 0.2 * m_mm));
                m_p.setBrush(Qt::white);
                m_p.drawEllipse(px(dot));
                if (chosen == i + 1) {
                    m_p.setBrush(Qt::black);
                    // Takes 28 % off each side, leaving a black dot 44 % as wide as the ring:
                    // about 1.4 mm in a ring of 3.2 mm.
                    m_p.drawEllipse(px(dot.adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28)));
                }
                // A copy of the group carries each option's text, so caption() applies the group's
                // own font and alignment to it.
                Member label = m;
                label.caption = m.options[i];
                caption(label, optionCaptionRect(rects[i]));
            }
            break;
        }
        case MemberKind::Edt:
            memo(m, m.at.rect, page);
            break;
        case MemberKind::Cmd:
            break;  // buttons are for the screen only
        }
    }

    // Frames first, then everything else, each group in stored order.
    void page(int page, const QSet<QString>& leftOut)
    {
        // A filled frame painted later would cover the members lying inside it, hence the two
        // passes over the same list.
        for (int pass = 0; pass < 2; ++pass)
            for (const Member& m : m_l.members)
                if (m.at.page == page && m.isFrame() == (pass == 0) && !leftOut.contains(m.name))
                    member(m, page);
    }

    // The rest of memos that did not fit, on pages of their own.
    bool continuation(const std::function<bool()>& newPage, int* pages, const std::function<void(QPainter&, int)>& finish)
    {
        // Moved out and cleared first, so a second call would not print the same remainders again.
        QList<Overflow> pending = m_overflow;
        m_overflow.clear();
        for (const Overflow& o : pending) {
            QString rest = o.text;
            // Each remainder starts on a sheet of its own, so two overflowing memos take at least
            // two sheets. Every round paints at least one line, so the rest shrinks and the loop
            // ends.
            while (!rest.isEmpty()) {
                if (!newPage())
                    return false;
                // Counted only after the sheet has really begun; finish() below receives this
                // number.
                ++*pages;
                Member head;
                head.kind = MemberKind::Lbl;
                head.bold = true;
                head.at.rect = QRectF(15, 12, 180, 8);
                paintStatic(m_p, head, m_l, px(head.at.rect), m_mm,
                            QStringLiteral("Bemerkungen (Fortsetzung von Seite %1)").arg(o.page));
                // A fresh member that lends only its rectangle and font: the remainder does not
                // take over the type size or weight of the memo it came from.
                Member body;
                body.kind = MemberKind::Edt;
                body.at.rect = QRectF(15, 22, 180, 260);
                const QFont f(memberFont(body, m_l), m_p.device());
                double lh = 0;
                const QRectF inner = px(body.at.rect);
                const auto lines = wrapLines(rest, f, inner.width(), &lh);
                const int fit = lh > 0 ? std::max(1, static_cast<int>(inner.height() / lh)) : static_cast<int>(lines.size());
                m_p.setFont(memberFont(body, m_l));
                for (int i = 0; i < lines.size() && i < fit; ++i)
                    m_p.drawText(QRectF(inner.left(), inner.top() + i * lh, inner.width(), lh), Qt::AlignLeft | Qt::AlignTop,
                                 rest.mid(lines[i].first, lines[i].second));
                rest = lines.size() > fit ? rest.mid(lines[fit].first) : QString();
                if (finish)
                    finish(m_p, *pages);
            }
        }
        return true;
    }

private:
    const Layout& m_l;
    const LayoutValues& m_v;
    QPainter& m_p;
    double m_mm;
    QList<Overflow> m_overflow;
};

// The installer row of the layout's own record, found without moving INST; -1 when none.
int installerPosition(const Layout& layout, const DataSession& session)
{
    // Works on row positions and valueAt() so that the INST cursor stays where the user left it.
    Cursor* record = session.cursor(layout.record.table);
    Cursor* inst = session.cursor(QStringLiteral("INST"));
    if (!record || !inst || record->eof())
        return -1;
    // An FM record holds the installer's key under another field name than the other record
    // tables.
    const QString keyField = layout.record.table == QLatin1String("FM") ? QStringLiteral("IN_KNUEPF") : QStringLiteral("ID_INST");
    const qint64 key = record->value(keyField).toLongLong();
    // An empty field converts to 0 as well, so 0 means that no installer is linked.
    if (key == 0)
        return -1;
    const int keyIndex = inst->fieldIndex(QStringLiteral("IN_KNUEPF"));
    // The current row is tried first, which usually spares the search through the table below.
    if (!inst->eof() && inst->value(keyIndex).toLongLong() == key)
        return inst->position();
    for (int pos = 0; pos < inst->rowCount(); ++pos)
        if (inst->valueAt(pos, keyIndex).toLongLong() == key)
            return pos;
    return -1;
}

} // namespace

LayoutValues readLayoutValues(const Layout& layout, const DataSession& session)
{
    LayoutValues v;
    bool installerRead = false;
    int installer = -1;
    auto read = [&](const QString& binding) {
        // Several members may share a binding; it is read once, and unbound members are passed
        // over.
        if (binding.isEmpty() || v.byBinding.contains(binding))
            return;
        // A bare member serves only to split the binding into table and field.
        Member probe;
        probe.binding = binding;
        if (probe.bindingTable() == QLatin1String("INST")) {
            // The installer is looked up at most once per call, and only if some member asks for
            // INST.
            if (!installerRead) {
                installer = installerPosition(layout, session);
                installerRead = true;
            }
            Cursor* inst = session.cursor(QStringLiteral("INST"));
            // Without a linked installer the value is null and prints empty, rather than showing
            // whichever installer INST happens to stand on.
            v.byBinding.insert(binding, installer < 0 ? QVariant() : inst->valueAt(installer, inst->fieldIndex(probe.bindingField())));
            return;
        }
        v.byBinding.insert(binding, bindingValue(binding, session));
    };
    for (const Member& m : layout.members) {
        read(m.binding);
        read(m.mirrorField);
    }
    if (const LayoutHook* h = LayoutEngine::hook(layout.name); h && h->printValues)
        v.extra = h->printValues(layout, session);
    return v;
}

PaintResult paintLayoutPages(const Layout& layout, const LayoutValues& values, QPainter& p, double mm,
                             const std::function<bool()>& newPage, const SheetExtras& extras)
{
    // The caller must have opened the first sheet already: a layout of 3 pages calls newPage()
    // twice, before pages 2 and 3.
    PaintResult result;
    LayoutPainter painter(layout, values, p, mm);
    for (int page = 1; page <= layout.pages; ++page) {
        if (page > 1 && !newPage()) {
            result.error = QStringLiteral("Eine neue Seite ließ sich nicht beginnen.");
            return result;
        }
        painter.page(page, extras.leftOut);
        if (extras.finish)
            extras.finish(p, page);
    }
    // continuation() counts on from here, so the sheet numbers given to finish() run through
    // without a gap.
    result.pages = layout.pages;
    if (!painter.continuation(newPage, &result.pages, extras.finish)) {
        result.error = QStringLiteral("Eine neue Seite ließ sich nicht beginnen.");
        return result;
    }
    result.ok = true;
    return result;
}

int layoutSheetCount(const Layout& layout, const LayoutValues& values, double mm)
{
    // Only remarks can run onto further sheets, so only they are laid out, as on the device, on a
    // picture of one pixel with the device's resolution.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Gives the picture the device's resolution, on which the conversion of points to units
    // depends: 300 dpi is 11.811 units per millimetre, hence 11811 dots per metre.
    probe.setDotsPerMeterX(qRound(mm * 1000));
    probe.setDotsPerMeterY(qRound(mm * 1000));
    QPainter p(&probe);
    LayoutPainter painter(layout, values, p, mm);
    for (const Member& m : layout.members)
        if (m.kind == MemberKind::Edt)
            painter.memo(m, m.at.rect, m.at.page);
    int pages = layout.pages;
    // newPage always succeeds here and there is no finish, so the loop only counts.
    painter.continuation([] { return true; }, &pages, {});
    return pages;
}

PaintResult paintLayout(const Layout& layout, const DataSession& session, QPagedPaintDevice& device)
{
    // Set before the painter begins, so that the first page has it too. Without margins the origin
    // is the paper's corner, as paintLayoutPages() requires.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&device)) {
        PaintResult result;
        result.error = QStringLiteral("Der Drucker oder die Datei lässt sich nicht beschreiben.");
        return result;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // Dots per inch over 25.4 gives units per millimetre, for example 300 / 25.4 = 11.81.
    PaintResult result = paintLayoutPages(layout, readLayoutValues(layout, session), p, device.logicalDpiX() / 25.4,
                                          [&device] { return device.newPage(); });
    if (!result.ok)
        return result;
    result.ok = p.end();
    if (!result.ok)
        result.error = QStringLiteral("Der Druck ließ sich nicht abschließen.");
    return result;
}

PaintResult writeLayoutPdf(const Layout& layout, const DataSession& session, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setTitle(layout.header.isEmpty() ? layout.name : layout.header);
    writer.setCreator(QStringLiteral("Talvika"));
    PaintResult r = paintLayout(layout, session, writer);
    // Steps in only for a failure that brings no text of its own.
    if (!r.ok && r.error.isEmpty())
        r.error = QStringLiteral("Die PDF-Datei %1 ließ sich nicht schreiben.").arg(path);
    return r;
}

} // namespace talvika
