#pragma once
// A project on a real database for the layout tests: customer, grid operator, installer and
// the project, related as the project form relates them, and small helpers that read and type
// into a layout's controls and read a printed PDF back.
#include "pdftext.h"
#include "testapp.h"

#include "controls.h"
#include "database.h"
#include "engine.h"
#include "formwindow.h"
#include "layout.h"

#include <QMap>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <QTest>

namespace talvika::test {

struct Project : talvika::test::TestApp {
    DataSession s{app->database(), CompareMode::Exact};
    int kv = 0, kp = 0, inst = 0, pj = 0;

    int add(const QString& alias, QVariantMap values)
    {
        Cursor* c = s.cursor(alias);
        const QString keyField = tableDef(c->sourceName())->keyField;
        const int key = app->NeueNr(c->sourceName(), keyField);
        values.insert(keyField, key);
        c->appendBlank();
        c->replaceAll(values);
        if (c->buffering() != Buffering::None)
            c->commit();
        return key;
    }

    explicit Project(const QString& firstName = QStringLiteral("Erika"))
    {
        s.openTable("KV", {}, Buffering::Table, "RECNO");
        s.openTable("KP", {}, Buffering::Table, "RECNO");
        s.openTable("INST", {}, Buffering::Table, "IN_KNUEPF");
        s.openTable("PJ", {}, Buffering::Table);
        s.openTable("INDI", {}, Buffering::None, "ID");
        kv = add("KV", {{"NACHNAME", "Musterfrau"}, {"VORNAME", firstName}, {"STRASSE", "Lindenweg 3"},
                        {"PLZ_ORT", "70173"}, {"ORT", "Stuttgart"}, {"TEL", "0711 123"}, {"LAND", "Deutschland"},
                        {"FAX", "0711 124"}, {"MOBIL", "0170 99"}, {"MAIL", "erika@example.de"}});
        kp = add("KP", {{"FIRMA1", "Netze Süd GmbH"}, {"STRASSE", "Netzstraße 1"}, {"PLZ_ORT", "70000"},
                        {"ORT", "Netzstadt"}, {"TYP", 1}});
        inst = add("INST", {{"NAME", "Elektro Blitz"}, {"STRASSE", "Kabelgasse 9"}, {"PLZ_ORT", "71000"},
                            {"ORT", "Voltheim"}, {"EVU", "Netze Süd"}, {"AUSWEIS", "A-4711"}});
        pj = add("PJ", {{"KV_KNUEPF", kv}, {"KP_KNUEPF", kp}, {"OBJEKTSTRASSE", "Baustraße 12"},
                        {"GRUNDNAME", "Altbesitz"}, {"GRUNDMAIL", "alt@example.de"}});
        s.setRelation("PJ", "KV_KNUEPF", "KV", "RECNO");
        s.setRelation("PJ", "KP_KNUEPF", "KP", "RECNO");
        s.setRelation("INDI", "ID_INST", "INST", "IN_KNUEPF");
        s.cursor("PJ")->goTop();
    }

    // The project's record of form idForm (-2, -3: the standard forms), made and made current.
    int form(int idForm, int installer = 0)
    {
        const int id = add("INDI", {{"ID_PROJ", pj}, {"ID_FORM", idForm}, {"ID_INST", installer}});
        s.cursor("INDI")->seek(id, "ID");
        s.select("INDI");
        return id;
    }
    QVariant indi(const QString& field) const { return s.cursor("INDI")->value(field); }
};

inline QString textOf(QWidget* view, const QString& member)
{
    QWidget* w = view->findChild<QWidget*>(member);
    if (auto* t = qobject_cast<txtlbl*>(w))
        return t->Txt1->text();
    if (auto* t = qobject_cast<txt*>(w))
        return t->text();
    if (auto* c = qobject_cast<cbolbl*>(w))
        return c->Cbo1->currentText();
    return QStringLiteral("<no member %1>").arg(member);
}

inline chk* boxOf(QWidget* view, const QString& member)
{
    auto* c = view->findChild<chklbl*>(member);
    return c ? c->Chk1 : view->findChild<chk*>(member);
}

inline void type(txt* box, const QString& text)
{
    box->window()->show();  // a box only takes what was typed while the user can see it
    box->setFocus();
    box->selectAll();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    box->clearFocus();
    Q_EMIT box->editingFinished();
}

// What a layout's member shows, for slot tables: check, text, combo, memo or the kind's name.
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

// The text box of a captioned or a bare text member.
inline txt* boxNamed(QWidget* view, const QString& name)
{
    if (auto* t = view->findChild<txtlbl*>(name))
        return t->Txt1;
    return view->findChild<txt*>(name);
}

// One page of a PDF as text.
inline QString pageText(const QString& pdf, int page) { return pdfText(pdf, page); }

// What two lists of table lines differ by, as a message; empty when they hold the same lines.
inline QString linesDiffer(QStringList expected, QStringList actual)
{
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    QStringList missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    if (missing.isEmpty() && extra.isEmpty())
        return {};
    return QStringLiteral("fehlt:\n  %1\nzu viel:\n  %2").arg(missing.join("\n  "), extra.join("\n  "));
}

// Captions counted twice, as a message of every caption whose counts differ; empty when none does.
inline QString countsDiffer(const QMap<QString, int>& expected, const QMap<QString, int>& actual)
{
    QStringList wrong;
    QSet<QString> captions(expected.keyBegin(), expected.keyEnd());
    captions += QSet<QString>(actual.keyBegin(), actual.keyEnd());
    for (const QString& caption : captions)
        if (expected.value(caption) != actual.value(caption))
            wrong << QStringLiteral("„%1“: %2 statt %3").arg(caption).arg(actual.value(caption)).arg(expected.value(caption));
    wrong.sort();
    return wrong.join(QLatin1Char('\n'));
}

} // namespace talvika::test
