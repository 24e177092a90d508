#pragma once
// A data session: a form's set of open cursors by alias, with the selected alias,
// the string comparison rule, relations between cursors and the commit of all.

#include "cursor.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

namespace talvika {

class Database;

enum class CompareMode {
    Exact,   // the main session: a shorter text does not match a longer one
    Prefix,  // a screen's own session: a text equals any shorter text it begins with
};

class DataSession : public QObject {
    Q_OBJECT
public:
    DataSession(Database& db, CompareMode mode, QObject* parent = nullptr);
    ~DataSession() override;

    Database& database() const { return m_db; }
    CompareMode compareMode() const { return m_mode; }
    void setCompareMode(CompareMode m) { m_mode = m; }
    // The comparison of texts under this session's rule (trailing blanks never count).
    bool textEquals(const QString& left, const QString& right) const;

    // Opens a table of DATEN under an alias (default: the table name); an alias already
    // in use is closed first. nullptr and lastError() when the table is unknown.
    Cursor* openTable(const QString& table, const QString& alias = {}, Buffering buffering = Buffering::None,
                      const QString& order = {});
    // Opens a view empty (no query yet), buffered optimistically.
    ViewCursor* openView(const QString& view, const QString& alias = {}, Buffering buffering = Buffering::Table);
    // Runs a query with bound parameters into a cursor of its own (Ans_...). A query whose
    // select list holds only aggregates and no grouping gives no row when no row qualifies.
    Cursor* query(const QString& alias, const QString& sql, const QVariantList& params = {});
    // The unmarked records of a table whose fields hold all the values of match, in physical
    // order, into a cursor of its own (Ans_...) with the fields named (default: all of the
    // table's). Names and values are checked as Database::findFirst checks them.
    Cursor* queryRecords(const QString& alias, const QString& table, const QVariantMap& match, const QStringList& fields = {});

    Cursor* cursor(const QString& alias) const;
    bool isOpen(const QString& alias) const { return cursor(alias) != nullptr; }
    QStringList aliases() const;
    void close(const QString& alias);
    void closeAll();

    bool select(const QString& alias);
    QString selectedAlias() const { return m_selected; }
    Cursor* selected() const { return cursor(m_selected); }

    // The child re-seeks on its tag whenever the parent moves (not when a key field is edited);
    // key 0 or no parent row leaves the child at EOF.
    bool setRelation(const QString& parentAlias, const QString& parentField, const QString& childAlias,
                     const QString& childTag);
    void clearRelations(const QString& parentAlias);

    bool hasChanges() const;
    // Commits every cursor's buffered rows in one transaction; on a conflict nothing is stored
    // and every buffer is kept.
    CommitResult commitAll();
    void revertAll();

    QString lastError() const { return m_error; }

Q_SIGNALS:
    // A cursor's store failed on its own (a row left under row buffering, a commit of its own).
    void commitFailed(const QString& alias, const talvika::CommitResult& result);

public:
    // True when the SQL's select list is aggregates only, with no GROUP BY; fromPos gets
    // the position of its top-level FROM (or the end).
    static bool isAggregateOnly(const QString& sql, int* fromPos);

private:
    struct Relation {
        QString parent;
        QString parentField;
        QString child;
        QString childTag;
    };
    void adopt(Cursor* c);
    void followRelations(const QString& parentAlias);

    Database& m_db;
    CompareMode m_mode;
    std::vector<std::unique_ptr<Cursor>> m_cursors;
    QString m_selected;
    QList<Relation> m_relations;
    QString m_error;
};

} // namespace talvika
