#pragma once
// Counts of frames and fixed texts as the paper forms show them, each row with what the paper
// form has there, so a layout is held to its paper form and not to itself. Labels of ours
// (marked "ours" in a file) are not counted; oursLabels lists them by name.
//
// what: "frame" and its conditions ("titled", "plain", "filled", "border=N", "border=default"),
// "shape" (drawn shapes with curved corners), "upright" (labels turned 90 degrees), or
// "label:<caption>".

namespace talvika::test {

struct PaperCount {
    int form;
    const char* what;
    int count;
    const char* source;
};

inline const PaperCount kPaperCounts[] = {
    {1, "frame", 39, "Thirty-nine frames (`shp`) carry no caption of their own"},
    {1, "frame border=2", 1, "(one with border width 2, ..."},
    {1, "frame border=0", 12, "... twelve with border width 0, ..."},
    {1, "frame filled", 4, "... four drawn filled)"},
    {1, "frame titled", 0, "the paper form gives its sections no colour"},
    {1, "label:kW", 2, "two unit labels \"kW\""},
    {1, "label:KW", 1, "Labels \"Wärmepumpen\" and \"KW\""},
    {1, "label:Wärmepumpe", 2, "... \"Wärmepumpe\", \"Klimagerät\", \"Wärmepumpe\", ..."},
    {4, "frame", 17, "seventeen section frames (`shp`)"},
    {4, "frame titled", 10, "ten titled frames with the title background RGB(255,255,225)"},
    {4, "frame titled border=2", 7, "(border width 2 on seven, ..."},
    {4, "frame titled border=1", 1, "... 1 on one, ..."},
    {4, "frame titled border=default", 2, "... the class default on two)"},
    {4, "frame plain", 7, "and seven plain frames"},
    {4, "frame plain border=2", 2, "(border width 2 on two, ..."},
    {4, "frame plain border=0", 5, "... 0 on five)"},
    {4, "shape", 11, "eleven plain filled shapes with curved corners (curvature 5, solid fill)"},
    {4, "label:Art", 4, "(the four labels \"Art\" among them)"},
    {4, "label:Endausbau", 2, "\"Endausbau\" ahead of all cells and after all cells"},
    {4, "label:bisher", 3, "\"bisher\" with columns 3 to 5, 6 and 7, and ahead of all cells"},
    {4, "label:neu", 3, "\"neu\" with columns 3 to 5, 6 and 7, and ahead of all cells"},
    {5, "frame", 15, "Fifteen frames (`shp`, twelve of them with border width 2)"},
    {5, "frame border=2", 12, "(`shp`, twelve of them with border width 2)"},
    {7, "frame", 10, "The layout draws ten section frames (`shp`) of border width 2"},
    {7, "frame border=2", 10, "ten section frames (`shp`) of border width 2"},
    {7, "frame titled", 8, "eight in the titled style with the label back colour RGB(255,255,225)"},
    {7, "frame plain", 2, "and two plain ones"},
    {8, "frame", 21, "Twenty-one `shp` frames"},
    {8, "frame titled", 14, "fourteen section frames with the title colour RGB(255,255,225)"},
    {8, "frame titled border=2", 10, "(ten of them with BorderWidth 2, ..."},
    {8, "frame titled border=2 filled", 1, "... one of these filled with FillStyle 0, ..."},
    {8, "frame titled border=default", 4, "... four with the default line)"},
    {8, "frame plain border=2", 1, "one heavy frame (BorderWidth 2) without the title colour"},
    {8, "frame plain border=0", 6, "and six plain areas (BorderWidth 0)"},
    {17, "frame", 17, "17 section frames (`shp`), ..."},
    {17, "frame titled border=2", 17, "each with border width 2 and `clabelbackcolor` RGB(255,255,225)"},
    {17, "frame filled", 4, "four of them are drawn with a solid fill"},
    {17, "upright", 4, "Vertical labels (rotated by 90 degrees), ... \"Strom\", \"Energie\", \"Wasser*\", \"Fernwärme*\""},
    {17, "label:Bisher", 8, "Column headings: \"Bisher\" and \"Neu\", eight of each."},
    {17, "label:Neu", 8, "Column headings: \"Bisher\" and \"Neu\", eight of each."},
    {17, "label:kW", 36, "Unit labels: \"kW\" (36 times), ..."},
    {17, "label:kWh", 6, "... \"kWh\" (6), ..."},
    {17, "label:m³/h", 3, "... \"m³/h\" (3), ..."},
    {17, "label:A", 2, "... \"A\" (2), ..."},
    {17, "label:m²", 1, "... \"m²\" (1)."},
    {17, "label:Jahresverbrauch", 3, "\"Jahresverbrauch\" (three times)"},
    {17, "label:gleichzeitig benötigte Leistung", 2, "\"gleichzeitig benötigte Leistung\" (twice)"},
    {17, "label:Fläche entspr. §20 Abs.3 Baunutzungsverordnung", 2, "\"Fläche entspr. §20 Abs.3 Baunutzungsverordnung\" (twice)"},
    {17, "label:Warmwasserbereitung", 2, "\"Warmwasserbereitung\", ... a second \"Warmwasserbereitung\""},
};

// The labels we added where a paper form leaves its layout open, by layout and name.
struct OursLabel {
    const char* layout;
    const char* names;  // blank-separated
};

inline const OursLabel kOursLabels[] = {
    {"conindividual_17", "Lbl103"},
    {"conindividual_25", "Lbl39"},
    {"conindividual_35", "Lbl47 Lbl48 Lbl49 Lbl50"},
    {"conprojekte_anmeldung", "Lbl39"},
    {"conprojekte_datenblatt_7", "Chklbl2 Chklbl3"},
};

} // namespace talvika::test
