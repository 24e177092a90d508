#pragma once
// The application object goApp: settings, the database connection and the
// services every screen calls by name.

#include "database.h"
#include "datasession.h"

#include <QObject>
#include <QString>
#include <memory>

namespace talvika {

struct oVarSettings {
    QString cProgName = QStringLiteral("Talvika");
    QString cProgVersion = QStringLiteral("5.0.0");
    QString cProgPfad;          // program folder, no trailing separator
    QString cNameINI;           // full path of the INI file
    int nMenuPos = 0;           // dock position of the main toolbar
    bool lImport40 = true;      // offers the import of release 4.0 data
    QString cDatenPfad;         // data folder holding daten.db
};

class oApp : public QObject {
    Q_OBJECT
public:
    // progPfad: the program folder; iniFile: the INI file (default talvika.ini in the program folder).
    explicit oApp(const QString& progPfad, const QString& iniFile = {}, QObject* parent = nullptr);
    ~oApp() override;

    oVarSettings oVar;

    void GetDataFromIni();
    // Makes the data folder reachable and, unless nurPfad, opens DATEN (created when missing).
    bool ConnectDatabase(bool nurPfad = false);
    // Next key for alias.field, unique across workstations; 0 after a failure (see lastError()).
    int NeueNr(const QString& alias, const QString& field);
    QString HandleIni(const QString& section, const QString& key, const QString& file, int mode,
                      const QString& value = {});

    Database& database() { return m_db; }
    // The main set of open tables: exact string comparison.
    DataSession& mainSession();
    QString lastError() const { return m_error; }

private:
    Database m_db;
    std::unique_ptr<DataSession> m_main;
    QString m_error;
};

// The one application object of the run (nullptr before it is made).
extern oApp* goApp;

} // namespace talvika
