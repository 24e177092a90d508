#include "cursor.h"
#include "database.h"
#include "datasession.h"
#include "germankey.h"
#include "values.h"

#include <QDate>
#include <algorithm>
#include <limits>
#include <utility>

namespace talvika {

namespace {

constexpr int kCacheLimit = 4096;

QString shownValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("ja") : QStringLiteral("nein");
    return v.toString();
}

// The optimistic check of the compared fields: each still holds what this workstation read.
// The stored value is compared with the value as read, byte for byte, so that a value another
// tool wrote in a form of its own (bytes that are no UTF-8, a trailing NUL, 17.05.1980, 12,5)
// still matches; only where it is unknown does the typed value read stand in.
void appendGuards(const QList<FieldDef>& fields, const Cursor::BufferedRow& row, const QList<int>& compared, QStringList& terms,
                  QVariantList& params)
{
    const bool raw = row.raw.size() == row.orig.size();
    for (int i : compared) {
        const FieldDef& f = fields[i];
        if (raw) {
            terms << QStringLiteral("%1 IS ?").arg(quoteIdent(f.name));
            params << row.raw[i];
        } else {
            terms << (f.type == FieldType::Text ? QStringLiteral("rtrim(%1) IS ?") : QStringLiteral("%1 IS ?")).arg(quoteIdent(f.name));
            params << toSql(f, row.orig[i]);
        }
    }
}

// Fields of a stored row that the buffer changed (computed columns never count).
QList<int> changedFields(const QList<FieldDef>& fields, const Cursor::BufferedRow& row, int count)
{
    QList<int> changed;
    for (int i = 0; i < count; ++i)
        if (fields[i].updatable && !sameValue(fields[i], row.orig[i], row.cur[i]))
            changed << i;
    return changed;
}

// A buffered row on its way back into the stored row of its base table.
struct RowWrite {
    Database& db;
    const TableDef& table;
    const QList<FieldDef>& fields;  // the cursor's: the table's fields first, in its order
    const Cursor::BufferedRow& row;
    QList<int> changed;
    QList<int> compared;  // the changed fields and the key
    QString where;        // finds the stored row
    QVariantList params;

    RowWrite(Database& d, const TableDef& t, const QList<FieldDef>& f, const Cursor::BufferedRow& r, const QString& keyField)
        : db(d), table(t), fields(f), row(r), changed(changedFields(f, r, int(t.fields.size()))), compared(changed)
    {
        const int k = t.fieldIndex(keyField);
        if (k >= 0 && !compared.contains(k))
            compared.prepend(k);
    }

    // Stores the changed fields, or the deletion mark, on the optimistic check; then the row's
    // sort keys are computed from the row as stored, as another workstation may have changed
    // the other source field of a key meanwhile. ids gets the rows written: none on a conflict.
    bool store(const QString& alias, CommitResult& result, QList<qint64>& ids) const
    {
        SqliteConnection& conn = db.connection();
        QStringList sets;
        QVariantList values;
        if (row.isDeleted) {
            sets << QStringLiteral("\"_DELETED\" = 1");
        } else {
            for (int i : changed) {
                sets << quoteIdent(fields[i].name) + QStringLiteral(" = ?");
                values << toSql(fields[i], row.cur[i]);
            }
        }
        QStringList terms{QStringLiteral("\"_DELETED\" = 0"), where};
        values << params;
        appendGuards(fields, row, compared, terms, values);
        Statement st(conn, QStringLiteral("UPDATE main.%1 SET %2 WHERE %3 RETURNING \"_RECNO\"")
                               .arg(quoteIdent(table.name), sets.join(QStringLiteral(", ")), terms.join(QStringLiteral(" AND "))));
        st.bindAll(values);
        ids.clear();
        while (st.step())
            ids << st.int64(0);
        if (!st.isValid() || !st.error().isEmpty()) {
            result.ok = false;
            result.error = QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(alias, st.error());
            return false;
        }
        st = Statement();
        if (row.isDeleted)
            return true;
        for (qint64 id : std::as_const(ids))
            if (!db.updateSortKeys(table, QStringLiteral("\"_RECNO\" = ?"), {id}, changed)) {
                result.ok = false;
                result.error = QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(alias, db.lastError());
                return false;
            }
        return true;
    }

    // Why the stored row refused the write: it is gone, or it names each compared field whose
    // stored value failed the very check the write made.
    RowConflict conflict(const QString& alias, const QString& keyField, const QVariant& key) const
    {
        RowConflict c;
        c.alias = alias;
        c.keyField = keyField;
        c.key = key;
        QStringList terms;
        QVariantList values;
        appendGuards(fields, row, compared, terms, values);
        QStringList cols;
        for (const auto& t : std::as_const(terms))
            cols << QLatin1Char('(') + t + QLatin1Char(')');
        for (int i : compared)
            cols << quoteIdent(fields[i].name);
        Statement st(db.connection(), QStringLiteral("SELECT %1 FROM main.%2 WHERE \"_DELETED\" = 0 AND %3")
                                          .arg(cols.join(QStringLiteral(", ")), quoteIdent(table.name), where));
        st.bindAll(values + params);
        if (!st.step()) {
            c.deletedElsewhere = true;
            return c;
        }
        const int n = int(compared.size());
        for (int k = 0; k < n; ++k) {
            const int i = compared[k];
            if (st.int64(k) == 0)
                c.fields << FieldConflict{fields[i].name, row.orig[i], row.cur[i], fromSql(fields[i], st.value(n + k))};
        }
        return c;
    }
};

} // namespace

bool TableCursor::orderDependsOn(int field) const
{
    const TagDef* tag = m_order.isEmpty() ? nullptr : m_table.tag(m_order);
    if (!tag)
        return false;
    const QString& name = m_fields[field].name;
    return name == tag->field || name == tag->field2;
}

bool Cursor::orderDependsOn(int field) const { return fieldIndex(m_order) == field; }

// ---------------------------------------------------------------- RowRef

