// Saves a picture of every address and frame form, of the project form, each page of it, and of
// every form and sheet window, as it opens in a main window of 1400 x 900 on a few sample rows,
// for a human look; says which window does not fit:
//   formshots <folder> [width height]   (run under xvfb-run with a screen that size, 1400x900 unless
//                                        told, or with QT_QPA_PLATFORM=offscreen)
// The exit code is 1 when a part of a window or its close button lies outside the work area, or a
// member of a form layout reaches past the width of its scroll area.
#include "addressbook.h"
#include "formwindow.h"
#include "frameforms.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmpartner.h"
#include "projects.h"
#include "frmstrassen.h"
#include "mainwindow.h"
#include "oapp.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

using namespace talvika;

namespace {

// Each call opens its own session, which ends with the call, so no cursor stays behind for the
// next row. The return value is the row's key, for callers that link further rows to it.
int addRow(const QString& table, const QVariantMap& values)
{
    DataSession s(goApp->database(), CompareMode::Exact);
    Cursor* c = s.openTable(table);
    c->appendBlank();
    QVariantMap v = values;
    const QString key = tableDef(table)->keyField;
    // A key the caller supplies wins; otherwise NeueNr() draws the next one. The partner row
    // relies on this because it needs its number before it is written.
    if (!v.contains(key))
        v.insert(key, goApp->NeueNr(table, key));
    c->replaceAll(v);
    return v.value(key).toInt();
}

// Links between rows are literal numbers: project 1 points to customer 1 and partner 1, project 2
// to customer 2, and the cost items to project 1. They count on fresh tables numbering from 1 in
// the order of these calls, so a customer inserted ahead of "Müller" would move every project to
// the wrong person.
void sampleRows()
{
    addRow(QStringLiteral("KV"), {{"NACHNAME", "Müller"}, {"VORNAME", "Hans"}, {"STRASSE", "Hauptstraße 5"}, {"PLZ_ORT", "70173"},
                                  {"ORT", "Stuttgart"}, {"TEL", "0711 123456"}, {"GEBURTSTAG", QDate(1968, 5, 4)}});
    addRow(QStringLiteral("KV"), {{"NACHNAME", "Schäfer"}, {"VORNAME", "Anna"}, {"NAMEFIRMA", "Schäfer Bau GmbH"},
                                  {"STRASSE", "Lindenallee 12"}, {"PLZ_ORT", "01067"}, {"ORT", "Dresden"}, {"MOBIL", "0170 5555"}});
    addRow(QStringLiteral("PJ"), {{"OBJEKTSTRASSE", "Gartenweg 14"}, {"OBJEKTPLZ", "70173"}, {"OBJEKTORT", "Stuttgart"}, {"KV_KNUEPF", 1},
                                  {"KP_KNUEPF", 1}, {"ANSCHLUSSNUTZER", "Familie Müller"}, {"OBJEKTFLUR", "1234/5"},
                                  {"ANGELEGT", QDate(2026, 3, 2)}, {"GRUNDNAME", "Müller, Hans"}, {"ANMERKUNG", "Zählerschrank erneuern."}});
    addRow(QStringLiteral("PJ"), {{"OBJEKTSTRASSE", "Hauptweg 2"}, {"OBJEKTPLZ", "89073"}, {"OBJEKTORT", "Ulm"}, {"KV_KNUEPF", 2},
                                  {"OBJEKTBAUGEBIET", "Am Elbhang"}, {"ANGELEGT", QDate(2026, 4, 20)}});
    const QList<QVariantMap> items{{{"WT_MENGE", 3.5}, {"WT_EINHEIT", "Std."}, {"WT_BESCHREIBUNG", "Zählerschrank gesetzt"}, {"WT_NETTO", 58.0}},
                                   {{"WT_MENGE", 25}, {"WT_EINHEIT", "mtr"}, {"WT_BESCHREIBUNG", "NYM-J 5x10"}, {"WT_NETTO", 7.85}},
                                   {{"WT_MENGE", 1}, {"WT_EINHEIT", "St."}, {"WT_BESCHREIBUNG", "Zählerplatz komplett"}, {"WT_NETTO", 1249.5}}};
    int order = 0;
    // The loop takes each item by value because the list is const and the link and position still
    // have to be added. The positions become 1, 2 and 3, in list order.
    for (QVariantMap item : items) {
        item.insert("PJ_KNUEPF", 1);
        item.insert("WT_ORDER", ++order);
        addRow(QStringLiteral("KVWERT"), item);
    }
    addRow(QStringLiteral("INST"), {{"NAME", "Elektro Weiß"}, {"VORNAME", "Jörg"}, {"ORT", "Köln"}, {"MOBIL", "0170 5555"}});
    // Drawn ahead of the insert because the same number goes into RECNO and KP_KNUEPF of the
    // partner and into KP_KNUEPF of its contact.
    const int kp = goApp->NeueNr(QStringLiteral("KP"), QStringLiteral("RECNO"));
    addRow(QStringLiteral("KP"), {{"RECNO", kp}, {"KP_KNUEPF", kp}, {"FIRMA1", "Netze Süd"}, {"TYP", 1}, {"ORT", "Ulm"}});
    addRow(QStringLiteral("KPKONTAKT"), {{"KP_KNUEPF", kp}, {"KONT_NAME", "Frau Özdemir"}, {"KONT_ZUSTAENDIG", "Zählerwesen"},
                                         {"KONT_BIRTH", QDate(1975, 11, 2)}, {"KONT_TEL", "0731 166"}});
    addRow(QStringLiteral("BENUTZER"), {{"NAME", "Büro"}, {"COL_BG", 0xE6E6D2}, {"COL_FELD", 0x80FFFF}, {"COL_GRID", 0x6AB5FF}});
}

// Gathers the results of the whole run: saved lists the pictures, outside the complaints, and one
// entry in outside is enough to turn the exit code to 1. The folder and main must be set before a
// method is called; main is only borrowed.
struct Shots {
    QString folder;
    MainWindow* main = nullptr;
    QStringList saved;
    QStringList outside;

