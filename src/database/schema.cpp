/*
 * Keeps the structure of the database as C++ data and turns it into SQL. The make functions list
 * the fields and tags of each table; tableDefs() assembles them once, runs buildIndex() on each
 * and hands out the same list from then on, and viewDefs() holds the views in the same manner.
 * createSql() and indexSql() write the statements, while Reorganisation::validate() compares the
 * file with the same definitions, so a change here alters both what gets created and what the
 * check expects. Table, tag and view names must be written in capitals, because the look-ups
 * upper-case only the name they are asked for.
 */
#include "schema.h"
#include "sqlite.h"

namespace talvika {

// SQLite derives only an affinity from these types and does not enforce a width: CHAR(30) takes
// longer text too, so keeping to the width is up to the code that stores values.
QString FieldDef::sqlType() const
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("CHAR(%1)").arg(width);
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Numeric: return QStringLiteral("NUMERIC(%1,%2)").arg(width).arg(decimals);
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Logical: return QStringLiteral("BOOLEAN");
    case FieldType::Memo: return QStringLiteral("TEXT");
    }
    return {};
}

// The same cases in words for people: a numeric field of width 8 with 2 decimals reads "Zahl 8.2"
// here and NUMERIC(8,2) in sqlType(). A new field type needs a case in both, and in defaultFor()
// if 0 is not its empty value.
QString FieldDef::typeText() const
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("Text %1").arg(width);
    case FieldType::Integer: return QStringLiteral("Ganzzahl");
    case FieldType::Numeric: return QStringLiteral("Zahl %1.%2").arg(width).arg(decimals);
    case FieldType::Date: return QStringLiteral("Datum");
    case FieldType::Logical: return QStringLiteral("Logisch");
    case FieldType::Memo: return QStringLiteral("Memo");
    }
    return {};
}

// Tells whether the sort key needs a stored column of its own. A plain field needs one only for
// German order on text: OBJEKTORT gets one, while TERMIN is declared German too but is a date and
// is indexed directly. Combined and date-derived keys always need one, whatever their collation.
// The answer depends on textField, so buildIndex() must have run.
bool TagDef::hasKeyColumn() const
{
    switch (kind) {
    case TagKind::Field: return collation == Collation::German && !field.isEmpty() && textField;
    case TagKind::Deleted: return false;
    default: return true;
    }
}

// The column that the tag's index sorts by. A key column is named after the tag, not the field:
// tag OBJEKTORTS on field OBJEKTORTSTEIL gives _K_OBJEKTORTS. The binary tag OBJEKTEVUN has no
// column of its own and gives the field, OBJEKTEVUNR.
QString TagDef::keyColumn() const
{
    if (kind == TagKind::Deleted)
        return QString::fromLatin1(kDeletedColumn);
    if (hasKeyColumn())
        return QStringLiteral("_K_") + name;
    return field;
}

// Differs from hasKeyColumn() for a binary tag on a text field: its key is text although it has no
// column of its own. The derived kinds are text because createSql() declares their columns as
// TEXT.
bool TagDef::isTextKey() const
{
    switch (kind) {
    case TagKind::Field: return textField;
    case TagKind::Deleted: return false;
    default: return true;
    }
}

// Answers from the map that buildIndex() fills; before that call, and for unknown names, the
// result is -1. Upper and lower case make no difference.
int TableDef::fieldIndex(const QString& n) const
{
    return m_index.value(n.toUpper(), -1);
}

// The pointer leads into this table's own field list, so it holds as long as that list is not
// changed. For the tables from tableDefs() that is the rest of the program.
const FieldDef* TableDef::field(const QString& n) const
{
    const int i = fieldIndex(n);
    return i < 0 ? nullptr : &fields[i];
}

// Searches in sequence, as the lists are short, and returns nullptr for an unknown tag.
const TagDef* TableDef::tag(const QString& n) const
{
    const QString u = n.toUpper();
    for (const auto& t : tags)
        if (t.name == u)
            return &t;
    return nullptr;
}

void TableDef::buildIndex()
{
    // The map has to be complete before the loop over the tags, since field() looks the names up
    // in it. A call after later changes to fields starts afresh.
    m_index.clear();
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields[i].name.toUpper(), i);
    for (auto& t : tags) {
        const FieldDef* f = field(t.field);
        // A tag without a field, such as DELETED, finds nothing and so gets false.
        t.textField = f && (f->type == FieldType::Text || f->type == FieldType::Memo);
    }
}

