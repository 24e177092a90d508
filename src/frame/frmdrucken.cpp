#include "frmdrucken.h"
#include "dialogs.h"
#include "oapp.h"
#include "oprint.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QPrinterInfo>

#include <numeric>

namespace talvika {

std::function<QStringList()> frmDrucken::installedPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
std::function<QString()> frmDrucken::defaultPrinter = [] { return QPrinterInfo::defaultPrinterName(); };
std::function<bool(const QString&)> frmDrucken::printerReady = [](const QString& name) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    return !info.isNull() && info.state() != QPrinter::Error && info.state() != QPrinter::Aborted;
};

frmDrucken::frmDrucken(QWidget* parent) : frmmain(QStringLiteral("frmDrucken"), nullptr, parent)
{
    setHeader(QStringLiteral("Drucker auswählen"), QStringLiteral("printer.png"), 0xE6E6D2);  // RGB(210,230,230)
    PrintRequest& r = *goApp->oPrint;
    r.lDrucken = false;
    auto* g = new QGridLayout;
    cboDrucker = new cbolbl(QStringLiteral("cboDrucker"), QStringLiteral("Drucker:"), {}, body());
    cboDrucker->Cbo1->setEditable(false);
    cboDrucker->Cbo1->nEdStatus = 2;
    g->addWidget(cboDrucker, 0, 0, 1, 2);
    g->addWidget(new lbl(QStringLiteral("lblKopien"), QStringLiteral("Kopien:"), body()), 1, 0);
    spnKopien = new spn(QStringLiteral("spnKopien"), body());
    spnKopien->setDecimals(0);
    spnKopien->setRange(1, 9);
    spnKopien->setSingleStep(1);
    spnKopien->nEdStatus = 2;
    spnKopien->setValue(std::clamp(r.nKopien, 1, 9));
    g->addWidget(spnKopien, 1, 1);
    chkVorschau = new chklbl(QStringLiteral("chkVorschau"), QStringLiteral("Vorschau:"), {}, body());
    chkVorschau->Chk1->setChecked(r.nVorschau == 1);
    // Without a preview on offer the box stays off for the dialog's whole life.
    chkVorschau->Chk1->nEdStatus = r.nVorschau == -1 ? -1 : 2;
    g->addWidget(chkVorschau, 2, 0, 1, 2);
    cmdPgDn = new cmd(QStringLiteral("cmdPgDn"), QStringLiteral("Übernehmen"), QStringLiteral("save.png"), body());
    cmdPgDn->nEdStatus = 2;
    cmdPgDn->nButtonType = 2;
    g->addWidget(cmdPgDn, 3, 1);
    bodyLayout()->addLayout(g);
    bodyLayout()->addStretch();
    lblInfo->setText(QString());
    fillPrinters();
    connect(spnKopien, &QDoubleSpinBox::valueChanged, this, [](double v) { goApp->oPrint->nKopien = int(v); });
    connect(chkVorschau->Chk1, &QCheckBox::toggled, this, [](bool on) {
        if (goApp->oPrint->nVorschau != -1)
            goApp->oPrint->nVorschau = on ? 1 : 0;
    });
    connect(cmdPgDn, &QPushButton::clicked, this, [this] { Uebernehmen(); });
}

void frmDrucken::fillPrinters()
{
    const QStringList names = installedPrinters();
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QComboBox* box = cboDrucker->Cbo1;
    box->clear();
    // The entry shows the name (a network printer with one more leading "\"); its data is
    // the real name the job goes to.
    QStringList shown;
    for (const QString& n : names)
        shown << PrintRequest::displayName(n);
    std::vector<int> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return collator.compare(shown[a], shown[b]) < 0; });
    for (int i : order)
        box->addItem(shown[i], names[i]);
    box->addItem(PrintRequest::pdfTarget(), PrintRequest::pdfTarget());
    // Within a run its target; else the default printer; else the last choice (the PDF file
    // on a machine without printers).
    const PrintRequest& r = *goApp->oPrint;
    if (!choosePrinter(r.runTarget()) && !choosePrinter(defaultPrinter()) && !choosePrinter(r.cDrucker))
        box->setCurrentIndex(0);
}

bool frmDrucken::choosePrinter(const QString& realName)
{
    const int i = realName.isEmpty() ? -1 : cboDrucker->Cbo1->findData(realName);
    if (i >= 0)
        cboDrucker->Cbo1->setCurrentIndex(i);
    return i >= 0;
}

QString frmDrucken::chosenPrinter() const { return cboDrucker->Cbo1->currentData().toString(); }

void frmDrucken::exitClicked()
{
    goApp->oPrint->lDrucken = false;
    frmmain::exitClicked();
}

void frmDrucken::Uebernehmen()
{
    PrintRequest& r = *goApp->oPrint;
    const QString name = chosenPrinter();
    if (name == PrintRequest::pdfTarget()) {
        // One file per run: a second dialog of a run to the file keeps it.
        if (r.cPdfDatei.isEmpty()) {
            NetGuard net(this);
            const QString file = r.askPdfFile(this);
            if (file.isEmpty())
                return;  // no file: still choosing
            r.cPdfDatei = file;
        }
    } else if (name.isEmpty() || !printerReady(name)) {
        NetGuard net(this);
        Dialogs::message(this, QMessageBox::Warning, QStringLiteral("Info"), QStringLiteral("ACHTUNG: Drucker ist nicht bereit"));
        return;
    }
    r.nKopien = int(spnKopien->value());
    r.cDrucker = name;
    r.lDrucken = true;
    Release();
}

} // namespace talvika
