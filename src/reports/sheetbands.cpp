#include "sheetbands.h"

#include "computed.h"
#include "datasession.h"
#include "formwindow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace talvika {

namespace {

constexpr double kLeftMm = 12.0;
constexpr double kRightMm = 198.0;
constexpr double kGapMm = 0.8;         // between a band and the layout
constexpr double kPaperEdgeMm = 1.0;   // least distance of a band from the paper's edge
constexpr double kLowestMm = 289.0;    // signature lines end above the page number
constexpr double kRowMm = 11.0;        // one signer's lines and captions
constexpr double kStampRowMm = 16.0;   // the firm's row, with room for its stamp

const QString kContractor = QStringLiteral("Elektrofachbetrieb");

// Layouts whose printout has no heading of its own.
bool lacksTitle(const QString& layout)
{
    static const QSet<QString> names{QStringLiteral("conindividual_3"), QStringLiteral("conindividual_13"),
                                     QStringLiteral("conindividual_22"), QStringLiteral("conindividual_23"),
                                     QStringLiteral("conprojekte_anmeldung")};
    return names.contains(layout);
}

// The registration and commissioning forms, which end with their signatures.
bool endsWithSignatures(const QString& layout)
{
    static const QSet<QString> names{QStringLiteral("conindividual_2"), QStringLiteral("conindividual_3"),
                                     QStringLiteral("conprojekte_anmeldung")};
    return names.contains(layout);
}

QFont bandFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

double lineHeightMm(const QFont& f, QPainter& p, double mm) { return QFontMetricsF(f, p.device()).height() / mm; }

QRectF mmRect(double x, double y, double w, double h, double mm) { return QRectF(x * mm, y * mm, w * mm, h * mm); }

// A box bound twice prints once: the later twin stands right beneath the first with the same
// caption and shows the same value again.
QSet<QString> laterTwins(const Layout& layout)
{
    QSet<QString> out;
    for (int i = 0; i < layout.members.size(); ++i) {
        const Member& first = layout.members[i];
        if (!first.boundTwice || out.contains(first.name))
            continue;
        for (int j = i + 1; j < layout.members.size(); ++j) {
            const Member& later = layout.members[j];
            const QRectF a = first.at.rect, b = later.at.rect;
            if (later.boundTwice && later.binding.compare(first.binding, Qt::CaseInsensitive) == 0
                && later.caption == first.caption && later.at.page == first.at.page && b.top() >= a.top()
                && b.top() - a.bottom() < 2.0 && a.left() < b.right() && b.left() < a.right())
                out.insert(later.name);
        }
    }
    return out;
}

QString joined(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

QString projectLine(const DataSession& s)
{
    const Cursor* pj = s.cursor(QStringLiteral("PJ"));
    QString site;
    if (pj && !pj->eof())
        site = joined({pj->value(QStringLiteral("OBJEKTSTRASSE")).toString(),
                       joined({pj->value(QStringLiteral("OBJEKTPLZ")).toString(), pj->value(QStringLiteral("OBJEKTORT")).toString()},
                              QStringLiteral(" "))},
                      QStringLiteral(", "));
    const Cursor* kv = s.cursor(QStringLiteral("KV"));
    QString customer;
    if (kv && !kv->eof()) {
        customer = joined({kv->value(QStringLiteral("NACHNAME")).toString(), kv->value(QStringLiteral("VORNAME")).toString()},
                          QStringLiteral(", "));
        const QString firm = kv->value(QStringLiteral("NAMEFIRMA")).toString().trimmed();
        if (!firm.isEmpty())
            customer = customer.isEmpty() ? firm : customer + QStringLiteral(" (") + firm + QLatin1Char(')');
    }
    QStringList parts;
    if (!site.isEmpty())
        parts << QStringLiteral("Anschlussobjekt: ") + site;
    if (!customer.isEmpty())
        parts << QStringLiteral("Kunde: ") + customer;
    return parts.join(QStringLiteral("     "));
}

} // namespace

SheetBands sheetBandsFor(const Layout& layout, const DataSession& session)
{
    SheetBands b;
    b.leftOut = laterTwins(layout);
    if (lacksTitle(layout.name)) {
        b.title = layout.header;
        // A catalogue record prints its catalogue entry: the operator's form and the operator.
        const Cursor* indi = layout.record.table == QLatin1String("INDI") ? session.cursor(QStringLiteral("INDI")) : nullptr;
        const int form = indi && !indi->eof() ? indi->value(QStringLiteral("ID_FORM")).toInt() : 0;
        if (const FormWindowInfo* w = form > 0 ? formWindowInfo(form) : nullptr) {
            const qsizetype bar = w->text.indexOf(QStringLiteral(" | "));
            b.issuer = bar < 0 ? QString() : w->text.left(bar);
            b.title = bar < 0 ? w->text : w->text.mid(bar + 3);
        }
    }
    if (layout.record.table == QLatin1String("FM") && layout.record.fmType > 10)
        b.project = projectLine(session);
    if (endsWithSignatures(layout.name)) {
        b.signers << QStringLiteral("Anschlussnehmer/Kunde");
        const bool landowner = std::any_of(layout.members.cbegin(), layout.members.cend(), [](const Member& m) {
            return m.binding.compare(QLatin1String("PJ.GRUNDNAME"), Qt::CaseInsensitive) == 0;
        });
        if (landowner)
            b.signers << QStringLiteral("Grundstückseigentümer");
        b.signers << kContractor;
        b.signedFor = projectLine(session);
    }
    return b;
}

PageExtent pageExtent(const Layout& layout, int page)
{
    PageExtent e{kPageHeightMm / 2, kPageHeightMm / 2};
    bool any = false;
    for (const Member& m : layout.members) {
        if (m.at.page != page)
            continue;
        const QRectF r = m.at.rect.normalized();
        e.top = any ? std::min(e.top, r.top()) : r.top();
        e.bottom = any ? std::max(e.bottom, r.bottom()) : r.bottom();
        any = true;
    }
    return e;
}

double signatureHeight(const SheetBands& bands)
{
    double h = 0;
    for (const QString& s : bands.signers)
        h += s == kContractor ? kStampRowMm : kRowMm;
    return h;
}

bool signaturesFitBelow(const Layout& layout, const SheetBands& bands)
{
    return pageExtent(layout, layout.pages).bottom + kSignatureGapMm + signatureHeight(bands) <= kLowestMm;
}

void paintSheetBands(QPainter& p, double mm, const SheetBands& bands, int sheet, int sheets, const PageExtent& extent)
{
    p.save();
    p.setPen(Qt::black);
    const QString top = sheet == 1 ? bands.title : QString();
    const QString line = bands.project;
    if (!top.isEmpty() || !bands.issuer.isEmpty() || !line.isEmpty()) {
        const QFont titleFont = bandFont(9, true);
        const QFont small = bandFont(7.5);
        const double h = lineHeightMm(top.isEmpty() ? small : titleFont, p, mm);
        const double y = std::max(kPaperEdgeMm, extent.top - kGapMm - h);
        const QRectF r = mmRect(kLeftMm, y, kRightMm - kLeftMm, h, mm);
        if (!top.isEmpty()) {
            p.setFont(titleFont);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, top);
        } else if (!line.isEmpty()) {
            p.setFont(small);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, line);
        }
        if (sheet == 1 && !bands.issuer.isEmpty()) {
            p.setFont(small);
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, bands.issuer);
        }
    }
    if (sheets > 1) {
        const QFont f = bandFont(7);
        const double h = lineHeightMm(f, p, mm);
        const double y = std::min(kPageHeightMm - kPaperEdgeMm - h, extent.bottom + kGapMm);
        p.setFont(f);
        p.drawText(mmRect(kLeftMm, y, kRightMm - kLeftMm, h, mm), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Seite %1 von %2").arg(sheet).arg(sheets));
    }
    p.restore();
}

