#include "formwindow.h"

#include "dialogs.h"

#include <QCoreApplication>
#include <QHash>
#include <QLayout>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <iterator>

namespace talvika {

namespace {

constexpr int kHeaderGreen = 202 + (255 << 8) + (202 << 16);  // RGB(202,255,202)

// The catalogue rows, by number: operator | title, and the Stand of the operator's form.
constexpr struct {
    const char* text;
    const char* stand;
} kCatalogue[] = {
    {"Stadtwerke Waiblingen | Fertigmeldung - Zähleranforderung", "09.2014"},
    {"FNN VfEW | Anmeldung zum Netzanschluss Strom", "09.2014"},
    {"FNN VfEW | Anmeldung zur Inbetriebnahme / Inbetriebsetzung", "09.2014"},
    {"SYNA | Anmeldung zum Netzanschluss (Strom) / Inbetriebsetzung", "03.2015"},
    {"Bayernwerke | Anmeldung zum Netzanschluss (Strom)", "04.2015"},
    {"Bayernwerke | Inbetriebsetzung / Änderungsanzeige", "04.2015"},
    {"Stadtwerke Karlsruhe | Inbetriebnahme / Inbetriebsetzung", "07.2015"},
    {"ENSO NETZ | Anmeldung / Fertigstellung / Inbetriebsetzung", "10.2015"},
    {"EVKR | Anmeldung / Fertigstellung / Inbetriebsetzung", "10.2019"},
    {"SSW Netz | Anmeldung zum Netzanschluss Strom", "01.2017"},
    {"SSW Netz | Anmeldung zur Inbetriebnahme / Inbetriebsetzung", "01.2017"},
    {"Energis Netzgesellschaft | Anmeldung zum Netzanschluss Strom", "01.2017"},
    {"Energis Netzgesellschaft GmbH | Anmeldung zur Inbetriebnahme", "09.2014"},
    {"BDEW | Anmeldung zum Netzanschluss (Strom)", "04.2016"},
    {"BDEW | Fertigstellung / Inbetriebsetzung / Änderung", "04.2016"},
    {"Stadtwerke Weinheim | Fertigmeldung / Photovoltaik", "05.2016"},
    {"SWE Netz GmbH | Antrag auf Netzanschluss", "10.2016"},
    {"Netze BW | Ladeeinrichtungen für Elektrofahrzeuge", "11.2017"},
    {"Pfalzwerke Netz AG | Inbetriebsetzung der Mess/Steuereinrichtung", "03.2018"},
    {"Pfalzwerke Netz AG | Inbetriebsetzung eines prov. Anschlusses", "03.2018"},
    {"Star Energiewerke Rastatt | Anmeldung zum Netztanschluss Strom", "03.2018"},
    {"Stadtwerke Baden-Baden | Anmeldung zum Netztanschluss Strom", "03.2018"},
    {"Stadtwerke Gaggenau | Anmeldung zum Netztanschluss Strom", "03.2018"},
    {"TWL | Fertigstellung / Inbetriebsetzung / Zählermontage Strom", "03.2018"},
    {"SW Bietigheim-Bissingen | Anmeldung / Inbetriebsetzung Strom", "03.2018"},
    {"Netze BW | Datenblatt Speichersystem", "05.2018"},
    {"VDE FNN | Datenblatt Ladeeinrichtungen für Elektrofahrzeuge", "04.2019"},
    {"VDE FNN | Datenblatt für Speicher", "10.2019"},
    {"Albstadtwerke | Anmeldung zur Inbetriebnahme / Inbetriebsetzung", "10.2019"},
    {"FairNetz | Elektro-Wärmepumpenanlagen", "10.2020"},
    {"Stadtwerke Wolfenbüttel | Fertigmeldung / Inbetriebsetzung", "10.2020"},
    {"Netze BW | Ladeeinrichtung für Elektrofahrzeuge", "08.2021"},
    {"Stuttgart Netze | Anmelde- und Inbetriebsetzung", "08.2021"},
    {"Netze BW | Inbetriebsetzungsprotokoll für Erzeugungsanlagen", "12.2021"},
    {"Netze BW | Zähler-/Gerätewechsel - Kostenübernahmeerklärung", "02.2023"},
    {"Sachsen Netze | Anmeldung zum Netzanschluss - Anmeldedaten", "02.2023"},
    {"Sachsen Netze | Anmeldung zum Netzanschluss - Strom", "02.2023"},
};
static_assert(std::size(kCatalogue) == 37);

QList<FormWindowInfo> makeWindows()
{
    QList<FormWindowInfo> out;
    for (int n = 1; n <= 37; ++n) {
        FormWindowInfo w;
        w.number = n;
        w.text = QString::fromUtf8(kCatalogue[n - 1].text);
        w.stand = QLatin1Char(' ') + QString::fromLatin1(kCatalogue[n - 1].stand);
        w.layoutName = QStringLiteral("conindividual_%1").arg(n);
        w.formName = QStringLiteral("frmIndividual_%1").arg(n);
        // The number followed by a 1 ("%11" would read as the eleventh argument).
        w.memberName = QStringLiteral("Conindividual_%1").arg(n) + QLatin1Char('1');
        if (n == 7)
            w.formName = QStringLiteral("frmIndividual_3");
        else if (n >= 17 && n <= 25)
            w.formName = QStringLiteral("frmIndividual_13");
        else if ((n >= 30 && n <= 34) || n == 36 || n == 37)
            w.formName = QStringLiteral("frmIndividual_29");
        if (n == 1 || n == 2)
            w.memberName = QStringLiteral("Conindividual_id11");
        else if (n == 15 || n == 35)
            w.memberName = QStringLiteral("Conindividual_%1").arg(n);
        w.noResize = n <= 3;
        out << w;
    }
    return out;
}

} // namespace

const FormWindowInfo* formWindowInfo(int n)
{
    static const QList<FormWindowInfo> windows = makeWindows();
    return n >= 1 && n <= windows.size() ? &windows[n - 1] : nullptr;
}

bool formAvailable(int n)
{
    const FormWindowInfo* info = formWindowInfo(n);
    return info && layoutByName(info->layoutName);
}

QString formNotAvailableText() { return QStringLiteral("Dieses Formular ist noch nicht verfügbar."); }

const Layout* layoutForFmType(int fmType)
{
    // Found by the record a layout edits, whatever its file is called.
    for (const QString& name : layoutNames()) {
        const Layout* l = layoutByName(name);
        if (l->record.table == QLatin1String("FM") && l->record.fmType == fmType)
            return l;
    }
    return nullptr;
}

const FormWindowInfo* sheetWindowInfo(int fmType)
{
    static const QHash<int, FormWindowInfo> windows = [] {
        QHash<int, FormWindowInfo> out;
        const char* titles[] = {"Eigenerzeugungsanlagen bis 100 kW",
                                "Elektro-Wärmepumpenanlagen",
                                "Elektro-Wärmespeicheranlagen",
                                "Geräte mit Anschnittsteuerung, Gleichrichtung oder Schwingungspaketsteuerung",
                                "Anschluß von Motoren (Aufzüge, Pumpen etc.)",
                                "Röntgengeräte",
                                "Anschluß von Schweißgeräten",
                                "Anschluß von Transformatoren"};
        for (int type : {1, 11, 12, 13, 14, 15, 16, 17, 18}) {
            const Layout* l = layoutForFmType(type);
            if (!l)
                continue;
            FormWindowInfo w;
            w.layoutName = l->name;
            w.noResize = l->noResize;
            if (type == 1) {
                w.text = QStringLiteral("Anmeldung zum Netzanschluss (Strom)");
                w.formName = QStringLiteral("frmProjekteAnmeldung");
                w.memberName = QStringLiteral("Conprojekte_anmeldung1");
            } else {
                w.text = QString::fromUtf8(titles[type - 11]);
                w.formName = QStringLiteral("frmProjekteDatenblatt%1").arg(type - 10);
                w.memberName = QStringLiteral("Conprojekte_datenblatt_%11").arg(type - 10);
            }
            out.insert(type, w);
        }
        return out;
    }();
    auto it = windows.constFind(fmType);
    return it == windows.constEnd() ? nullptr : &*it;
}

FormWindow::FormWindow(const FormWindowInfo& info, DataSession* shared, const QString& caption, QWidget* parent)
    : frmmain(info.formName, shared, parent), m_info(info)
{
    setHeader(QString::fromLatin1(kDesignCaption), QStringLiteral("helmgelb50.jpg"), kHeaderGreen);
    if (!caption.isEmpty())
        lblHeader->setText(caption);
    setCaption(lblHeader->text());
    // A long caption wraps instead of widening the window beyond its layout.
    lblHeader->setWordWrap(true);
    conScroll = new QScrollArea(body());
    conScroll->setObjectName(QStringLiteral("conScroll"));
    conScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    conScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bodyLayout()->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addWidget(conScroll);
    if (const Layout* l = layoutByName(info.layoutName)) {
        // A scaled window fits the layout to its width once it has one: the members are placed
        // then, at the fitted zoom, instead of first at the designed size and then again.
        layoutView = LayoutEngine::build(*l, conScroll, info.memberName, !info.noResize);
        // The scroll area learns its width only once the window's layout has run, which may be
        // after the window's own resize; it refits whenever its viewport changes width.
        conScroll->viewport()->installEventFilter(this);
        // A layout that keeps its designed size needs all of it; a scaled one at least the
        // smallest zoom that stays readable. The window never gets narrower than that.
        const double least = info.noResize ? 1.0 : kLeastZoom / 100.0;
        if (!info.noResize)
            layoutView->setLeastZoom(kLeastZoom);  // also for the zoom steps of the context menu
        conScroll->setMinimumWidth(static_cast<int>(std::ceil(designedWidth() * least)) + scrollChrome());
        // The window itself, not only its scrolled body, keeps that width: no bar scrolls sideways.
        setMinimumWidth(conScroll->minimumWidth());
    }
}

int FormWindow::designedWidth() const { return qRound(kPageWidthMm * layoutView->logicalDpiX() / 25.4); }

int FormWindow::scrollChrome() const
{
    return conScroll->verticalScrollBar()->sizeHint().width() + 2 * conScroll->frameWidth();
}

QSize FormWindow::sizeHint() const
{
    // Without a saved place: as wide as the layout at 100 % and as high as it can be; the
    // window's host caps both at the work area it opens in.
    if (!layoutView)
        return frmmain::sizeHint();
    constexpr int kAsHighAsAllowed = 1 << 14;
    return QSize(std::max(minimumSizeHint().width(), designedWidth() + scrollChrome()), kAsHighAsAllowed);
}

void FormWindow::Refresh()
{
    frmmain::Refresh();
    if (!layoutView)
        return;
    if (layoutView->placementPending() && isWindow() && !isVisible()) {
        // A window on its own that was not shown yet (grabbed or driven as it is): the members
        // are placed now, at the width it has. Inside a dialog they wait until it shows.
        settleWidth();
        layoutView->ensurePlaced();
    }
    layoutView->Refresh();
}

void FormWindow::settleWidth()
{
    // Lays the window out down to the scroll area's viewport, as showing or grabbing it would,
    // so the layout is fitted to the width the window has now.
    QList<QWidget*> chain;
    for (QWidget* w = conScroll->viewport(); w && w != this; w = w->parentWidget())
        chain.prepend(w);
    chain.prepend(this);
    for (QWidget* w : std::as_const(chain)) {
        if (QLayout* l = w->layout())
            l->activate();
        if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
            QResizeEvent e(w->size(), QSize());
            QCoreApplication::sendEvent(w, &e);
            w->setAttribute(Qt::WA_PendingResizeEvent, false);
        }
    }
}

