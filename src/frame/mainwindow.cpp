#include "mainwindow.h"
#include "controls.h"
#include "dialogs.h"
#include "frameforms.h"
#include "frmreo.h"
#include "frmmain.h"
#include "oapp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QScreen>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvika {

// ---------------------------------------------------------------- splash

consplash::consplash(QWidget* parent, bool withTimer, int timeoutMs) : QFrame(parent)
{
    setObjectName(QStringLiteral("consplash"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setFixedSize(500, 300);
    auto* bg = new QLabel(this);
    bg->setObjectName(QStringLiteral("ImageBG"));
    bg->setPixmap(picturePixmap(QStringLiteral("intro_hg02.jpg")));
    bg->setGeometry(0, 0, 500, 300);
    auto* version = new QLabel(goApp->oVar.cProgVersion, this);
    version->setObjectName(QStringLiteral("Label2"));
    version->setGeometry(380, 270, 110, 20);
    version->setAlignment(Qt::AlignRight);
    auto* name = new QLabel(goApp->oVar.cProgName, this);
    name->setObjectName(QStringLiteral("Label4"));
    name->setGeometry(20, 120, 300, 30);
    QFont nf = name->font();
    nf.setPointSize(18);
    nf.setBold(true);
    name->setFont(nf);
    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setPixmap(picturePixmap(QStringLiteral("banner02.jpg")));
    banner->setScaledContents(true);
    banner->setGeometry(10, 10, 480, 90);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Shape1"));
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(10, 160, 300, 70);
    lblProfil1 = new QLabel(QStringLiteral("Profil"), this);
    lblProfil1->setObjectName(QStringLiteral("lblProfil1"));
    lblProfil1->setGeometry(20, 240, 60, 20);
    lblProfil1->hide();
    lblProfil2 = new QLabel(this);
    lblProfil2->setObjectName(QStringLiteral("lblProfil2"));
    lblProfil2->setGeometry(80, 240, 260, 20);
    lblProfil2->hide();
    LabelQuendra = new QLabel(QStringLiteral("e-Talvika"), this);
    LabelQuendra->setObjectName(QStringLiteral("LabelQuendra"));
    LabelQuendra->setGeometry(20, 170, 280, 24);
    QFont qf = LabelQuendra->font();
    qf.setPointSize(14);
    LabelQuendra->setFont(qf);
    auto* sub = new QLabel(QStringLiteral("für den Elektroinstallateur"), this);
    sub->setObjectName(QStringLiteral("Label5"));
    sub->setGeometry(20, 198, 280, 24);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(picturePixmap(QStringLiteral("brieflogo.png")));
    Image2->setScaledContents(true);
    Image2->setGeometry(320, 150, 170, 70);
    if (withTimer) {
        Timer1 = new QTimer(this);
        Timer1->setObjectName(QStringLiteral("Timer1"));
        Timer1->setSingleShot(true);
        Timer1->setInterval(timeoutMs);
        connect(Timer1, &QTimer::timeout, this, &consplash::timeout);
        Timer1->start();
    } else {
        LabelQuendra->setCursor(Qt::PointingHandCursor);
        Image2->setCursor(Qt::PointingHandCursor);
        LabelQuendra->installEventFilter(this);
        Image2->installEventFilter(this);
    }
}

bool consplash::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && (o == LabelQuendra || o == Image2)) {
        Q_EMIT productClicked();
        return true;
    }
    return QFrame::eventFilter(o, e);
}

frmSplashStart::frmSplashStart(int timeoutMs) : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplashStart"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    panel = new consplash(this, true, timeoutMs);
    l->addWidget(panel);
    setWindowTitle(goApp->oVar.cProgName + QLatin1Char(' ') + goApp->oVar.cProgVersion.left(4));
    setWindowIcon(pictureIcon(QStringLiteral("norlith.ico")));
    connect(panel, &consplash::timeout, this, &QDialog::accept);
}

FRMSPLASHBG::FRMSPLASHBG(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FRMSPLASHBG"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    panel = new consplash(this, false);
    l->addWidget(panel);
    panel->lblProfil1->show();
    panel->lblProfil2->show();
    adjustSize();
    connect(panel, &consplash::productClicked, this, [] { goApp->ShellExec(goApp->settings.homepage); });
}

