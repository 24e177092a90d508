#include "addressbook.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmpartner.h"
#include "mainwindow.h"
#include "officefiles.h"

namespace talvika {

void registerAddressBook(MainWindow* window)
{
    // Data files of earlier runs hold personal data; no word processor needs them any more.
    OfficeFiles::removeStale();
    window->registerForm(QStringLiteral("frmInst"), [] { return new frmInst; });
    window->registerForm(QStringLiteral("frmKunden"), [] { return new frmKunden; });
    window->registerForm(QStringLiteral("frmPartner"), [] { return new frmPartner; });
}

} // namespace talvika
