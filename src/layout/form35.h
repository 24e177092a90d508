#pragma once
// The prices of operator form 35 (a chargeable meter or device change): twelve positions with a
// quantity, a gross unit price and a line sum, and their total, which the form's record keeps in
// NUM002. One pure calculation serves the window and the printout, in exact cents: rows 1 to 11
// have whole-cent gross prices; row 12's gross is its typed net price times 1.19, kept exact in
// ten-thousandths, and its line sum is rounded once to cents (half up). The total is the sum of
// the line sums, so printed lines always add up to the printed total.

#include <QHash>
#include <QString>
#include <array>

namespace talvika {

class DataSession;
struct LayoutHook;

namespace form35 {

inline constexpr int kRows = 12;

struct FixedPrice {
    qint64 net;    // cents
    qint64 gross;  // cents, net plus 19 % to the cent
};
// The price list of rows 1 to 11.
const std::array<FixedPrice, 11>& fixedPrices();

// A quantity slot read as a number: its leading digits after blanks ("3 Stück" is 3);
// empty, or text that does not begin with a digit, is 0.
int quantityOf(const QString& slot);

struct Calculation {
    qint64 gross12 = 0;                 // row 12's gross unit price, ten-thousandths of a euro
    std::array<qint64, kRows> sums{};   // line sums, cents
    qint64 total = 0;                   // cents
};
// quantities[i] is row i+1's quantity; net12 the typed net price of row 12 in cents.
Calculation calculate(const std::array<int, kRows>& quantities, qint64 net12);
// The same from the session's current INDI record (KURZ001-KURZ012, NUM001).
Calculation calculate(const DataSession& session);
// The texts of the boxes no field holds, by member name: txt012, sum001-sum012, sum000.
QHash<QString, QString> boxTexts(const Calculation& c);

// The layout's hook: recomputes on every refresh, after leaving a quantity box or the net
// price, and gives the printout the same texts; NUM002 is written only when it changes.
LayoutHook hook();

} // namespace form35
} // namespace talvika