    // Measured on the viewport, where the subwindows live, and mapped into main's coordinates so
    // that it compares directly with the rectangle modeless() passes to check().
    QRect workArea() const
    {
        QMdiArea* a = main->area();
        return QRect(a->viewport()->mapTo(main, QPoint(0, 0)), a->viewport()->size());
    }
    void save(const QImage& picture, const QString& name)
    {
        // The shot's name is the file name, so names must differ within a run or the later picture
        // replaces the earlier one.
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        picture.save(file);
        saved << file;
    }
    // A window inside the main window's work area, in the main window's coordinates.
    void check(const QString& name, QWidget* window, const QRect& inMain)
    {
        // Two coordinate systems meet here. A top-level dialog is compared in screen coordinates,
        // frame included, with the main window, and inMain is ignored; a subwindow is compared
        // through inMain with the work area. Touching the edge still counts as inside: in an area
        // 1400 wide starting at 0, a window at x = 1000 may be 400 wide, while 401 is reported.
        const QRect area = window->isWindow() ? main->geometry() : workArea();
        const QRect where = window->isWindow() ? window->frameGeometry() : inMain;
        if (!area.contains(where))
            outside << QStringLiteral("%1: %2,%3 %4x%5 outside %6,%7 %8x%9")
                           .arg(name)
                           .arg(where.x()).arg(where.y()).arg(where.width()).arg(where.height())
                           .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
        // The close button in reach: on the screen, inside the work area.
        auto* form = qobject_cast<frmmain*>(window);
        // The form may be the window itself or sit inside a subwindow or dialog. Windows without
        // such a form, or with the button hidden, get no button check.
        if (!form)
            form = window->findChild<frmmain*>();
        if (form && form->cmdExit->isVisible()) {
            // Screen coordinates on both sides, since a dialog's button has no parent chain to the
            // main window through which it could be mapped.
            const QRect globalArea = window->isWindow() ? main->geometry()
                                                        : QRect(main->area()->viewport()->mapToGlobal(QPoint(0, 0)), workArea().size());
            const QRect exit(form->cmdExit->mapToGlobal(QPoint(0, 0)), form->cmdExit->size());
            if (!globalArea.contains(exit))
                outside << QStringLiteral("%1: Schließen at %2,%3 %4x%5").arg(name).arg(exit.x()).arg(exit.y()).arg(exit.width()).arg(exit.height());
        }
    }
    // The main window with the dialogs over it, as the user sees the screen.
    QImage screen(QWidget* dialog)
    {
        // grab() renders only the main window and its children. A dialog is a window of its own
        // and has to be painted in at its offset from the main window.
        QImage picture = main->grab().toImage();
        if (dialog) {
            // The inner block ends the painter before the picture is returned; an image must not
            // be handed on while a painter is active on it.
            QPainter p(&picture);
            p.drawPixmap(dialog->geometry().topLeft() - main->geometry().topLeft(), dialog->grab());
        }
        return picture;
    }

