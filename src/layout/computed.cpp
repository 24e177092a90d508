#include "computed.h"

#include "datasession.h"
#include "oapp.h"

namespace talvika {

namespace {

struct ComputedText {
    const char* id;
    const char* table;
    QStringList fields;
    const char* separator;
};

const QList<ComputedText>& registry()
{
    static const QList<ComputedText> r = {
        {"kunde_name", "KV", {QStringLiteral("NACHNAME"), QStringLiteral("VORNAME")}, ", "},
        {"kunde_firma", "KV", {QStringLiteral("NAMEFIRMA")}, ""},
        {"kunde_tel_fax_mail", "KV", {QStringLiteral("TEL"), QStringLiteral("FAX"), QStringLiteral("MAIL")}, ","},
        {"kunde_tel_fax", "KV", {QStringLiteral("TEL"), QStringLiteral("FAX")}, ","},
        {"kunde_tel_mail", "KV", {QStringLiteral("TEL"), QStringLiteral("MAIL")}, ","},
        {"kunde_tel", "KV", {QStringLiteral("TEL")}, ""},
        {"kunde_fax", "KV", {QStringLiteral("FAX")}, ""},
        {"grund_tel_fax", "PJ", {QStringLiteral("GRUNDTEL"), QStringLiteral("GRUNDFAX")}, ","},
    };
    return r;
}

const ComputedText* find(const QString& id)
{
    for (const ComputedText& t : registry())
        if (id == QLatin1String(t.id))
            return &t;
    return nullptr;
}

} // namespace

const QStringList& computedTextIds()
{
    static const QStringList ids = [] {
        QStringList l;
        for (const ComputedText& t : registry())
            l << QString::fromLatin1(t.id);
        return l;
    }();
    return ids;
}

bool isComputedTextId(const QString& id) { return find(id) != nullptr; }

QString computedTextTable(const QString& id)
{
    const ComputedText* t = find(id);
    return t ? QString::fromLatin1(t->table) : QString();
}

QString computedText(const QString& id, const DataSession& session)
{
    const ComputedText* t = find(id);
    if (!t)
        return {};
    Cursor* c = session.cursor(QString::fromLatin1(t->table));
    QStringList parts;
    for (const QString& f : t->fields)
        parts << (c && !c->eof() ? c->value(f).toString().trimmed() : QString());
    return parts.join(QString::fromLatin1(t->separator));
}

QVariant bindingValue(const QString& binding, const DataSession& session)
{
    if (binding.startsWith(QLatin1Char('=')))
        return computedText(binding.mid(1), session);
    const QStringList p = binding.split(QLatin1Char('.'));
    if (p.size() == 3 && p[0].compare(QLatin1String("goApp"), Qt::CaseInsensitive) == 0)
        return goApp ? goApp->objectValue(p[1], p[2]) : QVariant();
    if (p.size() != 2)
        return {};
    Cursor* c = session.cursor(p[0]);
    return c && !c->eof() ? c->value(p[1]) : QVariant();
}

} // namespace talvika
