// "INDIVIDUAL_<n>", "DATENBLATT_<n>" and "ANMELDUNG_2007": a layout drawn by the layout painter on the
// caller's current records, pending edits included, as they stood when it was requested.
#include "datasession.h"
#include "formwindow.h"
#include "oprint.h"
#include "painter.h"
#include "reports.h"

#include <QPainter>
#include <QPrinter>

namespace talvika {

namespace {

class LayoutReport : public ReportDocument {
public:
    LayoutReport(const Layout& layout, LayoutValues values) : m_layout(layout), m_values(std::move(values)) {}

    int pageCount() const override { return m_pages; }

    void paint(QPainter& p, QPrinter& printer) override
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The layout is placed on the A4 sheet itself: the origin moves from the printable
        // area to the paper's corner.
        if (!printer.fullPage())
            p.translate(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
        const PaintResult r = paintLayoutPages(m_layout, m_values, p, printer.resolution() / 25.4, [&printer] { return printer.newPage(); });
        m_pages = r.pages;
        p.restore();
    }

private:
    const Layout& m_layout;
    LayoutValues m_values;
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
        return std::make_unique<LayoutReport>(layout, readLayoutValues(layout, *s));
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
