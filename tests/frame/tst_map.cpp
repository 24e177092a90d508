/*
 * Checks the way from a postal address to a map page in the browser: text conversion, reading a
 * geocoder's reply, adding markers, and writing and opening the page. The lower steps run directly
 * on QDGoogleMap, the later ones through oApp and a real form. Geocoder requests go to GeoServer
 * on the local machine, and a replaced oApp::opener records the address that would be opened, so
 * no browser starts. That opener and OfficeFiles::tempRoot are shared by the whole process, so a
 * test that changes them has to put them back.
 */
#include "dialogs.h"
#include "frameforms.h"
#include "oapp.h"
#include "officefiles.h"
#include "qdgooglemap.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <utime.h>

using namespace talvika;

namespace {

// A geocoder on loopback: answers every request with body, or stays silent when body is null.
class GeoServer : public QTcpServer {
public:
    // Null and empty differ here: a null array keeps the server silent, while an empty one that is
    // not null would be answered with a length of 0.
    QByteArray body;
    QList<QByteArray> requests;
    GeoServer()
    {
        // Port 0 lets the system pick a free port, which address() then reads back, so no fixed
        // port can clash.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces, so the bytes are gathered for each socket
                    // until the blank line that ends the headers.
                    QByteArray& got = m_buffers[s];
                    got += s->readAll();
                    if (!got.contains("\r\n\r\n"))
                        return;
                    // Recorded before the check for silence, so a request that never gets an
                    // answer is counted as well.
                    requests << got;
                    if (body.isNull())
                        return;  // a geocoder that never answers
                    // The length counts bytes, not characters, which matters as soon as a body
                    // holds umlauts in UTF-8.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/search").arg(serverPort()); }
    // The decoded q parameter of the last request.
    QString lastQuery() const
    {
        // The request line has the form GET, path, HTTP version, divided by blanks, so element 1
        // is the path with its query. At least one request must have arrived, since last() needs
        // an entry.
        const QByteArray line = requests.last().split('\r').first();
        const QUrl url(QString::fromLatin1(line.split(' ').value(1)));
        return QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    }

private:
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The text of the page's last script block, the one with the markers.
QString markerScript(const QString& page)
{
    // The page has two script blocks and the map library comes first, so the search runs from the
    // end.
    const int start = page.lastIndexOf(QLatin1String("<script>"));
    const int end = page.indexOf(QLatin1String("</script>"), start);
    return page.mid(start, end - start);
}

} // namespace

class TestMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row too, so a test that expects exactly one message does not count
    // those of the row before.
    void init() { Dialogs::clear(); }
    void convertSpellsOutUmlautsAndDropsQuotes_data();
    void convertSpellsOutUmlautsAndDropsQuotes();
    void replyGivesCoordinatesOnlyWhenBothArePlaced_data();
    void replyGivesCoordinatesOnlyWhenBothArePlaced();
    void addMapDataCountsAndSeparatesMarkers();
    void hostileTextsCannotLeaveTheirPlace_data();
    void hostileTextsCannotLeaveTheirPlace();
    void defaultPageHasItsSizeCentreAndAllIcons();
    void geocodingAgainstALoopbackService_data();
    void geocodingAgainstALoopbackService();
    void showMapWritesAPrivatePageAndOpensIt();
    void mapButtonShowsTheAddressThroughThePage();
    void mapButtonReportsOnceWhenTheAddressIsNotFound_data();
    void mapButtonReportsOnceWhenTheAddressIsNotFound();
    void pagesOfEarlierRunsAreRemovedAtTheNextStart();
};

void TestMap::convertSpellsOutUmlautsAndDropsQuotes_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("html");
    QTest::newRow("upper") << "Ärger Öse Übel" << "Aerger Oese Uebel" << "&Auml;rger &Ouml;se &Uuml;bel";
    QTest::newRow("lower") << "Müller Straße könnte" << "Mueller Strasse koennte" << "M&uuml;ller Stra&szlig;e k&ouml;nnte";
    // Quotes vanish wherever they stand, even when their number is odd, and both conversions then
    // give the same text.
    QTest::newRow("quotes") << "\"Zum \"Anker\"" << "Zum Anker" << "Zum Anker";
    QTest::newRow("empty") << "" << "" << "";
}

