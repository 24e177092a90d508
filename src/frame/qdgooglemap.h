#pragma once
// QDGoogleMap: postal addresses as markers on an interactive web map. A caller geocodes each
// address (GetGeoCodeByAdress), adds it (AddMapData) and shows the page (ShowMap): one UTF-8 HTML
// file in a private temporary folder with the map script inlined. The class shows no messages;
// the caller reports once from nCounterNOK (and cGeoError), and HTML-escapes the data texts it
// puts into cToolTip, which may hold markup on purpose.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace talvika {

class QDGoogleMap {
public:
    QDGoogleMap();

    QString cFileName;
    QString cGeoCodeBase;
    QString cGeoData;
    QString cIconName;
    QString cToolTip;
    QString cMapData;
    int nCounterOK = 0;
    int nCounterNOK = 0;
    QString cTitle;
    int nWidth = 1000;
    int nHeight = 750;
    int nView = 6;
    QString cPreMapCodeHTML;
    QString cPreMapCode;
    QString cPostMapCode;
    QString cPostMapCodeHTML;
    QString cIconCodeHTML;
    bool lDebugMode = false;
    const QString ZZ_Version = QStringLiteral("1.2 Beta");

    // Where the geocoder and the map tiles are asked; from [EINSTELLUNGEN] when goApp exists.
    QString cGeoCodeAddress;
    QString cTileAddress;
    QString cApiKey;
    int nTimeoutMs = 10000;
    // Why the last geocoding gave nothing because of the service (German), empty when it answered.
    QString cGeoError;

    void Init() { Initialize(); }
    void Initialize();
    // Postcode, town, street; arguments that are no text count as empty. "lat,lon" or empty.
    // Waits for the geocoder without taking user input (windows keep painting).
    QString GetGeoCodeByAdress(const QVariant& tcPLZ, const QVariant& tcOrt, const QVariant& tcStrasse);
    bool AddMapData();
    // Writes the page to cFileName and opens it; false when it cannot be written or opened.
    bool ShowMap();
    void PreMapCodeHTML();
    void PostMapCodeHTML();
    void IconCodeHTML();
    static QString Convert(const QString& tcString);
    static QString ConvertToHTML(const QString& tcString);
    bool ShellExec(const QString& file);
    void Destroy() {}

    // The page ShowMap writes.
    QString pageHtml() const;
    // The icon variables of the page with their picture sizes, in page order.
    static const QStringList& iconNames();
    // The geocoder reply read as Algorithms of the old service (CSV) or a Nominatim JSON list.
    static QString coordinatesFromReply(const QByteArray& reply);
    // True for "lat,lon" with decimal numbers in range.
    static bool isCoordinate(const QString& text);
    // The folder (mode 0700) the pages are written to.
    static QString privateFolder();

private:
    static QString newFileName();
};

// The utility library's map class: the web-map class as it is.
namespace quendra {
class QDGoogleMap : public talvika::QDGoogleMap {
public:
    using talvika::QDGoogleMap::QDGoogleMap;
};
} // namespace quendra

} // namespace talvika
