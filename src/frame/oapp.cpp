#include "oapp.h"
#include "csvimport.h"
#include "dialogs.h"
#include "inifile.h"
#include "oprint.h"
#include "presence.h"
#include "qdgooglemap.h"
#include "takeover.h"
#include "textfunctions.h"

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QMimeDatabase>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>

namespace talvika {

oApp* goApp = nullptr;

std::function<bool(const QUrl&)> oApp::opener = [](const QUrl& url) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open reports success even when no program takes the file's type: ask the desktop first.
    if (url.isLocalFile())
        if (const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime")); !query.isEmpty()) {
            QProcess p;
            p.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name()});
            if (p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                && p.readAllStandardOutput().trimmed().isEmpty())
                return false;
        }
#endif
    return QDesktopServices::openUrl(url);
};
std::function<bool(const QString&, const QStringList&)> oApp::starter = [](const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
};

QVariantMap rowObject(const Cursor& cursor)
{
    QVariantMap m;
    for (int i = 0; i < cursor.fields().size(); ++i)
        m.insert(cursor.fields()[i].name.toUpper(), cursor.value(i));
    return m;
}

oApp::oApp(const QString& progPfad, const QString& iniFile, QObject* parent) : QObject(parent), oPrint(std::make_unique<PrintRequest>())
{
    oVar.cProgPfad = QDir::cleanPath(QDir(progPfad).absolutePath());
    oVar.cNameINI = iniFile.isEmpty() ? QDir(oVar.cProgPfad).filePath(QStringLiteral("talvika.ini")) : iniFile;
    if (!goApp)
        goApp = this;
}

oApp::~oApp()
{
    m_main.reset();
    m_presence.reset();
    m_db.close();
    if (goApp == this)
        goApp = nullptr;
}

