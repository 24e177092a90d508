#pragma once
// What the tests of the operator forms share: finding a form's members by what they bind,
// comparing a form's bound controls and fixed texts with its slot table, and reading one page
// of a printed PDF back.
#include "layoutproject.h"

#include "engine.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace talvika::test {

inline const Layout* form(int n) { return layoutByName(QStringLiteral("conindividual_%1").arg(n)); }

// The kind a slot table names for a member.
inline QString kindOf(MemberKind k)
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

inline QString pageText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput());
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
            actual << QStringLiteral("%1 | %2 | „%3“").arg(m.binding, kindOf(m.kind), m.caption);
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    QStringList missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    if (missing.isEmpty() && extra.isEmpty())
        return {};
    return QStringLiteral("fehlt:\n  %1\nzu viel:\n  %2").arg(missing.join("\n  "), extra.join("\n  "));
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