QVariant RowRef::value(const QString& field) const { return m_cursor.valueById(m_id, m_cursor.fieldIndex(field)); }
QVariant RowRef::value(int field) const { return m_cursor.valueById(m_id, field); }

// ---------------------------------------------------------------- results

QString RowConflict::message() const
{
    QString s = QStringLiteral("Der Datensatz %1 (%2 %3) ").arg(alias, keyField.isEmpty() ? QStringLiteral("Satz") : keyField, key.toString());
    if (deletedElsewhere) {
        s += QStringLiteral("wurde inzwischen an einem anderen Arbeitsplatz gelöscht.");
        return s;
    }
    s += QStringLiteral("wurde inzwischen an einem anderen Arbeitsplatz geändert.");
    for (const auto& f : fields) {
        const QString mine = shownValue(f.mine), stored = shownValue(f.stored);
        if (kept)
            s += QStringLiteral("\n%1: Ihre Eingabe „%2“, dort gespeichert „%3“").arg(f.field, mine, stored);
        else if (mine == stored)
            s += QStringLiteral("\n%1: „%2“ ist dort bereits gespeichert.").arg(f.field, mine);
        else
            s += QStringLiteral("\n%1: Ihre Eingabe „%2“ wurde verworfen, dort gespeichert ist „%3“.").arg(f.field, mine, stored);
    }
    return s;
}

QString CommitResult::message() const
{
    if (ok)
        return {};
    QStringList parts;
    if (!error.isEmpty())
        parts << error;
    for (const auto& c : conflicts)
        parts << c.message();
    const bool kept = std::any_of(conflicts.cbegin(), conflicts.cend(), [](const RowConflict& c) { return c.kept; });
    if (kept)
        parts << QStringLiteral("Ihre Änderungen wurden nicht gespeichert, sie sind aber noch vorhanden.");
    else if (!conflicts.isEmpty())
        parts << QStringLiteral("Angezeigt wird wieder, was dort gespeichert ist.");
    return parts.join(QStringLiteral("\n\n"));
}

// ---------------------------------------------------------------- Cursor

Cursor::Cursor(DataSession* session, const QString& alias, const QList<FieldDef>& fields)
    : QObject(session), m_session(session), m_alias(alias.toUpper()), m_fields(fields)
{
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields[i].name.toUpper(), i);
}

Cursor::~Cursor() = default;

FieldDef Cursor::qualified(int field) const
{
    FieldDef f = m_fields[field];
    f.name = m_alias + QLatin1Char('.') + f.name;  // messages name the table too
    return f;
}

int Cursor::fieldIndex(const QString& name) const { return m_fieldIndex.value(name.toUpper(), -1); }

const FieldDef* Cursor::field(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_fields[i];
}

bool Cursor::isPrefixCompare() const { return m_session && m_session->compareMode() == CompareMode::Prefix; }

QVariantList Cursor::emptyRow() const
{
    QVariantList l;
    l.reserve(m_fields.size());
    for (const auto& f : m_fields)
        l << emptyValue(f);
    return l;
}

bool Cursor::bof() const { return m_keys.isEmpty() || m_bof; }
bool Cursor::eof() const { return m_current >= m_keys.size(); }
int Cursor::position() const { return eof() ? -1 : m_current; }
int Cursor::rowCount() const { return int(m_keys.size()); }
qint64 Cursor::recno() const { return eof() ? 0 : m_keys[m_current]; }

