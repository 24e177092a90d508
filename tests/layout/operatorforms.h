#pragma once
// What the operator-form tests share: a member kind as the slot tables name it, the members
// that bind a field, a member's text box, and a layout held against its slot and label tables.
#include "controls.h"
#include "layout.h"

#include <QMap>
#include <QSet>
#include <QWidget>
#include <algorithm>

namespace talvika::test {

inline QString slotKind(MemberKind k)
{
    switch (k) {
    case MemberKind::Chklbl:
    case MemberKind::Chk: return QStringLiteral("check");
    case MemberKind::Txtlbl:
    case MemberKind::Txt: return QStringLiteral("text");
    case MemberKind::Cbolbl:
    case MemberKind::Cbo: return QStringLiteral("combo");
    case MemberKind::Edt: return QStringLiteral("memo");
    default: return kindName(k);
    }
}

// The members that bind one field, in stored order.
inline QStringList bindersOf(const Layout& l, const QString& binding)
{
    QStringList out;
    for (const Member& m : l.members)
        if (m.binding == binding)
            out << m.name;
    return out;
}

inline txt* boxNamed(QWidget* view, const QString& name)
{
    if (auto* t = view->findChild<txtlbl*>(name))
        return t->Txt1;
    return view->findChild<txt*>(name);
}

inline QString bindingLine(const QString& binding, const QString& kind, const QString& caption)
{
    return QStringLiteral("%1 | %2 | „%3“").arg(binding, kind, caption);
}

// Every bound member as "binding | kind | „caption“" against the table's lines; empty when they agree.
inline QString bindingsDiffer(const Layout& l, QStringList expected)
{
    QStringList actual;
    for (const Member& m : l.members)
        if (m.isBound())
            actual << bindingLine(m.binding, slotKind(m.kind), m.caption);
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    QStringList missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    if (missing.isEmpty() && extra.isEmpty())
        return {};
    return QStringLiteral("fehlt:\n  %1\nzu viel:\n  %2").arg(missing.join("\n  "), extra.join("\n  "));
}

// How often each fixed text stands as a label against the table's counts; empty when they agree.
inline QString labelsDiffer(const Layout& l, const QMap<QString, int>& expected)
{
    QMap<QString, int> actual;
    for (const Member& m : l.members)
        if (m.kind == MemberKind::Lbl)
            ++actual[m.caption];
    QStringList wrong;
    for (const QString& caption : QSet<QString>(expected.keyBegin(), expected.keyEnd()) + QSet<QString>(actual.keyBegin(), actual.keyEnd()))
        if (expected.value(caption) != actual.value(caption))
            wrong << QStringLiteral("„%1“: %2 statt %3").arg(caption).arg(actual.value(caption)).arg(expected.value(caption));
    wrong.sort();
    return wrong.join(QLatin1Char('\n'));
}

} // namespace talvika::test
