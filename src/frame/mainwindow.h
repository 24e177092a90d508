#pragma once
// The main window with the main menu, the main toolbar tbrHaupt, the logo window
// and the area the record forms open in; and the start-up that leads to it.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QToolBar>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace talvika {

class frmmain;
class con;

// The splash panel shown by the start splash and the logo window.
class consplash : public QFrame {
    Q_OBJECT
public:
    explicit consplash(QWidget* parent = nullptr, bool withTimer = true, int timeoutMs = 4000);
    QTimer* Timer1 = nullptr;
    QLabel* lblProfil1;
    QLabel* lblProfil2;
    QLabel* LabelQuendra;
    QLabel* Image2;

Q_SIGNALS:
    void timeout();
    void productClicked();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

class frmSplashStart : public QDialog {
    Q_OBJECT
public:
    explicit frmSplashStart(int timeoutMs = 4000);
    consplash* panel;
};

class FRMSPLASHBG : public QFrame {
    Q_OBJECT
public:
    explicit FRMSPLASHBG(QWidget* parent);
    consplash* panel;
    void MyResize();
};

class tbrHaupt : public QToolBar {
    Q_OBJECT
public:
    explicit tbrHaupt(QWidget* parent = nullptr);
    static Qt::ToolBarArea areaOf(int menuPos);
    static int menuPosOf(Qt::ToolBarArea area);
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    using Factory = std::function<frmmain*()>;
    // Screens by stored form name: modeless ones open inside, modal ones as dialogs.
    void registerForm(const QString& name, Factory factory, bool modal = false);
    bool hasForm(const QString& name) const { return m_factories.contains(name); }
    // Activates and restores the window of that name, or opens the form.
    frmmain* openOrActivate(const QString& name);
    QMdiSubWindow* window(const QString& name) const;
    QMdiArea* area() const { return m_area; }

    void createMenu();
    void createToolbar(int menuPos);
    void showLogo(const QString& profileName);
    tbrHaupt* toolbar() const { return m_toolbar; }
    FRMSPLASHBG* logo() const { return m_logo; }
    QAction* action(const QString& name) const;

    // Closes every window through its own close path; false when one refused.
    bool closeAllForms();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Writes the toolbar's edge to the INI when it changed (or always).
    void dockChanged(bool always = false);
    void supportMail();
    void orderMail();
    void importRelease40();
    void removeRemoteTool();
    QAction* addAction(QMenu* menu, const QString& objectName, const QString& text, const QString& picture,
                       std::function<void()> slot);

    QMdiArea* m_area;
    QPointer<tbrHaupt> m_toolbar;
    QPointer<FRMSPLASHBG> m_logo;
    QHash<QString, QPair<Factory, bool>> m_factories;
    QHash<QString, QAction*> m_actions;
};

// The start-up in its fixed order. The steps are methods so tests can follow them.
class Startup {
public:
    explicit Startup(const QString& progPfad, const QString& iniFile = {});
    ~Startup();
    int splashMs = 4000;
    // Screens of the modules above the frame register themselves here.
    std::function<void(MainWindow*)> registerScreens;
    QStringList steps;          // what happened, in order
    // Runs everything up to the main event loop; false when the program is to end.
    bool prepare();
    int run();                  // prepare() and the main event loop
    MainWindow* mainWindow() const { return m_main; }

private:
    void registerForms();
    QString m_progPfad;
    QString m_ini;
    QPointer<MainWindow> m_main;
};

} // namespace talvika