void FormWindow::fitWidth()
{
    if (!layoutView || m_info.noResize || m_fitting)
        return;
    // A new zoom may show or hide the vertical bar and so resize the viewport again: that is
    // taken up here, once, instead of by a refit from within.
    const QScopedValueRollback guard(m_fitting, true);
    for (int pass = 0; pass < 2; ++pass) {
        // Scaled windows fit the layout to the width; only a vertical bar is ever needed.
        const int available = conScroll->viewport()->width();
        const double full = layoutView->width() * 100.0 / layoutView->zoom();
        const int percent = std::max(kLeastZoom, static_cast<int>(available * 100.0 / full));
        if (percent == layoutView->zoom())
            return;
        layoutView->setZoom(percent);
    }
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && conScroll && watched == conScroll->viewport())
        fitWidth();
    return frmmain::eventFilter(watched, event);
}

bool FormWindow::open(int n, DataSession* session, const QString& caption, QWidget* parent)
{
    const FormWindowInfo* info = formWindowInfo(n);
    if (!formAvailable(n)) {
        Dialogs::info(parent, QStringLiteral("Info"), formNotAvailableText());
        return false;
    }
    const QString selected = session->selectedAlias();
    auto* w = new FormWindow(*info, session, caption, nullptr);
    w->exec(parent);
    delete w;
    session->select(selected);
    return true;
}

bool FormWindow::openSheet(int fmType, DataSession* session, QWidget* parent)
{
    const FormWindowInfo* info = sheetWindowInfo(fmType);
    if (!info) {
        Dialogs::info(parent, QStringLiteral("Info"), formNotAvailableText());
        return false;
    }
    const QString selected = session->selectedAlias();
    session->select(QStringLiteral("FM"));
    auto* w = new FormWindow(*info, session, info->text, nullptr);
    w->exec(parent);
    delete w;
    session->select(selected);
    return true;
}

} // namespace talvika
