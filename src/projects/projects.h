#pragma once
// The projects' screens for the main window, and the customer form's way into the project form.

#include <QVariantList>

class QMdiArea;

namespace talvika {
class MainWindow;
class frmProjekte;
class frmmain;

void registerProjects(MainWindow* window);
// Opens the project form with its parameters in the opener's window area, after closing an
// open project window; nullptr when that window kept edits it could not store.
frmProjekte* openProjectForm(frmmain* opener, const QVariantList& params);
} // namespace talvika
