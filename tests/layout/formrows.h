#pragma once
// The row shapes of the layout expectation tables, one shape per check: what a layout binds,
// its fixed texts, its frames and drawings, its picker buttons, its window, and what the whole
// form is (its paper form, pages, grouped boxes). Every table names a layout by its file name
// ("conindividual_4", "conprojekte_datenblatt_1"), so a layout without a row is seen.

namespace talvika::test {

// One bound control: its whole binding, kind (check, mirror, text, cell, combo, memo, option),
// caption ("" for a box without one), the member name where the paper form fixes it, the text
// field a mirrored box writes, and its edit state where it differs from the rule (the layout's
// own record and the project are edited, everything else is shown only): "shown", "edited",
// "edStatus=N". A field bound twice on purpose has two rows.
struct FormSlot {
    const char* layout;
    const char* binding;
    const char* kind;
    const char* caption;
    const char* name = nullptr;
    const char* mirror = nullptr;
    const char* state = nullptr;
};

// A fixed text (label) and how often it stands on the layout, with the members that show it;
// a layout without any fixed text has one row with caption nullptr. Labels of ours and notes we
// worded where the paper form gives only their sense are not counted here (kOursLabels, FormRow).
struct FormLabel {
    const char* layout;
    const char* caption;
    int count;
    const char* names = nullptr;   // blank-separated
    const char* source = nullptr;  // where the paper form shows it
};

// How many members of a layout match `what`, and which: "frame", "shape", "line", "upright",
// "wrapped" (labels that wrap), "picture", "picture=<file>", or "frame"/"shape" followed by conditions: titled, plain,
// filled, open (not filled), border=N, border=default, curved=N, title=<caption> (the rest of the text).
struct FormDrawing {
    const char* layout;
    const char* what;
    int count;
    const char* names = nullptr;  // blank-separated, any order
    const char* source = nullptr;
};

// A picker button: member, role (customer, gridOperator, installer, installerMain, landowner),
// caption, whether Tab stops on it, caption wrapping and picture position. A layout without
// buttons has one row with member nullptr.
struct FormPicker {
    const char* layout;
    const char* member;
    const char* role = nullptr;
    const char* caption = nullptr;
    bool tabStop = true;
    bool wordWrap = false;
    int picturePosition = 0;
};

// The window a layout opens in: stored form Name, the layout member's name, the header text (the
// catalogue row), its Stand and whether the layout keeps its designed size.
struct FormWindowRow {
    const char* layout;
    const char* formName;
    const char* memberName;
    const char* text;
    const char* stand;
    bool noResize;
};

// The form as a whole: the paper form it copies, its pages, the check boxes that belong to a
// group and how many groups, boxes with an input mask, combos whose list has no empty first item
// (all others can be set back to blank), notes worded by us, and the most
// millimetres a page inside an outer frame may leave empty below its sections (-1: no outer frame).
struct FormRow {
    const char* layout;
    const char* paperForm;
    int pages;
    int grouped;
    int groups;
    int masked;
    int fullLists;
    int worded;
    int bottomGap;
};

} // namespace talvika::test
