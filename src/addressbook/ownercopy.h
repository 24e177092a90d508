#pragma once
// "Aus Kunde auswählen": the project's owner (landowner) fields taken from a customer.
// The project form and the operator-form layouts copy the same eight fields.

#include <QVariantMap>
#include <optional>

namespace talvika {

class DataSession;

// The owner fields of PJ (GRUNDNAME, GRUNDSTRASSE, GRUNDPLZ, GRUNDORT, GRUNDLAND, GRUNDTEL,
// GRUNDFAX, GRUNDMOBIL) filled from the customer with that key, read straight from the
// table so that no cursor of the session moves. nullopt when no customer has the key.
// GRUNDMAIL and REGISTER are not among them: the customer's mail and register stay his.
std::optional<QVariantMap> ownerFieldsFromCustomer(DataSession& session, qint64 customerKey);

} // namespace talvika