int Cursor::positionOf(qint64 id) const
{
    if (!m_posValid && ++m_posScans > 4) {
        qint64 lo = std::numeric_limits<qint64>::max(), hi = 0;
        for (qint64 k : m_keys)
            if (k > 0) {
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
        m_pos.clear();
        m_posDense.clear();
        m_posBase = lo;
        const bool dense = hi >= lo && hi - lo < 4 * qint64(m_keys.size()) + 1024;
        if (dense)
            m_posDense.assign(size_t(hi - lo + 1), -1);
        for (int i = 0; i < m_keys.size(); ++i) {
            const qint64 k = m_keys[i];
            if (dense && k > 0)
                m_posDense[size_t(k - lo)] = i;
            else
                m_pos.insert(k, i);
        }
        m_posValid = true;
    }
    if (m_posValid) {
        if (id >= m_posBase && id - m_posBase < qint64(m_posDense.size()))
            return m_posDense[size_t(id - m_posBase)];
        auto it = m_pos.constFind(id);
        return it == m_pos.constEnd() ? -1 : *it;
    }
    // From the end: rows just appended or placed are looked for most.
    for (int i = int(m_keys.size()) - 1; i >= 0; --i)
        if (m_keys[i] == id)
            return i;
    return -1;
}

void Cursor::insertKey(int at, qint64 id)
{
    Q_EMIT rowAboutToBeInserted(at);
    m_keys.insert(at, id);
    invalidatePositions();
    Q_EMIT rowInserted();
}

void Cursor::removeKey(int at)
{
    Q_EMIT rowAboutToBeRemoved(at);
    m_keys.removeAt(at);
    invalidatePositions();
    Q_EMIT rowRemoved();
}

void Cursor::renumberKey(qint64 id, qint64 newId)
{
    const int at = positionOf(id);
    if (at >= 0)
        m_keys[at] = newId;
    invalidatePositions();
}

void Cursor::setCurrentIndex(int index)
{
    const qint64 before = recno();
    m_current = std::clamp(index, 0, int(m_keys.size()));
    if (recno() != before || index < 0) {
        // A row read again when the pointer reaches it, so the screen shows what is stored.
        if (!eof() && !m_buffer.contains(recno()))
            m_cache.remove(recno());
    }
    Q_EMIT moved();
}

bool Cursor::leaveRow()
{
    if (m_buffering != Buffering::Row || eof() || !m_buffer.contains(recno()))
        return true;
    const CommitResult r = commitCurrentRow();
    return r.ok;
}

bool Cursor::goTop()
{
    if (!leaveRow())
        return false;
    m_bof = false;
    setCurrentIndex(0);
    return !eof();
}

bool Cursor::goBottom()
{
    if (!leaveRow())
        return false;
    m_bof = false;
    setCurrentIndex(m_keys.isEmpty() ? 0 : int(m_keys.size()) - 1);
    return !eof();
}

bool Cursor::goEof()
{
    if (!leaveRow())
        return false;
    m_bof = false;
    setCurrentIndex(int(m_keys.size()));
    return true;
}

bool Cursor::skip(int n)
{
    if (!leaveRow())
        return false;
    int target = m_current + n;
    m_bof = false;
    if (target < 0) {
        m_bof = true;
        target = 0;
    }
    setCurrentIndex(target);
    return !eof() && !m_bof;
}

bool Cursor::goTo(qint64 id)
{
    if (positionOf(id) < 0) {
        setError(QStringLiteral("Der Satz %1 gibt es in %2 nicht.").arg(id).arg(m_alias));
        return false;
    }
    if (!leaveRow())
        return false;
    m_bof = false;
    // Storing the row left may have moved rows.
    const int at = positionOf(id);
    setCurrentIndex(at < 0 ? int(m_keys.size()) : at);
    return at >= 0;
}

bool Cursor::goToPosition(int pos)
{
    if (pos < 0 || pos >= m_keys.size())
        return false;
    if (!leaveRow())
        return false;
    m_bof = false;
    setCurrentIndex(pos);
    return true;
}

bool Cursor::setOrder(const QString& tag)
{
    const QString t = tag.toUpper();
    if (!t.isEmpty() && !hasTag(t)) {
        setError(QStringLiteral("%1 hat keinen Index %2.").arg(m_alias, t));
        return false;
    }
    if (!leaveRow())
        return false;
    m_order = t;
    return rebuild(recno());
}

bool Cursor::seek(const QVariant& search, const QString& tag, bool near)
{
    const QString t = tag.isEmpty() ? m_order : tag.toUpper();
    m_found = false;
    if (t.isEmpty() || !hasTag(t)) {
        setError(QStringLiteral("Für %1 ist kein Index gesetzt.").arg(m_alias));
        return false;
    }
    if (!leaveRow())
        return false;
    // A seek on another tag than the order finds the row by that tag and leaves the order alone.
    bool nearMiss = false;
    const qint64 id = seekId(t, search, near, isPrefixCompare(), nearMiss);
    const bool exact = id != 0 && !nearMiss;
    m_bof = false;
    if (id == 0) {
        setCurrentIndex(int(m_keys.size()));
        return false;
    }
    int at = positionOf(id);
    if (at < 0) {
        // A row stored since the rows were read: this workstation's own is put at its place;
        // after anybody else's writes every row is read again.
        if (!placeRows({id}, false, &at)) {
            rebuild(0);
            at = positionOf(id);
        }
    }
    if (at < 0) {
        setCurrentIndex(int(m_keys.size()));
        return false;
    }
    m_found = exact;
    setCurrentIndex(at);
    return exact;
}

bool Cursor::locate(const RowPredicate& pred)
{
    m_locate = pred;
    if (!leaveRow())
        return false;
    for (int i = 0; i < m_keys.size(); ++i)
        if (pred(RowRef(*this, m_keys[i]))) {
            m_found = true;
            m_bof = false;
            setCurrentIndex(i);
            return true;
        }
    m_found = false;
    setCurrentIndex(int(m_keys.size()));
    return false;
}

bool Cursor::continueLocate()
{
    if (!m_locate)
        return false;
    if (!leaveRow())
        return false;
    for (int i = m_current + 1; i < m_keys.size(); ++i)
        if (m_locate(RowRef(*this, m_keys[i]))) {
            m_found = true;
            setCurrentIndex(i);
            return true;
        }
    m_found = false;
    setCurrentIndex(int(m_keys.size()));
    return false;
}

void Cursor::setFilter(const RowPredicate& pred)
{
    if (!leaveRow())
        return;
    m_filter = pred;
    rebuild(recno());
}

bool Cursor::setSqlFilter(const QString& where, const QVariantList& params)
{
    if (!supportsSqlFilter()) {
        setError(QStringLiteral("%1 kann nicht mit SQL gefiltert werden.").arg(m_alias));
        return false;
    }
    if (!leaveRow())
        return false;
    m_sqlFilter = where;
    m_sqlFilterParams = params;
    return rebuild(recno());
}

void Cursor::clearFilter()
{
    if (!leaveRow())
        return;
    m_filter = {};
    m_sqlFilter.clear();
    m_sqlFilterParams.clear();
    rebuild(recno());
}

bool Cursor::passesFilter(qint64 id) const
{
    return !m_filter || m_filter(RowRef(*this, id));
}

bool Cursor::rebuild(qint64 keepId)
{
    QVector<qint64> keys;
    if (!loadKeys(keys))
        return false;
    // Buffered state the stored rows do not know of yet.
    QVector<qint64> appended;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it)
        if (it->isNew && !it->isDeleted)
            appended << it.key();
    std::sort(appended.begin(), appended.end(), std::greater<qint64>());  // -1, -2, ... in append order
    bool anyDeleted = false;
    for (const auto& b : m_buffer)
        anyDeleted |= b.isDeleted;
    if (anyDeleted || m_filter) {
        QVector<qint64> kept;
        kept.reserve(keys.size());
        for (qint64 id : keys) {
            const BufferedRow* b = buffered(id);
            if (b && b->isDeleted)
                continue;
            if (m_filter && !passesFilter(id))
                continue;
            kept << id;
        }
        keys.swap(kept);
    }
    for (qint64 id : appended)
        if (!m_filter || passesFilter(id))
            keys << id;
    m_keys.swap(keys);
    invalidatePositions();
    m_cache.clear();
    int index = 0;
    if (keepId != 0)
        index = std::max(0, positionOf(keepId));
    m_current = std::min(index, int(m_keys.size()));
    Q_EMIT rowsReset();
    Q_EMIT moved();
    return true;
}

bool Cursor::requery() { return rebuild(0) && (m_bof = false, true); }

bool Cursor::refresh()
{
    if (!leaveRow())
        return false;
    return rebuild(recno());
}

