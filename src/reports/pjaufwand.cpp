// "PJ_AUFWAND": the time and material of one project as a list, with its total.
#include "datasession.h"
#include "money.h"
#include "oapp.h"
#include "oprint.h"
#include "reports.h"
#include "textfunctions.h"

#include <QDate>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace talvika {

namespace {

struct Item {
    int order = 0;
    qint64 menge = 0;  // cents
    QString einheit;
    QString text;
    qint64 netto = 0;  // cents
};

// Drawn in tenths of a millimetre on the printable area.
class AufwandReport : public ReportDocument {
public:
    QString firma;
    QString projekt;
    QString kunde;
    QString kundeAnschrift;
    QList<Item> items;

    int pageCount() const override { return m_pages; }

    void paint(QPainter& p, QPrinter& printer) override
    {
        const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
        const double scale = printer.resolution() / 254.0;
        p.save();
        p.scale(scale, scale);
        const double width = area.width() / scale;
        const double height = area.height() / scale;
        const double row = 50;
        const QFont normal = font(28, false);
        const QFont bold = font(28, true);
        // Column edges: quantity, unit, description, unit price, total.
        const double x[] = {0, 150, 170, 290, 310, width - 580, width - 560, width - 280, width - 260, width};
        int page = 1;
        double y = 0;
        auto heads = [&] {
            p.setFont(bold);
            p.drawText(QRectF(x[0], y, x[1] - x[0], row), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Menge"));
            p.drawText(QRectF(x[2], y, x[3] - x[2], row), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Einheit"));
            p.drawText(QRectF(x[4], y, x[5] - x[4], row), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("ausgeführte Arbeit / Materialbeschreibung"));
            p.drawText(QRectF(x[6], y, x[7] - x[6], row), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Preis / Einheit"));
            p.drawText(QRectF(x[8], y, x[9] - x[8], row), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Preis gesamt"));
            y += row;
            p.drawLine(QPointF(0, y), QPointF(width, y));
            y += 10;
            p.setFont(normal);
        };
        auto footer = [&] {
            p.setFont(font(26, false));
            p.drawText(QRectF(0, height - row, width, row), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Seite %1").arg(page));
            p.setFont(normal);
        };
        auto ensure = [&](double needed, bool withHeads) {
            if (y + needed <= height - row * 1.5)
                return;
            footer();
            printer.newPage();
            ++page;
            y = 0;
            if (withHeads)
                heads();
        };

        p.setFont(font(55, true));
        p.drawText(QRectF(0, y, width, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zeit- / Materialaufwand"));
        p.setFont(normal);
        p.drawText(QRectF(0, y, width, 80), Qt::AlignRight | Qt::AlignVCenter, firma);
        y += 110;
        auto line = [&](const QString& caption, const QString& text) {
            p.setFont(bold);
            p.drawText(QRectF(0, y, 250, row), Qt::AlignLeft | Qt::AlignVCenter, caption);
            p.setFont(normal);
            p.drawText(QRectF(250, y, width - 250, row), Qt::AlignLeft | Qt::AlignVCenter, text);
            y += row;
        };
        line(QStringLiteral("Projekt:"), projekt);
        line(QStringLiteral("Kunde:"), kunde);
        if (!kundeAnschrift.isEmpty())
            line(QString(), kundeAnschrift);
        line(QStringLiteral("Datum:"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        y += row;
        heads();
        qint64 total = 0;
        for (const Item& it : items) {
            ensure(row, true);
            const qint64 sum = money::product(it.menge, it.netto);
            total += sum;
            p.drawText(QRectF(x[0], y, x[1] - x[0], row), Qt::AlignRight | Qt::AlignVCenter, money::germanCents(it.menge));
            p.drawText(QRectF(x[2], y, x[3] - x[2], row), Qt::AlignLeft | Qt::AlignVCenter, it.einheit);
            p.drawText(QRectF(x[4], y, x[5] - x[4], row), Qt::AlignLeft | Qt::AlignVCenter, it.text);
            p.drawText(QRectF(x[6], y, x[7] - x[6], row), Qt::AlignRight | Qt::AlignVCenter, money::germanCents(it.netto));
            p.drawText(QRectF(x[8], y, x[9] - x[8], row), Qt::AlignRight | Qt::AlignVCenter, money::german(sum));
            y += row;
        }
        ensure(row * 2, false);
        p.drawLine(QPointF(x[6], y + 5), QPointF(width, y + 5));
        y += 15;
        p.setFont(bold);
        p.drawText(QRectF(x[4], y, x[7] - x[4], row), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Gesamtkosten:"));
        p.drawText(QRectF(x[8] - 200, y, x[9] - x[8] + 200, row), Qt::AlignRight | Qt::AlignVCenter, money::german(total) + QStringLiteral(" €"));
        footer();
        p.restore();
        m_pages = page;
    }

private:
    static QFont font(int tenthsOfMm, bool isBold)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(tenthsOfMm);
        f.setBold(isBold);
        return f;
    }
    int m_pages = 1;
};

std::unique_ptr<ReportDocument> aufwand(const ReportContext& ctx, QString* error)
{
    DataSession* s = ctx.session;
    Cursor* pj = s ? s->cursor(QStringLiteral("PJ")) : nullptr;
    Cursor* wert = s ? s->cursor(QStringLiteral("vKVWert")) : nullptr;
    if (!pj || !wert || pj->eof()) {
        *error = QStringLiteral("Für den Aufwand ist kein Projekt ausgewählt.");
        return nullptr;
    }
    auto doc = std::make_unique<AufwandReport>();
    if (goApp)
        doc->firma = goApp->oKonstant.value(QStringLiteral("NAME1")).toString().trimmed();
    doc->projekt = pj->value(QStringLiteral("OBJEKTSTRASSE")).toString().trimmed() + QStringLiteral(", ") + pj->value(QStringLiteral("OBJEKTPLZ")).toString()
        + QLatin1Char(' ') + pj->value(QStringLiteral("OBJEKTORT")).toString();
    if (Cursor* kv = s->cursor(QStringLiteral("KV")); kv && !kv->eof()) {
        doc->kunde = kv->value(QStringLiteral("VORNAME")).toString().trimmed() + QLatin1Char(' ') + kv->value(QStringLiteral("NACHNAME")).toString();
        doc->kundeAnschrift = kv->value(QStringLiteral("STRASSE")).toString().trimmed() + QStringLiteral(", ") + kv->value(QStringLiteral("PLZ_ORT")).toString()
            + QLatin1Char(' ') + kv->value(QStringLiteral("ORT")).toString();
        if (doc->kundeAnschrift.trimmed() == QLatin1String(","))
            doc->kundeAnschrift.clear();
    }
    // The items as they stand in the caller's view, read by position: no record pointer moves.
    const int first = ctx.nNext == 0 || s->selected() != wert ? 0 : std::max(0, wert->position());
    const int last = ctx.nNext == 0 || s->selected() != wert ? wert->rowCount() : std::min(wert->rowCount(), first + ctx.nNext);
    const auto f = [wert](const char* name) { return wert->fieldIndex(QLatin1String(name)); };
    for (int pos = first; pos < last; ++pos)
        doc->items << Item{wert->valueAt(pos, f("WT_ORDER")).toInt(), money::cents(wert->valueAt(pos, f("WT_MENGE"))),
                           displayText(wert->valueAt(pos, f("WT_EINHEIT")).toString()),
                           displayText(wert->valueAt(pos, f("WT_BESCHREIBUNG")).toString()),
                           money::cents(wert->valueAt(pos, f("WT_NETTO")))};
    std::stable_sort(doc->items.begin(), doc->items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
    return doc;
}

} // namespace

void registerReports()
{
    ReportRegistry::add(QStringLiteral("PJ_AUFWAND"), aufwand);
    registerLayoutReports();
}

} // namespace talvika