void paintSignatures(QPainter& p, double mm, const SheetBands& bands, double top)
{
    p.save();
    const QFont caption = bandFont(7);
    const double captionHeight = lineHeightMm(caption, p, mm);
    p.setFont(caption);
    double y = top;
    constexpr double placeEnd = 72.0, signStart = 82.0;
    for (const QString& signer : bands.signers) {
        const double row = signer == kContractor ? kStampRowMm : kRowMm;
        const double rule = y + row - captionHeight - 1.0;
        p.setPen(QPen(Qt::black, 0.2 * mm));
        p.drawLine(QPointF(kLeftMm * mm + 3 * mm, rule * mm), QPointF(placeEnd * mm, rule * mm));
        p.drawLine(QPointF(signStart * mm, rule * mm), QPointF((kRightMm - 3) * mm, rule * mm));
        const QString who = signer == kContractor ? QStringLiteral("Unterschrift Elektrofachbetrieb / Firmenstempel")
                                                  : QStringLiteral("Unterschrift ") + signer;
        p.drawText(mmRect(kLeftMm + 3, rule + 0.3, placeEnd - kLeftMm - 3, captionHeight, mm), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Ort, Datum"));
        p.drawText(mmRect(signStart, rule + 0.3, kRightMm - 3 - signStart, captionHeight, mm), Qt::AlignLeft | Qt::AlignTop, who);
        y += row;
    }
    p.restore();
}

void paintSignatureSheet(QPainter& p, double mm, const SheetBands& bands, const QString& title, int sheet, int sheets)
{
    constexpr double headingTop = 12, signaturesTop = 24;
    p.save();
    p.setFont(bandFont(9, true));
    p.drawText(QRectF(15 * mm, headingTop * mm, 180 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignVCenter, bands.title.isEmpty() ? title : bands.title);
    // A sheet of its own says which project it belongs to.
    p.setFont(bandFont(7.5));
    p.drawText(QRectF(15 * mm, (headingTop + 6) * mm, 180 * mm, 4 * mm), Qt::AlignLeft | Qt::AlignVCenter, bands.signedFor);
    p.restore();
    paintSignatures(p, mm, bands, signaturesTop);
    paintSheetBands(p, mm, bands, sheet, sheets, PageExtent{headingTop, 282});
}

} // namespace talvika
