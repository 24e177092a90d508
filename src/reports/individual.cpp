// "INDIVIDUAL_<n>", "DATENBLATT_<n>" and "ANMELDUNG_2007": a layout drawn by the layout painter on the
// caller's current records, pending edits included, as they stood when it was requested.
#include "datasession.h"
#include "formwindow.h"
#include "oprint.h"
#include "painter.h"
#include "reports.h"
#include "sheetbands.h"

#include <QPainter>
#include <QPrinter>

namespace talvika {

namespace {

class LayoutReport : public ReportDocument {
public:
    LayoutReport(const Layout& layout, LayoutValues values, SheetBands bands)
        : m_layout(layout), m_values(std::move(values)), m_bands(std::move(bands))
    {
    }

    int pageCount() const override { return m_pages; }

    void paint(QPainter& p, QPrinter& printer) override
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The layout is placed on the A4 sheet itself: the origin moves from the printable
        // area to the paper's corner.
        if (!printer.fullPage())
            p.translate(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
        const double mm = printer.resolution() / 25.4;
        // The signature lines go beneath the layout where its last page has the room, else on a
        // sheet of their own at the end.
        const bool signatures = !m_bands.signers.isEmpty();
        const bool ownSheet = signatures && !signaturesFitBelow(m_layout, m_bands);
        const int sheets = layoutSheetCount(m_layout, m_values, mm) + (ownSheet ? 1 : 0);
        SheetExtras extras;
        extras.leftOut = m_bands.leftOut;
        extras.finish = [&](QPainter& painter, int sheet) {
            // Remarks continued lie between 12 and 282 mm.
            PageExtent extent = sheet <= m_layout.pages ? pageExtent(m_layout, sheet) : PageExtent{12, 282};
            if (signatures && !ownSheet && sheet == m_layout.pages) {
                paintSignatures(painter, mm, m_bands, extent.bottom + kSignatureGapMm);
                extent.bottom += kSignatureGapMm + signatureHeight(m_bands);
            }
            paintSheetBands(painter, mm, m_bands, sheet, sheets, extent);
        };
        const PaintResult r = paintLayoutPages(m_layout, m_values, p, mm, [&printer] { return printer.newPage(); }, extras);
        m_pages = r.pages;
        if (r.ok && ownSheet && printer.newPage()) {
            ++m_pages;
            paintSignatureSheet(p, mm, m_bands, m_layout.header, m_pages, sheets);
        }
        p.restore();
    }

private:
    const Layout& m_layout;
    LayoutValues m_values;
    SheetBands m_bands;
    int m_pages = 1;
};

ReportFactory layoutReport(const Layout& layout)
{
    return [&layout](const ReportContext& ctx, QString* error) -> std::unique_ptr<ReportDocument> {
        const DataSession* s = ctx.session;
        const Cursor* record = s ? s->cursor(layout.record.table) : nullptr;
        // An FM layout prints only the record of its own type: a sheet never shows another's slots.
        if (!record || record->eof()
            || (layout.record.fmType != 0 && record->value(QStringLiteral("FM_TYP")).toInt() != layout.record.fmType)) {
            *error = QStringLiteral("Für das Formular ist kein Datensatz ausgewählt.");
            return nullptr;
        }
        // Read now, moving nothing: later moves of the caller's records change no requested print.
        return std::make_unique<LayoutReport>(layout, readLayoutValues(layout, *s), sheetBandsFor(layout, *s));
    };
}

} // namespace

void registerLayoutReports()
{
    for (int n = 1; n <= 37; ++n)
        if (formAvailable(n))
            ReportRegistry::add(QStringLiteral("INDIVIDUAL_%1").arg(n), layoutReport(*layoutByName(formWindowInfo(n)->layoutName)));
    // The project's own sheets on their FM records, for every sheet layout that exists.
    if (const Layout* older = layoutForFmType(1))
        ReportRegistry::add(QStringLiteral("ANMELDUNG_2007"), layoutReport(*older));
    for (int n = 1; n <= 8; ++n)
        if (const Layout* sheet = layoutForFmType(10 + n))
            ReportRegistry::add(QStringLiteral("DATENBLATT_%1").arg(n), layoutReport(*sheet));
}

} // namespace talvika