    // Checks and photographs a form once per page, since each page can ask for a different size.
    // With several pages the number is appended, counted from 1, so the third page of frmKunden
    // becomes frmKunden_3; a form without a page frame gets one picture under its plain name.
    void modeless(const QString& name)
    {
        frmmain* f = main->openOrActivate(name);
        QMdiSubWindow* sub = main->window(name);
        if (!f || !sub) {
            outside << name + QStringLiteral(": not opened");
            return;
        }
        QApplication::processEvents();
        auto* pages = f->findChild<pgf*>(QStringLiteral("pgfMain"));
        const int count = pages ? pages->count() : 1;
        for (int i = 0; i < count; ++i) {
            if (pages)
                pages->setCurrentIndex(i);
            // Lets the page change and its layout take effect before the geometry is read and the
            // picture taken.
            QApplication::processEvents();
            const QString shot = count > 1 ? QStringLiteral("%1_%2").arg(name).arg(i + 1) : name;
            check(shot, sub, QRect(sub->mapTo(main, QPoint(0, 0)), sub->size()));
            save(screen(nullptr), shot);
        }
        // The loop above ends on the last page, so the first is brought back before the grid is
        // scrolled to its right end for one more picture.
        if (auto* grid = pages ? f->findChild<grd*>(QStringLiteral("grd1")) : nullptr) {
            pages->setCurrentIndex(0);
            QApplication::processEvents();
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
            QApplication::processEvents();
            save(screen(nullptr), name + QStringLiteral("_gerollt"));
        }
        sub->close();
        QApplication::processEvents();
    }

    // A form window: no member wider than the scroll area shows.
    void checkFormWindow(const QString& name, QWidget* dialog)
    {
        // Dialogs without a form window pass through untouched, which lets modal() call this for
        // every dialog.
        auto* w = dialog->findChild<FormWindow*>();
        if (!w || !w->layoutView)
            return;
        const int room = w->conScroll->viewport()->width();
        for (QWidget* member : w->layoutView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // This is the position just past the member's last pixel, so a member may end exactly
            // at the edge: at x = 900 and 80 wide it gives 980, which fits a room of 980. Only the
            // width is judged, and the first member too far right ends the search.
            const int right = member->mapTo(w->conScroll->viewport(), QPoint(member->width(), 0)).x();
            if (right > room) {
                outside << QStringLiteral("%1: %2 ends at %3, the scroll area shows %4").arg(name, member->objectName()).arg(right).arg(room);
                break;
            }
        }
    }

    // Opens a modal window with open() and takes its picture once it shows.
    void modal(const QString& name, const std::function<void()>& open)
    {
        bool seen = false;
        // The timer must be started before open(), which blocks in the dialog's own event loop;
        // the shot fires inside that loop. The lambda refers to locals of this call, so open() has
        // to return only after the dialog has closed. Closing it at the end of the lambda is what
        // lets open() return.
        QTimer::singleShot(300, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d)
                return;
            seen = true;
            // The empty rectangle is never read, because an active modal widget is a top-level
            // window and check() takes its frame geometry.
            check(name, d, {});
            checkFormWindow(name, d);
            save(screen(d), name);
            d->close();
        });
        open();
        QApplication::processEvents();
        if (!seen)
            outside << name + QStringLiteral(": not shown");
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Windows open and close one after another here; without this, closing the last visible one
    // would ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    Shots shots;
    shots.folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(shots.folder);
    // Declared before startup so that the folder outlives everything that works on the data in it.
    QTemporaryDir dir;
    auto startup = std::make_unique<Startup>(dir.path());
    startup->splashMs = 0;
    // Has to be in place before the main window is requested, or the forms opened by name below
    // would not be registered.
    startup->registerScreens = [](MainWindow* w) {
        registerAddressBook(w);
        registerProjects(w);
    };
    // Exit code 2 keeps a failed start apart from 1, which reports a window problem.
    if (!startup->prepare())
        return 2;
    // Comes after prepare() because addRow() reaches the database through goApp, and before any
    // form opens so that the forms find rows to show.
    sampleRows();
    MainWindow* main = startup->mainWindow();
    shots.main = main;
    // The size counts only when both numbers are given: "formshots out 1024" has an argc of 3 and
    // still runs at 1400 x 900.
    const int width = argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 1400;
    const int height = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 900;
    main->showNormal();
    main->setGeometry(0, 0, width, height);
    QApplication::processEvents();

