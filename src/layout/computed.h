#pragma once
// The closed registry of texts a layout may show that no field holds: a binding
// "=id" names one of them. Each is built afresh from the session's current records;
// every part is trimmed and the separators stay also without a record.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace talvika {

class DataSession;

// The ids in the order of the registry.
const QStringList& computedTextIds();
bool isComputedTextId(const QString& id);
// The table whose fields the text is built from ("KV" or "PJ").
QString computedTextTable(const QString& id);
QString computedText(const QString& id, const DataSession& session);

// The value a binding shows: a field of the session's current record, a property of
// goApp's objects or a computed text. Never evaluated as code.
QVariant bindingValue(const QString& binding, const DataSession& session);

} // namespace talvika
