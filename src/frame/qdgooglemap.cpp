#include "qdgooglemap.h"
#include "officefiles.h"
#include "oapp.h"

#include <QBuffer>
#include <array>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

namespace talvika {

namespace {

struct IconDef {
    QString name;
    QSize size;
    QSize shadowSize;  // empty: no shadow
    QPoint anchor;
    QPoint infoAnchor;
};

const QStringList& pinColours()
{
    static const QStringList c{QStringLiteral("green"), QStringLiteral("red"),    QStringLiteral("yellow"), QStringLiteral("blue"),
                               QStringLiteral("purple"), QStringLiteral("white"), QStringLiteral("black"),  QStringLiteral("orange"),
                               QStringLiteral("grey"),  QStringLiteral("brown")};
    return c;
}

const QList<IconDef>& iconDefs()
{
    static const QList<IconDef> defs = [] {
        QList<IconDef> l;
        for (const QString& c : pinColours())
            l << IconDef{QStringLiteral("icon_") + c, {12, 20}, {22, 20}, {6, 20}, {5, 1}};
        for (char ch = 'A'; ch <= 'Z'; ++ch)
            l << IconDef{QStringLiteral("icon_marker") + QLatin1Char(ch), {20, 34}, {37, 34}, {6, 34}, {5, 1}};
        for (int n = 1; n <= 99; ++n)
            l << IconDef{QStringLiteral("icon_red%1").arg(n, 2, 10, QLatin1Char('0')), {27, 27}, {}, {6, 34}, {5, 1}};
        l << IconDef{QStringLiteral("icon_marker"), {20, 34}, {37, 34}, {6, 34}, {5, 1}};
        l << IconDef{QStringLiteral("icon_arrow"), {39, 34}, {39, 34}, {6, 34}, {5, 1}};
        return l;
    }();
    return defs;
}

QColor pinColour(const QString& name)
{
    static const QHash<QString, QColor> c{{QStringLiteral("green"), QColor(40, 160, 40)},   {QStringLiteral("red"), QColor(214, 40, 40)},
                                          {QStringLiteral("yellow"), QColor(250, 210, 0)},  {QStringLiteral("blue"), QColor(31, 86, 200)},
                                          {QStringLiteral("purple"), QColor(130, 50, 160)}, {QStringLiteral("white"), QColor(250, 250, 250)},
                                          {QStringLiteral("black"), QColor(20, 20, 20)},    {QStringLiteral("orange"), QColor(245, 130, 20)},
                                          {QStringLiteral("grey"), QColor(140, 140, 140)},  {QStringLiteral("brown"), QColor(130, 80, 30)}};
    return c.value(name, QColor(214, 40, 40));
}

QString dataUri(const QImage& img)
{
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// A balloon pin filling the picture: round head, point at the bottom centre.
void drawPin(QPainter& p, const QSizeF& s, const QColor& fill)
{
    const qreal r = s.width() / 2.0 - 0.75;
    QPainterPath path;
    path.addEllipse(QPointF(s.width() / 2.0, r + 0.75), r, r);
    QPainterPath point;
    point.moveTo(s.width() / 2.0 - r * 0.7, r * 1.5);
    point.lineTo(s.width() / 2.0, s.height() - 0.5);
    point.lineTo(s.width() / 2.0 + r * 0.7, r * 1.5);
    point.closeSubpath();
    path = path.united(point);
    p.setPen(QPen(fill.darker(180), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

void drawCentredText(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, qreal pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(pixelSize));
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

QImage drawIcon(const IconDef& d)
{
    QImage img(d.size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QString n = d.name.mid(5);  // without "icon_"
    if (pinColours().contains(n)) {
        drawPin(p, d.size, pinColour(n));
    } else if (n == QLatin1String("arrow")) {
        QPainterPath a;
        a.moveTo(6, 34);
        a.lineTo(2, 14);
        a.lineTo(9, 17);
        a.lineTo(28, 2);
        a.lineTo(32, 7);
        a.lineTo(13, 22);
        a.lineTo(16, 28);
        a.closeSubpath();
        p.setPen(QPen(QColor(120, 16, 16), 1));
        p.setBrush(QColor(214, 40, 40));
        p.drawPath(a);
    } else if (n.startsWith(QLatin1String("marker"))) {
        drawPin(p, d.size, QColor(214, 40, 40));
        if (n.size() == 7)
            drawCentredText(p, QRectF(0, 1, d.size.width(), d.size.width()), n.right(1), Qt::black, 11);
    } else {  // red01 .. red99
        p.setPen(QPen(QColor(128, 16, 16), 1.5));
        p.setBrush(QColor(214, 40, 40));
        p.drawEllipse(QRectF(1, 1, d.size.width() - 2, d.size.height() - 2));
        drawCentredText(p, QRectF(0, 0, d.size.width(), d.size.height()), n.mid(3), Qt::white, 12);
    }
    return img;
}

QImage drawShadow(const QSize& s)
{
    QImage img(s, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // Cast to the right of the point, as a low sun would.
    p.drawEllipse(QRectF(s.width() * 0.15, s.height() * 0.55, s.width() * 0.8, s.height() * 0.4));
    return img;
}

// Our map script and its style, compiled in beside the frame (Debian's libjs-leaflet).
QString resourceText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A text as a script string literal: JSON-encoded, and nothing in it can end the script block.
QString scriptString(const QString& s)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    json.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

QString jsPair(const QPoint& p) { return QStringLiteral("[%1, %2]").arg(p.x()).arg(p.y()); }
QString jsPair(const QSize& s) { return QStringLiteral("[%1, %2]").arg(s.width()).arg(s.height()); }

QString userAgent()
{
    const QString version = goApp ? goApp->oVar.cProgVersion : QStringLiteral("5");
    const QString home = goApp ? goApp->settings.homepage : QString();
    return QStringLiteral("Talvika/%1 (%2)").arg(version, home.isEmpty() ? QStringLiteral("Elektro-Anmeldungen") : home);
}

} // namespace

QDGoogleMap::QDGoogleMap()
{
    if (goApp) {
        cGeoCodeAddress = goApp->settings.geocoderAddress;
        cTileAddress = goApp->settings.tileAddress;
        cApiKey = goApp->settings.mapKey;
        nTimeoutMs = goApp->settings.geocoderTimeoutMs;
    } else {
        const AppSettings d;
        cGeoCodeAddress = d.geocoderAddress;
        cTileAddress = d.tileAddress;
        nTimeoutMs = d.geocoderTimeoutMs;
    }
    Initialize();
}

void QDGoogleMap::Initialize()
{
    cFileName = newFileName();
    cGeoCodeBase = QStringLiteral("51.3189280,9.4960100");
    cGeoData.clear();
    cIconName = QStringLiteral("icon_red");
    cToolTip.clear();
    cMapData.clear();
    nCounterOK = 0;
    nCounterNOK = 0;
    cTitle = QStringLiteral("My Google Map");
    nWidth = 1000;
    nHeight = 750;
    nView = 6;
    cPreMapCode.clear();
    cPostMapCode.clear();
    cGeoError.clear();
    PreMapCodeHTML();
    PostMapCodeHTML();
    IconCodeHTML();
}

QString QDGoogleMap::privateFolder()
{
    // The run's own folder, readable by the user alone (the pages name customers): the pages
    // stay for the browser while the program runs, and the next start removes them.
    return OfficeFiles::privateFolder();
}

QString QDGoogleMap::newFileName()
{
    static const QString chars = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString name = QStringLiteral("_");
    for (int i = 0; i < 9; ++i)
        name += chars.at(int(QRandomGenerator::global()->bounded(chars.size())));
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name + QStringLiteral(".html"));
}

namespace {
// Ü Ä Ö ü ä ö ß in this order by the given spellings, then every double quote removed.
QString spellOut(const QString& s, const std::array<const char*, 7>& by)
{
    static const std::array<QChar, 7> letters{QChar(0xDC), QChar(0xC4), QChar(0xD6), QChar(0xFC), QChar(0xE4), QChar(0xF6), QChar(0xDF)};
    QString r = s;
    for (size_t i = 0; i < letters.size(); ++i)
        r.replace(letters[i], QLatin1String(by[i]));
    r.remove(QLatin1Char('"'));
    return r;
}
} // namespace

QString QDGoogleMap::Convert(const QString& s) { return spellOut(s, {"Ue", "Ae", "Oe", "ue", "ae", "oe", "ss"}); }

QString QDGoogleMap::ConvertToHTML(const QString& s)
{
    return spellOut(s, {"&Uuml;", "&Auml;", "&Ouml;", "&uuml;", "&auml;", "&ouml;", "&szlig;"});
}

bool QDGoogleMap::isCoordinate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(-?\\d+(?:\\.\\d+)?)\\s*,\\s*(-?\\d+(?:\\.\\d+)?)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const double lat = m.captured(1).toDouble();
    const double lon = m.captured(2).toDouble();
    return lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

QString QDGoogleMap::coordinatesFromReply(const QByteArray& replyIn)
{
    QByteArray reply = replyIn;
    reply.replace("<PRE>", "").replace("</PRE>", "").replace("<pre>", "").replace("</pre>", "");
    reply = reply.trimmed();
    QString lat, lon;
    if (reply.startsWith('[') || reply.startsWith('{')) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply);
        const QJsonObject first = doc.isArray() ? doc.array().first().toObject() : doc.object();
        auto text = [&](const char* key) {
            const QJsonValue v = first.value(QLatin1String(key));
            return v.isDouble() ? QString::number(v.toDouble(), 'f', 7) : v.toString();
        };
        lat = text("lat").trimmed();
        lon = text("lon").trimmed();
    } else {
        const QStringList values = QString::fromUtf8(reply.split('\n').value(0)).split(QLatin1Char(','));
        if (values.size() < 4)
            return {};
        lat = values[2].trimmed();
        lon = values[3].trimmed();
    }
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    if (lat.isEmpty() || lon.isEmpty() || lat == QLatin1String("0") || lon == QLatin1String("0") || !number.match(lat).hasMatch()
        || !number.match(lon).hasMatch())
        return {};
    const QString r = lat + QLatin1Char(',') + lon;
    return isCoordinate(r) ? r : QString();
}

QString QDGoogleMap::GetGeoCodeByAdress(const QVariant& tcPLZ, const QVariant& tcOrt, const QVariant& tcStrasse)
{
    cGeoError.clear();
    auto part = [](const QVariant& v) { return v.typeId() == QMetaType::QString ? Convert(v.toString().trimmed()) : QString(); };
    const QString value = QLatin1Char('"') + part(tcPLZ) + QLatin1Char(' ') + part(tcOrt) + QLatin1Char(',') + part(tcStrasse);
    QUrl url(cGeoCodeAddress.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        cGeoError = QStringLiteral("Es ist kein Dienst für die Suche von Anschriften eingerichtet (Einstellung „Geocoder“).");
        return {};
    }
    QUrlQuery q(url);
    q.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("countrycodes"), QStringLiteral("de,at,ch"));
    if (!cApiKey.isEmpty())
        q.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(cApiKey)));
    url.setQuery(q);

