/*
 * Checks a layout before use and reports every finding as a German message with the member's name,
 * instead of stopping at the first. validateLayout() takes each member through placement, kind and
 * binding, where the later binding checks rely on the earlier ones having passed. Double use of a
 * field and unknown names in the tab order can be judged only once all members have been seen, so
 * they follow the loop. overlappingMembers() is a separate check that reduces members to the areas
 * their text and inputs cover and compares these in pairs on each page. It shares memberParts()
 * and memberFont() with the painting code, so a change there also moves its results.
 */
#include "validator.h"

#include "computed.h"
#include "render.h"
#include "schema.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

namespace talvika {

namespace {

QString quoted(const QString& s) { return QStringLiteral("„") + s + QStringLiteral("“"); }

// Refused as bindings in whatever table they occur, and tested before allowedField(). FM_TYP is
// listed here, while FM_TYP1 to FM_TYP4 are ordinary fields of FM.
const QStringList kKeyFields = {
    QStringLiteral("ID"),        QStringLiteral("ID_PROJ"),   QStringLiteral("ID_FORM"),   QStringLiteral("ID_INST"),
    QStringLiteral("RECNO"),     QStringLiteral("PJ_KNUEPF"), QStringLiteral("FM_TYP"),    QStringLiteral("KV_KNUEPF"),
    QStringLiteral("KP_KNUEPF"), QStringLiteral("IN_KNUEPF"),
};

// The fields a layout may bind per table: slot families of the edited record, the
// project's shared fields and the fields the display-only blocks show.
bool allowedField(const QString& table, const QString& field)
{
    // Anchored at both ends, so LOG001 passes but LOG01 and LOG0011 do not. Being static, the
    // patterns are built once and not for each member.
    static const QRegularExpression indi(
        QStringLiteral("^(LOG\\d{3}|KURZ\\d{3}|MITTEL\\d{3}|LANG\\d{3}|MEMO\\d{3}|INT001|NUM00[12])$"));
    static const QRegularExpression fm(QStringLiteral(
        "^(CHECK\\d{2}|FM_FELD\\d{2}|FELDNORM\\d{2}|FELDLANG\\d{2}|FM_TYP[1-4]|ZS0[1-4]|BILD\\d{2}|MEMO01|ANZEIGE|FM_ANZEIGE|"
        "CHECKTEIL|CHECKZUSTIMMUNG|CHECKAEND|CHECKSTILL|CHECKAN|CHECKIN)$"));
    // Tables whose fields follow no numbering are listed name by name. A field new to the schema
    // stays unbindable until it is added here.
    static const QHash<QString, QStringList> named = {
        {QStringLiteral("PJ"),
         {QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT"),
          QStringLiteral("OBJEKTORTSTEIL"), QStringLiteral("OBJEKTFLUR"), QStringLiteral("OBJEKTBAUGEBIET"),
          QStringLiteral("OBJEKTEVUNR"), QStringLiteral("ANSCHLUSSNUTZER"), QStringLiteral("GRUNDNAME"),
          QStringLiteral("GRUNDSTRASSE"), QStringLiteral("GRUNDPLZ"), QStringLiteral("GRUNDORT"),
          QStringLiteral("GRUNDLAND"), QStringLiteral("GRUNDTEL"), QStringLiteral("GRUNDFAX"),
          QStringLiteral("GRUNDMOBIL"), QStringLiteral("GRUNDMAIL"), QStringLiteral("REGISTER"),
          QStringLiteral("TERMIN"), QStringLiteral("TERMINTEXT")}},
        {QStringLiteral("KV"),
         {QStringLiteral("NACHNAME"), QStringLiteral("VORNAME"), QStringLiteral("NAMEFIRMA"), QStringLiteral("STRASSE"),
          QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"), QStringLiteral("LAND"), QStringLiteral("TEL"),
          QStringLiteral("FAX"), QStringLiteral("MAIL"), QStringLiteral("MOBIL"), QStringLiteral("FA_TEL"),
          QStringLiteral("REGISTER"), QStringLiteral("GEBURTSTAG")}},
        {QStringLiteral("KP"),
         {QStringLiteral("FIRMA1"), QStringLiteral("ABTEILUNG"), QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"),
          QStringLiteral("ORT")}},
        {QStringLiteral("INST"),
         {QStringLiteral("NAME"), QStringLiteral("VORNAME"), QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"),
          QStringLiteral("ORT"), QStringLiteral("TEL"), QStringLiteral("FAX"), QStringLiteral("MAIL"),
          QStringLiteral("EVU"), QStringLiteral("AUSWEIS")}},
    };
    if (table == QLatin1String("INDI"))
        return indi.match(field).hasMatch();
    if (table == QLatin1String("FM"))
        return fm.match(field).hasMatch();
    // A table that is not listed yields an empty list, so all its fields are refused.
    return named.value(table).contains(field);
}

const QStringList kKonstantFields = {QStringLiteral("NAME1"), QStringLiteral("NAME2"), QStringLiteral("STRASSE"),
                                     QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"),   QStringLiteral("TEL"),
                                     QStringLiteral("FAX"),     QStringLiteral("MAIL"),  QStringLiteral("HOME")};

// The field types a member kind can show and store.
bool kindFitsType(MemberKind k, FieldType t)
{
    // Decides by the schema's type, not by the value. Kinds without a value reach the default and
    // fit nothing.
    switch (k) {
    case MemberKind::Chklbl:
    case MemberKind::Chk:
    case MemberKind::Chkmitstring:
        return t == FieldType::Logical;
    case MemberKind::Edt:
        // The multi-line editor also takes plain text fields, whereas a memo fits no other kind.
        return t == FieldType::Memo || t == FieldType::Text;
    case MemberKind::Opg:
        return t == FieldType::Integer;
    case MemberKind::Cbolbl:
    case MemberKind::Cbo:
        return t == FieldType::Text;
    case MemberKind::Txtlbl:
    case MemberKind::Txt:
    case MemberKind::Lbl:
        // One-line fields and labels show text, numbers and dates alike, but neither memos nor
        // ticks.
        return t != FieldType::Memo && t != FieldType::Logical;
    default:
        return false;
    }
}

// Names the kinds that refuse a binding, so a newly added kind counts as bindable until it is
// listed here; kindFitsType() would still turn it down for every field type.
bool kindTakesBinding(MemberKind k) { return !(k == MemberKind::Shp || k == MemberKind::Shape || k == MemberKind::Line || k == MemberKind::Img || k == MemberKind::Cmd); }

} // namespace

QList<LayoutError> validateLayout(const Layout& l)
{
    QList<LayoutError> errors;
    QSet<QString> names;
    // The pointers lead into l.members, which stays unchanged during the call. A mirrored field is
    // entered under its own key too, so one member can appear under two fields.
    QHash<QString, QList<const Member*>> bySlot;  // "TABLE.FIELD" -> members binding it
    const QString recordTable = l.record.table;

    for (const Member& m : l.members) {
        const QString where = m.name;
        auto error = [&](const QString& msg) { errors << LayoutError{where, msg}; };

        // Members without a name get this message only; they are not reported as duplicates of
        // each other as well.
        if (m.name.isEmpty())
            error(QStringLiteral("Mitglied ohne Namen"));
        else if (names.contains(m.name))
            error(QStringLiteral("Name doppelt vergeben"));
        names.insert(m.name);

        // Placement inside its page.
        const QRectF r = m.at.rect;
        // Pages count from 1, as in the painter's loop; a member on page 0 would never be painted.
        if (m.at.page < 1 || m.at.page > l.pages)
            error(QStringLiteral("Seite %1 liegt außerhalb der %2 Seiten").arg(m.at.page).arg(l.pages));
        // A line may have no width or no height, since that is how level and upright lines are
        // stored. Negative sizes are wrong for every kind.
        if (r.width() < 0 || r.height() < 0 || (m.kind != MemberKind::Line && (r.width() <= 0 || r.height() <= 0)))
            error(QStringLiteral("Breite und Höhe müssen größer als 0 sein"));
        // The tolerance allows for rounding: the right edge is a sum of left and width and may
        // miss the page's edge by a hair.
        if (r.left() < 0 || r.top() < 0 || r.right() > kPageWidthMm + 1e-9 || r.bottom() > kPageHeightMm + 1e-9)
            error(QStringLiteral("liegt nicht ganz auf der A4-Seite"));

        // What belongs to which kind.
        if (m.group != 0 && !m.isCheck())
            error(QStringLiteral("eine Gruppennummer gibt es nur bei Kontrollkästchen"));
        if (!m.values.isEmpty() && m.kind != MemberKind::Cbolbl && m.kind != MemberKind::Cbo)
            error(QStringLiteral("eine Werteliste gibt es nur bei Kombinationsfeldern"));
        if (!m.options.isEmpty() && m.kind != MemberKind::Opg)
            error(QStringLiteral("Optionsbeschriftungen gibt es nur bei Optionsgruppen"));
        // The counterpart to the check above: without captions optionRects() returns nothing and
        // the group would be invisible.
        if (m.kind == MemberKind::Opg && m.options.isEmpty())
            error(QStringLiteral("eine Optionsgruppe braucht ihre Beschriftungen"));
        if (m.picker != PickerRole::None && m.kind != MemberKind::Cmd)
            error(QStringLiteral("eine Auswahl gehört auf eine Schaltfläche"));
        if (m.picker == PickerRole::Installer && recordTable != QLatin1String("INDI"))
            error(QStringLiteral("die Installateur-Auswahl schreibt in INDI; dieses Layout bearbeitet ") + recordTable);
        if (m.picker == PickerRole::InstallerMain && recordTable != QLatin1String("FM"))
            error(QStringLiteral("die Installateur-Auswahl des Hauptsatzes gehört zu einem FM-Layout"));
        if (m.rotation != 0 && m.kind != MemberKind::Lbl)
            error(QStringLiteral("gedreht werden nur Beschriftungen"));
        if (m.ours && m.caption.trimmed().isEmpty())
            error(QStringLiteral("„ours“ kennzeichnet eine Beschriftung mit Text"));
        if (!m.setting.isEmpty() && (m.kind != MemberKind::Lbl || l.catalogue <= 0))
            error(QStringLiteral("„setting“ gehört auf eine Beschriftung eines Katalogformulars"));
        if (!m.urlSetting.isEmpty() && m.kind != MemberKind::Lbl)
            error(QStringLiteral("ein Verweis gehört auf eine Beschriftung"));
        // Comparing the two conditions catches both cases at once: the kind without a mirrored
        // field, and a mirrored field on another kind.
        if ((m.kind == MemberKind::Chkmitstring) != !m.mirrorField.isEmpty())
            error(QStringLiteral("„mirror“ gehört zu chkmitstring und chkmitstring braucht es"));
        if ((m.kind == MemberKind::Img) && m.picture.isEmpty())
            error(QStringLiteral("ein Bild braucht „picture“"));
        // The painter uses a fixed value only where there is no binding, so on a bound member it
        // would never show.
        if (!m.fixedValue.isEmpty() && m.isBound())
            error(QStringLiteral("ein fester Wert gehört zu einem ungebundenen Feld"));

        // Everything from here on concerns the binding. A failed step mostly leaves with continue,
        // because the next steps need its result.
        if (!m.isBound())
            continue;
        if (!kindTakesBinding(m.kind)) {
            error(QStringLiteral("diese Art wird nicht gebunden"));
            continue;
        }

        // Computed texts and the own firm's data are display only.
        if (m.isComputed()) {
            // The first character only marks the text as computed; the identifier follows it.
            if (!isComputedTextId(m.binding.mid(1)))
                error(QStringLiteral("unbekannter berechneter Text ") + quoted(m.binding));
            // A missing edStatus counts as 1, so display-only must be written out as -1. Labels
            // are exempt, as nothing can be typed into them.
            if (m.edStatus.value_or(1) != -1 && m.kind != MemberKind::Lbl)
                error(QStringLiteral("ein berechneter Text ist nur zur Anzeige (edStatus -1)"));
            continue;
        }
        if (m.isKonstant()) {
            // Besides a known field the binding needs exactly two dots, that is, three parts.
            if (!kKonstantFields.contains(m.bindingField()) || m.binding.count(QLatin1Char('.')) != 2)
                error(QStringLiteral("unbekanntes Feld der eigenen Firma ") + quoted(m.binding));
            if (m.edStatus.value_or(1) != -1 && m.kind != MemberKind::Lbl)
                error(QStringLiteral("die Daten der eigenen Firma sind nur zur Anzeige (edStatus -1)"));
            continue;
        }
        const QStringList parts = m.binding.split(QLatin1Char('.'));
        const QString table = m.bindingTable();
        const QString field = m.bindingField();
        // The raw parts must equal what the member's own functions make of the binding.
        // PJ.TERMIN.X fails on its three parts.
        if (parts.size() != 2 || parts[0] != table || parts[1] != field) {
            error(QStringLiteral("Bindung muss TABELLE.FELD in Großbuchstaben sein: ") + quoted(m.binding));
            continue;
        }
        const TableDef* def = tableDef(table);
        // An unknown table and an unknown field end in the same message. Past this point def and f
        // are both set, which the checks below depend on.
        const FieldDef* f = def ? def->field(field) : nullptr;
        if (!f) {
            error(QStringLiteral("Feld ") + quoted(m.binding) + QStringLiteral(" gibt es nicht"));
            continue;
        }
        if (kKeyFields.contains(field)) {
            error(QStringLiteral("Schlüsselfeld ") + quoted(m.binding) + QStringLiteral(" darf nicht gebunden werden"));
            continue;
        }
        // INDI and FM are reachable only in a layout that edits that very table. PJ.TERMIN may
        // appear in either, INDI.LOG001 only in an INDI layout.
        const bool otherRecord = (table == QLatin1String("INDI") || table == QLatin1String("FM")) && table != recordTable;
        if (otherRecord || !allowedField(table, field)) {
            error(quoted(m.binding) + QStringLiteral(" gehört nicht zu den Feldern dieses Layouts"));
            continue;
        }
        // There is no continue here: a member of the wrong kind still occupies its field and must
        // count in the search for double bindings.
        if (!kindFitsType(m.kind, f->type))
            error(kindName(m.kind) + QStringLiteral(" passt nicht zum Feld ") + quoted(m.binding) +
                  QStringLiteral(" (") + f->typeText() + QLatin1Char(')'));
        // These tables are shown beside the edited record, so their members need the same explicit
        // -1 as computed texts.
        const bool displayTable =
            table == QLatin1String("KV") || table == QLatin1String("KP") || table == QLatin1String("INST");
        if (displayTable && m.edStatus.value_or(1) != -1 && m.kind != MemberKind::Lbl)
            error(quoted(m.binding) + QStringLiteral(" ist nur zur Anzeige (edStatus -1)"));
        if (!m.values.isEmpty()) {
            // Entries are taken as written, blanks included: "a, b" gives a second entry of two
            // characters. Each must fit the field's width, or it could not be stored whole.
            for (const QString& item : m.values.split(QLatin1Char(',')))
                if (f->type == FieldType::Text && item.size() > f->width)
                    error(QStringLiteral("Listeneintrag ") + quoted(item) +
                          QStringLiteral(" ist länger als %1 Zeichen").arg(f->width));
        }
        bySlot[table + QLatin1Char('.') + field] << &m;
        if (!m.mirrorField.isEmpty()) {
            const QStringList mp = m.mirrorField.split(QLatin1Char('.'));
            // The mirrored field must belong to the record being edited, not just to some known
            // table.
            const FieldDef* mf = mp.size() == 2 && mp[0] == recordTable && def ? tableDef(mp[0])->field(mp[1]) : nullptr;
            // mp[0] and mp[1] are read only once mf is set, which proves that there are two parts;
            // changing the order would reach past the end of a malformed name.
            if (!mf || mf->type != FieldType::Text || !allowedField(mp[0], mp[1]))
                error(QStringLiteral("„mirror“ muss ein Textfeld des bearbeiteten Satzes sein: ") + quoted(m.mirrorField));
            else
                bySlot[m.mirrorField] << &m;
        }
    }

    // Each member sharing a field must carry the mark. If only one of two has it, the other is
    // reported. QHash has no fixed order, so these messages may come in a different sequence from
    // run to run.
    for (auto it = bySlot.begin(); it != bySlot.end(); ++it)
        if (it.value().size() > 1)
            for (const Member* m : it.value())
                if (!m->boundTwice)
                    errors << LayoutError{m->name, it.key() + QStringLiteral(" ist mehrfach gebunden, ohne „twice“")};

    // Runs after the loop, when names is complete. Only unknown names are reported; a member
    // absent from the tab order is not.
    for (const QString& n : l.tabOrder)
        if (!names.contains(n))
            errors << LayoutError{QStringLiteral("tabOrder"), QStringLiteral("unbekanntes Mitglied ") + quoted(n)};
    // The member name stays empty because the finding concerns the layout as a whole.
    if (l.formName.isEmpty())
        errors << LayoutError{QString(), QStringLiteral("„formName“ fehlt")};
    return errors;
}

namespace {

struct Piece {
    QRectF rect;
    bool box;  // an input or a button; otherwise text (a label or a caption) or a picture
};

// The part of a text's rectangle its characters cover: a single line keeps to its measured width,
// placed by its alignment; wrapped and turned texts take their whole rectangle.
QRectF inkOf(const Member& m, const Layout& l, const QString& text, QRectF r, int align)
{
    // No single measured line describes these texts, so their full rectangle counts, which may
    // report a clash where the paper shows a gap.
    if (m.wordWrap || m.rotation != 0 || text.contains(QLatin1Char('\n')))
        return r;
    QImage device(1, 1, QImage::Format_Mono);
    // 1200 / 0.0254 is 47244 dots per metre. The metrics then come in 1200ths of an inch, whatever
    // screen is attached.
    device.setDotsPerMeterX(47244);  // 1200 dpi, so a dot is a known length
    device.setDotsPerMeterY(47244);
    // An advance of 600 dots is 600 * 25.4 / 1200 = 12.7 mm. Text wider than its rectangle counts
    // only up to its edge.
    const double w = std::min(r.width(), QFontMetricsF(memberFont(m, l), &device).horizontalAdvance(text) * 25.4 / 1200.0);
    // The same numbers as in labelFlags(). In a rectangle from 10 to 50 mm, text 12.7 wide starts
    // at 37.3 when right-aligned and at 23.65 when centred.
    const double left = align == 1 ? r.right() - w : align == 2 ? r.center().x() - w / 2 : r.left();
    return QRectF(left, r.top(), w, r.height());
}

QList<Piece> piecesOf(const Member& m, const Layout& l)
{
    if (m.kind == MemberKind::Lbl)
        return {{inkOf(m, l, m.caption, m.at.rect, m.align), false}};
    if (m.kind == MemberKind::Img)
        return {{m.at.rect, false}};  // formula pictures sit in the blanks of their captions
    // Uses the split that the painter uses, so caption and input are compared where they are
    // drawn.
    const MemberParts parts = memberParts(m);
    QList<Piece> out{{parts.box, true}};
    if (!parts.label.isEmpty())
        out << Piece{inkOf(m, l, m.caption, parts.label, 0), false};
    return out;
}

} // namespace

QStringList overlappingMembers(const Layout& l)
{
    QStringList clashes;
    QList<QList<Piece>> pieces;
    // Frames are meant to surround other members and get an empty list. They still take a place,
    // because pieces[i] must belong to members[i].
    for (const Member& m : l.members)
        pieces << (m.isFrame() ? QList<Piece>{} : piecesOf(m, l));
    // Starting the inner loop at i + 1 meets each pair once and never compares a member with
    // itself.
    for (int i = 0; i < l.members.size(); ++i)
        for (int j = i + 1; j < l.members.size(); ++j) {
            if (l.members[i].at.page != l.members[j].at.page)
                continue;
            bool clash = false;
            for (const Piece& a : pieces[i])
                for (const Piece& b : pieces[j]) {
                    const QRectF overlap = a.rect.intersected(b.rect);
                    // At least one side must be an input or button, so text over text passes. The
                    // overlap must exceed 0.3 mm both ways: boxes from 10 to 50 and from 49.8 to
                    // 80 share 0.2 mm and are not reported.
                    clash = clash || ((a.box || b.box) && overlap.width() > 0.3 && overlap.height() > 0.3);
                }
            // One entry per pair, however many of their pieces touch.
            if (clash)
                clashes << l.members[i].name + QStringLiteral(" / ") + l.members[j].name;
        }
    return clashes;
}

} // namespace talvika
