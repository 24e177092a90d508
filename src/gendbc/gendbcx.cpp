#include "gendbcx.h"
#include "schema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace talvika {

GenDBCX::GenDBCX(GenDbcUi& ui, const QString& folder) : m_ui(ui), m_folder(QDir(folder).absolutePath()) {}

bool GenDBCX::fail(const QString& message)
{
    m_error = message;
    m_ui.print(message);
    return false;
}

bool GenDBCX::Init()
{
    const QDir d(m_folder);
    if (QFileInfo::exists(d.filePath(QString::fromLatin1(Database::kFileName))))
        m_db.open(m_folder);
    bool existing = false;
    for (const auto& e : d.entryList(QDir::Files))
        existing |= e.endsWith(QLatin1String(".DBC"), Qt::CaseInsensitive) || e.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)
            || e.compare(QString::fromLatin1(Database::kFileName), Qt::CaseInsensitive) == 0;
    if (existing
        && !m_ui.askOverwrite(QStringLiteral("Warnung!  Dieses Programm wird Ihre vorhandene Datenbank und die Tabellen überschreiben!  Fortfahren?"),
                              QStringLiteral("GenDBCX Warnung..."))) {
        m_db.close();
        return false;
    }
    return true;
}

bool GenDBCX::ensureOpen()
{
    if (m_db.isOpen())
        return true;
    if (!m_db.open(m_folder))
        return fail(m_db.lastError());
    return true;
}

bool GenDBCX::CreateDBC()
{
    // Stored procedures have no place in SQLite and nothing calls them: only the file is made.
    if (!m_db.createEmpty(m_folder))
        return fail(m_db.lastError());
    return true;
}

bool GenDBCX::RemoveTable(const QString& table, const QString&)
{
    if (!ensureOpen())
        return false;
    if (!m_db.hasTable(table))
        return true;
    m_db.dropTable(table);
    return !m_db.hasTable(table);
}

bool GenDBCX::TableStep(const QString& table, int pass)
{
    const TableDef* t = tableDef(table);
    if (!t)
        return fail(QStringLiteral("Die Tabelle %1 gehört nicht zur Datenbank.").arg(table));
    if (!ensureOpen())
        return false;
    if (pass == 1) {
        RemoveTable(t->name);
        if (!m_db.createTable(*t))
            return fail(m_db.lastError());
        return true;
    }
    if (pass == 2) {
        // The only field property, the comment on DOVAR_ANMELDUNG_00.IN_KNUEPF, is written
        // with the table itself, since SQLite cannot add one afterwards.
        return m_db.hasTable(t->name) || fail(QStringLiteral("Die Tabelle %1 fehlt.").arg(t->name));
    }
    return fail(QStringLiteral("Unbekannter Durchlauf %1 für Tabelle %2.").arg(pass).arg(t->name));
}

bool GenDBCX::CreateTables()
{
    for (const auto& t : tableDefs())
        if (!TableStep(t.name, 1))
            return false;
    return true;
}

bool GenDBCX::RulesTriggersProperties()
{
    for (const auto& t : tableDefs())
        if (!TableStep(t.name, 2))
            return false;
    return true;
}

bool GenDBCX::ViewStep(const QString& view)
{
    const ViewDef* v = viewDef(view);
    if (!v)
        return fail(QStringLiteral("Die Ansicht %1 gehört nicht zur Datenbank.").arg(view));
    if (!ensureOpen())
        return false;
    if (!m_db.hasTable(v->baseTable))
        return fail(QStringLiteral("Die Ansicht %1 braucht die Tabelle %2.").arg(v->name, v->baseTable));
    if (!m_db.createView(*v))
        return fail(m_db.lastError());
    return true;
}

bool GenDBCX::CreateViews()
{
    for (const auto& v : viewDefs())
        if (!ViewStep(v.name))
            return false;
    return true;
}

bool GenDBCX::GenerateAll()
{
    if (!CreateDBC() || !CreateTables())
        return false;
    CustomProcess();
    return RulesTriggersProperties() && CreateViews();
}

