#include "addressbook.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmpartner.h"
#include "mainwindow.h"

namespace talvika {

void registerAddressBook(MainWindow* window)
{
    window->registerForm(QStringLiteral("frmInst"), [] { return new frmInst; });
    window->registerForm(QStringLiteral("frmKunden"), [] { return new frmKunden; });
    window->registerForm(QStringLiteral("frmPartner"), [] { return new frmPartner; });
}

} // namespace talvika