// The empty value of each type. As every field is NOT NULL, a row inserted with just a few columns
// gets these for the others, and readers meet '' or 0 but no NULL. An empty date is '', which
// stays text even in a DATE column, because it does not look like a number.
static QString defaultFor(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Memo:
        return QStringLiteral("''");
    case FieldType::Logical:
        return f.defaultTrue ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QStringLiteral("0");
    }
}

// Columns come in the order fields, record number, deleted mark, sort keys. The statement names
// main because the connection also has temporary views that carry the tables' names.
QString TableDef::createSql() const
{
    QStringList cols;
    for (const auto& f : fields)
        cols << QStringLiteral("%1 %2 NOT NULL DEFAULT %3").arg(quoteIdent(f.name), f.sqlType(), defaultFor(f));
    // Becomes SQLite's rowid, which is assigned on insert if none is given. Being declared as a
    // column, its numbers survive VACUUM, which may renumber undeclared rowids. The table's
    // keyField is a separate, ordinary column without a uniqueness rule.
    cols << QStringLiteral("\"_RECNO\" INTEGER PRIMARY KEY");
    cols << QStringLiteral("\"_DELETED\" BOOLEAN NOT NULL DEFAULT 0");
    // Key columns may be NULL, unlike the fields: no default could be right for them, as their
    // content follows from other fields.
    for (const auto& t : tags)
        if (t.hasKeyColumn())
            cols << QStringLiteral("%1 TEXT").arg(quoteIdent(t.keyColumn()));
    return QStringLiteral("CREATE TABLE main.%1 (\n  %2\n)").arg(quoteIdent(name), cols.join(QStringLiteral(",\n  ")));
}

QStringList TableDef::indexSql() const
{
    QStringList l;
    for (const auto& t : tags) {
        // SQLite wants index names to be unique in the whole database, not per table. KV, KP and
        // INST all have a tag TEL, so the table's name goes in front: KV.TEL, KP.TEL, INST.TEL.
        const QString idx = quoteIdent(name + QLatin1Char('.') + t.name);
        // The other indexes begin with the deleted mark too, so that a query for unmarked rows
        // finds them together and already in key order. For the tag VORNAME of KV the columns are
        // _DELETED and _K_VORNAME.
        if (t.kind == TagKind::Deleted)
            l << QStringLiteral("CREATE INDEX main.%1 ON %2(\"_DELETED\")").arg(idx, quoteIdent(name));
        else
            l << QStringLiteral("CREATE INDEX main.%1 ON %2(\"_DELETED\", %3)").arg(idx, quoteIdent(name), quoteIdent(t.keyColumn()));
    }
    return l;
}

QString ViewDef::createSql() const
{
    // The base table must be one of tableDefs(); the pointer is used without a test, so a new view
    // has to name a table that exists there.
    const TableDef* base = tableDef(baseTable);
    QStringList cols;
    for (const auto& f : base->fields)
        cols << quoteIdent(f.name);
    // extraColumns and extraExpressions belong together by position and must have the same length.
    for (int i = 0; i < extraColumns.size(); ++i)
        cols << QStringLiteral("%1 AS %2").arg(extraExpressions[i], quoteIdent(extraColumns[i].name));
    QStringList order;
    for (const auto& o : orderBy) {
        const TagDef* germanTag = nullptr;
        // Orders by the German key column if a tag on that field has one, otherwise by the field
        // itself. VKVPROJEKTE thus sorts by _K_OBJEKTSTRA, _K_OBJEKTPLZ and _K_OBJEKTORT, VKVWERT
        // simply by WT_ORDER. Field names are compared exactly here, so orderBy needs the schema's
        // spelling.
        for (const auto& t : base->tags)
            if (t.kind == TagKind::Field && t.field == o && t.hasKeyColumn())
                germanTag = &t;
        order << quoteIdent(germanTag ? germanTag->keyColumn() : o);
    }
    // filterField and the parameter names do not enter the SQL: the view delivers the unmarked
    // rows of all parents, and narrowing them down is left to whoever reads it.
    QString sql = QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3 WHERE \"_DELETED\" = 0")
                      .arg(quoteIdent(name), cols.join(QStringLiteral(", ")), quoteIdent(baseTable));
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return sql;
}

