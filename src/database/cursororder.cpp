// A row's place in a cursor's order: the rows this workstation stores are put where a fresh
// read would put them, as long as nobody else has written to the table since its rows were read.
#include "cursor.h"
#include "database.h"

namespace talvika {

Cursor::OwnWrites::OwnWrites(Cursor& cursor) : m_cursor(cursor), m_before(cursor.tableChanges()) {}

Cursor::OwnWrites::~OwnWrites() { m_cursor.m_ownChanges += m_cursor.tableChanges() - m_before; }

quint64 TableCursor::tableChanges() const { return db().connection().tableChanges(m_table.name); }

namespace {
// SQLite's order of stored values: NULL, numbers, texts byte by byte, blobs.
int storedRank(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<StoredText>())
        return 2;
    if (v.typeId() == QMetaType::QByteArray)
        return 3;
    return 1;
}

int compareStored(const QVariant& a, const QVariant& b)
{
    const int ra = storedRank(a), rb = storedRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1:
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong() ? 1 : 0;
        return a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
    case 2: {
        const QByteArray& x = static_cast<const StoredText*>(a.constData())->bytes;
        const QByteArray& y = static_cast<const StoredText*>(b.constData())->bytes;
        return x < y ? -1 : y < x ? 1 : 0;
    }
    case 3: return a.toByteArray() < b.toByteArray() ? -1 : b.toByteArray() < a.toByteArray() ? 1 : 0;
    default: return 0;
    }
}
} // namespace

bool TableCursor::orderKey(qint64 id, OrderKey& out) const
{
    if (m_orderKeySqlFor != m_order || m_orderKeySql.isEmpty()) {
        const TagDef* t = m_order.isEmpty() ? nullptr : m_table.tag(m_order);
        m_orderKeySql = QStringLiteral("SELECT %1 FROM main.%2 WHERE \"_RECNO\" = ? AND \"_DELETED\" = 0")
                            .arg(t ? quoteIdent(t->keyColumn()) : QStringLiteral("NULL"), quoteIdent(m_table.name));
        m_orderKeySqlFor = m_order;
    }
    Statement st(db().connection(), m_orderKeySql, true);
    st.bind(1, id);
    if (!st.step())
        return false;
    out.key = st.storedValue(0);
    out.id = id;
    return true;
}

int TableCursor::lowerBound(const QVariant& key, qint64 id, int end, bool* failed) const
{
    const bool physical = m_order.isEmpty();
    int lo = 0, hi = end;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        bool less;
        if (physical) {
            less = m_keys[mid] < id;
        } else {
            OrderKey probe;
            if (!orderKey(m_keys[mid], probe)) {
                *failed = true;  // a row gone: the rows are not what the table holds
                return 0;
            }
            const int c = compareStored(probe.key, key);
            less = c < 0 || (c == 0 && probe.id < id);
        }
        if (less)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TableCursor::placeRows(const QList<qint64>& ids, bool present, int* lastAt)
{
    if (m_filter || !m_sqlFilter.isEmpty() || m_loadedVersion < 0)
        return false;
    if (db().connection().dataVersion() != m_loadedVersion || tableChanges() != m_loadedChanges + m_ownChanges)
        return false;
    // The current row's index is carried along, so that no search for it is needed.
    int current = eof() ? -1 : m_current;
    for (qint64 id : ids) {
        const int at = present ? positionOf(id) : -1;
        OrderKey key;
        if (!orderKey(id, key)) {
            if (at >= 0) {  // gone or marked: not among the rows
                removeKey(at);
                if (at == current)
                    current = std::min(current, int(m_keys.size()) - 1);
                else if (at < current)
                    --current;
            }
            continue;
        }
        // Its place among the others, searched for without it; a row that stays where it was
        // is no change to the rows at all.
        if (at >= 0)
            m_keys.removeAt(at);
        // The stored rows in order, then the appended ones not stored yet (negative ids).
        int end = int(m_keys.size());
        while (end > 0 && m_keys[end - 1] < 0)
            --end;
        bool failed = false;
        const int lo = lowerBound(key.key, id, end, &failed);
        if (at >= 0)
            m_keys.insert(at, id);
        if (failed)
            return false;
        if (at < 0) {
            insertKey(lo, id);
            if (current >= lo)
                ++current;
        } else {
            if (lo != at) {
                m_keys.move(at, lo);
                invalidatePositions();
                Q_EMIT rowMoved(at, lo);
            }
            if (at == current)
                current = lo;
            else if (current >= 0) {
                if (at < current)
                    --current;
                if (current >= lo)
                    ++current;
            }
        }
        if (lastAt)
            *lastAt = lo;
    }
    m_current = current < 0 ? int(m_keys.size()) : std::max(0, current);
    Q_EMIT moved();
    return true;
}

} // namespace talvika
