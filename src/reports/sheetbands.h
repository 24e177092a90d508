#pragma once
// The lines a layout report prints around its layout, in the paper's margins above the
// layout's topmost and below its lowest member, never over them: the form's title where
// the layout carries none, the project's site and customer on data sheets, "Seite x von y"
// when the printout has several sheets, and the place, date and signature lines that end a
// registration or commissioning form (beneath the layout, or on a sheet of their own).
// Everything is read from the session when the report is requested.

#include "layout.h"

#include <QSet>
#include <QString>
#include <QStringList>

class QPainter;

namespace talvika {

class DataSession;

struct SheetBands {
    QString title;        // empty: the layout has a heading of its own
    QString issuer;       // the operator whose form it is, beside the title
    QString project;      // site and customer of the project (data sheets)
    QString signedFor;    // the same beneath the title of a sheet that holds only signatures
    QStringList signers;  // who signs at the end ("Anschlussnehmer/Kunde" ...)
    QSet<QString> leftOut;  // members the printout leaves out (the later twin of a box)
};

SheetBands sheetBandsFor(const Layout& layout, const DataSession& session);

// Where the layout's members lie on a page, in millimetres from the paper's top edge: the
// top of the highest and the bottom of the lowest (a page without members: the paper's middle).
struct PageExtent {
    double top = 0;
    double bottom = 0;
};
PageExtent pageExtent(const Layout& layout, int page);

// Between the layout and the signature lines beneath it, in millimetres.
inline constexpr double kSignatureGapMm = 4.0;
// Height of the signature lines in millimetres.
double signatureHeight(const SheetBands& bands);
// Whether the signature lines fit beneath the layout's last page, or need a sheet of their own.
bool signaturesFitBelow(const Layout& layout, const SheetBands& bands);

// Draws the bands of one sheet: sheet and sheets count all sheets of the printout; extent is
// where the sheet's content lies. mm is device units per millimetre.
void paintSheetBands(QPainter& p, double mm, const SheetBands& bands, int sheet, int sheets, const PageExtent& extent);
// The signature lines, from top (millimetres) down.
void paintSignatures(QPainter& p, double mm, const SheetBands& bands, double top);
// A sheet that holds only the signature lines: the bands' title (else title) and the project
// beneath it, then the lines and the bands.
void paintSignatureSheet(QPainter& p, double mm, const SheetBands& bands, const QString& title, int sheet, int sheets);

} // namespace talvika
