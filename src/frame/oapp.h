#pragma once
// The application object goApp: settings, the database connection, the own firm,
// the chosen profile, and the services every screen calls by name.

#include "database.h"
#include "datasession.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>

class QWidget;

namespace talvika {

class PrintRequest;
class Presence;

struct oVarSettings {
    QString cProgName = QStringLiteral("Talvika");
    QString cProgVersion = QStringLiteral("5.0.0");
    QString cProgPfad;          // program folder, no trailing separator
    QString cNameINI;           // full path of the INI file
    int nMenuPos = 0;           // dock position of the main toolbar: 0 top, 1 left, 2 right, 3 bottom
    bool lImport40 = true;      // offers the import of release 4.0 data
    QString cDatenPfad;         // data folder holding daten.db
};

// Addresses, texts and programs that differ per installation; INI section [EINSTELLUNGEN].
struct AppSettings {
    QString homepage = QStringLiteral("https://www.talvika.de");
    QString supportMail = QStringLiteral("support@talvika.de");
    QString hotline = QStringLiteral("0800 / 825 845 2");
    QString serviceHours = QStringLiteral("Mo. - Fr. 8:00 - 17:00 Uhr");
    QStringList guidelines;     // addresses of guideline documents 1 to 5
    QString remoteSupport;      // the remote-support program, empty: none
    // Plain web-map address (%1: the address), used when no geocoder is set.
    QString mapAddress = QStringLiteral("https://www.openstreetmap.org/search?query=%1");
    // The map page: a Nominatim-style search, the tile address ({z}/{x}/{y}, {s}, {key}) and any key.
    QString geocoderAddress = QStringLiteral("https://nominatim.openstreetmap.org/search");
    QString tileAddress = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    QString mapKey;
    int geocoderTimeoutMs = 10000;
    QStringList infoLines;      // the info dialog's seven lines
    // The grid operators' pages offered on page 6 of the project form.
    QString formsStuttgartNetze = QStringLiteral("https://www.stuttgart-netze.de/");
    QString installersEnBW = QStringLiteral("https://www.netze-bw.de/");
};

class oApp : public QObject {
    Q_OBJECT
public:
    // progPfad: the program folder; iniFile: the INI file (default talvika.ini in the program folder).
    explicit oApp(const QString& progPfad, const QString& iniFile = {}, QObject* parent = nullptr);
    ~oApp() override;

    oVarSettings oVar;
    AppSettings settings;
    QVariantMap oKonstant;   // the own firm's row
    QVariantMap oBenutzer;   // the chosen profile's row; empty before the choice
    std::unique_ptr<PrintRequest> oPrint;  // the print request; its properties persist between jobs

    void GetDataFromIni();
    // Makes the data folder reachable and, unless nurPfad, opens DATEN (created when missing).
    bool ConnectDatabase(bool nurPfad = false);
    // Next key for alias.field, unique across workstations; 0 after a failure (see lastError()).
    int NeueNr(const QString& alias, const QString& field);
    QString HandleIni(const QString& section, const QString& key, const QString& file, int mode,
                      const QString& value = {});

    // Start-up steps.
    bool My1Time();      // data folder and database, the own firm
    bool ProfilCheck();  // false: the choice was cancelled, the program ends
    bool Start();
    void LogoEVU() {}

    // Loads KONSTANT (giving an empty table its one row) into oKonstant.
    bool LoadKonstant();

    // Opens a web or mail address with the desktop; anything else is refused.
    bool ShellExec(const QString& target);
    // Opens a local file with the desktop, where opening it is the job.
    bool ShellExecFile(const QString& path);
    bool GoogleMaps(const QString& street, const QString& postcode, const QString& town);
    QString GetPartner(int type) const;
    QString GetGebInfo(const QDate& date, const QDate& today = {}) const;
    static QString StrNoDigit(const QString& street);
    bool PcVisit();
    bool ZeigeRichtlinie(int n);
    void FremdDatenImport(QWidget* parent = nullptr);
    void AltDatenImport(QWidget* parent = nullptr);

    // The address a target is opened as, or an invalid one when it is refused.
    static QUrl safeUrl(const QString& target);
    // Replaceable for tests: what actually hands an address to the desktop.
    static std::function<bool(const QUrl&)> opener;
    static std::function<bool(const QString& program, const QStringList& args)> starter;
    // Replaceable for tests and the frame: the profile choice (returns false on cancel).
    std::function<bool()> profileChooser;

    Database& database() { return m_db; }
    // This program's presence file beside daten.db, once the database is open.
    Presence* presence() const { return m_presence.get(); }
    // The main set of open tables: exact string comparison.
    DataSession& mainSession();
    QString lastError() const { return m_error; }

    // Reads a value of the application's objects for bound controls ("oKonstant", "NAME1").
    QVariant objectValue(const QString& object, const QString& property) const;

Q_SIGNALS:
    // New customers were stored by an import; open customer windows read their rows again.
    void customersImported();

private:
    Database m_db;
    std::unique_ptr<DataSession> m_main;
    std::unique_ptr<Presence> m_presence;
    QString m_error;
};

// The one application object of the run (nullptr before it is made).
extern oApp* goApp;

// A row of a cursor as an object (field name -> value), memo fields included.
QVariantMap rowObject(const Cursor& cursor);

} // namespace talvika