const Cursor::BufferedRow* Cursor::buffered(qint64 id) const
{
    auto it = m_buffer.constFind(id);
    return it == m_buffer.constEnd() ? nullptr : &*it;
}

QVariant Cursor::valueById(qint64 id, int field) const
{
    if (field < 0 || field >= m_fields.size())
        return {};
    if (const BufferedRow* b = buffered(id))
        return b->cur.value(field);
    auto it = m_cache.constFind(id);
    if (it == m_cache.constEnd()) {
        ReadRow row;
        if (!fetch(id, row.values, &row.raw))
            return emptyValue(m_fields[field]);
        if (m_cache.size() > kCacheLimit)
            m_cache.clear();
        it = m_cache.insert(id, row);
    }
    return it->values.value(field);
}

QVariant Cursor::value(int field) const
{
    if (eof()) {
        if (field < 0 || field >= m_fields.size())
            return {};
        return emptyValue(m_fields[field]);
    }
    return valueById(recno(), field);
}

QVariant Cursor::value(const QString& name) const { return value(fieldIndex(name)); }

QVariant Cursor::valueAt(int pos, int field) const
{
    if (pos < 0 || pos >= m_keys.size())
        return {};
    return valueById(m_keys[pos], field);
}

Cursor::BufferedRow& Cursor::bufferFor(qint64 id)
{
    auto it = m_buffer.find(id);
    if (it != m_buffer.end())
        return *it;
    BufferedRow b;
    ReadRow seen;
    if (m_buffering == Buffering::None) {
        // Unbuffered writes compare with what is stored right now.
        seen = m_cache.take(id);
    }
    // The row as this workstation read it, with its stored values for the optimistic check.
    auto c = m_cache.constFind(id);
    if (c != m_cache.constEnd()) {
        b.orig = c->values;
        b.raw = c->raw;
    } else if (!fetch(id, b.orig, &b.raw)) {
        b.orig = emptyRow();
        b.raw.clear();
    }
    // Another record now at this place (after a pack): the write looks for the record read, by its key.
    const int k = keyFieldIndex();
    if (k >= 0 && !seen.values.isEmpty() && !sameValue(m_fields[k], seen.values.value(k), b.orig.value(k))) {
        b.orig = seen.values;
        b.raw = seen.raw;
    }
    b.cur = b.orig;
    return *m_buffer.insert(id, b);
}

bool Cursor::replace(const QString& name, const QVariant& v)
{
    const int i = fieldIndex(name);
    if (i < 0) {
        setError(QStringLiteral("%1 hat kein Feld %2.").arg(m_alias, name));
        return false;
    }
    return replace(i, v);
}

bool Cursor::replace(int field, const QVariant& v)
{
    if (field < 0 || field >= m_fields.size()) {
        setError(QStringLiteral("%1 hat kein Feld Nr. %2.").arg(m_alias).arg(field));
        return false;
    }
    if (eof()) {
        setError(QStringLiteral("%1 steht auf keinem Datensatz.").arg(m_alias));
        return false;
    }
    QVariant typed;
    QString err;
    if (!normalizeValue(qualified(field), v, typed, &err)) {
        setError(err);
        return false;
    }
    const qint64 id = recno();
    const bool hadEntry = m_buffer.contains(id);
    BufferedRow& b = bufferFor(id);
    const QVariant before = b.cur[field];
    b.cur[field] = typed;
    if (m_buffering == Buffering::None && !writeThrough(id)) {
        b.cur[field] = before;
        if (!hadEntry)
            m_buffer.remove(id);
        return false;
    }
    Q_EMIT valueChanged(field);
    return true;
}

bool Cursor::replaceAll(const QVariantMap& values)
{
    if (eof()) {
        setError(QStringLiteral("%1 steht auf keinem Datensatz.").arg(m_alias));
        return false;
    }
    QList<QPair<int, QVariant>> typed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int i = fieldIndex(it.key());
        QVariant t;
        QString err;
        if (i < 0) {
            setError(QStringLiteral("%1 hat kein Feld %2.").arg(m_alias, it.key()));
            return false;
        }
        if (!normalizeValue(qualified(i), it.value(), t, &err)) {
            setError(err);
            return false;
        }
        typed << qMakePair(i, t);
    }
    const qint64 id = recno();
    const bool hadEntry = m_buffer.contains(id);
    BufferedRow& b = bufferFor(id);
    const QVariantList before = b.cur;
    for (const auto& p : typed)
        b.cur[p.first] = p.second;
    if (m_buffering == Buffering::None && !writeThrough(id)) {
        b.cur = before;
        if (!hadEntry)
            m_buffer.remove(id);
        return false;
    }
    for (const auto& p : typed)
        Q_EMIT valueChanged(p.first);
    return true;
}

qint64 Cursor::newRowId() { return m_nextNewId--; }

bool Cursor::appendBlank()
{
    if (!leaveRow())
        return false;
    const qint64 id = newRowId();
    BufferedRow b;
    b.orig = emptyRow();
    b.cur = b.orig;
    b.isNew = true;
    m_buffer.insert(id, b);
    insertKey(int(m_keys.size()), id);
    m_bof = false;
    if (m_buffering == Buffering::None && !writeThrough(id)) {
        m_buffer.remove(id);
        removeKey(int(m_keys.size()) - 1);
        return false;
    }
    setCurrentIndex(int(m_keys.size()) - 1);
    return true;
}

bool Cursor::markDeleted()
{
    if (eof()) {
        setError(QStringLiteral("%1 steht auf keinem Datensatz.").arg(m_alias));
        return false;
    }
    const qint64 id = recno();
    BufferedRow& b = bufferFor(id);
    b.isDeleted = true;
    // With row buffering the marked row is left at once, so it is stored now like any row left.
    if (m_buffering != Buffering::Table && !writeThrough(id)) {
        if (m_buffer.contains(id))
            m_buffer[id].isDeleted = false;
        return false;
    }
    if (m_buffer.contains(id) && m_buffer[id].isNew && m_buffer[id].isDeleted)
        m_buffer.remove(id);  // appended and dropped before it was ever stored
    const int at = m_current;
    removeKey(at);
    setCurrentIndex(m_keys.isEmpty() ? 0 : std::min(at, int(m_keys.size()) - 1));
    return true;
}

