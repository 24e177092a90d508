#pragma once
// Helpers of the operator-form tests: a compiled layout by catalogue number and the checks of
// slot tables and pickers against it.
#include "controls.h"
#include "engine.h"
#include "layout.h"
#include "layoutproject.h"

#include <QMap>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace talvika::test {

inline const Layout* form(int n) { return layoutByName(QStringLiteral("conindividual_%1").arg(n)); }

// One line per bound control of a slot table: "binding | kind | „caption“", for form n.
template <class Row, std::size_t N>
QStringList expectedSlots(const Row (&rows)[N], int n)
{
    QStringList out;
    for (const Row& r : rows)
        if (r.form == n)
            out << QStringLiteral("%1 | %2 | „%3“").arg(QString::fromUtf8(r.binding), QString::fromUtf8(r.kind), QString::fromUtf8(r.caption));
    return out;
}

// What differs between a slot table and the layout, and every bound control whose edit state is
// wrong: customer, grid operator, installer, computed texts and the fields in shownOnly are shown
// only, everything else is edited. Empty when all agree.
inline QString slotProblems(const Layout& l, QStringList expected, const QStringList& shownOnly = {})
{
    QStringList actual, wrongState;
    for (const Member& m : l.members) {
        if (!m.isBound())
            continue;
        actual << QStringLiteral("%1 | %2 | „%3“").arg(m.binding, slotKind(m.kind), m.caption);
        const bool display = m.isComputed() || QStringList{"KV", "KP", "INST"}.contains(m.bindingTable()) || shownOnly.contains(m.binding);
        if (display != (m.edStatus.value_or(1) == -1))
            wrongState << m.name;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    QStringList missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    if (missing.isEmpty() && extra.isEmpty() && wrongState.isEmpty())
        return {};
    return QStringLiteral("fehlt:\n  %1\nzu viel:\n  %2\nBearbeitungsstand falsch: %3")
        .arg(missing.join("\n  "), extra.join("\n  "), wrongState.join(", "));
}

// The picker buttons of a layout, by name, each checked against its standard caption, picture
// and role; a button that Tab skips is named in skipped. Empty when all agree.
inline QString pickerProblems(const Layout& l, QStringList expected, const QStringList& skipped = {})
{
    const QMap<QString, QPair<QString, PickerRole>> standard = {
        {"cmdFilter", {"Kunde auswählen", PickerRole::Customer}},
        {"Cmd1", {"NB auswählen", PickerRole::GridOperator}},
        {"Cmd2", {"Installateur auswählen", PickerRole::Installer}},
        {"Cmd3", {"Aus Kunde auswählen", PickerRole::Landowner}},
    };
    const QMap<PickerRole, QString> pictures = {{PickerRole::Customer, "people_kunden16.png"},
                                                {PickerRole::GridOperator, "people_sonstige16.png"},
                                                {PickerRole::Installer, "bob_klein.png"},
                                                {PickerRole::Landowner, "people_kunden16.png"}};
    QStringList found, wrong;
    for (const Member& m : l.members) {
        if (m.kind != MemberKind::Cmd)
            continue;
        found << m.name;
        if (m.caption != standard.value(m.name).first || m.picker != standard.value(m.name).second
            || m.picture != pictures.value(m.picker) || m.tabStop == skipped.contains(m.name))
            wrong << m.name;
    }
    found.sort();
    expected.sort();
    if (found == expected && wrong.isEmpty())
        return {};
    return QStringLiteral("Schaltflächen %1 statt %2; abweichend: %3").arg(found.join(", "), expected.join(", "), wrong.join(", "));
}

// What a slot table lists for form n against what the layout binds, as "binding | kind | caption"
// lines; empty when both agree.
template <class Rows>
QString slotMismatch(const Rows& rows, int n, const Layout& l)
{
    QStringList expected, actual;
    for (const auto& r : rows)
        if (r.form == n)
            expected << QStringLiteral("%1 | %2 | „%3“").arg(QString::fromUtf8(r.binding), QString::fromUtf8(r.kind),
                                                           QString::fromUtf8(r.caption));
    for (const Member& m : l.members)
        if (m.isBound())
            actual << QStringLiteral("%1 | %2 | „%3“").arg(m.binding, slotKind(m.kind), m.caption);
    return linesDiffer(expected, actual);
}

// Each fixed text exactly as often as the table lists it for form n, and no other; empty when so.
template <class Rows>
QString labelMismatch(const Rows& rows, int n, const Layout& l)
{
    QMap<QString, int> expected, actual;
    for (const auto& r : rows)
        if (r.form == n)
            expected[QString::fromUtf8(r.caption)] += r.count;
    for (const Member& m : l.members)
        if (m.kind == MemberKind::Lbl && !m.ours)
            ++actual[m.caption];
    return countsDiffer(expected, actual);
}

// One line of a slot table as the comparisons write it.
inline QString bindingLine(const QString& binding, const QString& kind, const QString& caption)
{
    return QStringLiteral("%1 | %2 | „%3“").arg(binding, kind, caption);
}

// Every bound member as "binding | kind | „caption“" against the table's lines; empty when they agree.
inline QString bindingsDiffer(const Layout& l, const QStringList& expected)
{
    QStringList actual;
    for (const Member& m : l.members)
        if (m.isBound())
            actual << bindingLine(m.binding, slotKind(m.kind), m.caption);
    return linesDiffer(expected, actual);
}

// How often each fixed text stands as a label against the table's counts; empty when they agree.
inline QString labelsDiffer(const Layout& l, const QMap<QString, int>& expected)
{
    QMap<QString, int> actual;
    for (const Member& m : l.members)
        if (m.kind == MemberKind::Lbl && !m.ours)
            ++actual[m.caption];
    return countsDiffer(expected, actual);
}

} // namespace talvika::test
