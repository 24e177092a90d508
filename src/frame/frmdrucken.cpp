#include "frmdrucken.h"
#include "dialogs.h"
#include "oapp.h"
#include "oprint.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QPrinterInfo>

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
    QStringList names = installedPrinters();
    QCollator order(QLocale(QLocale::German, QLocale::Germany));
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&order](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    QComboBox* box = cboDrucker->Cbo1;
    box->clear();
    // The entry shows the name; its data is the real name the job goes to.
    for (const QString& n : names)
        box->addItem(n, n);
    box->addItem(PrintRequest::pdfTarget(), PrintRequest::pdfTarget());
    // The default printer first; without one, the last choice (the PDF file on a machine without printers).
    if (!choosePrinter(defaultPrinter()) && !choosePrinter(goApp->oPrint->cDrucker))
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
        QString file;
        {
            NetGuard net(this);
            const QString start = r.cPdfDatei.isEmpty() ? QDir::home().filePath(QStringLiteral("bericht.pdf")) : r.cPdfDatei;
            file = Dialogs::saveFile(this, QStringLiteral("PDF-Datei"), start, QStringLiteral("PDF (*.pdf)"));
        }
        if (file.isEmpty())
            return;  // no file: still choosing
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        r.cPdfDatei = file;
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
