#pragma once
// Checks a parsed layout against the schema and the rules every layout keeps:
// bindings name existing slot fields of their record family (never a key), display-only
// blocks, each slot bound once unless marked twice, value lists fit their slots, unique
// names, known pickers and computed texts, groups on check boxes only, placements
// inside their pages. Run at load in debug builds and in the tests over every file.

#include "layout.h"

namespace talvika {

QList<LayoutError> validateLayout(const Layout& layout);

// Pairs of members of which one's box (an input or a button) covers the other's box or the
// characters of its text, as "A / B". Frames, shapes and lines lie beneath and do not count, nor
// do texts over texts (the fit check's matter), pictures in a caption's blank, or a brush of 0.3 mm.
QStringList overlappingMembers(const Layout& layout);

} // namespace talvika