bool Cursor::setBuffering(Buffering mode)
{
    if (hasChanges() && mode != m_buffering) {
        setError(QStringLiteral("%1 hat noch ungespeicherte Änderungen.").arg(m_alias));
        return false;
    }
    m_buffering = mode;
    return true;
}

bool Cursor::hasChanges() const
{
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
        const BufferedRow& b = *it;
        if (b.isNew || b.isDeleted)
            return true;
        for (int i = 0; i < m_fields.size(); ++i)
            if (!sameValue(m_fields[i], b.orig[i], b.cur[i]))
                return true;
    }
    return false;
}

bool Cursor::rowHasChanges() const
{
    if (eof())
        return false;
    const BufferedRow* b = buffered(recno());
    if (!b)
        return false;
    if (b->isNew || b->isDeleted)
        return true;
    for (int i = 0; i < m_fields.size(); ++i)
        if (!sameValue(m_fields[i], b->orig[i], b->cur[i]))
            return true;
    return false;
}

bool Cursor::fieldChanged(int field) const
{
    if (eof() || field < 0 || field >= m_fields.size())
        return false;
    const BufferedRow* b = buffered(recno());
    return b && !sameValue(m_fields[field], b->orig[field], b->cur[field]);
}

QVariant Cursor::oldValue(int field) const
{
    if (eof())
        return {};
    if (const BufferedRow* b = buffered(recno()))
        return b->orig.value(field);
    return value(field);
}

bool Cursor::writeThrough(qint64 id)
{
    CommitResult r;
    std::unique_ptr<WriteTransaction> tx;
    if (needsTransaction()) {
        tx = std::make_unique<WriteTransaction>(m_session->database().connection());
        if (!tx->isActive()) {
            setError(QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(m_alias, tx->error()));
            return false;
        }
    }
    const BufferedRow row = m_buffer.value(id);
    qint64 newId = 0;
    if (!writeRow(id, row, r, newId) || !r.ok || (tx && !tx->commit())) {
        // The caller gives the value up: the message says so, and the row is read again.
        for (RowConflict& c : r.conflicts)
            c.kept = false;
        m_cache.remove(id);
        m_relocated = false;
        m_lastCommit = r;
        setError(r.ok ? QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(m_alias, tx ? tx->error() : QString())
                      : r.message());
        return false;
    }
    m_buffer.remove(id);
    afterWrite(id, newId, row);
    if (newId != 0 && newId != id)
        renumberKey(id, newId);
    forgetStored(id, newId);
    return true;
}

void Cursor::forgetStored(qint64 id, qint64 newId)
{
    // Read again when next shown: the stored row also holds what other workstations stored in
    // its other fields meanwhile, and the stored values the next optimistic check needs.
    m_cache.remove(id);
    if (newId != 0)
        m_cache.remove(newId);
}


bool Cursor::prepareCommit(CommitResult& result, bool currentRowOnly)
{
    const OwnWrites own(*this);
    m_pendingIds.clear();
    m_pendingDone.clear();
    QList<qint64> ids;
    if (currentRowOnly) {
        if (!eof() && m_buffer.contains(recno()))
            ids << recno();
    } else {
        ids = m_buffer.keys();
        std::sort(ids.begin(), ids.end(), [](qint64 a, qint64 b) {
            // stored rows first in their order, then appended rows in append order
            if ((a > 0) != (b > 0))
                return a > 0;
            return a > 0 ? a < b : a > b;
        });
    }
    for (qint64 id : ids) {
        const BufferedRow& b = m_buffer[id];
        bool changed = b.isNew || b.isDeleted;
        for (int i = 0; !changed && i < m_fields.size(); ++i)
            changed = !sameValue(m_fields[i], b.orig[i], b.cur[i]);
        if (!changed) {
            m_pendingDone << id;
            continue;
        }
        qint64 newId = 0;
        if (!writeRow(id, b, result, newId))
            result.ok = false;
        if (!result.ok && result.conflicts.isEmpty())
            return false;  // hard failure: stop at once
        if (newId != 0)
            m_pendingIds.insert(id, newId);
        m_pendingDone << id;
    }
    return result.ok;
}

void Cursor::finishCommit()
{
    const qint64 keep = recno();
    qint64 keepId = keep;
    QList<qint64> moving;  // stored rows whose place in the order may have changed
    for (qint64 id : std::as_const(m_pendingDone)) {
        const BufferedRow b = m_buffer.take(id);
        const qint64 newId = m_pendingIds.value(id, 0);
        afterWrite(id, newId, b);
        forgetStored(id, newId);
        if (newId != 0) {
            renumberKey(id, newId);
            if (id == keep)
                keepId = newId;
        }
        if (b.isDeleted)
            continue;
        bool orderChanged = b.isNew;
        for (int i = 0; !orderChanged && !m_order.isEmpty() && i < m_fields.size(); ++i)
            orderChanged = orderDependsOn(i) && !sameValue(m_fields[i], b.orig[i], b.cur[i]);
        if (orderChanged)
            moving << (newId != 0 ? newId : id);
    }
    m_pendingDone.clear();
    m_pendingIds.clear();
    const bool relocated = std::exchange(m_relocated, false);
    if (relocated || !m_sqlFilter.isEmpty() || m_filter)
        rebuild(keepId);  // after a pack every physical number may have changed
    else if (!moving.isEmpty() && !placeRows(moving, true))
        rebuild(keepId);
}

void Cursor::abandonCommit()
{
    m_relocated = false;
    m_pendingDone.clear();
    m_pendingIds.clear();
}