void TestMap::convertSpellsOutUmlautsAndDropsQuotes()
{
    QFETCH(QString, in);
    QFETCH(QString, plain);
    QFETCH(QString, html);
    QCOMPARE(QDGoogleMap::Convert(in), plain);
    QCOMPARE(QDGoogleMap::ConvertToHTML(in), html);
}

// In the comma form the third and fourth fields are latitude and longitude; in the JSON form they
// are lat and lon. An empty expected text means that the reply gives no place.
void TestMap::replyGivesCoordinatesOnlyWhenBothArePlaced_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");
    QTest::newRow("csv") << QByteArray("200,8,51.0504,13.7373") << "51.0504,13.7373";
    // The tags and the blanks around the numbers are dropped, and the result is the bare pair.
    QTest::newRow("csv in pre") << QByteArray("<PRE>200,8, 51.0504 , -13.7373 </PRE>") << "51.0504,-13.7373";
    // A latitude of 0 counts as not placed, although the longitude is a proper number.
    QTest::newRow("csv zero lat") << QByteArray("200,8,0,13.7") << "";
    QTest::newRow("csv not placed") << QByteArray("602,0,0,0") << "";
    QTest::newRow("csv fourth missing") << QByteArray("200,8,51.1") << "";
    QTest::newRow("csv third empty") << QByteArray("200,8,,13.7") << "";
    QTest::newRow("csv no number") << QByteArray("200,8,51.1x,13.7") << "";
    // A latitude ends at 90 degrees, so 95.1 is refused even though it is a number.
    QTest::newRow("csv out of range") << QByteArray("200,8,95.1,13.7") << "";
    QTest::newRow("json") << QByteArray(R"([{"lat":"51.0504","lon":"13.7373","display_name":"Dresden"}])") << "51.0504,13.7373";
    QTest::newRow("json empty") << QByteArray("[]") << "";
    // The result is later written into the page's script, so a value that is not purely a number
    // must give nothing.
    QTest::newRow("json script") << QByteArray(R"([{"lat":"51);alert(1","lon":"13"}])") << "";
    QTest::newRow("garbage") << QByteArray("<html>Fehler</html>") << "";
}

void TestMap::replyGivesCoordinatesOnlyWhenBothArePlaced()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    QCOMPARE(QDGoogleMap::coordinatesFromReply(reply), expected);
}

void TestMap::addMapDataCountsAndSeparatesMarkers()
{
    QDGoogleMap m;
    // Without coordinates no marker is added; the call fails and is counted in nCounterNOK.
    QVERIFY(!m.AddMapData());
    QCOMPARE(m.nCounterNOK, 1);
    QVERIFY(m.cMapData.isEmpty());
    m.cGeoData = QStringLiteral("51.05,13.73");
    QVERIFY(m.AddMapData());
    QVERIFY(!m.cMapData.startsWith(QLatin1Char('\n')));
    const QString first = m.cMapData;
    QVERIFY(m.AddMapData());  // the same marker again
    // The separator stands between two markers, not before the first or after the last. cGeoData
    // outlives a call, so calling again repeats the marker.
    QCOMPARE(m.cMapData, first + QStringLiteral("\n\r") + first);
    QCOMPARE(m.nCounterOK, 2);
    // coordinates that are no coordinates, and an icon that does not exist
    m.cGeoData = QStringLiteral("51.05,13.73)); alert(1); ((0");
    // The text begins with a valid pair, so checking just its start would let the rest into the
    // script.
    QVERIFY(!m.AddMapData());
    QCOMPARE(m.nCounterNOK, 2);
    m.cGeoData = QStringLiteral("51.05,13.73");
    m.cIconName = QStringLiteral("icon_red01; alert(1)");
    QVERIFY(m.AddMapData());
    // An unknown icon name does not cost the marker: it falls back to icon_red and the call still
    // succeeds.
    QVERIFY(m.cMapData.endsWith(QLatin1String("icon_red, \"\"));")));
    m.cIconName = QStringLiteral("icon_red42");
    QVERIFY(m.AddMapData());
    QVERIFY(m.cMapData.endsWith(QLatin1String("icon_red42, \"\"));")));
}