void FRMSPLASHBG::MyResize()
{
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
}

// ---------------------------------------------------------------- toolbar

tbrHaupt::tbrHaupt(QWidget* parent) : QToolBar(QStringLiteral("Toolbar1"), parent)
{
    setObjectName(QStringLiteral("tbrHaupt"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(30, 30));
}

Qt::ToolBarArea tbrHaupt::areaOf(int pos)
{
    switch (pos) {
    case 1: return Qt::LeftToolBarArea;
    case 2: return Qt::RightToolBarArea;
    case 3: return Qt::BottomToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

int tbrHaupt::menuPosOf(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::LeftToolBarArea: return 1;
    case Qt::RightToolBarArea: return 2;
    case Qt::BottomToolBarArea: return 3;
    default: return 0;
    }
}

// ---------------------------------------------------------------- main window

MainWindow::MainWindow()
{
    setObjectName(QStringLiteral("MainWindow"));
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setBackground(QColor(210, 230, 230));
    m_area->viewport()->installEventFilter(this);
    setCentralWidget(m_area);
    setWindowIcon(pictureIcon(QStringLiteral("norlith.ico")));
}

MainWindow::~MainWindow() = default;

void MainWindow::registerForm(const QString& name, Factory factory, bool modal)
{
    m_factories.insert(name, qMakePair(std::move(factory), modal));
}

QMdiSubWindow* MainWindow::window(const QString& name) const
{
    for (QMdiSubWindow* w : m_area->subWindowList())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

frmmain* MainWindow::openOrActivate(const QString& name)
{
    if (QMdiSubWindow* w = window(name)) {
        w->showNormal();
        m_area->setActiveSubWindow(w);
        return qobject_cast<frmmain*>(w->widget());
    }
    auto it = m_factories.constFind(name);
    if (it == m_factories.constEnd())
        return nullptr;
    frmmain* f = it->first();
    if (!f)
        return nullptr;
    if (it->second) {
        f->exec(this);
        delete f;
        return nullptr;
    }
    f->showIn(m_area);
    return f;
}

QAction* MainWindow::action(const QString& name) const { return m_actions.value(name); }

QAction* MainWindow::addAction(QMenu* menu, const QString& objectName, const QString& text, const QString& picture,
                               std::function<void()> slot)
{
    QAction* a = menu->addAction(pictureIcon(picture), text);
    a->setObjectName(objectName);
    connect(a, &QAction::triggered, this, [slot] { slot(); });
    m_actions.insert(objectName, a);
    return a;
}

void MainWindow::createMenu()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    auto open = [this](const QString& form) { return [this, form] { openOrActivate(form); }; };
    auto formAction = [&](QMenu* m, const QString& id, const QString& text, const QString& picture, const QString& form) {
        QAction* a = addAction(m, id, text, picture, open(form));
        a->setEnabled(hasForm(form));  // screens of later parts are present, and wired once they exist
        return a;
    };

    QMenu* datei = bar->addMenu(QStringLiteral("&Datei"));
    datei->setObjectName(QStringLiteral("padDatei"));
    formAction(datei, QStringLiteral("barKunden"), QStringLiteral("Kunden"), QStringLiteral("people_kunden16.png"), QStringLiteral("frmKunden"));
    formAction(datei, QStringLiteral("barProjekte"), QStringLiteral("Projekte"), QStringLiteral("socket.jpg"), QStringLiteral("frmProjekte"));
    formAction(datei, QStringLiteral("barPartner"), QStringLiteral("EVU / Architekten / Sonstige"), QStringLiteral("people_sonstige16.png"),
               QStringLiteral("frmPartner"));
    formAction(datei, QStringLiteral("barInst"), QStringLiteral("&Installateure"), QStringLiteral("bob_klein.png"), QStringLiteral("frmInst"));
    datei->addSeparator();
    QAction* quit = addAction(datei, QStringLiteral("barBeenden"), QStringLiteral("Beenden"), QStringLiteral("delete.png"), [this] { close(); });
    quit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* extras = bar->addMenu(QStringLiteral("&Extras"));
    extras->setObjectName(QStringLiteral("padExtras"));
    formAction(extras, QStringLiteral("barBenutzer"), QStringLiteral("Profile / &Benutzer"), QStringLiteral("profil.png"), QStringLiteral("frmBenutzer"));
    formAction(extras, QStringLiteral("barReo"), QStringLiteral("&Reorganisation"), QStringLiteral("reo.png"), QStringLiteral("frmReo"));
    addAction(extras, QStringLiteral("barFremd"), QStringLiteral("Import aus &Fremdanwendung"), QStringLiteral("neu.png"),
              [this] { goApp->FremdDatenImport(this); });
    QAction* alt = addAction(extras, QStringLiteral("barAlt"), QStringLiteral("&Import aus Talvika 4.0"), QStringLiteral("copy.png"),
                             [this] { importRelease40(); });
    connect(extras, &QMenu::aboutToShow, this, [alt] { alt->setEnabled(goApp->oVar.lImport40); });
    alt->setEnabled(goApp->oVar.lImport40);
    extras->addSeparator();
    QMenu* guidelines = extras->addMenu(pictureIcon(QStringLiteral("help.png")), QStringLiteral("Richtlinien im PDF-Format [online]"));
    guidelines->setObjectName(QStringLiteral("popRichtlinien"));
    const QStringList docs{QStringLiteral("NAV - Niederspannungsanschlussverordnung"),
                           QStringLiteral("Technische Anschlussbedingungen für den Anschluss an das Niederspannungsnetz"),
                           QStringLiteral("Grundsätze für die Zusammenarbeit von Netzbetreibern und dem Elektrotechniker-Handwerk"),
                           QStringLiteral("Blankovordruck Anmeldung zum Netzanschluss (Strom)"),
                           QStringLiteral("Blankovordruck Anmeldung zum Netzanschluss (Strom) - Separater Vordruck")};
    for (int i = 0; i < docs.size(); ++i) {
        if (i == 3)
            guidelines->addSeparator();
        addAction(guidelines, QStringLiteral("barRichtlinie%1").arg(i + 1), docs[i], QStringLiteral("word.gif"),
                  [i] { goApp->ZeigeRichtlinie(i + 1); });
    }
    extras->addSeparator();
    formAction(extras, QStringLiteral("barStammdaten"), QStringLiteral("&Stammdaten"), QStringLiteral("save.png"), QStringLiteral("frmStammdaten"));

    QMenu* info = bar->addMenu(QStringLiteral("&Info"));
    info->setObjectName(QStringLiteral("padInfo"));
    addAction(info, QStringLiteral("barSupportMail"), QStringLiteral("Support per &E-Mail"), QStringLiteral("mail.png"), [this] { supportMail(); });
    formAction(info, QStringLiteral("barSupport"), QStringLiteral("Support per &Telefon"), QStringLiteral("help.png"), QStringLiteral("frmSupport"));
    addAction(info, QStringLiteral("barFernwartung"), QStringLiteral("Support per &Fernwartung [online]"), QStringLiteral("explorer.gif"),
              [] { goApp->PcVisit(); });
    info->addSeparator();
    addAction(info, QStringLiteral("barBestellung"), QStringLiteral("&Bestellung per E-Mail"), QStringLiteral("mail.png"), [this] { orderMail(); });
    addAction(info, QStringLiteral("barUpdate"), QStringLiteral("Updatehistorie [online]"), QStringLiteral("explorer.gif"),
              [] { goApp->ShellExec(goApp->settings.homepage + QStringLiteral("/updatehistorie")); });
    info->addSeparator();
    formAction(info, QStringLiteral("barInfo"), QStringLiteral("&Info"), QStringLiteral("help.png"), QStringLiteral("frmInfo"));
}

void MainWindow::supportMail()
{
    goApp->ShellExec(QStringLiteral("mailto: ") + goApp->settings.supportMail + QStringLiteral("?subject=Supportanfrage") + QStringLiteral(" / ")
                     + goApp->oVar.cProgName + QLatin1Char(' ') + goApp->oVar.cProgVersion);
}

void MainWindow::orderMail()
{
    goApp->ShellExec(QStringLiteral("mailto: ") + goApp->settings.supportMail + QStringLiteral("?subject=Bestellung") + QStringLiteral(" / ")
                     + goApp->oVar.cProgName);
}

void MainWindow::importRelease40()
{
    if (Dialogs::question(this, goApp->oVar.cProgName,
                          QStringLiteral("Beim Importieren von Altdaten werden bereits erfasste Daten gelöscht! Fortfahren?"), true)) {
        if (!m_area->subWindowList().isEmpty() && !closeAllForms())
            return;
        goApp->AltDatenImport(this);
    }
}

void MainWindow::removeRemoteTool()
{
    const QString tool = QDir(goApp->oVar.cProgPfad).filePath(QStringLiteral("Tools/") + QFileInfo(goApp->settings.remoteSupport).fileName());
    if (goApp->settings.remoteSupport.isEmpty() || !QFile::exists(tool))
        return;
    if (Dialogs::question(this, goApp->oVar.cProgName, QStringLiteral("Gast-Version von PC-Visit löschen?"), true))
        QFile::remove(tool);
}

void MainWindow::createToolbar(int menuPos)
{
    m_toolbar = new tbrHaupt(this);
    auto add = [this](const QString& name, const QString& caption, const QString& picture, const QString& menuAction) {
        QAction* source = action(menuAction);
        QAction* a = m_toolbar->addAction(pictureIcon(picture), caption);
        a->setObjectName(name);
        if (source) {
            connect(a, &QAction::triggered, source, &QAction::trigger);
            a->setEnabled(source->isEnabled());
        }
        return a;
    };
    add(QStringLiteral("Cmd2"), QStringLiteral("Kunden"), QStringLiteral("people_kunden30.png"), QStringLiteral("barKunden"));
    add(QStringLiteral("Cmd1"), QStringLiteral("Projekte"), QStringLiteral("socket.jpg"), QStringLiteral("barProjekte"));
    add(QStringLiteral("Cmd3"), QStringLiteral("EVU\nArchitekten / Sonstige"), QStringLiteral("people_sonstige30.png"), QStringLiteral("barPartner"));
    add(QStringLiteral("Cmd4"), QStringLiteral("Installateure"), QStringLiteral("helmgelb50.jpg"), QStringLiteral("barInst"));
    m_toolbar->addSeparator();
    QAction* update = m_toolbar->addAction(pictureIcon(QStringLiteral("explorer.gif")), QStringLiteral("Updatehistorie"));
    update->setObjectName(QStringLiteral("Cmd5"));
    connect(update, &QAction::triggered, this, [] { goApp->ShellExec(goApp->settings.homepage + QStringLiteral("/wordpress/updatehistorie")); });
    QAction* remote = m_toolbar->addAction(pictureIcon(QStringLiteral("help.png")), QStringLiteral("Fernwartung"));
    remote->setObjectName(QStringLiteral("Cmd6"));
    connect(remote, &QAction::triggered, this, [] { goApp->PcVisit(); });
    if (QWidget* w = m_toolbar->widgetForAction(remote)) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this] { removeRemoteTool(); });
    }
    addToolBar(tbrHaupt::areaOf(menuPos), m_toolbar);
    // Wherever the toolbar is docked, by dragging or by the program, it moves; the edge is
    // read once the main window has laid it out there.
    m_toolbar->installEventFilter(this);
    dockChanged(true);  // docking at start-up writes the position back
}