CommitResult Cursor::commit()
{
    CommitResult r;
    if (!hasChanges()) {
        m_buffer.clear();
        m_lastCommit = r;
        return r;
    }
    std::unique_ptr<WriteTransaction> tx;
    if (needsTransaction()) {
        tx = std::make_unique<WriteTransaction>(m_session->database().connection());
        if (!tx->isActive()) {
            r.ok = false;
            r.error = QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(m_alias, tx->error());
            m_lastCommit = r;
            Q_EMIT commitFailed(r);
            return r;
        }
    }
    if (!prepareCommit(r) || (tx && !tx->commit())) {
        if (r.ok) {
            r.ok = false;
            r.error = QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(m_alias, tx ? tx->error() : QString());
        }
        if (tx)
            tx->rollback();
        abandonCommit();
        m_lastCommit = r;
        setError(r.message());
        Q_EMIT commitFailed(r);
        return r;
    }
    finishCommit();
    m_lastCommit = r;
    return r;
}

CommitResult Cursor::commitCurrentRow()
{
    CommitResult r;
    if (!rowHasChanges()) {
        if (!eof())
            m_buffer.remove(recno());
        return r;
    }
    std::unique_ptr<WriteTransaction> tx;
    if (needsTransaction()) {
        tx = std::make_unique<WriteTransaction>(m_session->database().connection());
        if (!tx->isActive()) {
            r.ok = false;
            r.error = QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(m_alias, tx->error());
            m_lastCommit = r;
            setError(r.message());
            Q_EMIT commitFailed(r);
            return r;
        }
    }
    if (!prepareCommit(r, true) || (tx && !tx->commit())) {
        if (r.ok) {
            r.ok = false;
            r.error = QStringLiteral("%1 kann nicht gespeichert werden: %2").arg(m_alias, tx ? tx->error() : QString());
        }
        if (tx)
            tx->rollback();
        abandonCommit();
        m_lastCommit = r;
        setError(r.message());
        Q_EMIT commitFailed(r);
        return r;
    }
    finishCommit();
    m_lastCommit = r;
    return r;
}

void Cursor::revert()
{
    const bool any = !m_buffer.isEmpty();
    qint64 keep = recno();
    if (keep < 0)
        keep = 0;
    m_buffer.clear();
    if (any)
        rebuild(keep);
}

// ---------------------------------------------------------------- TableCursor

TableCursor::TableCursor(DataSession* session, const TableDef& table, const QString& alias)
    : Cursor(session, alias.isEmpty() ? table.name : alias, table.fields), m_table(table)
{
    QStringList cols;
    for (const auto& f : table.fields)
        cols << quoteIdent(f.name);
    m_selectSql = QStringLiteral("SELECT %1 FROM main.%2 WHERE \"_RECNO\" = ?").arg(cols.join(QStringLiteral(", ")), quoteIdent(table.name));
}

Database& TableCursor::db() const { return m_session->database(); }

qint64 TableCursor::recCount() const
{
    return db().connection().scalar(QStringLiteral("SELECT count(*) FROM main.%1").arg(quoteIdent(m_table.name))).toLongLong();
}

bool TableCursor::requery()
{
    // Rows another tool wrote lack their sort keys; without them seeks would miss those rows.
    // A failure to write them leaves the rows readable, so it does not stop the reading.
    db().fillMissingSortKeys(m_table);
    return Cursor::requery();
}

bool TableCursor::hasTag(const QString& tag) const { return m_table.tag(tag) != nullptr; }


bool TableCursor::loadKeys(QVector<qint64>& out)
{
    // What the rows are read against: changes after this are told apart in placeRows.
    m_loadedVersion = db().connection().dataVersion();
    m_loadedChanges = tableChanges();
    m_ownChanges = 0;
    QString sql = QStringLiteral("SELECT \"_RECNO\" FROM main.%1 WHERE \"_DELETED\" = 0").arg(quoteIdent(m_table.name));
    if (!m_sqlFilter.isEmpty())
        sql += QStringLiteral(" AND (") + m_sqlFilter + QLatin1Char(')');
    if (const TagDef* t = m_order.isEmpty() ? nullptr : m_table.tag(m_order))
        sql += QStringLiteral(" ORDER BY \"_DELETED\", %1, \"_RECNO\"").arg(quoteIdent(t->keyColumn()));
    else
        sql += QStringLiteral(" ORDER BY \"_RECNO\"");
    Statement st(db().connection(), sql, true);
    if (!st.isValid()) {
        setError(QStringLiteral("%1 kann nicht gelesen werden: %2").arg(m_alias, st.error()));
        return false;
    }
    st.bindAll(m_sqlFilterParams);
    out.clear();
    // As many as last time: counting the table first would read all of it for a few rows.
    out.reserve(m_keys.size());
    while (st.step())
        out << st.int64(0);
    if (!st.error().isEmpty()) {
        setError(QStringLiteral("%1 kann nicht gelesen werden: %2").arg(m_alias, st.error()));
        return false;
    }
    return true;
}

bool TableCursor::fetch(qint64 id, QVariantList& out, QVariantList* raw) const
{
    if (id <= 0)
        return false;
    Statement st(db().connection(), m_selectSql, true);
    st.bind(1, id);
    if (!st.step())
        return false;
    out.clear();
    out.reserve(m_fields.size());
    if (raw) {
        raw->clear();
        raw->reserve(m_fields.size());
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        out << fromSql(m_fields[i], st.value(i));
        if (raw)
            *raw << st.storedValue(i);
    }
    return true;
}