// Each text could end or break the place it is put into: a tag, a quoted string, a comment, a
// CDATA section or a line of script.
void TestMap::hostileTextsCannotLeaveTheirPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("script end") << "</script><script>alert(1)</script>";
    QTest::newRow("img onerror") << "<img src=x onerror=alert(1)>";
    QTest::newRow("quotes") << "Zum \"Anker\" 'Ecke' \\ \n zweite Zeile";
    QTest::newRow("comment and cdata") << "<!-- ]]> //";
    // U+2028 and U+2029 are allowed in JSON strings, but older JavaScript treats them as line
    // ends, which would break a string literal.
    QTest::newRow("line separators") << QString::fromUtf8("a\u2028b\u2029c");
}

void TestMap::hostileTextsCannotLeaveTheirPlace()
{
    QFETCH(QString, text);
    QDGoogleMap m;
    m.cTitle = text;
    // Title and tooltip need different escaping: the title is HTML text, while the tooltip is a
    // string inside the script. One text in both places tests both rules.
    m.cToolTip = text;  // a caller that forgot to escape: the script still holds
    m.cGeoData = QStringLiteral("51.05,13.73");
    QVERIFY(m.AddMapData());
    const QString page = m.pageHtml();
    // the title is text, not markup
    const int t0 = page.indexOf(QLatin1String("<title>")) + 7;
    QCOMPARE(page.mid(t0, page.indexOf(QLatin1String("</title>")) - t0), text.toHtmlEscaped());
    // the marker script is one block whose string gives back the tooltip exactly
    const QString script = markerScript(page);
    QVERIFY(script.startsWith(QLatin1String("<script>")));
    // Cuts off the 8 characters of the opening tag. Once the CDATA marks are removed as well, no
    // less-than sign may remain, since the tooltip's own have to be written as escapes.
    QString inner = script.mid(8);
    inner.remove(QLatin1String("<![CDATA["));
    inner.remove(QLatin1String("//]]>"));
    QVERIFY2(!inner.contains(QLatin1Char('<')) && !inner.contains(QLatin1String("]]>")), qPrintable(inner.right(300)));
    // Captures the last argument with its quotes. The match is greedy up to the closing brackets,
    // so quotes inside the tooltip stay part of it.
    static const QRegularExpression marker(QStringLiteral("createMarker\\(L\\.latLng\\(51\\.05, 13\\.73\\), icon_red, (\".*\")\\)\\);"));
    const auto match = marker.match(script);
    QVERIFY2(match.hasMatch(), qPrintable(script.right(300)));
    // QJsonDocument is given an array, so the captured string is wrapped in brackets. Reading it
    // back shows that escaping lost and added nothing.
    const QJsonDocument back = QJsonDocument::fromJson("[" + match.captured(1).toUtf8() + "]");
    QCOMPARE(back.array().first().toString(), text);
    QCOMPARE(page.count(QLatin1String("</script>")), 2);  // the map library and ours, nothing injected
}

void TestMap::defaultPageHasItsSizeCentreAndAllIcons()
{
    QDGoogleMap m;
    QCOMPARE(m.cTitle, QStringLiteral("My Google Map"));
    QCOMPARE(m.ZZ_Version, QStringLiteral("1.2 Beta"));
    const QString page = m.pageHtml();
    QVERIFY(page.contains(QLatin1String("width: 1000px; height: 750px; border: 1px solid #777")));
    QVERIFY(page.contains(QLatin1String("setView([51.3189280, 9.4960100], 6)")));
    QVERIFY(page.contains(QLatin1String("Info: Zur Ansicht der Karte muss JavaScript aktiviert sein!")));
    QVERIFY(page.contains(QLatin1String("<meta charset=\"utf-8\">")));
    QVERIFY(page.contains(QLatin1String("Angezeigte Datens&auml;tze: 0")));
    QVERIFY(page.contains(QLatin1String("L.map")));  // the map library is inlined
    QVERIFY(!page.contains(QDGoogleMap::privateFolder()));
    QVERIFY(!page.contains(QLatin1String("file:")));
    const QStringList& names = QDGoogleMap::iconNames();
    // Ten plain names come first (0 to 9), then the letters A to Z (10 to 35), the numbers 01 to
    // 99 (36 to 134) and two more, 137 in total. The index checks below rest on this order.
    QCOMPARE(names.size(), 10 + 26 + 99 + 2);
    QCOMPARE(names.first(), QStringLiteral("icon_green"));
    QCOMPARE(names[10], QStringLiteral("icon_markerA"));
    QCOMPARE(names[36], QStringLiteral("icon_red01"));
    QCOMPARE(names[134], QStringLiteral("icon_red99"));
    QCOMPARE(names.last(), QStringLiteral("icon_arrow"));
    for (const QString& n : names)
        QVERIFY2(page.contains(QStringLiteral("var %1 = L.icon({iconUrl: 'data:image/png;base64,").arg(n)), qPrintable(n));
    QVERIFY(page.contains(QLatin1String("var icon_red07 = L.icon({iconUrl: 'data:image/png;base64,")));
    // The pattern excludes line breaks, so the sizes have to stand in the same line as the icon
    // and cannot be matched from a neighbour's.
    static const QRegularExpression red07(QStringLiteral("var icon_red07 = [^\\n]*iconSize: \\[27, 27\\], iconAnchor: \\[6, 34\\], popupAnchor: \\[-1, -33\\]\\}\\);"));
    QVERIFY(red07.match(page).hasMatch());
    static const QRegularExpression pin(QStringLiteral("var icon_white = [^\\n]*iconSize: \\[12, 20\\], iconAnchor: \\[6, 20\\], [^\\n]*shadowSize: \\[22, 20\\]"));
    QVERIFY(pin.match(page).hasMatch());
}