    for (const char* name : {"frmKunden", "frmPartner", "frmInst", "frmBenutzer", "frmStammdaten", "frmProjekte"})
        shots.modeless(QString::fromLatin1(name));
    // All at once: each newcomer is placed beside or over the others, still inside the area.
    QStringList all;
    for (const char* name : {"frmKunden", "frmPartner", "frmInst", "frmBenutzer", "frmStammdaten"}) {
        main->openOrActivate(QString::fromLatin1(name));
        QApplication::processEvents();
        QMdiSubWindow* sub = main->window(QString::fromLatin1(name));
        shots.check(QStringLiteral("alle: ") + QString::fromLatin1(name), sub, QRect(sub->mapTo(main, QPoint(0, 0)), sub->size()));
    }
    shots.save(shots.screen(nullptr), QStringLiteral("alle"));
    // Clears the area so that the dialogs that follow are pictured over an empty main window.
    main->closeAllForms();
    shots.modal(QStringLiteral("frmSupport"), [&] { main->openOrActivate(QStringLiteral("frmSupport")); });
    shots.modal(QStringLiteral("frmInfo"), [&] { main->openOrActivate(QStringLiteral("frmInfo")); });
    shots.modal(QStringLiteral("frmBenutzerProfil"), [&] {
        frmBenutzerProfil choice;
        choice.exec(main);
    });
    // The pick forms receive pointers to these maps, so the maps must live until the dialogs have
    // closed.
    QVariantMap customer{{"RECNO", 0}}, partner{{"RECNO", 0}}, installer{{"IN_KNUEPF", 0}};
    shots.modal(QStringLiteral("frmKunden_Auswahl"), [&] { RecordForm::pick(new frmKunden(&customer), main); });
    shots.modal(QStringLiteral("frmPartner_Auswahl"), [&] { RecordForm::pick(new frmPartner(&partner), main); });
    shots.modal(QStringLiteral("frmInst_Auswahl"), [&] { RecordForm::pick(new frmInst(&installer), main); });
    // The street list needs a customer form beneath it: the last customer, second page, cursor in
    // the street box. "Haup" begins both "Hauptstraße 5" and "Hauptweg 2" of the sample rows. The
    // customer form itself is not modal and stays open until closeAllForms() below.
    shots.modal(QStringLiteral("frmStrassen"), [&] {
        auto* f = static_cast<frmKunden*>(main->openOrActivate(QStringLiteral("frmKunden")));
        f->table()->goBottom();
        f->pgfMain->setCurrentIndex(1);
        f->txtStrasse->Txt1->setFocus();
        f->streetTyped(QStringLiteral("Haup"));
    });
    main->closeAllForms();

    // Every form and sheet window, on the project form's tables as page 6 and the catalogue open them.
    if (frmmain* projects = main->openOrActivate(QStringLiteral("frmProjekte"))) {
        // All windows in this block share the project form's session, so that form must stay open
        // until the last of them has closed.
        DataSession& s = projects->session();
        for (int n = 1; n <= 37; ++n)
            if (formAvailable(n))
                shots.modal(QStringLiteral("formular_%1").arg(n), [&] { FormWindow::open(n, &s, formWindowInfo(n)->text, main); });
        // Type 1 is named on its own; the others lose 10, so type 14 is saved as datenblatt_4.
        for (int type : {1, 11, 12, 13, 14, 15, 16, 17, 18})
            if (sheetWindowInfo(type))
                shots.modal(type == 1 ? QStringLiteral("anmeldung") : QStringLiteral("datenblatt_%1").arg(type - 10),
                            [&] { FormWindow::openSheet(type, &s, main); });
        main->closeAllForms();
    }

    // Paths go to standard output and complaints to standard error, so a script can read the list
    // of pictures by itself.
    for (const auto& f : std::as_const(shots.saved))
        std::printf("%s\n", qPrintable(f));
    for (const auto& o : std::as_const(shots.outside))
        std::fprintf(stderr, "outside the work area: %s\n", qPrintable(o));
    // The main window and its forms go first, then the application object they use, and the
    // temporary folder last, when main() returns.
    startup.reset();
    delete goApp;
    // Windows that were not opened or not shown are also in this list, so they lead to exit code 1
    // as well.
    return shots.outside.isEmpty() ? 0 : 1;
}
