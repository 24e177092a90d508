#include "projects.h"
#include "frmkunden.h"
#include "frmprojekte.h"
#include "mainwindow.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace talvika {

frmProjekte* openProjectForm(frmmain* opener, const QVariantList& params)
{
    QMdiArea* area = nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(opener ? opener->hostWindow() : nullptr))
        area = sub->mdiArea();
    if (area) {
        for (QMdiSubWindow* w : area->subWindowList())
            if (w->objectName() == QLatin1String("frmProjekte")) {
                area->setActiveSubWindow(w);
                w->showNormal();
                // An open project window whose edits cannot be stored stays, and no second one opens.
                if (!w->close())
                    return nullptr;
            }
    } else {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<frmProjekte*>(w)) {
                if (!open->Release())
                    return nullptr;
                open->deleteLater();
            }
    }
    auto* f = new frmProjekte(params);
    if (area)
        f->showIn(area);
    else
        f->show();
    return f;
}

void registerProjects(MainWindow* window)
{
    window->registerForm(QStringLiteral("frmProjekte"), [] { return new frmProjekte; });
    frmKunden::openProjects = [](frmKunden* form, const QVariantList& params) { return openProjectForm(form, params) != nullptr; };
}

} // namespace talvika