    // Public geocoders allow one request a second; the wait takes no input but keeps painting.
    static QElapsedTimer lastRequest;
    QEventLoop loop;
    if (lastRequest.isValid() && lastRequest.elapsed() < 1000) {
        QTimer::singleShot(int(1000 - lastRequest.elapsed()), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    lastRequest.start();

    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setRawHeader("Accept-Language", "de");
    request.setTransferTimeout(nTimeoutMs);
    QNetworkReply* reply = nam.get(request);
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(nTimeoutMs + 500);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QString result;
    if (timedOut || reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
        cGeoError = QStringLiteral("Der Dienst für die Suche von Anschriften hat nicht rechtzeitig geantwortet.");
    } else if (reply->error() != QNetworkReply::NoError) {
        cGeoError = QStringLiteral("Der Dienst für die Suche von Anschriften ist nicht erreichbar (%1).").arg(reply->errorString());
    } else {
        result = coordinatesFromReply(reply->readAll());
    }
    reply->abort();
    delete reply;
    return result;
}

bool QDGoogleMap::AddMapData()
{
    if (cGeoData.isEmpty() || !isCoordinate(cGeoData)) {
        ++nCounterNOK;
        return false;
    }
    const QStringList ll = cGeoData.split(QLatin1Char(','));
    // An unknown icon name would break the whole script; the marker gets the default pin.
    const QString icon = iconNames().contains(cIconName) ? cIconName : QStringLiteral("icon_red");
    if (nCounterOK > 0)
        cMapData += QStringLiteral("\n\r");
    cMapData += QStringLiteral("map.addLayer(createMarker(L.latLng(%1, %2), %3, %4));")
                    .arg(ll[0].trimmed(), ll[1].trimmed(), icon, scriptString(cToolTip));
    ++nCounterOK;
    return true;
}

void QDGoogleMap::PreMapCodeHTML()
{
    cPreMapCodeHTML = QStringLiteral("<p align=\"center\"><b><font face=\"Arial\" size=\"+1\" color=\"#003399\">MyHTMLPreText</font></b><br></p>");
}

void QDGoogleMap::PostMapCodeHTML()
{
    // The page names its own file, never the folder it lies in.
    cPostMapCodeHTML = QStringLiteral("<p align=\"center\"><b><font face=\"Arial\" size=\"+1\" color=\"#003399\">MyHTMLPostText</font></b></p>\n"
                                      "<p align=\"center\"><b><font face=\"Arial\" size=\"-1\" color=\"#003399\">Angezeigte Datens&auml;tze: %1</font></b></p>\n"
                                      "<p align=\"center\"><b><font face=\"Arial\" size=\"-1\" color=\"#003399\">%2</font></b></p>")
                           .arg(nCounterOK)
                           .arg(QFileInfo(cFileName).fileName().toHtmlEscaped());
}

const QStringList& QDGoogleMap::iconNames()
{
    static const QStringList names = [] {
        QStringList l;
        for (const auto& d : iconDefs())
            l << d.name;
        return l;
    }();
    return names;
}

void QDGoogleMap::IconCodeHTML()
{
    static const QString code = [] {
        QString s;
        QMap<QPair<int, int>, QString> shadows;
        for (const auto& d : iconDefs()) {
            QString shadow;
            if (!d.shadowSize.isEmpty()) {
                const QPair<int, int> key(d.shadowSize.width(), d.shadowSize.height());
                if (!shadows.contains(key))
                    shadows.insert(key, dataUri(drawShadow(d.shadowSize)));
                shadow = QStringLiteral(", shadowUrl: '%1', shadowSize: %2, shadowAnchor: %3")
                             .arg(shadows.value(key), jsPair(d.shadowSize), jsPair(d.anchor));
            }
            // The info window's anchor is given from the picture's corner; the map script counts from the anchor.
            s += QStringLiteral("\n\nvar %1 = L.icon({iconUrl: '%2', iconSize: %3, iconAnchor: %4, popupAnchor: %5%6});")
                     .arg(d.name, dataUri(drawIcon(d)), jsPair(d.size), jsPair(d.anchor), jsPair(d.infoAnchor - d.anchor), shadow);
        }
        return s;
    }();
    cIconCodeHTML += code;
}

QString QDGoogleMap::pageHtml() const
{
    const QStringList base = cGeoCodeBase.split(QLatin1Char(','));
    const QString centre = isCoordinate(cGeoCodeBase) ? QStringLiteral("[%1, %2]").arg(base[0].trimmed(), base[1].trimmed())
                                                      : QStringLiteral("[51.3189280, 9.4960100]");
    QString tiles = cTileAddress;
    tiles.replace(QLatin1String("{key}"), QString::fromLatin1(QUrl::toPercentEncoding(cApiKey)));
    // The tile host as the page's one allowed picture source ("{s}" sub-domains as a wildcard).
    static const QRegularExpression origin(QStringLiteral("^(https?://)([A-Za-z0-9.{}-]+(?::\\d+)?)(/|$)"));
    const auto om = origin.match(tiles);
    const QString tileOrigin = om.hasMatch() ? om.captured(1) + om.captured(2).replace(QLatin1String("{s}"), QLatin1String("*")) : QString();
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n");
    // Only our inline script runs; pictures come from the tile host or the page itself.
    h += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
                        "style-src 'unsafe-inline'; img-src data: %1\">\n")
             .arg(tileOrigin.toHtmlEscaped());
    h += QStringLiteral("<title>") + cTitle.toHtmlEscaped() + QStringLiteral("</title>\n");
    h += QStringLiteral("<style>\n") + resourceText(QStringLiteral(":/leaflet/leaflet.css")) + QStringLiteral("\n</style>\n");
    h += QStringLiteral("<script>\n") + resourceText(QStringLiteral(":/leaflet/leaflet.js")) + QStringLiteral("\n</script>\n");
    h += cPreMapCodeHTML + QLatin1Char('\n') + cPreMapCode + QLatin1Char('\n');
    h += QStringLiteral("<script>\n//<![CDATA[\nfunction GLoad() {\n"
                        "  if (typeof L === 'undefined') return;\n"
                        "  function createMarker(point, icon, title) {\n"
                        "    var marker = L.marker(point, {icon: icon});\n"
                        "    marker.bindPopup(title);\n"
                        "    return marker;\n"
                        "  }\n"
                        "  var map = L.map('Gmap', {scrollWheelZoom: true}).setView(%1, %2);\n"
                        "  L.tileLayer(%3, {maxZoom: 19, attribution: %4}).addTo(map);\n")
             .arg(centre)
             .arg(std::clamp(nView, 0, 20))
             .arg(scriptString(tiles), scriptString(QStringLiteral("&copy; OpenStreetMap-Mitwirkende")));
    h += cIconCodeHTML + QStringLiteral("\n\n") + cMapData + QStringLiteral("\n}\n//]]>\n</script>\n</head>\n");
    h += QStringLiteral("<body onload=\"GLoad()\">\n<div id=\"Gmap\" style=\"margin:10px auto; width: %1px; height: %2px; border: 1px solid #777\">"
                        "<noscript>Info: Zur Ansicht der Karte muss JavaScript aktiviert sein!</noscript></div>\n")
             .arg(nWidth)
             .arg(nHeight);
    h += cPostMapCode + QLatin1Char('\n') + cPostMapCodeHTML + QStringLiteral("\n</body>\n</html>\n");
    return h;
}

bool QDGoogleMap::ShowMap()
{
    if (cFileName.isEmpty())
        return false;
    QSaveFile f(cFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(pageHtml().toUtf8());
    if (!f.commit())
        return false;
    QFile::setPermissions(cFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ShellExec(cFileName);
}

bool QDGoogleMap::ShellExec(const QString& file)
{
    if (goApp)
        return goApp->ShellExecFile(file);
    return QFileInfo(file).isFile() && oApp::opener(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

} // namespace talvika