void MainWindow::dockChanged(bool always)
{
    if (!m_toolbar || m_toolbar->isFloating())
        return;
    const int pos = tbrHaupt::menuPosOf(toolBarArea(m_toolbar));
    if (pos == goApp->oVar.nMenuPos && !always)
        return;
    goApp->HandleIni(QStringLiteral("INFO"), QStringLiteral("MenuPos"), goApp->oVar.cNameINI, 2, QString::number(pos));
    goApp->oVar.nMenuPos = pos;
}

void MainWindow::showLogo(const QString& profileName)
{
    m_logo = new FRMSPLASHBG(m_area->viewport());
    m_logo->panel->lblProfil2->setText(profileName.trimmed());
    m_logo->show();
    m_logo->lower();
    m_logo->MyResize();
}

bool MainWindow::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_toolbar && (e->type() == QEvent::Move || e->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, [this] { dockChanged(); }, Qt::QueuedConnection);
    if (o == m_area->viewport() && e->type() == QEvent::Resize && m_logo)
        m_logo->MyResize();
    return QMainWindow::eventFilter(o, e);
}

void MainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (m_logo)
        m_logo->MyResize();
}

bool MainWindow::closeAllForms()
{
    for (QMdiSubWindow* w : m_area->subWindowList())
        if (!w->close())
            return false;
    return true;
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // Quitting asks nothing, but every window goes through its close path so buffered edits are stored.
    if (!closeAllForms()) {
        e->ignore();
        Dialogs::info(this, goApp->oVar.cProgName,
                      QStringLiteral("Das Programm bleibt geöffnet, weil die Änderungen eines Fensters nicht gespeichert werden konnten."));
        return;
    }
    e->accept();
    qApp->quit();
}