bool TableCursor::writeRow(qint64 id, const BufferedRow& row, CommitResult& result, qint64& newId)
{
    SqliteConnection& conn = db().connection();
    const QStringList keyCols = keyColumnNames(m_table);
    if (row.isNew) {
        if (row.isDeleted)
            return true;
        QStringList cols, marks;
        QVariantList params;
        for (int i = 0; i < m_fields.size(); ++i) {
            cols << quoteIdent(m_fields[i].name);
            params << toSql(m_fields[i], row.cur[i]);
        }
        const QVariantList keys = keyColumnValues(m_table, row.cur);
        for (int i = 0; i < keyCols.size(); ++i) {
            cols << quoteIdent(keyCols[i]);
            params << keys[i];
        }
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        if (!conn.exec(QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
                           .arg(quoteIdent(m_table.name), cols.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))),
                       params)) {
            result.ok = false;
            result.error = QStringLiteral("Ein neuer Datensatz in %1 kann nicht gespeichert werden: %2").arg(m_alias, conn.lastError());
            return false;
        }
        newId = conn.lastInsertRowId();
        return true;
    }

    RowWrite write(db(), m_table, m_fields, row, m_table.keyField);
    if (write.changed.isEmpty() && !row.isDeleted)
        return true;  // nothing differs from what was read
    write.where = QStringLiteral("\"_RECNO\" = ?");
    write.params = {id};
    QList<qint64> written;
    if (!write.store(m_alias, result, written))
        return false;
    const int k = m_table.fieldIndex(m_table.keyField);
    const QVariant key = k >= 0 ? row.orig[k] : QVariant(id);
    if (written.isEmpty() && k >= 0 && key.toLongLong() != 0) {
        // A pack renumbers the rows: the edit belongs to the row with its key, wherever it is now,
        // and is checked against that row, not against the one now at its old place.
        QStringList keyTerm;
        QVariantList keyParams;
        appendGuards(m_fields, row, {k}, keyTerm, keyParams);
        Statement own(db().connection(), QStringLiteral("SELECT \"_RECNO\" FROM main.%1 WHERE \"_DELETED\" = 0 AND %2 ORDER BY \"_RECNO\" = ? DESC LIMIT 1")
                                             .arg(quoteIdent(m_table.name), keyTerm.first()));
        own.bindAll(keyParams << id);
        const qint64 ownId = own.step() ? own.int64(0) : 0;
        own = Statement();
        if (ownId == 0) {
            RowConflict gone;
            gone.alias = m_alias;
            gone.keyField = m_table.keyField;
            gone.key = key;
            gone.deletedElsewhere = true;
            result.ok = false;
            result.conflicts << gone;
            return false;
        }
        if (ownId != id) {
            write.params = {ownId};
            if (!write.store(m_alias, result, written))
                return false;
            if (!written.isEmpty()) {
                newId = ownId;
                m_relocated = true;
                return true;
            }
        }
    }
    if (written.isEmpty()) {
        result.ok = false;
        result.conflicts << write.conflict(m_alias, m_table.keyField, key);
        return false;
    }
    return true;
}

qint64 TableCursor::seekId(const QString& tagName, const QVariant& search, bool near, bool prefix, bool& nearMiss)
{
    const TagDef* tag = m_table.tag(tagName);
    if (!tag)
        return 0;
    const QString col = quoteIdent(tag->keyColumn());
    QVariant key = seekKey(*tag, m_table, search);
    const bool text = tag->isTextKey();
    if (text && !prefix) {
        // Exact comparison: trailing blanks never count.
        QString s = key.toString();
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        key = s;
    }
    QString sql = QStringLiteral("SELECT \"_RECNO\", %1 FROM main.%2 WHERE \"_DELETED\" = 0").arg(col, quoteIdent(m_table.name));
    if (!m_sqlFilter.isEmpty())
        sql += QStringLiteral(" AND (") + m_sqlFilter + QLatin1Char(')');
    sql += QStringLiteral(" AND %1 >= ? ORDER BY \"_DELETED\", %1, \"_RECNO\" LIMIT 1").arg(col);
    Statement st(db().connection(), sql, true);
    QVariantList params = m_sqlFilterParams;
    params << key;
    st.bindAll(params);
    if (!st.step())
        return 0;
    const qint64 id = st.int64(0);
    bool match;
    if (text) {
        const QString found = st.text(1);
        match = prefix ? found.startsWith(key.toString()) : found == key.toString();
    } else {
        const QVariant found = st.value(1);
        match = found.toString() == key.toString() || (found.canConvert<double>() && key.canConvert<double>()
                                                        && found.typeId() != QMetaType::QString && found.toDouble() == key.toDouble());
    }
    if (match)
        return id;
    nearMiss = near;
    return near ? id : 0;
}

// ---------------------------------------------------------------- MemoryCursor

MemoryCursor::MemoryCursor(DataSession* session, const QString& alias, const QList<FieldDef>& fields)
    : Cursor(session, alias, fields)
{
}

void MemoryCursor::setRows(const QList<QVariantList>& rows, const QList<QVariantList>& raw)
{
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        m_rows.push_back(MemRow{rows[i], raw.value(i), false});
    m_buffer.clear();
    m_bof = false;
    rebuild(0);
}

qint64 MemoryCursor::newRowId() { return m_buffering == Buffering::None ? qint64(m_rows.size()) + 1 : Cursor::newRowId(); }

bool MemoryCursor::loadKeys(QVector<qint64>& out)
{
    out.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].deleted)
            out << qint64(i) + 1;
    const int f = fieldIndex(m_order);
    if (f >= 0) {
        const FieldDef& fd = m_fields[f];
        const bool text = fd.type == FieldType::Text || fd.type == FieldType::Memo;
        std::stable_sort(out.begin(), out.end(), [&](qint64 a, qint64 b) {
            const QVariant& va = m_rows[a - 1].values[f];
            const QVariant& vb = m_rows[b - 1].values[f];
            if (text)
                return germanSortKey(va.toString()) < germanSortKey(vb.toString());
            if (fd.type == FieldType::Date)
                return va.toDate() < vb.toDate();
            return va.toDouble() < vb.toDouble();
        });
    }
    return true;
}

bool MemoryCursor::fetch(qint64 id, QVariantList& out, QVariantList* raw) const
{
    if (id <= 0 || id > m_rows.size())
        return false;
    out = m_rows[id - 1].values;
    if (raw)
        *raw = m_rows[id - 1].raw;
    return true;
}

bool MemoryCursor::writeRow(qint64 id, const BufferedRow& row, CommitResult&, qint64& newId)
{
    if (row.isNew && id < 0)
        newId = qint64(m_rows.size()) + 1 + m_pendingIds.size();
    return true;
}

