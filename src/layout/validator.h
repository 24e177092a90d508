#pragma once
// Checks a parsed layout against the schema and the rules every layout keeps:
// bindings name existing slot fields of their record family (never a key), display-only
// blocks, each slot bound once unless marked twice, value lists fit their slots, unique
// names, known pickers and computed texts, groups on check boxes only, placements
// inside their pages. Run at load in debug builds and in the tests over every file.

#include "layout.h"

namespace talvika {

QList<LayoutError> validateLayout(const Layout& layout);

} // namespace talvika