bool GenDBCX::APPEND_DATA()
{
    if (!ensureOpen())
        return false;
    const QString earlier = DataTakeover::earlierFolderOf(m_folder);
    m_report = TakeoverReport();
    m_ui.showProgress();
    DataTakeover takeover(m_db, earlier);
    m_report = takeover.run([this](const QString& line) { m_ui.setProgress(line); },
                            [this] { return m_ui.escapePressed(); });
    m_ui.hideProgress();
    return m_report.complete();
}

QStringList GenDBCX::methodNames()
{
    QStringList l{QStringLiteral("GenerateAll"), QStringLiteral("CreateDBC"), QStringLiteral("CreateTables"),
                  QStringLiteral("CustomProcess"), QStringLiteral("RulesTriggersProperties"), QStringLiteral("CreateViews"),
                  QStringLiteral("RemoveTable"), QStringLiteral("APPEND_DATA")};
    for (const auto& t : tableDefs())
        l << QStringLiteral("tb") + t.name;
    for (const auto& v : viewDefs())
        l << QStringLiteral("vw") + v.name;
    return l;
}

bool GenDBCX::run(const QString& method)
{
    const QString earlier = DataTakeover::earlierFolderOf(m_folder);
    const bool takesOver = method.trimmed().isEmpty() || method.trimmed().startsWith(QLatin1String("APPEND_DATA"), Qt::CaseInsensitive);
    if (takesOver && QFileInfo(earlier).exists()
        && QFileInfo(earlier).canonicalFilePath() == QFileInfo(m_folder).canonicalFilePath()) {
        // Creating here would destroy the very tables the take-over is about to read.
        return fail(QStringLiteral("Das Programm darf nicht im Ordner der bisherigen Daten (%1) ausgeführt werden. "
                                   "Legen Sie die neue Datenbank in einem Ordner daneben an.")
                        .arg(QDir::toNativeSeparators(earlier)));
    }
    if (method.trimmed().isEmpty()) {
        if (!GenerateAll())
            return false;
        const bool complete = APPEND_DATA();
        if (!m_db.ensureFirstRows())
            return fail(m_db.lastError());
        return complete;
    }

    static const QRegularExpression call(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*(?:\\(([^()]*)\\))?\\s*$"));
    const auto m = call.match(method);
    if (!m.hasMatch())
        return fail(QStringLiteral("Unbekannte Methode: %1").arg(method));
    const QString name = m.captured(1);
    QStringList args;
    for (QString a : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        a = a.trimmed();
        if (a.size() >= 2 && (a.startsWith(QLatin1Char('"')) || a.startsWith(QLatin1Char('\''))) && a.endsWith(a.at(0)))
            a = a.mid(1, a.size() - 2);
        args << a;
    }
    auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("GenerateAll")) return GenerateAll();
    if (is("CreateDBC")) return CreateDBC();
    if (is("CreateTables")) return CreateTables();
    if (is("CustomProcess")) { CustomProcess(); return true; }
    if (is("RulesTriggersProperties")) return RulesTriggersProperties();
    if (is("CreateViews")) return CreateViews();
    if (is("APPEND_DATA")) return APPEND_DATA();
    if (is("RemoveTable")) {
        if (args.isEmpty())
            return fail(QStringLiteral("RemoveTable braucht den Namen der Tabelle."));
        return RemoveTable(args.value(0), args.value(1));
    }
    if (name.startsWith(QLatin1String("tb"), Qt::CaseInsensitive) && tableDef(name.mid(2))) {
        bool ok = false;
        const int pass = args.value(0).toInt(&ok);
        if (!ok || (pass != 1 && pass != 2))
            return fail(QStringLiteral("%1 braucht den Durchlauf 1 oder 2.").arg(name));
        return TableStep(name.mid(2), pass);
    }
    if (name.startsWith(QLatin1String("vw"), Qt::CaseInsensitive) && viewDef(name.mid(2)))
        return ViewStep(name.mid(2));
    return fail(QStringLiteral("Unbekannte Methode: %1. Erlaubt sind: %2").arg(name, methodNames().join(QStringLiteral(", "))));
}

} // namespace talvika