void MemoryCursor::afterWrite(qint64 id, qint64 newId, const BufferedRow& row)
{
    const qint64 target = newId ? newId : id;
    if (target > m_rows.size())
        m_rows.resize(target);
    MemRow& r = m_rows[target - 1];
    // What the base table of a view holds now: the fields written as bound, the others as read.
    if (row.isNew || row.raw.size() == row.cur.size()) {
        r.raw = row.isNew ? QVariantList() : row.raw;
        for (int i = 0; i < row.cur.size(); ++i) {
            if (row.isNew)
                r.raw << toSql(m_fields[i], row.cur[i]);
            else if (!sameValue(m_fields[i], row.orig[i], row.cur[i]))
                r.raw[i] = toSql(m_fields[i], row.cur[i]);
        }
    } else {
        r.raw.clear();
    }
    r.values = row.cur;
    r.deleted = row.isDeleted;
}

bool MemoryCursor::hasTag(const QString& tag) const { return fieldIndex(tag) >= 0; }

qint64 MemoryCursor::seekId(const QString& tag, const QVariant& search, bool near, bool prefix, bool& nearMiss)
{
    // Query results are small: the field itself serves as the tag, in the current order.
    const int f = fieldIndex(tag);
    if (f < 0)
        return 0;
    const FieldDef& fd = m_fields[f];
    const bool text = fd.type == FieldType::Text || fd.type == FieldType::Memo;
    const QString s = text ? germanSortKey(search.toString()) : QString();
    for (qint64 id : std::as_const(m_keys)) {
        const QVariant v = valueById(id, f);
        if (text) {
            const QString k = germanSortKey(v.toString());
            if (prefix ? k.startsWith(s) : k.trimmed() == QString(s).trimmed())
                return id;
            if (near && k > s) {
                nearMiss = true;
                return id;
            }
        } else if (sameValue(fd, v, search)) {
            return id;
        } else if (near && v.toDouble() > search.toDouble()) {
            nearMiss = true;
            return id;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- ViewCursor

ViewCursor::ViewCursor(DataSession* session, const ViewDef& view, const QString& alias)
    : MemoryCursor(session, alias.isEmpty() ? view.name : alias,
                   [&view] {
                       QList<FieldDef> f = tableDef(view.baseTable)->fields;
                       f << view.extraColumns;
                       return f;
                   }()),
      m_view(view), m_base(*tableDef(view.baseTable))
{
    m_buffering = Buffering::Table;
}

QVariant ViewCursor::parameter() const
{
    Cursor* parent = m_session->cursor(m_view.paramAlias);
    if (!parent || parent->eof())
        return 0;
    return parent->value(m_view.paramField);
}

bool ViewCursor::requery()
{
    if (!leaveRow())
        return false;
    if (hasChanges()) {
        // A new query would drop the edits still in the buffer.
        setError(QStringLiteral("%1 hat noch ungespeicherte Änderungen.").arg(m_alias));
        return false;
    }
    QStringList cols;
    for (const auto& f : m_base.fields)
        cols << quoteIdent(f.name);
    for (int i = 0; i < m_view.extraColumns.size(); ++i)
        cols << m_view.extraExpressions[i];
    QString sql = QStringLiteral("SELECT %1 FROM main.%2 WHERE \"_DELETED\" = 0 AND %3 = ?")
                      .arg(cols.join(QStringLiteral(", ")), quoteIdent(m_base.name), quoteIdent(m_view.filterField));
    QStringList order;
    for (const auto& o : m_view.orderBy) {
        QString col = quoteIdent(o);
        for (const auto& t : m_base.tags)
            if (t.kind == TagKind::Field && t.field == o && t.hasKeyColumn())
                col = quoteIdent(t.keyColumn());
        order << col;
    }
    order << QStringLiteral("\"_RECNO\"");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    Statement st(m_session->database().connection(), sql);
    st.bind(1, parameter());
    QList<QVariantList> rows;
    QList<QVariantList> raw;
    while (st.step()) {
        QVariantList r;
        QVariantList stored;
        r.reserve(m_fields.size());
        stored.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i) {
            r << fromSql(m_fields[i], st.value(i));
            stored << st.storedValue(i);
        }
        rows << r;
        raw << stored;
    }
    if (!st.error().isEmpty()) {
        setError(QStringLiteral("%1 kann nicht abgefragt werden: %2").arg(m_alias, st.error()));
        return false;
    }
    setRows(rows, raw);
    return true;
}

bool ViewCursor::writeRow(qint64 id, const BufferedRow& row, CommitResult& result, qint64& newId)
{
    const int baseCount = int(m_base.fields.size());
    const int k = m_base.fieldIndex(m_view.keyField);
    QVariantList baseCur = row.cur.mid(0, baseCount);
    if (row.isNew) {
        if (row.isDeleted)
            return true;
        MemoryCursor::writeRow(id, row, result, newId);
        BulkAppender a(m_session->database(), m_base);
        if (!a.append(baseCur) || !a.commit()) {
            result.ok = false;
            result.error = QStringLiteral("Ein neuer Datensatz in %1 kann nicht gespeichert werden: %2").arg(m_alias, a.error());
            return false;
        }
        return true;
    }
    RowWrite write(m_session->database(), m_base, m_fields, row, m_view.keyField);
    if (write.changed.isEmpty() && !row.isDeleted)
        return true;
    // The stored row is the one that still holds the key as read.
    QStringList keyTerm;
    appendGuards(m_fields, row, {k}, keyTerm, write.params);
    write.where = keyTerm.first();
    QList<qint64> written;
    if (!write.store(m_alias, result, written))
        return false;
    if (written.isEmpty()) {
        result.ok = false;
        result.conflicts << write.conflict(m_alias, m_view.keyField, row.orig[k]);
        return false;
    }
    if (written.size() > 1) {
        // More than one base row with the same key: the view cannot tell them apart.
        result.ok = false;
        result.error = QStringLiteral("%1: der Schlüssel %2 = %3 ist nicht eindeutig.").arg(m_alias, m_view.keyField, row.orig[k].toString());
        return false;
    }
    return true;
}

} // namespace talvika
