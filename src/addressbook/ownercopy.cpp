#include "ownercopy.h"

#include "datasession.h"

namespace talvika {

std::optional<QVariantMap> ownerFieldsFromCustomer(DataSession& session, qint64 customerKey)
{
    if (customerKey == 0)
        return std::nullopt;
    // A query cursor of its own: the shared KV cursor stays on the project's customer.
    const QString alias = QStringLiteral("Ans_Grundbesitzer");
    const QString selected = session.selectedAlias();
    Cursor* c = session.query(alias,
                              QStringLiteral("SELECT NACHNAME, VORNAME, STRASSE, PLZ_ORT, ORT, LAND, TEL, FAX, MOBIL "
                                             "FROM main.KV WHERE \"_DELETED\" = 0 AND RECNO = ?"),
                              {customerKey});
    if (!c) {
        session.select(selected);
        return std::nullopt;
    }
    std::optional<QVariantMap> out;
    if (c->goTop() && !c->eof()) {
        const auto text = [c](const char* field) { return c->value(QString::fromLatin1(field)).toString(); };
        const QString name = text("NACHNAME").trimmed() + QStringLiteral(", ") + text("VORNAME").trimmed();
        out = QVariantMap{{QStringLiteral("GRUNDNAME"), name.left(40)},
                          {QStringLiteral("GRUNDSTRASSE"), text("STRASSE")},
                          {QStringLiteral("GRUNDPLZ"), text("PLZ_ORT")},
                          {QStringLiteral("GRUNDORT"), text("ORT")},
                          {QStringLiteral("GRUNDLAND"), text("LAND")},
                          {QStringLiteral("GRUNDTEL"), text("TEL")},
                          {QStringLiteral("GRUNDFAX"), text("FAX")},
                          {QStringLiteral("GRUNDMOBIL"), text("MOBIL")}};
    }
    session.close(alias);
    // A query selects its result; the caller's table is selected again.
    session.select(selected);
    return out;
}

} // namespace talvika