// ---------------------------------------------------------------- start-up

Startup::Startup(const QString& progPfad, const QString& iniFile) : m_progPfad(progPfad), m_ini(iniFile) {}

Startup::~Startup()
{
    delete m_main;
}

void Startup::registerForms()
{
    m_main->registerForm(QStringLiteral("frmBenutzer"), [] { return new frmBenutzer; });
    m_main->registerForm(QStringLiteral("frmStammdaten"), [] { return new frmStammdaten; });
    m_main->registerForm(QStringLiteral("frmSupport"), [] { return new frmSupport; }, true);
    m_main->registerForm(QStringLiteral("frmInfo"), [] { return new frmInfo; }, true);
    m_main->registerForm(QStringLiteral("frmReo"), [] { return new frmReo; }, true);
    if (registerScreens)
        registerScreens(m_main);
}

bool Startup::prepare()
{
    if (!goApp)
        new oApp(m_progPfad, m_ini, qApp);
    goApp->GetDataFromIni();
    steps << QStringLiteral("GetDataFromIni");

    {
        frmSplashStart splash(splashMs);
        splash.move(splash.screen()->availableGeometry().center() - splash.rect().center());
        steps << QStringLiteral("splash");
        // The splash's own loop, ended by its timer.
        QEventLoop loop;
        QObject::connect(&splash, &QDialog::finished, &loop, &QEventLoop::quit);
        splash.show();
        if (splash.isVisible())
            loop.exec();
        steps << QStringLiteral("splash closed");
    }

    m_main = new MainWindow;
    m_main->setUpdatesEnabled(false);
    m_main->setWindowTitle(QStringLiteral("Programmstart wird vorbereitet..."));
    m_main->showMaximized();
    m_main->setUpdatesEnabled(true);
    steps << QStringLiteral("main window");

    if (!goApp->My1Time()) {
        Dialogs::warning(m_main, goApp->oVar.cProgName, goApp->lastError());
        return false;
    }
    steps << QStringLiteral("My1Time");
    goApp->profileChooser = [this] {
        frmBenutzerProfil choice;
        choice.exec(m_main);
        return choice.chosen();
    };
    if (!goApp->ProfilCheck()) {
        steps << QStringLiteral("cancelled");
        return false;
    }
    steps << QStringLiteral("ProfilCheck");
    goApp->Start();
    registerForms();
    m_main->createMenu();
    steps << QStringLiteral("Start");
    m_main->createToolbar(goApp->oVar.nMenuPos);
    steps << QStringLiteral("toolbar");
    m_main->showLogo(goApp->oBenutzer.value(QStringLiteral("NAME")).toString());
    steps << QStringLiteral("logo");
    goApp->LogoEVU();
    m_main->setWindowTitle(goApp->oVar.cProgName + QLatin1Char(' ') + goApp->oVar.cProgVersion);
    return true;
}

int Startup::run()
{
    if (!prepare())
        return 0;
    return qApp->exec();
}

} // namespace talvika
