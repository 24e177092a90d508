#pragma once
// Helpers of the tests of what single forms do in their windows and on paper: a compiled form
// by catalogue number, its window over a sample project, scripted pickers, and small readers
// of combos, tab steps, check-box clicks and printed pages.
#include "layoutproject.h"

#include "engine.h"
#include "formwindow.h"
#include "layout.h"
#include "painter.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace talvika::test {

// The operator form with catalogue number n; a missing one stops the test run.
inline const Layout& formLayout(int n)
{
    const Layout* l = layoutByName(QStringLiteral("conindividual_%1").arg(n));
    if (!l)
        qFatal("layout conindividual_%d missing", n);
    return *l;
}

// A slot name of a family with its three-digit number: ("LOG", 7) is "LOG007".
inline QString slotOf(const char* family, int number)
{
    return QStringLiteral("%1%2").arg(QLatin1String(family)).arg(number, 3, 10, QLatin1Char('0'));
}

// The first member of a layout bound to a field, or a name no member has.
inline QString memberBoundTo(const Layout& l, const QString& binding)
{
    const QStringList binders = bindersOf(l, binding);
    return binders.isEmpty() ? QStringLiteral("<nothing bound to %1>").arg(binding) : binders.first();
}

// Form n's window over the project's current record of that form, refreshed once.
inline std::unique_ptr<FormWindow> openForm(Project& p, int n, bool withHeader = false)
{
    const FormWindowInfo* info = formWindowInfo(n);
    auto w = std::make_unique<FormWindow>(*info, &p.s, withHeader ? info->text : QString());
    w->Refresh();
    return w;
}

// Answers every picker a form opens while it lives, then puts the usual picker back.
class PickerScript {
public:
    using Answer = std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)>;
    explicit PickerScript(Answer answer) : m_saved(LayoutView::pickerOpener) { LayoutView::pickerOpener = std::move(answer); }
    ~PickerScript() { LayoutView::pickerOpener = m_saved; }
    PickerScript(const PickerScript&) = delete;
    PickerScript& operator=(const PickerScript&) = delete;

private:
    Answer m_saved;
};

// A picker closed without "Übernehmen": it hands back what it was given.
inline QVariantMap cancelled(PickerRole, const QVariantMap& param, QWidget*) { return param; }

// A click into the box of a captioned or a bare check box, where its square is.
inline void tick(QWidget* view, const QString& name)
{
    chk* box = boxOf(view, name);
    QVERIFY2(box, qPrintable(name));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
}

// The combo of a captioned combo member.
inline cbo* comboOf(QWidget* view, const QString& name)
{
    auto* c = view->findChild<cbolbl*>(name);
    return c ? c->Cbo1 : nullptr;
}

inline QStringList itemsOf(const cbo* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Chosen as a user chooses: the item made current and activated.
inline void choose(cbo* box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

inline void choose(cbo* box, const QString& item)
{
    const int i = box->findText(item);
    QVERIFY2(i >= 0, qPrintable(item));
    choose(box, i);
}

// The next widget the Tab key reaches from w.
inline QWidget* tabAfter(QWidget* w)
{
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

inline bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// Form n printed from the project into dir; the check fails when the printer reports a fault.
inline QString printForm(Project& p, int n, const QTemporaryDir& dir, PaintResult* result = nullptr)
{
    const QString pdf = dir.filePath(QStringLiteral("INDIVIDUAL_%1.pdf").arg(n));
    const PaintResult r = writeLayoutPdf(formLayout(n), p.s, pdf);
    if (result)
        *result = r;
    if (!r.ok)
        qWarning("form %d not printed: %s", n, qPrintable(r.message()));
    return r.ok ? pdf : QString();
}

} // namespace talvika::test
