#include "oapp.h"
#include "inifile.h"

#include <QDir>
#include <QFileInfo>

namespace talvika {

oApp* goApp = nullptr;

oApp::oApp(const QString& progPfad, const QString& iniFile, QObject* parent) : QObject(parent)
{
    oVar.cProgPfad = QDir::cleanPath(QDir(progPfad).absolutePath());
    oVar.cNameINI = iniFile.isEmpty() ? QDir(oVar.cProgPfad).filePath(QStringLiteral("talvika.ini")) : iniFile;
    if (!goApp)
        goApp = this;
}

oApp::~oApp()
{
    m_main.reset();
    m_db.close();
    if (goApp == this)
        goApp = nullptr;
}

void oApp::GetDataFromIni()
{
    const IniFile ini = [this] {
        IniFile f(oVar.cNameINI);
        f.load();
        return f;
    }();
    oVar.nMenuPos = ini.value(QStringLiteral("INFO"), QStringLiteral("MenuPos"), QStringLiteral("0")).toInt();
    oVar.lImport40 = ini.value(QStringLiteral("INFO"), QStringLiteral("Import40"), QStringLiteral("1")) != QLatin1String("0");
    QString data = ini.value(QStringLiteral("INFO"), QStringLiteral("Datenpfad"));
    if (data.isEmpty())
        data = QDir(oVar.cProgPfad).filePath(QStringLiteral("data"));
    else if (QDir::isRelativePath(data))
        data = QDir(oVar.cProgPfad).filePath(data);
    oVar.cDatenPfad = QDir::cleanPath(data);
}

bool oApp::ConnectDatabase(bool nurPfad)
{
    if (oVar.cDatenPfad.isEmpty())
        GetDataFromIni();
    if (!QDir().mkpath(oVar.cDatenPfad)) {
        m_error = QStringLiteral("Der Datenordner %1 ist nicht erreichbar.").arg(QDir::toNativeSeparators(oVar.cDatenPfad));
        return false;
    }
    if (nurPfad)
        return true;
    if (m_db.isOpen() && QFileInfo(m_db.folder()) == QFileInfo(oVar.cDatenPfad))
        return true;
    m_main.reset();
    if (!m_db.openOrCreate(oVar.cDatenPfad)) {
        m_error = m_db.lastError();
        return false;
    }
    return true;
}

int oApp::NeueNr(const QString& alias, const QString& field)
{
    if (!m_db.isOpen() && !ConnectDatabase())
        return 0;
    const int key = m_db.newKey(alias.toUpper(), field.toUpper());
    if (key == 0)
        m_error = m_db.lastError();
    return key;
}

QString oApp::HandleIni(const QString& section, const QString& key, const QString& file, int mode, const QString& value)
{
    return handleIni(section, key, file.isEmpty() ? oVar.cNameINI : file, mode, value);
}

DataSession& oApp::mainSession()
{
    if (!m_main)
        m_main = std::make_unique<DataSession>(m_db, CompareMode::Exact);
    return *m_main;
}

} // namespace talvika
