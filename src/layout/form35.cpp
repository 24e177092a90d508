#include "form35.h"

#include "datasession.h"
#include "engine.h"
#include "frmmain.h"
#include "money.h"

namespace talvika::form35 {

namespace {

QString three(int i) { return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')); }

// The boxes whose leaving recomputes: the twelve quantities and row 12's net price.
const QStringList& inputBoxes()
{
    static const QStringList names = {"Txt5",  "Txt6",  "Txt7",  "Txt8",  "Txt9",  "Txt10", "Txt14",
                                      "Txt15", "Txt16", "Txt17", "Txt18", "Txt20", "num012"};
    return names;
}

} // namespace

const std::array<FixedPrice, 11>& fixedPrices()
{
    static const std::array<FixedPrice, 11> prices = {{{9800, 11662},
                                                       {13800, 16422},
                                                       {6900, 8211},
                                                       {9800, 11662},
                                                       {14300, 17017},
                                                       {29900, 35581},
                                                       {16600, 19754},
                                                       {9800, 11662},
                                                       {6900, 8211},
                                                       {9800, 11662},
                                                       {9800, 11662}}};
    return prices;
}

int quantityOf(const QString& slot)
{
    qsizetype i = 0;
    while (i < slot.size() && slot[i] == QLatin1Char(' '))
        ++i;
    qint64 n = 0;
    for (; i < slot.size() && slot[i] >= QLatin1Char('0') && slot[i] <= QLatin1Char('9'); ++i)
        n = std::min<qint64>(n * 10 + (slot[i].unicode() - '0'), 999999999);
    return int(n);
}

Calculation calculate(const std::array<int, kRows>& q, qint64 net12)
{
    Calculation c;
    const auto& fixed = fixedPrices();
    for (int i = 0; i < 11; ++i) {
        c.sums[i] = q[i] != 0 ? q[i] * fixed[i].gross : 0;
        c.total += c.sums[i];
    }
    if (q[11] != 0 && net12 != 0) {
        c.gross12 = net12 * 119;  // cents x 1.19 in ten-thousandths of a euro
        const qint64 exact = q[11] * c.gross12;
        c.sums[11] = exact >= 0 ? (exact + 50) / 100 : -((-exact + 50) / 100);
    }
    c.total += c.sums[11];
    return c;
}

Calculation calculate(const DataSession& session)
{
    std::array<int, kRows> q{};
    qint64 net12 = 0;
    const Cursor* indi = session.cursor(QStringLiteral("INDI"));
    if (indi && !indi->eof()) {
        for (int i = 0; i < kRows; ++i)
            q[i] = quantityOf(indi->value(QStringLiteral("KURZ") + three(i + 1)).toString());
        net12 = money::cents(indi->value(QStringLiteral("NUM001")));
    }
    return calculate(q, net12);
}

QHash<QString, QString> boxTexts(const Calculation& c)
{
    QHash<QString, QString> out;
    out.insert(QStringLiteral("txt012"), money::german(c.gross12));
    for (int i = 0; i < kRows; ++i)
        out.insert(QStringLiteral("sum") + three(i + 1), money::germanCents(c.sums[i]));
    out.insert(QStringLiteral("sum000"), money::germanCents(c.total));
    return out;
}

LayoutHook hook()
{
    LayoutHook h;
    h.built = [](LayoutView& view) {
        for (const QString& name : inputBoxes())
            if (auto* box = qobject_cast<txt*>(view.control(name)))
                // Connected after the box's own storing, so the typed value is in its slot.
                QObject::connect(box, &QLineEdit::editingFinished, &view, [&view] {
                    if (frmmain* f = formOf(&view))
                        f->Refresh();
                    else
                        view.Refresh();
                });
    };
    h.refreshed = [](LayoutView& view) {
        frmmain* f = formOf(&view);
        if (!f)
            return;
        const Calculation c = calculate(f->session());
        const QHash<QString, QString> texts = boxTexts(c);
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (auto* box = qobject_cast<txt*>(view.control(it.key())))
                box->setText(it.value());
        Cursor* indi = f->session().cursor(QStringLiteral("INDI"));
        // Written only when it changes: a refresh without edits leaves the record untouched.
        if (indi && !indi->eof() && money::cents(indi->value(QStringLiteral("NUM002"))) != c.total)
            indi->replace(QStringLiteral("NUM002"), double(c.total) / 100.0);
    };
    h.printValues = [](const Layout&, const DataSession& session) { return boxTexts(calculate(session)); };
    return h;
}

} // namespace talvika::form35