// An address that is not found is an answer and no failure, so failed is true for the timeout
// alone.
void TestMap::geocodingAgainstALoopbackService_data()
{
    QTest::addColumn<QByteArray>("body");  // null: the service never answers
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("failed");
    QTest::newRow("found") << QByteArray(R"([{"lat":"51.0504","lon":"13.7373"}])") << "51.0504,13.7373" << false;
    QTest::newRow("not found") << QByteArray("[]") << "" << false;
    QTest::newRow("old csv reply") << QByteArray("200,8,48.137,11.575") << "48.137,11.575" << false;
    QTest::newRow("timeout") << QByteArray() << "" << true;
}

void TestMap::geocodingAgainstALoopbackService()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QFETCH(bool, failed);
    GeoServer server;
    QVERIFY(server.isListening());
    server.body = body;
    QDGoogleMap m;
    m.cGeoCodeAddress = server.address();
    // Keeps the silent case short: the call gives up after 400 ms instead of holding up the test
    // run.
    m.nTimeoutMs = 400;
    const QString r = m.GetGeoCodeByAdress(QStringLiteral(" 80331 "), QStringLiteral("München"), QStringLiteral("Marienplatz \"1\""));
    QCOMPARE(r, expected);
    QCOMPARE(!m.cGeoError.isEmpty(), failed);
    // One call makes one request; neither the timeout nor an empty reply leads to a second try.
    QCOMPARE(server.requests.size(), 1);
    // The blanks around the postcode are trimmed, the umlaut is spelled out and the quotes within
    // the street are gone.
    QCOMPARE(server.lastQuery(), QStringLiteral("\"80331 Muenchen,Marienplatz 1"));
    QVERIFY(server.requests.last().contains("User-Agent: Talvika/"));
    // a postcode that is no text counts as empty
    m.GetGeoCodeByAdress(80331, QStringLiteral("Ulm"), QStringLiteral("Markt"));
    // The postcode was passed as an integer, so nothing of it appears before the blank and the
    // town.
    QCOMPARE(server.lastQuery(), QStringLiteral("\" Ulm,Markt"));
}

void TestMap::showMapWritesAPrivatePageAndOpensIt()
{
    QList<QUrl> opened;
    // The replacement records the address and reports success, so ShowMap takes its normal path
    // without a browser.
    auto saved = oApp::opener;
    oApp::opener = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    QDGoogleMap m;
    m.cTitle = QStringLiteral("Kunden in Görlitz");
    QVERIFY(m.ShowMap());
    oApp::opener = saved;
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toLocalFile(), QFileInfo(m.cFileName).absoluteFilePath());
    QVERIFY(QFileInfo(m.cFileName).fileName().startsWith(QLatin1Char('_')));
    QVERIFY(m.cFileName.endsWith(QLatin1String(".html")));
