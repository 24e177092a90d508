#pragma once
// The printer dialog: printer, copies and preview of the current print request.
// It sets lDrucken false when it opens; only "Übernehmen" with a ready printer sets it
// true, so every other way out counts as the exit button.

#include "frmmain.h"

#include <functional>

namespace talvika {

class frmDrucken : public frmmain {
    Q_OBJECT
public:
    explicit frmDrucken(QWidget* parent = nullptr);
    cbolbl* cboDrucker;
    spn* spnKopien;
    chklbl* chkVorschau;
    cmd* cmdPgDn;

    // The real name of the chosen entry (pdfTarget() for the file).
    QString chosenPrinter() const;
    bool choosePrinter(const QString& realName);
    void exitClicked() override;
    void Uebernehmen();

    // Replaceable for tests: the installed printers, the default one, and whether one is ready.
    static std::function<QStringList()> installedPrinters;
    static std::function<QString()> defaultPrinter;
    static std::function<bool(const QString&)> printerReady;

private:
    void fillPrinters();
};

} // namespace talvika