void oApp::GetDataFromIni()
{
    IniFile ini(oVar.cNameINI);
    ini.load();
    const QString info = QStringLiteral("INFO");
    oVar.nMenuPos = std::clamp(ini.value(info, QStringLiteral("MenuPos"), QStringLiteral("0")).toInt(), 0, 3);
    oVar.lImport40 = ini.value(info, QStringLiteral("Import40"), QStringLiteral("1")) != QLatin1String("0");
    QString data = ini.value(info, QStringLiteral("Datenpfad"));
    if (data.isEmpty())
        data = QDir(oVar.cProgPfad).filePath(QStringLiteral("data"));
    else if (QDir::isRelativePath(data))
        data = QDir(oVar.cProgPfad).filePath(data);
    oVar.cDatenPfad = QDir::cleanPath(data);

    const QString s = QStringLiteral("EINSTELLUNGEN");
    AppSettings d;
    settings.homepage = ini.value(s, QStringLiteral("Homepage"), d.homepage);
    settings.supportMail = ini.value(s, QStringLiteral("SupportMail"), d.supportMail);
    settings.hotline = ini.value(s, QStringLiteral("Hotline"), d.hotline);
    settings.serviceHours = ini.value(s, QStringLiteral("Servicezeiten"), d.serviceHours);
    settings.remoteSupport = ini.value(s, QStringLiteral("Fernwartung"), d.remoteSupport);
    settings.mapAddress = ini.value(s, QStringLiteral("Karte"), d.mapAddress);
    settings.geocoderAddress = ini.value(s, QStringLiteral("Geocoder"), d.geocoderAddress);
    settings.tileAddress = ini.value(s, QStringLiteral("Kartenkacheln"), d.tileAddress);
    settings.mapKey = ini.value(s, QStringLiteral("Kartenschluessel"), d.mapKey);
    settings.geocoderTimeoutMs = std::clamp(ini.value(s, QStringLiteral("GeocoderWartezeit"), QString::number(d.geocoderTimeoutMs / 1000)).toInt(), 1, 120) * 1000;
    settings.formsStuttgartNetze = ini.value(s, QStringLiteral("FormulareStuttgartNetze"), d.formsStuttgartNetze);
    settings.installersEnBW = ini.value(s, QStringLiteral("InstallateureEnBW"), d.installersEnBW);
    const QStringList guidelineDefaults{
        settings.homepage + QStringLiteral("/richtlinien/nav.pdf"), settings.homepage + QStringLiteral("/richtlinien/tab.pdf"),
        settings.homepage + QStringLiteral("/richtlinien/grundsaetze.pdf"),
        settings.homepage + QStringLiteral("/richtlinien/anmeldung.pdf"),
        settings.homepage + QStringLiteral("/richtlinien/anmeldung_separat.pdf")};
    settings.guidelines.clear();
    for (int i = 0; i < 5; ++i)
        settings.guidelines << ini.value(s, QStringLiteral("Richtlinie%1").arg(i + 1), guidelineDefaults[i]);
    const QStringList infoDefaults{QStringLiteral("Talvika Software GmbH"), QStringLiteral("Geschäftsführung: Jana Talvik"),
                                   QStringLiteral("Am Umspannwerk 7"), QStringLiteral("01067"),
                                   QStringLiteral("info@talvika.de"), QStringLiteral("Dresden"),
                                   QStringLiteral("Tel.: 0351 / 123 456 0")};
    settings.infoLines.clear();
    for (int i = 0; i < 7; ++i)
        settings.infoLines << ini.value(s, QStringLiteral("Info%1").arg(i + 1), infoDefaults[i]);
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
    if (!m_presence || QFileInfo(QFileInfo(m_presence->filePath()).absolutePath()) != QFileInfo(Presence::folderOf(oVar.cDatenPfad)))
        m_presence = std::make_unique<Presence>(oVar.cDatenPfad);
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

bool oApp::LoadKonstant()
{
    if (!m_db.isOpen() || !m_db.ensureFirstRows()) {
        m_error = m_db.lastError();
        return false;
    }
    DataSession s(m_db, CompareMode::Exact);
    Cursor* k = s.openTable(QStringLiteral("KONSTANT"));
    if (!k) {
        m_error = s.lastError();
        return false;
    }
    k->goTop();
    oKonstant = rowObject(*k);
    return true;
}

bool oApp::My1Time()
{
    GetDataFromIni();
    return ConnectDatabase() && LoadKonstant();
}

bool oApp::ProfilCheck()
{
    if (!m_db.ensureFirstRows()) {
        m_error = m_db.lastError();
        return false;
    }
    DataSession s(m_db, CompareMode::Exact);
    Cursor* b = s.openTable(QStringLiteral("BENUTZER"), {}, Buffering::None, QStringLiteral("NAME"));
    if (!b)
        return false;
    if (b->rowCount() == 1) {
        b->goTop();
        oBenutzer = rowObject(*b);
        return true;
    }
    return profileChooser ? profileChooser() : false;
}

bool oApp::Start()
{
    // SQL functions the screens' queries call by name.
    return true;
}

QUrl oApp::safeUrl(const QString& target)
{
    const QString t = target.trimmed();
    if (t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        // "mailto: x" (with a blank) is how older callers wrote it; the address is what counts.
        const QString rest = t.mid(7).trimmed();
        const int q = rest.indexOf(QLatin1Char('?'));
        const QString address = (q < 0 ? rest : rest.left(q)).trimmed();
        static const QRegularExpression mail(QStringLiteral("^[^\\s@<>()\\[\\]\\\\,;:\"]+@[^\\s@<>()\\[\\]\\\\,;:\"]+\\.[^\\s@<>()\\[\\]\\\\,;:\"]+$"));
        if (!mail.match(address).hasMatch())
            return {};
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(address);
        if (q >= 0) {
            QUrlQuery query;
            for (const QString& pair : rest.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                const int eq = pair.indexOf(QLatin1Char('='));
                const QString key = (eq < 0 ? pair : pair.left(eq)).trimmed().toLower();
                if (key != QLatin1String("subject") && key != QLatin1String("body") && key != QLatin1String("cc"))
                    continue;  // nothing that could attach files or add hidden recipients
                query.addQueryItem(key, eq < 0 ? QString() : pair.mid(eq + 1));
            }
            url.setQuery(query);
        }
        return url.isValid() ? url : QUrl();
    }
    QString web = t;
    if (web.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        web.prepend(QLatin1String("https://"));
    if (!web.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) && !web.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9äöüÄÖÜ-]+(\\.[A-Za-z0-9äöüÄÖÜ-]+)+(/\\S*)?$"));
        static const QStringList programs{QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("com"),
                                          QStringLiteral("lnk"), QStringLiteral("msi"), QStringLiteral("ps1"), QStringLiteral("vbs"),
                                          QStringLiteral("js"), QStringLiteral("scr"), QStringLiteral("pif")};
        // A bare name like "elektro-weiss.de" is a web site; "calc.exe" is a program and no address.
        if (!host.match(web).hasMatch() || programs.contains(web.section(QLatin1Char('.'), -1).section(QLatin1Char('/'), 0, 0).toLower()))
            return {};
        web.prepend(QLatin1String("https://"));
    }
    const QUrl url(web, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    return url;
}

bool oApp::ShellExec(const QString& target)
{
    if (target.trimmed().isEmpty())
        return false;
    const QUrl url = safeUrl(target);
    if (!url.isValid()) {
        Dialogs::info(nullptr, QStringLiteral("Info"),
                      QStringLiteral("„%1“ ist keine Internet- oder E-Mail-Adresse und wird nicht geöffnet.").arg(target.trimmed()));
        return false;
    }
    return opener(url);
}

bool oApp::ShellExecFile(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        Dialogs::info(nullptr, QStringLiteral("Info"), QStringLiteral("Die Datei %1 gibt es nicht.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return opener(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

bool oApp::GoogleMaps(const QString& street, const QString& postcode, const QString& town)
{
    const QString place = QString(postcode.trimmed() + QLatin1Char(' ') + town.trimmed()).trimmed();
    const QString address = QStringList{street.trimmed(), place}.join(QStringLiteral(", "));
    if (address == QLatin1String(", "))
        return false;
    if (settings.geocoderAddress.trimmed().isEmpty()) {
        QString pattern = settings.mapAddress;
        return ShellExec(pattern.replace(QLatin1String("%1"), QString::fromLatin1(QUrl::toPercentEncoding(address))));
    }
    QDGoogleMap map;
    map.cTitle = QStringLiteral("Karte: ") + address;
    map.cPreMapCodeHTML.replace(QLatin1String("MyHTMLPreText"), address.toHtmlEscaped());
    map.cToolTip = QStringLiteral("<b>") + street.trimmed().toHtmlEscaped() + QStringLiteral("</b><br>") + place.toHtmlEscaped();
    map.cGeoData = map.GetGeoCodeByAdress(postcode, town, street);
    if (map.AddMapData()) {
        map.cGeoCodeBase = map.cGeoData;
        map.nView = 16;
    }
    map.PostMapCodeHTML();
    map.cPostMapCodeHTML.replace(QLatin1String("MyHTMLPostText"), oVar.cProgName.toHtmlEscaped());
    // When the service did not answer, that is the news; the address was never looked up.
    if (map.nCounterNOK > 0)
        Dialogs::info(nullptr, QStringLiteral("Info"),
                      map.cGeoError.isEmpty()
                          ? QStringLiteral("Die Anschrift „%1“ wurde auf der Karte nicht gefunden.").arg(address)
                          : map.cGeoError + QStringLiteral("\nDie Anschrift „%1“ konnte darum nicht auf der Karte gesucht werden.").arg(address));
    return map.ShowMap();
}

QString oApp::GetPartner(int type) const
{
    QString t;
    switch (type) {
    case 1: t = QStringLiteral("EVU / Netzbetreiber"); break;
    case 2: t = QStringLiteral("Architekt / Planungsbüro"); break;
    case 3: t = QStringLiteral("Sonstiger Partner"); break;
    default: t = QString(); break;
    }
    return t.leftJustified(25, QLatin1Char(' '));
}

QString oApp::GetGebInfo(const QDate& date, const QDate& todayIn) const
{
    if (!date.isValid())
        return {};
    const QDate today = todayIn.isValid() ? todayIn : QDate::currentDate();
    int age = today.year() - date.year();
    // A birthday on 29 February falls on 28 February in other years.
    auto inYear = [&](int y) {
        return QDate::isLeapYear(y) || date.month() != 2 || date.day() != 29 ? QDate(y, date.month(), date.day()) : QDate(y, 2, 28);
    };
    QDate next = inYear(today.year());
    if (next < today) {
        next = inYear(today.year() + 1);
    } else if (next > today) {
        --age;
    }
    if (age < 0)
        return {};
    const qint64 days = today.daysTo(next);
    if (days == 0)
        return QStringLiteral("%1 Jahre, hat heute Geburtstag!").arg(age);
    return QStringLiteral("%1 Jahre, Geburtstag in %2 Tag%3").arg(age).arg(days).arg(days == 1 ? QString() : QStringLiteral("en"));
}

QString oApp::StrNoDigit(const QString& street) { return strNoDigit(street); }

bool oApp::PcVisit()
{
    QString program = settings.remoteSupport;
#ifdef Q_OS_WIN
    if (program.isEmpty())
        program = QDir(oVar.cProgPfad).filePath(QStringLiteral("Tools/fernwartung.exe"));
#endif
    if (program.isEmpty()) {
        Dialogs::info(nullptr, QStringLiteral("Info"),
                      QStringLiteral("Es ist kein Programm für die Fernwartung eingerichtet (Einstellung „Fernwartung“ in %1).")
                          .arg(QDir::toNativeSeparators(oVar.cNameINI)));
        return false;
    }
    if (QDir::isRelativePath(program))
        program = QDir(oVar.cProgPfad).filePath(program);
    if (!QFileInfo(program).isExecutable()) {
        Dialogs::info(nullptr, QStringLiteral("Info"),
                      QStringLiteral("Das Fernwartungsprogramm %1 wurde nicht gefunden.").arg(QDir::toNativeSeparators(program)));
        return false;
    }
    return starter(program, {});
}

bool oApp::ZeigeRichtlinie(int n)
{
    if (n < 1 || n > settings.guidelines.size())
        return false;
    return ShellExec(settings.guidelines[n - 1]);
}

void oApp::FremdDatenImport(QWidget* parent)
{
    const QString file = Dialogs::openFile(parent, QStringLiteral("Adressen importieren"), QDir::homePath(),
                                           QStringLiteral("CSV-Dateien (*.csv *.txt);;Alle Dateien (*)"));
    if (file.isEmpty())
        return;
    const CsvImportResult r = importCustomersFromCsv(m_db, file);
    if (r.imported > 0)
        Q_EMIT customersImported();
    if (!r.error.isEmpty())
        Dialogs::warning(parent, oVar.cProgName, r.error);
    else
        Dialogs::info(parent, oVar.cProgName, r.summary());
}

void oApp::AltDatenImport(QWidget* parent)
{
    const QString folder = Dialogs::chooseFolder(parent, QStringLiteral("Ordner der Daten von Talvika 4.0 wählen"), oVar.cProgPfad);
    if (folder.isEmpty())
        return;
    if (!DataTakeover::hasData(folder)) {
        Dialogs::info(parent, oVar.cProgName, QStringLiteral("Im Ordner %1 wurden keine Daten gefunden.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    if (QFileInfo(folder).canonicalFilePath() == QFileInfo(m_db.folder()).canonicalFilePath()) {
        Dialogs::info(parent, oVar.cProgName, QStringLiteral("Das ist der Ordner der aktuellen Daten."));
        return;
    }
    // A copy of the current file first: the import replaces what is stored.
    const QString backup = QDir(m_db.folder()).filePath(QStringLiteral("daten_vor_import_%1.db").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    m_main.reset();
    m_db.close();
    if (!QFile::copy(QDir(oVar.cDatenPfad).filePath(QString::fromLatin1(Database::kFileName)), backup)) {
        ConnectDatabase();
        Dialogs::warning(parent, oVar.cProgName, QStringLiteral("Die Sicherung %1 kann nicht angelegt werden; es wurde nichts importiert.").arg(QDir::toNativeSeparators(backup)));
        return;
    }
    if (!ConnectDatabase()) {
        Dialogs::warning(parent, oVar.cProgName, m_error);
        return;
    }
    const QString saved = QStringLiteral("\n\nDie bisherige Datenbank wurde gesichert als %1.").arg(QDir::toNativeSeparators(backup));
    // Emptying and filling are one transaction: after a failed read the stored data stays as it was.
    TakeoverReport r;
    {
        WriteTransaction tx(m_db.connection());
        bool ok = tx.isActive();
        for (const auto& t : m_db.tables())
            if (t != QLatin1String("FORMPOS"))  // window positions belong to this installation
                ok = ok && m_db.connection().exec(QStringLiteral("DELETE FROM main.%1").arg(quoteIdent(t)));
        if (!ok) {
            Dialogs::warning(parent, oVar.cProgName, QStringLiteral("Die vorhandenen Daten können nicht ersetzt werden: %1").arg(m_db.connection().lastError()));
            return;
        }
        DataTakeover takeover(m_db, folder);
        r = takeover.run();
        if (!r.allRowsTaken()) {
            tx.rollback();
            Dialogs::warning(parent, oVar.cProgName,
                             r.text() + QStringLiteral("\n\nDie vorhandenen Daten wurden nicht ersetzt.") + saved);
            return;
        }
        const bool firstRows = m_db.ensureFirstRows();
        if (!firstRows || !tx.commit()) {
            const QString why = firstRows ? tx.error() : m_db.lastError();
            tx.rollback();
            Dialogs::warning(parent, oVar.cProgName,
                             QStringLiteral("Die Daten können nicht gespeichert werden: %1\n\nDie vorhandenen Daten wurden nicht ersetzt.").arg(why) + saved);
            return;
        }
    }
    LoadKonstant();
    Dialogs::info(parent, oVar.cProgName, r.text() + saved);
}

QVariant oApp::objectValue(const QString& object, const QString& property) const
{
    const QString o = object.toLower();
    if (o == QLatin1String("okonstant"))
        return oKonstant.value(property.toUpper());
    if (o == QLatin1String("obenutzer"))
        return oBenutzer.value(property.toUpper());
    if (o == QLatin1String("ovar")) {
        const QString p = property.toLower();
        if (p == QLatin1String("cprogname"))
            return oVar.cProgName;
        if (p == QLatin1String("cprogversion"))
            return oVar.cProgVersion;
    }
    return {};
}

} // namespace talvika
