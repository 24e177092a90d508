#pragma once
// Form layouts as data: one JSON file per paper form (docs/layouts.md), read into a
// Layout whose members keep their stored order. Placement is in millimetres on A4
// pages, the one coordinate system of screen and paper. Table blocks are expanded
// here, once, so the engine and the painter only ever see plain members.
// Rule for callers: a file is only used after parseLayout() gave no errors; the
// validator (validator.h) then checks it against the schema.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace talvika {

// A4 portrait in millimetres.
inline constexpr double kPageWidthMm = 210.0;
inline constexpr double kPageHeightMm = 297.0;

enum class MemberKind { Lbl, Shp, Shape, Line, Txtlbl, Txt, Chklbl, Chk, Chkmitstring, Cbolbl, Cbo, Edt, Opg, Img, Cmd };

QString kindName(MemberKind k);
std::optional<MemberKind> kindFromName(const QString& name);

// Whose record a picker button changes.
enum class PickerRole {
    None,
    Customer,       // PJ.KV_KNUEPF, KV follows
    GridOperator,   // PJ.KP_KNUEPF, KP follows
    Installer,      // ID_INST of the edited INDI record, INST follows
    InstallerMain,  // IN_KNUEPF of the project's main FM record (the older sheet)
    Landowner,      // a chosen customer's address into the project's landowner fields
};
QString pickerName(PickerRole r);
std::optional<PickerRole> pickerFromName(const QString& name);

struct Placement {
    int page = 1;    // 1-based
    QRectF rect;     // millimetres from the page's top left corner
};

struct Member {
    QString name;
    MemberKind kind = MemberKind::Lbl;
    QString caption;          // exactly as the file gives it
    QString binding;          // "TABLE.FIELD", "goApp.oKonstant.FIELD" or "=id" of a computed text
    std::optional<int> edStatus;  // nEdStatus when the file sets it
    int group = 0;            // nGruppenNr of check boxes
    QString values;           // combo value list, raw ("a,b" items; leading comma = empty first item)
    int displayCount = 0;
    QStringList options;      // option-button captions
    int rotation = 0;         // 0 or 90 (upright, reading upwards)
    bool wordWrap = false;
    std::optional<int> border;    // BorderWidth
    QString labelCaption;     // cLabelCaption, a title on a frame
    std::optional<QColor> labelBackColor;  // cLabelBackColor
    std::optional<int> fillStyle; // 0 filled, 1 transparent
    std::optional<QColor> fillColor;
    int curvature = 0;
    QString picture;
    bool stretch = false;     // scaled into the box keeping proportions
    QString inputMask;        // "9", "9999.99"
    QString fixedValue;       // value of an unbound box
    QString urlSetting;       // a label that opens the address held by this setting
    QString setting;          // a label whose caption is followed by this key of the form's INI section
    int picturePosition = 0;  // button: 0 left of the caption, 1 above, 7 right
    QString mirrorField;      // chkmitstring: cFeldName, "FM.FM_FELD17"
    bool labelAbove = false;  // compound members: caption above the box instead of beside it
    double labelWidth = -1;   // millimetres of the caption beside its box; <0: the engine's default
    double fontSize = 0;      // points; 0 = the layout's default
    bool bold = false;
    int align = 0;            // label text: 0 left, 1 right, 2 centre
    PickerRole picker = PickerRole::None;
    bool tabStop = true;
    bool boundTwice = false;  // the slot is bound twice on purpose
    bool ours = false;        // its caption is ours, where the paper form leaves the layout open
    QString hook;             // a code hook registered for this layout
    QString note;             // an implementer's note (which label an uncaptioned box answers)
    Placement at;

    bool isFrame() const { return kind == MemberKind::Shp || kind == MemberKind::Shape || kind == MemberKind::Line; }
    bool isInput() const;     // takes focus and may store a value
    bool isCheck() const { return kind == MemberKind::Chklbl || kind == MemberKind::Chk || kind == MemberKind::Chkmitstring; }
    bool isBound() const { return !binding.isEmpty(); }
    bool isComputed() const { return binding.startsWith(QLatin1Char('=')); }
    bool isKonstant() const;
    QString bindingTable() const;  // upper case, empty for computed and goApp bindings
    QString bindingField() const;  // upper case
};

// What a mirrored check box (chkmitstring) shows for its text field: ticked only for ".T."
// (trailing blanks ignored); ".F.", any other text and an empty field show it unticked.
bool mirrorTicked(const QVariant& text);

// The record a layout edits.
struct RecordFamily {
    QString table = QStringLiteral("INDI");  // "INDI" or "FM"
    int fmType = 0;                          // FM: 1 the main record, 10+n a data sheet
};

struct Layout {
    QString file;             // where it came from, for messages
    QString name;             // conindividual_2, conprojekte_datenblatt_1 ...
    int catalogue = 0;        // catalogue number, 0 for sheets
    QString formName;         // the window's stored form Name (its position key)
    bool noResize = false;
    RecordFamily record;
    QString header;           // the window's header text at design
    QString note;             // an implementer's choice that concerns the whole form (its tables, its pairings)
    int pages = 1;
    double fontSize = 8.0;    // default point size on paper (and at zoom 100 on screen)
    QStringList tabOrder;     // explicit; empty: stored order
    bool tabByPlacement = false;  // tab order by page, then top to bottom, left to right
    QList<Member> members;    // stored order, blocks expanded

    const Member* member(const QString& name) const;
    // Members in the order Tab walks through them (inputs and buttons only).
    QList<const Member*> tabSequence() const;
};

struct LayoutError {
    QString where;    // "members[12] (Txtlbl83)" ...
    QString message;  // German
    QString text() const;
};

struct ParseResult {
    Layout layout;
    QList<LayoutError> errors;
    bool ok() const { return errors.isEmpty(); }
    QString message() const;  // all errors, one a line
};

// Reads one layout file's text. Strict: unknown keys, wrong types and missing
// required keys are errors; nothing is trimmed.
ParseResult parseLayout(const QByteArray& json, const QString& fileName = {});
ParseResult loadLayoutFile(const QString& path);

// Integer arithmetic of block formulas over the row r and the column c: + - * / ( ).
// nullopt on a syntax error or a division by zero.
std::optional<int> evalFormula(const QString& formula, int r, int c);
// Expands "{...}" placeholders in a text; "{expr:3}" pads the number to 3 digits.
std::optional<QString> expandTemplate(const QString& text, int r, int c);

} // namespace talvika
