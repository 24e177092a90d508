/*
 * Carries out the chosen steps of a reorganisation in one exclusive transaction and puts the
 * outcome into German text. run() first looks for reasons to refuse (open windows, other programs,
 * a lock it cannot get), then validates, packs, empties FORMPOS, looks for orphans and commits;
 * compacting the file comes last. A failed step is noted in the ReoResult and the run goes on, but
 * damage found by the validation holds back the packing, and a failed commit ends the run. The
 * connection's last error is shared state: inSavepoint() and the packing step see to it that it
 * still holds the reason when run() reads it.
 */
#include "reorganisation.h"
#include "database.h"
#include "presence.h"

#include <QLocale>
#include <QSet>

namespace talvika {

namespace {

// Each entry brings its own leading line break, so the result goes straight behind a heading; an
// empty list gives an empty string.
QString bullets(const QStringList& l)
{
    QString s;
    for (const QString& x : l)
        s += QStringLiteral("\n- ") + x;
    return s;
}

// Runs body inside a savepoint: a failed step leaves nothing half done and the others go on.
bool inSavepoint(SqliteConnection& c, const std::function<bool()>& body)
{
    // Opened inside run()'s transaction, so RELEASE merely merges the step into it and nothing is
    // final before the COMMIT. The one name serves all steps because each savepoint is released
    // before the next is opened.
    if (!c.execScript(QStringLiteral("SAVEPOINT reo_step")))
        return false;
    const bool ok = body();
    if (!ok) {
        // Read before the rollback runs on the same connection and put back afterwards, because
        // the callers report lastError() as the reason for the failed step.
        const QString why = c.lastError();
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE takes it off
        // the stack, or every failed table would leave one behind.
        c.execScript(QStringLiteral("ROLLBACK TO reo_step; RELEASE reo_step"));
        c.setLastError(why);
        return false;
    }
    return c.execScript(QStringLiteral("RELEASE reo_step"));
}

// Expects at least one entry, otherwise there is no time to name. Other workstations are listed
// once each by name, while further programs on this computer share one line.
QString othersMessage(const QList<Presence::Other>& others)
{
    QStringList there;
    bool here = false;
    QDateTime retry;
    for (const Presence::Other& o : others) {
        if (o.thisComputer)
            here = true;
        else if (!there.contains(o.who))
            there << o.who;
        // The latest expiry counts, since run() refuses as long as a single file is live. The text
        // rounds it up to the minute: a last beat at 10:00:05 expires at 10:02:05, 59 seconds more
        // make 10:03:04, and 10:03 is shown.
        if (!retry.isValid() || o.staleAt() > retry)
            retry = o.staleAt();
    }
    QString s = QStringLiteral("Die Reorganisation kann nicht ausgeführt werden, solange das Programm noch mit diesen Daten arbeitet:");
    if (!there.isEmpty())
        s += QStringLiteral("\n- an einem anderen Arbeitsplatz: ") + there.join(QStringLiteral(", "));
    if (here)
        s += QStringLiteral("\n- auf diesem Computer in einem weiteren Programmfenster");
    // A program that crashed leaves its file behind; it counts until it is two minutes old.
    s += QStringLiteral("\n\nBitte beenden Sie das Programm dort und versuchen Sie es dann noch einmal. Wurde es dort nicht "
                        "ordnungsgemäß beendet (etwa durch einen Absturz), ist die Reorganisation ab %1 Uhr möglich.")
             .arg(QLocale(QLocale::German).toString(retry.addSecs(59).time(), QStringLiteral("HH:mm")));
    return s;
}

} // namespace

QString ReoResult::message() const
{
    if (!refusal.isEmpty())
        return refusal;
    // Findings and orphans do not change this headline; done() looks at refused and failed steps
    // alone.
    QString s = done() ? QStringLiteral("Die Reorganisation wurde ausgeführt.")
                       : QStringLiteral("Die Reorganisation wurde nicht vollständig ausgeführt. Fehlgeschlagen:") + bullets(failed);
    if (removedRows > 0)
        s += QStringLiteral("\n\nEndgültig entfernte gelöschte Datensätze: %1").arg(removedRows);
    // An empty findings list also results when the validation was not chosen, so only a check that
    // ran may say that nothing was found.
    if (checked) {
        s += QStringLiteral("\n\nGeprüft wurden der Aufbau der Datenbankdatei (Seiten, Datensätze und Indizes) und ob alle Tabellen, "
                            "Felder, Indizes und Ansichten vorhanden sind. Den Inhalt der Indizes vergleicht die Prüfung nicht, "
                            "sie werden beim Packen und Indizieren neu aufgebaut.");
        s += findings.isEmpty() ? QStringLiteral(" Dabei wurde nichts gefunden.")
                                : QStringLiteral("\n\nDie Prüfung der Datenbank ergab (nichts wurde verändert):") + bullets(findings);
    }
    if (!orphans.isEmpty())
        s += QStringLiteral("\n\nVerwaiste Datensätze (sie wurden nicht gelöscht):") + bullets(orphans);
    return s;
}

Reorganisation::Reorganisation(Database& db) : m_db(db) {}

void Reorganisation::tell(const QString& text)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (progress)
        progress(text);
}

