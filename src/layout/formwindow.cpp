#include "formwindow.h"

#include "dialogs.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

FormWindow::FormWindow(const FormWindowInfo& info, DataSession* shared, const QString& caption, QWidget* parent)
    : frmmain(info.formName, shared, parent), m_info(info)
{
    setHeader(QString::fromLatin1(kDesignCaption), QStringLiteral("helmgelb50.jpg"), kHeaderGreen);
    if (!caption.isEmpty())
        lblHeader->setText(caption);
    setCaption(lblHeader->text());
    conScroll = new QScrollArea(body());
    conScroll->setObjectName(QStringLiteral("conScroll"));
    conScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    conScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bodyLayout()->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addWidget(conScroll);
    if (const Layout* l = layoutByName(info.layoutName)) {
        layoutView = LayoutEngine::build(*l, conScroll, info.memberName);
        if (info.noResize) {
            // The layout keeps its designed size: the window never gets narrower than it.
            const int w = layoutView->width() + conScroll->verticalScrollBar()->sizeHint().width() + 2 * conScroll->frameWidth();
            conScroll->setMinimumWidth(w);
        }
    }
}

void FormWindow::Refresh()
{
    frmmain::Refresh();
    if (layoutView)
        layoutView->Refresh();
}

void FormWindow::fitWidth()
{
    if (!layoutView || m_info.noResize)
        return;
    // Scaled windows fit the layout to the width; only a vertical bar is ever needed.
    const int available = conScroll->viewport()->width();
    const double full = layoutView->width() * 100.0 / layoutView->zoom();
    const int percent = static_cast<int>(available * 100.0 / full);
    if (percent != layoutView->zoom())
        layoutView->setZoom(percent);
}

void FormWindow::resizeEvent(QResizeEvent* e)
{
    frmmain::resizeEvent(e);
    fitWidth();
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

} // namespace talvika
