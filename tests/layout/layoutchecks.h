#pragma once
// The checks every layout the program loads is held to, one function each, each against its
// own table: what it binds (and whether each control is edited or shown only), its fixed texts,
// its frames and pages, its pickers. Each returns what differs, empty when the layout agrees.
#include "formlabels.h"
#include "formtable.h"
#include "layoutproject.h"
#include "paper_counts.h"
#include "slots.h"
#include "slots_anmeldung.h"
#include "slots_datasheets.h"
#include "slots_operator_a.h"
#include "slots_operator_b.h"
#include "slots_operator_c.h"
#include "slots_operator_d.h"
#include "slots_operator_e.h"
#include "slots_operator_f.h"
#include "slots_operator_g.h"

#include "layout.h"

#include <QColor>
#include <QRegularExpression>
#include <span>

namespace talvika::test {

inline const std::span<const FormSlot> kFormSlotTables[] = {
    kFormSlotsStandard, kFormSlotsA, kFormSlotsB, kFormSlotsC, kFormSlotsD,
    kFormSlotsE,        kFormSlotsF, kFormSlotsG, kFormSlotsSheets, kFormSlotsAnmeldung,
};

inline QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The rows of a table that name the layout.
template <class Row>
QList<const Row*> rowsFor(std::span<const Row> table, const QString& layout)
{
    QList<const Row*> out;
    for (const Row& r : table)
        if (layout == QLatin1String(r.layout))
            out << &r;
    return out;
}

inline QList<const FormSlot*> slotRowsFor(const QString& layout)
{
    QList<const FormSlot*> out;
    for (std::span<const FormSlot> table : kFormSlotTables)
        out += rowsFor(table, layout);
    return out;
}

// The layout's own row of a one-row-per-layout table; nullptr when it has none.
template <class Row>
const Row* rowFor(std::span<const Row> table, const QString& layout)
{
    const QList<const Row*> rows = rowsFor(table, layout);
    return rows.size() == 1 ? rows.first() : nullptr;
}

// The word a slot table uses for a member's kind.
inline QString slotWord(MemberKind k)
{
    switch (k) {
    case MemberKind::Chklbl:
    case MemberKind::Chk: return QStringLiteral("check");
    case MemberKind::Chkmitstring: return QStringLiteral("mirror");
    case MemberKind::Txtlbl: return QStringLiteral("text");
    case MemberKind::Txt: return QStringLiteral("cell");
    case MemberKind::Cbolbl:
    case MemberKind::Cbo: return QStringLiteral("combo");
    case MemberKind::Edt: return QStringLiteral("memo");
    case MemberKind::Opg: return QStringLiteral("option");
    default: return kindName(k);
    }
}

// Whether a bound member is shown only by the rule: everything but the layout's own record and
// the project (customer, grid operator, installer, own firm, computed texts).
inline bool shownByRule(const Layout& l, const Member& m)
{
    return m.isComputed() || m.isKonstant() || (m.bindingTable() != l.record.table && m.bindingTable() != QLatin1String("PJ"));
}

// A bound member's edit state where it differs from the rule; empty when it follows it. Edited
// members carry no edit state of their own.
inline QString stateOf(const Layout& l, const Member& m)
{
    const bool shownOnly = shownByRule(l, m);
    if (m.edStatus == -1)
        return shownOnly ? QString() : QStringLiteral("shown");
    if (shownOnly)
        return QStringLiteral("edited");
    return m.edStatus ? QStringLiteral("edStatus=%1").arg(*m.edStatus) : QString();
}

inline QString slotLine(const QString& name, const QString& binding, const QString& kind, const QString& caption,
                        const QString& mirror, const QString& state)
{
    QString line = QStringLiteral("%1 | %2 | „%3“").arg(binding, kind, caption);
    if (!name.isEmpty())
        line.prepend(name + QStringLiteral(": "));
    if (!mirror.isEmpty())
        line += QStringLiteral(" → ") + mirror;
    if (!state.isEmpty())
        line += QStringLiteral(" | ") + state;
    return line;
}

// Every bound member against the layout's slot table: binding, kind, caption, mirrored field,
// edit state and, where the table names them, member names; a field bound twice is marked so at
// both members and nowhere else; grouped boxes, input masks and lists without an empty first
// item as many as the form row says.
inline QString bindingProblems(const Layout& l)
{
    const QList<const FormSlot*> rows = slotRowsFor(l.name);
    const FormRow* form = rowFor<FormRow>(kForms, l.name);
    if (rows.isEmpty() || !form)
        return QStringLiteral("keine Zeile in der Tabelle der Bindungen oder der Formulare");
    const bool named = std::any_of(rows.begin(), rows.end(), [](const FormSlot* r) { return r->name != nullptr; });
    QStringList expected, actual, problems;
    for (const FormSlot* r : rows)
        expected << slotLine(text(r->name), text(r->binding), text(r->kind), text(r->caption), text(r->mirror), text(r->state));
    int grouped = 0, masked = 0, fullLists = 0;
    QSet<int> groups;
    for (const Member& m : l.members) {
        masked += m.inputMask.isEmpty() ? 0 : 1;
        fullLists += (m.kind == MemberKind::Cbolbl || m.kind == MemberKind::Cbo) && !m.values.startsWith(QLatin1Char(',')) ? 1 : 0;
        if (m.group != 0) {
            ++grouped;
            groups << m.group;
        }
        if (!m.isBound())
            continue;
        actual << slotLine(named ? m.name : QString(), m.binding, slotWord(m.kind), m.caption, m.mirrorField, stateOf(l, m));
        const bool twice = std::count_if(l.members.cbegin(), l.members.cend(), [&](const Member& o) { return o.binding == m.binding; }) > 1;
        if (m.boundTwice != twice)
            problems << QStringLiteral("%1: zweifach gebunden %2 statt %3").arg(m.name).arg(m.boundTwice).arg(twice);
    }
    if (grouped != form->grouped || groups.size() != form->groups)
        problems << QStringLiteral("%1 Kästchen in %2 Gruppen statt %3 in %4").arg(grouped).arg(groups.size()).arg(form->grouped).arg(form->groups);
    if (masked != form->masked)
        problems << QStringLiteral("%1 Eingabemasken statt %2").arg(masked).arg(form->masked);
    if (fullLists != form->fullLists)
        problems << QStringLiteral("%1 Listen ohne leeren ersten Eintrag statt %2").arg(fullLists).arg(form->fullLists);
    const QString lines = linesDiffer(expected, actual);
    if (!lines.isEmpty())
        problems.prepend(lines);
    return problems.join(QLatin1Char('\n'));
}

// Notes we worded where the paper form gives only their sense.
inline bool wordedByUs(const Member& m) { return m.kind == MemberKind::Lbl && m.note.startsWith(QLatin1String("Wortlaut")); }

// Every fixed text exactly as often, and on the members, as the label table lists it, and no
// other; the members marked ours are those listed as ours; the notes we worded as many as the
// form row says.
inline QString labelProblems(const Layout& l)
{
    const QList<const FormLabel*> rows = rowsFor<FormLabel>(kFormLabels, l.name);
    const FormRow* form = rowFor<FormRow>(kForms, l.name);
    if (rows.isEmpty() || !form)
        return QStringLiteral("keine Zeile in der Tabelle der festen Texte oder der Formulare");
    QMap<QString, int> expected, actual;
    QMap<QString, QStringList> expectedNames, actualNames;
    for (const FormLabel* r : rows) {
        if (!r->caption)
            continue;  // the form has no fixed text
        expected[text(r->caption)] += r->count;
        expectedNames[text(r->caption)] += text(r->names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    QStringList ours, listedOurs, problems;
    int worded = 0;
    for (const Member& m : l.members) {
        if (m.ours)
            ours << m.name;
        else if (wordedByUs(m))
            ++worded;
        else if (m.kind == MemberKind::Lbl) {
            ++actual[m.caption];
            actualNames[m.caption] << m.name;
        }
    }
    for (const OursLabel& o : kOursLabels)
        if (l.name == QLatin1String(o.layout))
            listedOurs += QString::fromUtf8(o.names).split(QLatin1Char(' '));
    ours.sort();
    listedOurs.sort();
    const QString counts = countsDiffer(expected, actual);
    if (!counts.isEmpty())
        problems << counts;
    for (auto it = expectedNames.begin(); it != expectedNames.end(); ++it) {
        QStringList want = it.value(), have = actualNames.value(it.key());
        want.sort();
        have.sort();
        if (want != have)
            problems << QStringLiteral("„%1“ auf %2 statt %3").arg(it.key(), have.join(QLatin1Char(' ')), want.join(QLatin1Char(' ')));
    }
    if (ours != listedOurs)
        problems << QStringLiteral("eigene Beschriftungen %1 statt %2").arg(ours.join(QLatin1Char(' ')), listedOurs.join(QLatin1Char(' ')));
    if (worded != form->worded)
        problems << QStringLiteral("%1 von uns formulierte Hinweise statt %2").arg(worded).arg(form->worded);
    return problems.join(QLatin1Char('\n'));
}

// Whether a member is what a drawing row's text describes.
inline bool drawingMatches(const Member& m, const QString& what)
{
    if (what == QLatin1String("upright"))
        return m.kind == MemberKind::Lbl && m.rotation == 90;
    if (what == QLatin1String("wrapped"))
        return m.kind == MemberKind::Lbl && m.wordWrap;
    if (what == QLatin1String("line"))
        return m.kind == MemberKind::Line;
    if (what.startsWith(QLatin1String("picture")))
        return m.kind == MemberKind::Img && (what == QLatin1String("picture") || m.picture == what.mid(8));
    const QString kind = what.section(QLatin1Char(' '), 0, 0);
    if ((kind == QLatin1String("frame") && m.kind != MemberKind::Shp) || (kind == QLatin1String("shape") && m.kind != MemberKind::Shape)
        || (kind != QLatin1String("frame") && kind != QLatin1String("shape")))
        return false;
    const QColor titled(255, 255, 225);
    bool titleAsked = false;
    QString rest = what.section(QLatin1Char(' '), 1);
    while (!rest.isEmpty()) {
        if (rest.startsWith(QLatin1String("title="))) {
            titleAsked = true;
            if (m.labelCaption != rest.mid(6))
                return false;
            break;
        }
        const QString t = rest.section(QLatin1Char(' '), 0, 0);
        rest = rest.section(QLatin1Char(' '), 1);
        const bool ok = t == QLatin1String("titled")           ? m.labelBackColor == titled
                        : t == QLatin1String("plain")          ? m.labelBackColor != titled
                        : t == QLatin1String("filled")         ? m.fillStyle.value_or(1) == 0
                        : t == QLatin1String("open")           ? m.fillStyle.value_or(1) != 0
                        : t == QLatin1String("border=default") ? !m.border.has_value()
                        : t.startsWith(QLatin1String("border=")) ? m.border == t.mid(7).toInt()
                        : t.startsWith(QLatin1String("curved=")) ? m.curvature == t.mid(7).toInt()
                                                                 : false;
        if (!ok)
            return false;
    }
    // A frame's title is a label of its own: a row with conditions and no title counts untitled frames only.
    return titleAsked || !what.contains(QLatin1Char(' ')) || m.labelCaption.isEmpty();
}

// Every drawing row of the layout (totals of frames, shapes, lines, upright and wrapping headings
// and pictures required), its pages, the page markers ("2. Seite", "Seite 2") at the top of their pages, and
// no page inside an outer frame leaving more empty below its sections than the form row allows.
inline QString drawingProblems(const Layout& l)
{
    const QList<const FormDrawing*> rows = rowsFor<FormDrawing>(kFormDrawings, l.name);
    const FormRow* form = rowFor<FormRow>(kForms, l.name);
    if (!form)
        return QStringLiteral("keine Zeile in der Tabelle der Formulare");
    QStringList problems;
    for (const char* total : {"frame", "shape", "line", "upright", "wrapped", "picture"})
        if (std::none_of(rows.begin(), rows.end(), [&](const FormDrawing* r) { return qstrcmp(r->what, total) == 0; }))
            problems << QStringLiteral("keine Zeile „%1“").arg(QLatin1String(total));
    for (const FormDrawing* r : rows) {
        const QString what = text(r->what);
        QStringList names;
        for (const Member& m : l.members)
            if (drawingMatches(m, what))
                names << m.name;
        QStringList want = text(r->names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        names.sort();
        want.sort();
        if (names.size() != r->count || (r->names && names != want))
            problems << QStringLiteral("„%1“: %2 (%3) statt %4 (%5)").arg(what).arg(names.size()).arg(names.join(QLatin1Char(' '))).arg(r->count).arg(want.join(QLatin1Char(' ')));
    }
    if (l.pages != form->pages)
        problems << QStringLiteral("%1 Seiten statt %2").arg(l.pages).arg(form->pages);
    static const QRegularExpression marker(QStringLiteral("^\\s*(?:(\\d+)\\. Seite|Seite (\\d+))\\s*$"));
    for (const Member& m : l.members) {
        const QRegularExpressionMatch hit = marker.match(m.caption);
        if (m.kind != MemberKind::Lbl || !hit.hasMatch())
            continue;
        const int page = QString(hit.captured(1) + hit.captured(2)).toInt();
        if (m.at.page != page)
            problems << QStringLiteral("„%1“ auf Seite %2").arg(m.caption).arg(m.at.page);
        for (const Member& o : l.members)
            if (o.at.page == page && o.at.rect.top() < m.at.rect.top() - 0.01)
                problems << QStringLiteral("%1 steht auf Seite %2 über „%3“").arg(o.name).arg(page).arg(m.caption);
    }
    bool outerFrame = false;
    for (int page = 1; page <= l.pages; ++page) {
        double frameBottom = 0, sectionsBottom = 0;
        for (const Member& m : l.members) {
            if (m.at.page != page)
                continue;
            if (m.kind == MemberKind::Shp && m.at.rect.height() > 250)
                frameBottom = std::max(frameBottom, m.at.rect.bottom());
            else
                sectionsBottom = std::max(sectionsBottom, m.at.rect.bottom());
        }
        outerFrame = outerFrame || frameBottom > 0;
        if (frameBottom > 0 && frameBottom - sectionsBottom > form->bottomGap)
            problems << QStringLiteral("Seite %1 lässt %2 mm frei").arg(page).arg(frameBottom - sectionsBottom);
    }
    if (outerFrame != (form->bottomGap >= 0))
        problems << QStringLiteral("äußerer Rahmen %1 statt %2").arg(outerFrame).arg(form->bottomGap >= 0);
    return problems.join(QLatin1Char('\n'));
}

// The standard picture of each picker's role.
inline QString pickerPicture(PickerRole role)
{
    switch (role) {
    case PickerRole::Customer:
    case PickerRole::Landowner: return QStringLiteral("people_kunden16.png");
    case PickerRole::GridOperator: return QStringLiteral("people_sonstige16.png");
    case PickerRole::Installer:
    case PickerRole::InstallerMain: return QStringLiteral("bob_klein.png");
    default: return {};
    }
}

// The layout's buttons against its picker rows: name, role, caption, Tab, wrapping and picture
// position, and the standard picture of the role; no button Tab skips is in the Tab walk.
inline QString buttonProblems(const Layout& l)
{
    const QList<const FormPicker*> rows = rowsFor<FormPicker>(kFormPickers, l.name);
    if (rows.isEmpty())
        return QStringLiteral("keine Zeile in der Tabelle der Auswahlknöpfe");
    const auto line = [](const QString& name, const QString& role, const QString& caption, bool tab, bool wrap, int position) {
        return QStringLiteral("%1 %2 „%3“ %4%5 Bild %6").arg(name, role, caption, tab ? QStringLiteral("Tab") : QStringLiteral("ohne Tab"),
                                                           wrap ? QStringLiteral(" umbrochen") : QString()).arg(position);
    };
    QStringList expected, actual, problems;
    for (const FormPicker* r : rows)
        if (r->member)
            expected << line(text(r->member), text(r->role), text(r->caption), r->tabStop, r->wordWrap, r->picturePosition);
    for (const Member& m : l.members) {
        if (m.kind != MemberKind::Cmd)
            continue;
        actual << line(m.name, pickerName(m.picker), m.caption, m.tabStop, m.wordWrap, m.picturePosition);
        if (m.picture != pickerPicture(m.picker))
            problems << QStringLiteral("%1 zeigt %2").arg(m.name, m.picture);
    }
    for (const Member* m : l.tabSequence())
        if (!m->tabStop)
            problems << QStringLiteral("%1 liegt im Tab-Weg").arg(m->name);
    const QString lines = linesDiffer(expected, actual);
    if (!lines.isEmpty())
        problems.prepend(lines);
    return problems.join(QLatin1Char('\n'));
}

} // namespace talvika::test