// Reads only. The flag damaged reflects the result of quick_check alone: a missing table, column
// or index is a finding, but does not keep run() from packing.
QStringList Reorganisation::validate(bool* damaged)
{
    SqliteConnection& c = m_db.connection();
    QStringList f;
    {
        // The structure of every page, row and index; what each index holds is not compared,
        // packing builds every index anew.
        Statement st(c, QStringLiteral("PRAGMA main.quick_check(50)"));
        // quick_check answers with the single row "ok" or with up to 50 problems. A query that
        // fails is itself taken as a problem, so a file that cannot be checked is treated as
        // damaged.
        QStringList problems;
        while (st.step())
            if (st.text(0) != QLatin1String("ok"))
                problems << st.text(0);
        if (!st.error().isEmpty())
            problems << st.error();
        for (const QString& p : problems)
            f << QStringLiteral("Beschädigung: ") + p;
        if (damaged)
            *damaged = !problems.isEmpty();
    }
    const QStringList present = m_db.tables();
    QSet<QString> known;
    for (const TableDef& t : tableDefs()) {
        known.insert(t.name.toUpper());
        // A missing table is reported once; the continue spares a further line for each of its
        // columns and indexes.
        if (!present.contains(t.name, Qt::CaseInsensitive)) {
            f << QStringLiteral("Die Tabelle %1 fehlt.").arg(t.name);
            continue;
        }
        // Mirrors the columns that TableDef::createSql() writes. Tags without a key column of
        // their own add nothing, because they use a field or the deleted mark, which are listed
        // already. For PJ that means _K_OBJEKTORT is expected, but no extra column for the date
        // TERMIN.
        QStringList expected{QString::fromLatin1(kRecnoColumn), QString::fromLatin1(kDeletedColumn)};
        for (const FieldDef& fd : t.fields)
            expected << fd.name;
        for (const TagDef& tag : t.tags)
            if (tag.hasKeyColumn())
                expected << tag.keyColumn();
        QStringList columns;
        Statement cols(c, QStringLiteral("SELECT name FROM pragma_table_info(?, 'main')"));
        cols.bind(1, t.name);
        while (cols.step())
            columns << cols.text(0);
        for (const QString& e : expected)
            if (!columns.contains(e, Qt::CaseInsensitive))
                f << QStringLiteral("Der Tabelle %1 fehlt die Spalte %2.").arg(t.name, e);
        for (const QString& col : columns)
            if (!expected.contains(col, Qt::CaseInsensitive))
                f << QStringLiteral("Die Tabelle %1 hat die unbekannte Spalte %2.").arg(t.name, col);
        QStringList indexes;
        Statement idx(c, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ?"));
        idx.bind(1, t.name);
        while (idx.step())
            indexes << idx.text(0);
        for (const TagDef& tag : t.tags) {
            // Has to be put together as in TableDef::indexSql(), for example KV.VORNAME; a change
            // to one without the other would report every index as missing.
            const QString name = t.name + QLatin1Char('.') + tag.name;
            if (!indexes.contains(name, Qt::CaseInsensitive))
                f << QStringLiteral("Der Tabelle %1 fehlt der Index %2.").arg(t.name, tag.name);
        }
    }
    // The opposite direction: tables that are in the file but not in the schema. They are reported
    // here and left alone by the packing.
    for (const QString& p : present)
        if (!known.contains(p.toUpper()))
            f << QStringLiteral("Die Tabelle %1 gehört nicht zur Datenbank.").arg(p);
    const QStringList views = m_db.views();
    for (const ViewDef& v : viewDefs())
        if (!views.contains(v.name, Qt::CaseInsensitive))
            f << QStringLiteral("Die Ansicht %1 fehlt.").arg(v.name);
    return f;
}

namespace {

// The links between the tables: a child row whose key field is not 0 and finds no unmarked
// row of the parent with that key has lost its parent.
struct Link {
    const char* child;
    const char* field;
    const char* parent;
    const char* key;
    const char* what;  // %1: how many
};

// The key is not always the parent's keyField: PJ.KP_KNUEPF is matched with KP.RECNO, but
// KPKONTAKT.KP_KNUEPF with KP.KP_KNUEPF. A new link needs the column that the child really stores.
constexpr Link kLinks[] = {
    {"FM", "PJ_KNUEPF", "PJ", "RECNO", "%1 Formulardatensätze (FM) gelöschter Projekte"},
    {"KVWERT", "PJ_KNUEPF", "PJ", "RECNO", "%1 Aufwandspositionen (KVWERT) gelöschter Projekte"},
    {"INDI", "ID_PROJ", "PJ", "RECNO", "%1 Formulardatensätze (INDI) gelöschter Projekte"},
    {"PJ", "KV_KNUEPF", "KV", "RECNO", "%1 Projekt(e), deren Kunde nicht mehr vorhanden ist"},
    {"PJ", "KP_KNUEPF", "KP", "RECNO", "%1 Projekt(e), deren Netzbetreiber nicht mehr vorhanden ist"},
    {"KPKONTAKT", "KP_KNUEPF", "KP", "KP_KNUEPF", "%1 Ansprechpartner (KPKONTAKT) gelöschter Partner"},
    {"FM", "IN_KNUEPF", "INST", "IN_KNUEPF", "%1 Formulardatensätze (FM), deren Installateur nicht mehr vorhanden ist"},
    {"INDI", "ID_INST", "INST", "IN_KNUEPF", "%1 Formulardatensätze (INDI), deren Installateur nicht mehr vorhanden ist"},
    {"FORMPOS", "FPID", "BENUTZER", "ID", "%1 Maskenpositionen (FORMPOS) gelöschter Profile"},
};

} // namespace

// Marked rows are left out on both sides, so a parent that is only marked counts as gone. Say five
// unmarked projects hold KV_KNUEPF 0, 7, 7, 9 and 12, customer 7 exists, 9 is marked and 12 is
// absent: 0 means no link, 7 is found, and the line reports 2.
QStringList Reorganisation::orphans(QStringList* failures)
{
    SqliteConnection& c = m_db.connection();
    QStringList l;
    for (const Link& link : kLinks) {
        const QString child = QString::fromLatin1(link.child), field = QString::fromLatin1(link.field);
        const QString parent = QString::fromLatin1(link.parent), key = QString::fromLatin1(link.key);
        Statement st(c, QStringLiteral("SELECT count(*) FROM main.%1 c WHERE c.\"_DELETED\" = 0 AND c.%2 <> 0 "
                                       "AND NOT EXISTS (SELECT 1 FROM main.%3 p WHERE p.\"_DELETED\" = 0 AND p.%4 = c.%2)")
                            .arg(quoteIdent(child), quoteIdent(field), quoteIdent(parent), quoteIdent(key)));
        // A check that cannot be made has found nothing: it failed.
        if (!st.step()) {
            // count(*) yields one row even for an empty table, so no row at all means that the
            // query failed.
            const QString why = st.error().isEmpty() ? c.lastError() : st.error();
            if (failures)
                *failures << QStringLiteral("Prüfung auf verwaiste Datensätze (%1.%2 \u2192 %3.%4): %5").arg(child, field, parent, key, why);
            continue;
        }
        if (const qint64 n = st.int64(0); n > 0)
            l << QString::fromUtf8(link.what).arg(n);
    }
    return l;
}

ReoResult Reorganisation::run(const ReoSteps& steps)
{
    ReoResult r;
    if (!steps.any())
        return r;
    if (!busyWindows.isEmpty()) {
        r.refusal = QStringLiteral("Die Reorganisation kann nicht ausgeführt werden, solange weitere Fenster Daten geöffnet haben. "
                                   "Bitte schließen Sie zuerst: %1.")
                        .arg(busyWindows.join(QStringLiteral(", ")));
        return r;
    }
    // Without ownPresence this program's own file would be found as well and the run would refuse
    // because of itself.
    if (const QList<Presence::Other> others = Presence::find(m_db.folder(), ownPresence); !others.isEmpty()) {
        r.refusal = othersMessage(others);
        return r;
    }
    SqliteConnection& c = m_db.connection();
    // A short wait only: a workstation that holds the file now will not let go for us.
    c.execScript(QStringLiteral("PRAGMA busy_timeout = 2000"));
    // The guards in this method work on every return, in reverse order of declaration: first the
    // lock is let go, then the cache ends, and last the everyday timeout comes back.
    struct RestoreTimeout {
        SqliteConnection& c;
        ~RestoreTimeout() { c.execScript(QStringLiteral("PRAGMA busy_timeout = %1").arg(Database::kBusyTimeoutMs)); }
    } restore{c};
    // Packing, reindexing and the check read every page of the file; the everyday cache would
    // read most of them again from disk for every index.
    const LargeCache cache(c, 262144);
    // The lock stays from the first step through the compacting after the commit: nobody can
    // write between them. Normal locking again once the run ends, in any way.
    struct HeldLock {
        // SQLite gives up the held file lock only at the next access after the mode is NORMAL
        // again, hence the query whose result nobody uses. It needs the transaction to be over, so
        // each path after a successful BEGIN commits or rolls back before it returns.
        SqliteConnection& c;
        ~HeldLock()
        {
            c.execScript(QStringLiteral("PRAGMA main.locking_mode = NORMAL"));
            c.scalar(QStringLiteral("SELECT count(*) FROM main.sqlite_master"));  // lets go of the lock
        }
    } held{c};
    // The locking mode is set before BEGIN so that the later COMMIT does not hand back the lock.
    // An open transaction is turned away first, because BEGIN cannot be nested.
    if (c.inTransaction() || !c.execScript(QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE"))
        || !c.execScript(QStringLiteral("BEGIN EXCLUSIVE"))) {
        r.refusal = QStringLiteral("Die Datenbank kann nicht für die Reorganisation gesperrt werden, weil ein anderes Programm sie gerade "
                                   "verwendet. Bitte beenden Sie es und versuchen Sie es dann noch einmal.");
        // The refusal already says in its own words that the file is locked; any other reason is
        // added.
        if (c.lastError() != lockedMessage())
            r.refusal += QStringLiteral("\n\n") + c.lastError();
        return r;
    }
    // From here on trouble goes into failed, no longer into refusal.
    r.ran = true;
    bool damaged = false;
    if (steps.container) {
        tell(QStringLiteral("Datenbankcontainer wird reorganisiert!"));
        // Comes before the packing because its verdict decides whether the tables may be
        // rewritten. If this step was not chosen, damaged stays false and the packing goes ahead.
        r.findings = validate(&damaged);
        r.checked = true;
    }
    bool packed = false;
    if (steps.tables && damaged) {
        r.failed << QStringLiteral("Packen und Indizieren: nicht ausgeführt, weil die Datenbankdatei beschädigt ist");
    } else if (steps.tables) {
        for (const QString& name : m_db.tables()) {
            if (!tableDef(name))
                continue;
            tell(QStringLiteral("Reorganisiere ") + name.toUpper() + QStringLiteral(".DBF"));
            int removed = 0;
            const bool ok = inSavepoint(c, [&] {
                // Counted before reindex(), which removes these rows. With none marked the call is
                // reindex(name, true, false), with three marked reindex(name, false, true).
                removed = c.scalar(QStringLiteral("SELECT count(*) FROM main.%1 WHERE \"_DELETED\" <> 0").arg(quoteIdent(name))).toInt();
                // Packing builds the table's indexes anew; they need no second rebuild.
                const bool step = m_db.reindex(name, removed == 0, removed > 0);
                // inSavepoint() keeps the connection's error, so the database object's message is
                // moved there first.
                if (!step)
                    c.setLastError(m_db.lastError());
                return step;
            });
            if (ok)
                r.removedRows += removed;
            else
                r.failed << QStringLiteral("Tabelle %1: %2").arg(name, c.lastError());
        }
        // Set even when single tables failed; the compacting then still gains the space of the
        // others.
        packed = true;
    }
    if (steps.formPositions) {
        tell(QStringLiteral("Maskenpositionen werden gelöscht"));
        // Removes the rows outright instead of marking them, and they do not enter removedRows.
        if (!inSavepoint(c, [&] { return c.exec(QStringLiteral("DELETE FROM main.\"FORMPOS\"")); }))
            r.failed << QStringLiteral("Maskenpositionen- und Größen löschen: %1").arg(c.lastError());
    }
    // Runs after packing and emptying but before the commit, so it describes the data as this run
    // leaves it: once FORMPOS is emptied, its link to BENUTZER has nothing left to report.
    if (steps.container || steps.tables)
        r.orphans = orphans(&r.failed);
    if (!c.execScript(QStringLiteral("COMMIT"))) {
        const QString why = c.lastError();
        c.execScript(QStringLiteral("ROLLBACK"));
        r.failed.prepend(QStringLiteral("Speichern der Reorganisation (nichts wurde verändert): %1").arg(why));
        // The rollback brought the packed rows back, so none may be reported as removed.
        r.removedRows = 0;
        return r;
    }
    // VACUUM is refused inside a transaction, so it has to follow the COMMIT. Should it fail, the
    // packing stands and only this step is listed as failed.
    if (packed) {
        tell(QStringLiteral("Datenbankdatei wird verdichtet"));
        // The connection's views that hide marked rows carry the tables' names; while they
        // exist, VACUUM's copy of the indexes would find them instead of the tables.
        QStringList shadows;
        {
            // The names are collected first and the statement ends with this block, because a read
            // still open on the schema would get in the way of the DROP and the VACUUM.
            Statement st(c, QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'view'"));
            while (st.step())
                shadows << st.text(0);
        }
        for (const QString& v : std::as_const(shadows))
            c.execScript(QStringLiteral("DROP VIEW temp.%1").arg(quoteIdent(v)));
        if (!c.execScript(QStringLiteral("VACUUM")))
            r.failed << QStringLiteral("Verdichten der Datenbankdatei: %1").arg(c.lastError());
        // Puts the dropped views back, also after a failed VACUUM.
        if (!m_db.installQueryViews())
            r.failed << QStringLiteral("Öffnen der Tabellen nach dem Verdichten: %1").arg(m_db.lastError());
    }
    return r;
}

} // namespace talvika