#ifndef Q_OS_WIN
    // The mask 0x0077 picks the permission bits of group and others. The result has to be empty
    // for the folder and for the page, which holds customers' addresses.
    QCOMPARE(QFileInfo(QFileInfo(m.cFileName).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(m.cFileName).permissions() & 0x0077, QFileDevice::Permissions());
#endif
    QFile f(m.cFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("<title>Kunden in Görlitz</title>")));
}

namespace {
// A started application with a replaced opener, for tests that go through oApp. Members are
// destroyed in reverse order, so app goes before dir and its folder still exists while it shuts
// down.
struct MapApp {
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    QList<QUrl> opened;
    // Initialised before the constructor body installs the recording opener, so it holds the one
    // to restore.
    std::function<bool(const QUrl&)> saved = oApp::opener;
    explicit MapApp(const QString& geocoder)
    {
        app = std::make_unique<oApp>(dir.path());
        goApp = app.get();
        app->My1Time();
        app->ProfilCheck();
        app->settings.geocoderAddress = geocoder;
        app->settings.geocoderTimeoutMs = 2000;
        // The opener captures this object, so it has to be replaced again before the object is
        // gone; the destructor does that.
        oApp::opener = [this](const QUrl& u) {
            opened << u;
            return true;
        };
    }
    ~MapApp() { oApp::opener = saved; }
    // Reads the page opened last, so something must have been opened before. A file that cannot be
    // read gives an empty text.
    QString page() const
    {
        QFile f(opened.last().toLocalFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};
} // namespace

void TestMap::mapButtonShowsTheAddressThroughThePage()
{
    GeoServer server;
    server.body = R"([{"lat":"51.0504","lon":"13.7373"}])";
    MapApp a(server.address());
    {
        frmStammdaten form;
        form.show();
        Cursor* k = form.session().cursor(QStringLiteral("KONSTANT"));
        QVERIFY(k);
        // The street contains markup on purpose, so the page shows whether it is escaped both in
        // the title and in the info window.
        k->replaceAll({{QStringLiteral("STRASSE"), QStringLiteral("Am <b>Markt</b> 1")},
                       {QStringLiteral("PLZ_ORT"), QStringLiteral("01067")},
                       {QStringLiteral("ORT"), QStringLiteral("Dresden")}});
        // Brings the new values into the boxes before the button beside the street is clicked.
        form.Refresh();
        QTest::mouseClick(form.txtStrasse->Cmd1, Qt::LeftButton);
        form.storeChanges();
    }
    QCOMPARE(a.opened.size(), 1);
    QVERIFY(a.opened.first().isLocalFile());
    QVERIFY(Dialogs::shown().isEmpty());
    const QString page = a.page();
    QVERIFY(!page.contains(QLatin1String("My Google Map")));
    QVERIFY(!page.contains(QLatin1String("MyHTMLPreText")));
    QVERIFY(!page.contains(QLatin1String("MyHTMLPostText")));
    QVERIFY(page.contains(QLatin1String("<title>Karte: Am &lt;b&gt;Markt&lt;/b&gt; 1, 01067 Dresden</title>")));
    QVERIFY(page.contains(QLatin1String("Angezeigte Datens&auml;tze: 1")));
    // With an address found, the map centres on it at zoom 16 instead of the default centre at
    // zoom 6.
    QVERIFY(page.contains(QLatin1String("setView([51.0504, 13.7373], 16)")));
    // the street's markup arrives as text in the info window
    QVERIFY(page.contains(QLatin1String("\"\\u003cb\\u003eAm &lt;b&gt;Markt&lt;/b&gt; 1\\u003c/b\\u003e\\u003cbr\\u003e01067 Dresden\"")));
}

// The two failures of the service give two lines, the cause and then the address it concerns. An
// address the service does not know gives a single line.
void TestMap::mapButtonReportsOnceWhenTheAddressIsNotFound_data()
{
    QTest::addColumn<QString>("service");  // "silent", "closed" (nothing listens) or "empty" (answers: not found)
    QTest::addColumn<QStringList>("lines");  // what each line of the one message holds, in order
    const QString place = QStringLiteral("„Nirgendweg 1, 99999 Irgendwo“");
    QTest::newRow("service answers late") << "silent" << QStringList{"nicht rechtzeitig geantwortet", place + " konnte darum nicht"};
    QTest::newRow("service not reachable") << "closed" << QStringList{"ist nicht erreichbar", place + " konnte darum nicht"};
    QTest::newRow("address unknown to the service") << "empty" << QStringList{place + " wurde auf der Karte nicht gefunden"};
}

void TestMap::mapButtonReportsOnceWhenTheAddressIsNotFound()
{
    QFETCH(QString, service);
    QFETCH(QStringList, lines);
    GeoServer server;
    server.body = service == "empty" ? QByteArray("[]") : QByteArray();  // null: silent, the wait ends at the time limit
    QString address = server.address();
    if (service == "closed") {
        // Closing this server does not choose the port to use. A second one takes a free port,
        // notes its number and closes, which leaves an address where connections are refused.
        server.close();
        QTcpServer probe;  // a port nothing listens on
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        address = QStringLiteral("http://127.0.0.1:%1/search").arg(probe.serverPort());
        probe.close();
    }
    MapApp a(address);
    a.app->settings.geocoderTimeoutMs = 1000;
    // Returns true although the address was not placed, because the page itself was opened.
    QVERIFY(a.app->GoogleMaps(QStringLiteral("Nirgendweg 1"), QStringLiteral("99999"), QStringLiteral("Irgendwo")));
    QCOMPARE(Dialogs::shown().size(), 1);
    // Drops the title in front of the message and splits the rest, so that an extra line is
    // noticed as well.
    const QStringList shown = Dialogs::shown().first().mid(QStringLiteral("Info: ").size()).split('\n');
    QCOMPARE(shown.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(shown[i].contains(lines[i]), qPrintable(shown[i]));
    QCOMPARE(a.opened.size(), 1);  // the page still shows the map
    QVERIFY(a.page().contains(QLatin1String("Angezeigte Datens&auml;tze: 0")));
    // an empty geocoder setting keeps the plain web-map address
    a.app->settings.geocoderAddress.clear();
    QVERIFY(a.app->GoogleMaps(QStringLiteral("Am Markt 1"), QStringLiteral("01067"), QStringLiteral("Dresden")));
    // Without a geocoder no page is written; the public map service is opened directly with the
    // address.
    QCOMPARE(a.opened.last().host(), QStringLiteral("www.openstreetmap.org"));
}

void TestMap::pagesOfEarlierRunsAreRemovedAtTheNextStart()
{
    QTemporaryDir root;
    // Moves the folders for temporary files into the test's own directory, so the clean-up below
    // cannot touch the real ones.
    OfficeFiles::tempRoot = root.path();
    // This run's page lives in the run's private folder, as the letters' data files.
    const auto saved = oApp::opener;
    oApp::opener = [](const QUrl&) { return true; };
    QDGoogleMap m;
    QVERIFY(m.ShowMap());
    oApp::opener = saved;
    QCOMPARE(QFileInfo(m.cFileName).absolutePath(), OfficeFiles::privateFolder());
    QVERIFY(m.cFileName.startsWith(root.path()));
    const QString page = m.cFileName;
    // a page folder of an earlier release, older than any write still going on, and a fresh one
    const QString old = root.filePath("talvika-karte-Ab12Cd");
    const QString fresh = root.filePath("talvika-karte-Ef34Gh");
    for (const QString& d : {old, fresh}) {
        QVERIFY(QDir().mkpath(d));
        // A file inside makes each folder non-empty, so removing the folder has to remove its
        // contents too.
        QFile f(d + "/_abcdefghi.html");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Writing a file into a folder renews the folder's time, so it is set back by 86400 seconds,
    // one day, after the files exist. The other folder keeps the present time and has to stay.
    const utimbuf dayAgo{time(nullptr) - 86400, time(nullptr) - 86400};
    QCOMPARE(utime(QFile::encodeName(old).constData(), &dayAgo), 0);
    OfficeFiles::removeStale();
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo::exists(fresh));
    QVERIFY(QFileInfo::exists(page));  // the running program's own page stays
    // the next start, once this run has ended, removes its folder
    const QString folder = OfficeFiles::privateFolder();
    OfficeFiles::endRun();
    // The same call that spared the folder above removes it now, although it is just as new: what
    // changed is that its run has ended.
    OfficeFiles::removeStale();
    QVERIFY(!QFileInfo::exists(folder));
    // The root directory is deleted with this test, so the setting must not go on pointing at it.
    OfficeFiles::tempRoot.clear();
}

QTEST_MAIN(TestMap)
#include "tst_map.moc"