namespace {

// These short helpers fill the definitions by position, in the order name, type, width, decimals.
// Members not given keep their defaults, such as updatable, which viewDefs() turns off for a
// computed column.
FieldDef T(const QString& n, int w) { return FieldDef{n, FieldType::Text, w, 0}; }
FieldDef I(const QString& n) { return FieldDef{n, FieldType::Integer, 0, 0}; }
FieldDef N(const QString& n, int w, int d) { return FieldDef{n, FieldType::Numeric, w, d}; }
FieldDef D(const QString& n) { return FieldDef{n, FieldType::Date, 0, 0}; }
FieldDef L(const QString& n) { return FieldDef{n, FieldType::Logical, 0, 0}; }
FieldDef M(const QString& n) { return FieldDef{n, FieldType::Memo, 0, 0}; }

// Without a second name the tag stands on the field of the same name. The second name is for tags
// that are called differently, such as OBJEKTSTRA on OBJEKTSTRASSE.
TagDef G(const QString& n, const QString& f = {}) { return TagDef{n, TagKind::Field, f.isEmpty() ? n : f, {}, Collation::German}; }
TagDef B(const QString& n, const QString& f = {}) { return TagDef{n, TagKind::Field, f.isEmpty() ? n : f, {}, Collation::Binary}; }
TagDef Del() { return TagDef{QStringLiteral("DELETED"), TagKind::Deleted, {}, {}, Collation::Binary}; }

// prefix + number with `digits` digits, for first..last
void family(QList<FieldDef>& out, const QString& prefix, int first, int last, int digits,
            FieldDef (*make)(const QString&), int = 0)
{
    // The number is padded with zeros to at least the given digits: CHECK with 2 digits starts at
    // CHECK01, LOG with 3 at LOG001, L50 with 1 at L501.
    for (int i = first; i <= last; ++i)
        out << make(prefix + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0')));
}

void textFamily(QList<FieldDef>& out, const QString& prefix, int first, int last, int digits, int width)
{
    for (int i = first; i <= last; ++i)
        out << T(prefix + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0')), width);
}

TableDef makeKV()
{
    TableDef t;
    t.name = QStringLiteral("KV");
    t.keyField = QStringLiteral("RECNO");
    t.fields = {I("RECNO"), I("KV_KNUEPF"), T("ANZEIGE", 30), T("NACHNAME", 40), T("VORNAME", 40),
                T("NAMEFIRMA", 50), T("REGISTER", 40), T("STRASSE", 40), T("ORT", 40), T("PLZ_ORT", 5),
                T("LAND", 30), T("POSTFACH", 15), T("PLZ_PF", 5), T("TEL", 20), T("GESCHAEFT", 20),
                T("FAX", 20), T("MOBIL", 20), T("MAIL", 50), T("HOME", 50), T("FIRMA", 50),
                T("FA_STRASSE", 40), T("FA_ORT", 40), T("FA_PLZ_ORT", 5), T("FA_LAND", 30),
                T("FA_POSITION", 30), T("FA_ABTEILUNG", 30), T("FA_TEL", 20), T("FA_FAX", 20),
                T("FA_MOBIL", 20), T("FA_MAIL", 50), T("FA_HOME", 50), D("GEBURTSTAG"), M("ANMERKUNG")};
    // PJ.KV_KNUEPF refers to this table's RECNO, not to the column KV_KNUEPF it has itself. KOMBI,
    // MONATTAG and DTOSGEB are derived keys and therefore stored in columns of their own.
    t.tags = {G("VORNAME"), G("NAMEFIRMA"),
              TagDef{QStringLiteral("KOMBI"), TagKind::Kombi, QStringLiteral("NACHNAME"), QStringLiteral("VORNAME"), Collation::German},
              B("PLZ_ORT"), B("TEL"), B("FAX"), B("MOBIL"),
              TagDef{QStringLiteral("MONATTAG"), TagKind::MonthDay, QStringLiteral("GEBURTSTAG"), {}, Collation::Binary},
              TagDef{QStringLiteral("DTOSGEB"), TagKind::DateText, QStringLiteral("GEBURTSTAG"), {}, Collation::Binary},
              G("STRASSE"), G("ORT"), B("RECNO"), B("KV_KNUEPF"), Del()};
    return t;
}

TableDef makePJ()
{
    TableDef t;
    t.name = QStringLiteral("PJ");
    t.keyField = QStringLiteral("RECNO");
    t.fields = {I("RECNO"), I("KV_KNUEPF"), I("PJ_KNUEPF"), I("KP_KNUEPF"), T("OBJEKTPLZ", 5),
                T("ANSCHLUSSNUTZER", 30), T("OBJEKTORT", 40), T("OBJEKTORTSTEIL", 40), T("OBJEKTSTRASSE", 40),
                T("OBJEKTFLUR", 40), T("OBJEKTBAUGEBIET", 40), T("OBJEKTEVUNR", 40), T("GRUNDNAME", 40),
                T("REGISTER", 40), T("GRUNDSTRASSE", 40), T("GRUNDPLZ", 5), T("GRUNDORT", 40), T("GRUNDLAND", 30),
                T("GRUNDTEL", 20), T("GRUNDFAX", 20), T("GRUNDMAIL", 50), T("GRUNDMOBIL", 30),
                T("EVU_ANZEIGE", 40), T("ARCH_ANZEIGE", 40), T("INST_ANZEIGE", 40), M("ANMERKUNG"),
                L("ERLEDIGT"), D("TERMIN"), T("TERMINTEXT", 20), D("ANGELEGT")};
    // German order on TERMIN, ERLEDIGT and the number fields has no effect on the columns: they
    // are not text, so their indexes use the fields directly.
    t.tags = {G("OBJEKTPLZ"), G("OBJEKTORT"), G("TERMIN"), G("ERLEDIGT"), G("KV_KNUEPF"), G("PJ_KNUEPF"),
              G("RECNO"), Del(), B("OBJEKTEVUN", "OBJEKTEVUNR"), G("OBJEKTBAUG", "OBJEKTBAUGEBIET"),
              G("OBJEKTFLUR"), G("OBJEKTSTRA", "OBJEKTSTRASSE"), G("OBJEKTORTS", "OBJEKTORTSTEIL"),
              G("ANSCHLUSSN", "ANSCHLUSSNUTZER"), B("KP_KNUEPF")};
    return t;
}

TableDef makeKVWERT()
{
    TableDef t;
    t.name = QStringLiteral("KVWERT");
    t.keyField = QStringLiteral("WT_RECNO");
    t.fields = {I("WT_RECNO"), I("PJ_KNUEPF"), I("WT_ORDER"), N("WT_MENGE", 6, 2), T("WT_EINHEIT", 4),
                T("WT_BESCHREIBUNG", 40), N("WT_NETTO", 8, 2), N("WT_NETTOGESAMT", 8, 2), T("WT_PROJEKT", 21)};
    // There is no DELETED tag here, so this table gets no index on the mark alone; it still leads
    // each of the four indexes.
    t.tags = {B("WT_ORDER"), B("WT_RECNO"), B("PJ_KNUEPF"), B("WT_MENGE")};
    return t;
}

TableDef makeKP()
{
    TableDef t;
    t.name = QStringLiteral("KP");
    t.keyField = QStringLiteral("RECNO");
    // Two numbers identify a row for others: PJ refers to RECNO, whereas KPKONTAKT refers to
    // KP_KNUEPF.
    t.fields = {I("RECNO"), I("KP_KNUEPF"), T("ANZEIGE", 30), N("TYP", 1, 0), T("FIRMA1", 30), T("ABTEILUNG", 30),
                T("STRASSE", 30), T("ORT", 30), T("PLZ_ORT", 5), T("LAND", 30), T("TEL", 20), T("FAX", 20),
                T("MAIL", 40), T("HOME", 50), M("ANMERKUNG")};
    t.tags = {B("FAX"), B("TEL"), B("PLZ_ORT"), G("ORT"), G("STRASSE"), G("ABTEILUNG"), G("FIRMA1"),
              B("TYP"), B("KP_KNUEPF"), B("RECNO"), Del()};
    return t;
}

TableDef makeKPKONTAKT()
{
    TableDef t;
    t.name = QStringLiteral("KPKONTAKT");
    // The key field has no tag, so no index covers it. Neither keyField nor a tag brings the other
    // with it.
    t.keyField = QStringLiteral("KONT_ORDER");
    t.fields = {I("KONT_ORDER"), I("KP_KNUEPF"), T("KONT_NAME", 30), T("KONT_ZUSTAENDIG", 20), D("KONT_BIRTH"),
                T("KONT_TEL", 30), T("KONT_FAX", 30), T("KONT_MOBIL", 30), T("KONT_MAIL", 30), T("KONT_HOME", 50)};
    t.tags = {G("KONT_BIRTH"), B("KP_KNUEPF")};
    return t;
}

TableDef makeINST()
{
    TableDef t;
    t.name = QStringLiteral("INST");
    t.keyField = QStringLiteral("IN_KNUEPF");
    t.fields = {I("IN_KNUEPF"), T("NAME", 40), T("VORNAME", 40), T("STRASSE", 40), T("PLZ_ORT", 5), T("ORT", 40),
                T("TEL", 40), T("FAX", 40), T("MOBIL", 40), T("MAIL", 50), T("EVU", 40), T("AUSWEIS", 20),
                L("VORAUSWAHL"), M("ANMERKUNG")};
    t.tags = {G("NAME"), B("MOBIL"), B("FAX"), B("TEL"), B("PLZ_ORT"), G("STRASSE"), G("ORT"), G("IN_KNUEPF"), G("VORNAME")};
    return t;
}

TableDef makeFM()
{
    TableDef t;
    t.name = QStringLiteral("FM");
    t.keyField = QStringLiteral("RECNO");
    auto& f = t.fields;
    // FM_TYP is a number and stands beside the texts FM_TYP1 to FM_TYP4 that follow; these are
    // separate fields, not parts of it.
    f = {I("RECNO"), I("PJ_KNUEPF"), I("FM_TYP"), I("IN_KNUEPF"), T("ANZEIGE", 60)};
    textFamily(f, QStringLiteral("FM_TYP"), 1, 4, 1, 20);
    f << T("FM_ANZEIGE", 30);
    textFamily(f, QStringLiteral("FELDNORM"), 1, 20, 2, 30);
    textFamily(f, QStringLiteral("FM_FELD"), 1, 71, 2, 10);
    textFamily(f, QStringLiteral("FELDLANG"), 1, 10, 2, 254);
    // The CHECK fields are made in two runs because CHECKTEIL stands between CHECK25 and CHECK26.
    // The order of the list becomes the order of the columns in createSql().
    family(f, QStringLiteral("CHECK"), 1, 25, 2, L);
    f << L("CHECKTEIL");
    family(f, QStringLiteral("CHECK"), 26, 35, 2, L);
    textFamily(f, QStringLiteral("BILD"), 1, 5, 2, 50);
    f << M("MEMO01") << L("CHECKZUSTIMMUNG") << L("CHECKAEND") << L("CHECKSTILL") << L("CHECKAN") << L("CHECKIN");
    textFamily(f, QStringLiteral("ZS"), 1, 4, 2, 30);
    // Both fields of KOMBI are integers and the order is binary, yet the kind FmKombi makes it a
    // text key in _K_KOMBI.
    t.tags = {B("PJ_KNUEPF"), B("RECNO"),
              TagDef{QStringLiteral("KOMBI"), TagKind::FmKombi, QStringLiteral("PJ_KNUEPF"), QStringLiteral("FM_TYP"), Collation::Binary}};
    return t;
}

TableDef makeDOVAR()
{
    TableDef t;
    // No keyField is set, so findFirst(), findOrStore() and queryRecords() refuse this table. The
    // same goes for NUMMER, FORMPOS and KONSTANT.
    t.name = QStringLiteral("DOVAR_ANMELDUNG_00");
    auto& f = t.fields;
    FieldDef in = N("IN_KNUEPF", 4, 0);
    in.comment = QStringLiteral("Verknüpft mit Installateur (inst)");
    f << in;
    family(f, QStringLiteral("L0"), 1, 6, 1, L);
    // Sections 2 and 4 have the same build: section(2) adds T201, T202, D201, T203, N201 and T204
    // to T207, section(4) the same with a 4.
    auto section = [&f](int s) {
        const QString p = QString::number(s);
        f << T("T" + p + "01", 80) << T("T" + p + "02", 60) << D("D" + p + "01") << T("T" + p + "03", 60)
          << N("N" + p + "01", 5, 0) << T("T" + p + "04", 30) << T("T" + p + "05", 30) << T("T" + p + "06", 30)
          << T("T" + p + "07", 60);
    };
    section(2);
    f << T("T301", 60) << N("N301", 5, 0) << T("T302", 30) << T("T303", 30) << T("T304", 200);
    section(4);
    family(f, QStringLiteral("L50"), 1, 6, 1, L);
    f << T("T501", 60);
    family(f, QStringLiteral("L51"), 1, 6, 1, L);
    f << T("T511", 60);
    family(f, QStringLiteral("L52"), 1, 4, 1, L);
    f << L("L601") << L("L602") << T("T600", 30) << L("L603");
    // For k = 1 this gives T610, then T611 to T619, then T6190; the last name has four digits so
    // that it does not collide with T619.
    for (int k = 1; k <= 5; ++k) {
        const QString p = QStringLiteral("T6") + QString::number(k);
        f << T(p + "0", 3);
        for (int j = 1; j <= 9; ++j)
            f << T(p + QString::number(j), 6);
        f << T(p + "90", 30);
    }
    f << L("L701");
    // The names in this block follow two patterns: k = 1 gives T711, T712, T713 and T714, but the
    // number between them is N701.
    for (int k = 1; k <= 5; ++k) {
        const QString p = QStringLiteral("T7") + QString::number(k);
        f << T(p + "1", 3) << N("N70" + QString::number(k), 3, 0) << T(p + "2", 3) << T(p + "3", 20) << T(p + "4", 30);
    }
    f << L("L801") << L("L802") << L("L803");
    for (int k = 1; k <= 5; ++k) {
        const QString p = QStringLiteral("T8") + QString::number(k);
        f << T(p + "1", 30) << T(p + "2", 3) << T(p + "3", 3) << T(p + "4", 10) << T(p + "5", 10) << T(p + "6", 30);
    }
    f << L("L901") << L("L902") << L("L903") << T("T901", 30) << L("L904");
    f << T("T1101", 80) << T("T1102", 60) << N("N1101", 5, 0) << T("T1103", 30) << T("T1104", 30) << T("T1105", 30)
      << T("T1106", 60);
    t.tags = {B("IN_KNUEPF")};
    return t;
}

TableDef makeNUMMER()
{
    TableDef t;
    t.name = QStringLiteral("NUMMER");
    t.fields = {T("ALIAS", 20), I("ID")};
    return t;
}

TableDef makeBENUTZER()
{
    TableDef t;
    t.name = QStringLiteral("BENUTZER");
    t.keyField = QStringLiteral("ID");
    t.fields = {I("ID"), T("NAME", 40), T("DRUCKER", 40), N("KOPIEN", 1, 0), N("VORSCHAU", 1, 0),
                I("COL_BG"), I("COL_FELD"), I("COL_GRID")};
    // FORMPOS.FPID refers to ID. A profile that is gone shows up in Reorganisation::orphans() as
    // long as its positions are still there.
    t.tags = {B("NAME"), B("ID")};
    return t;
}

TableDef makeFORMPOS()
{
    TableDef t;
    t.name = QStringLiteral("FORMPOS");
    // No tags, hence no indexes and no key columns. The reorganisation can empty this table
    // completely.
    t.fields = {I("FPID"), T("FPNAME", 100), T("FPCAPTION", 100), I("FPTOP"), I("FPLEFT"), I("FPHEIGHT"), I("FPWIDTH")};
    return t;
}

TableDef makeKONSTANT()
{
    TableDef t;
    t.name = QStringLiteral("KONSTANT");
    t.fields = {T("NAME1", 40), T("NAME2", 40), T("STRASSE", 40), T("PLZ_ORT", 5), T("ORT", 40),
                T("TEL", 40), T("FAX", 40), T("MAIL", 50), T("HOME", 50)};
    return t;
}

TableDef makeINDI()
{
    TableDef t;
    t.name = QStringLiteral("INDI");
    t.keyField = QStringLiteral("ID");
    auto& f = t.fields;
    // ID_PROJ refers to PJ.RECNO and ID_INST to INST.IN_KNUEPF. The column names differ from those
    // in FM although the targets are the same.
    f = {I("ID"), I("ID_PROJ"), I("ID_FORM"), I("ID_INST")};
    family(f, QStringLiteral("MEMO"), 1, 3, 3, M);
    family(f, QStringLiteral("LOG"), 1, 91, 3, L);
    textFamily(f, QStringLiteral("KURZ"), 1, 15, 3, 10);
    textFamily(f, QStringLiteral("MITTEL"), 1, 82, 3, 30);
    textFamily(f, QStringLiteral("LANG"), 1, 10, 3, 250);
    f << I("INT001") << N("NUM001", 10, 2) << N("NUM002", 10, 2);
    t.tags = {B("ID_FORM"), B("ID_PROJ"), B("ID")};
    return t;
}

QList<TableDef> makeTables()
{
    // A new table must be entered here to exist at all: otherwise tableDef() does not know it,
    // packing skips it, and validate() reports it as foreign to the database.
    QList<TableDef> l = {makeKV(), makePJ(), makeKVWERT(), makeKP(), makeKPKONTAKT(), makeINST(), makeFM(),
                         makeDOVAR(), makeNUMMER(), makeBENUTZER(), makeFORMPOS(), makeKONSTANT(), makeINDI()};
    return l;
}

ViewDef makeView(const QString& name, const QString& base, const QString& filterField, const QString& pAlias,
                 const QString& pField, const QStringList& order, const QString& key)
{
    ViewDef v;
    v.name = name;
    v.baseTable = base;
    v.filterField = filterField;
    v.paramAlias = pAlias;
    v.paramField = pField;
    v.orderBy = order;
    v.keyField = key;
    return v;
}

} // namespace

const QList<TableDef>& tableDefs()
{
    // Built at the first call and constant afterwards, so pointers to its tables, fields and tags
    // can be kept. buildIndex() runs before anyone sees the list; without it all field look-ups
    // would fail and no text field would get its German key column.
    static const QList<TableDef> defs = [] {
        QList<TableDef> l = makeTables();
        for (auto& t : l)
            t.buildIndex();
        return l;
    }();
    return defs;
}

// Returns nullptr for an unknown name, which callers use as the test whether a table belongs to
// the schema.
const TableDef* tableDef(const QString& name)
{
    const QString u = name.toUpper();
    for (const auto& t : tableDefs())
        if (t.name == u)
            return &t;
    return nullptr;
}

const QList<ViewDef>& viewDefs()
{
    static const QList<ViewDef> defs = [] {
        ViewDef kontakt = makeView(QStringLiteral("VKPKONTAKT"), QStringLiteral("KPKONTAKT"), QStringLiteral("KP_KNUEPF"),
                                   QStringLiteral("KP"), QStringLiteral("KP_KNUEPF"), {}, QStringLiteral("KONT_ORDER"));
        // Lists the rows of KVWERT whose PJ_KNUEPF equals the RECNO of PJ, as the names for filter
        // and parameter say; createSql() does not use these.
        ViewDef wert = makeView(QStringLiteral("VKVWERT"), QStringLiteral("KVWERT"), QStringLiteral("PJ_KNUEPF"),
                                QStringLiteral("PJ"), QStringLiteral("RECNO"), {QStringLiteral("WT_ORDER")},
                                QStringLiteral("WT_RECNO"));
        FieldDef sum{QStringLiteral("sum_gesamt"), FieldType::Numeric, 8, 2};
        // The sum is computed in the view and has no column in KVWERT to be written to. A quantity
        // of 3 at 12.50 gives 37.5.
        sum.updatable = false;
        wert.extraColumns << sum;
        wert.extraExpressions << QStringLiteral("ROUND(\"WT_MENGE\" * \"WT_NETTO\", 2)");
        ViewDef projekte = makeView(QStringLiteral("VKVPROJEKTE"), QStringLiteral("PJ"), QStringLiteral("KV_KNUEPF"),
                                    QStringLiteral("KV"), QStringLiteral("RECNO"),
                                    {QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT")},
                                    QStringLiteral("RECNO"));
        return QList<ViewDef>{kontakt, wert, projekte};
    }();
    return defs;
}

// Works like tableDef(), with nullptr for an unknown view; the pointer holds for the rest of the
// program.
const ViewDef* viewDef(const QString& name)
{
    const QString u = name.toUpper();
    for (const auto& v : viewDefs())
        if (v.name == u)
            return &v;
    return nullptr;
}

} // namespace talvika
