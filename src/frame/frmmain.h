#pragma once
// frmmain: the base of every window of the program but the splash and logo windows.
// It owns (or shares) a data session, stores buffered edits at the latest on closing,
// and gives the screens their header, exit and select buttons and hooks.

#include "controls.h"
#include "datasession.h"
#include "resizer.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QMdiArea;
class QMdiSubWindow;

namespace talvika {

class zvpos;

class frmmain : public QWidget {
    Q_OBJECT
public:
    // name: the stored form name, the window's identity. shared: the opener's session
    // (forms that work on the opener's tables); otherwise the form gets its own.
    explicit frmmain(const QString& name, DataSession* shared = nullptr, QWidget* parent = nullptr);
    ~frmmain() override;

    QString Name() const { return objectName(); }
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& c) { setWindowTitle(c); }

    con* conHeader;
    img* imgHeader;
    lbl* lblHeader;
    cmd* cmdExit;
    cmd* cmdSelect;
    lbl* lblInfo;
    QVariant oReturn;       // handed to the opener on closing
    QVariantMap oParam1;    // the picker parameter object
    QString cAlias;         // the main table

    DataSession& session() const { return *m_session; }
    bool ownsSession() const { return m_ownSession != nullptr; }
    // The body below the header, for the screen's own members.
    QWidget* body() const { return m_body; }
    QVBoxLayout* bodyLayout() const { return m_bodyLayout; }

    void setHeader(const QString& title, const QString& picture, int gradientTo, int gradientFrom = 0xFFFFFF);

    // Hooks the screens define.
    virtual void New() {}
    virtual void Delete() {}
    virtual void Copy() {}
    virtual void Execute() {}

    // Around every modal step; depth-counted, so nested steps are fine. The outermost pair
    // stores buffered edits on both sides: before the step, and after it the edits its window
    // made in this form's tables.
    void ShowNet();
    void HideNet();
    int netDepth() const { return m_net; }
    void ShowWait(const QString& text);
    void HideWait();
    bool waiting() const { return m_wait > 0; }

    // Every control re-reads its value and its enabled state.
    virtual void Refresh();

    // Texts the form computes, for controls bound to "=name".
    void setComputed(const QString& name, std::function<QVariant()> f);
    QVariant computed(const QString& name) const;
    // A bound field ("ALIAS.FIELD") as the screen shows it: what is being typed into its box,
    // else its value; for lines that follow the typing.
    QVariant typedValue(const QString& source) const;

    // Zoom in percent (50 to 200): geometry and fonts together; "*NORESIZE*" containers
    // keep their contents' sizes.
    void setZoom(int percent);
    int zoom() const { return oResizer.zoom(); }
    Resizer oResizer{this};
    static QStringList zoomSteps();

    // Stores buffered edits and closes the window; false (the window stays) when the
    // store failed, after telling the user why.
    bool Release();
    // Stores buffered edits without closing; false after telling the user why.
    bool storeChanges();
    // Why buffered edits are stored while the work goes on.
    enum class StoreOccasion { PageChange, ModalStep, Deactivated };
    // Stores buffered edits of the form's own session on the way (a page turned, a modal step,
    // the window left): the controls are not refreshed and the caret stays where it is. A
    // failure is reported once, as a conflict is on closing, and the edits stay in the buffer;
    // false then. Forms sharing another form's session leave the store to that form.
    bool storePending(StoreOccasion occasion);
    // What is being typed reaches the cursors' buffers (not the tables).
    bool flushEdits();  // false while a box holds a refused value

    // Hosting: modeless inside the main window's area, or modal as a dialog.
    QMdiSubWindow* showIn(QMdiArea* area);
    int exec(QWidget* parent = nullptr);
    QWidget* hostWindow() const;
    bool isModalForm() const { return m_dialog != nullptr; }
    // The whole body, also where it scrolls.
    QSize sizeHint() const override;

    // The exit button's work; screens that hand something back extend it.
    virtual void exitClicked();
    virtual void selectClicked();

Q_SIGNALS:
    void released();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Leaving the window stores buffered edits.
    void changeEvent(QEvent* e) override;
    // The first showing sets the tab order to reading order, and makes every box select the
    // name a new record starts with (newRecordName()) when it gets the focus, so that what
    // is typed replaces it.
    void showEvent(QShowEvent* e) override;
    // The window's place is not stored when it closes (after the stored places were emptied).
    void forgetPosition() { m_savePosition = false; }
    // Called once the window is shown in its host, before the position is restored.
    virtual void Init() {}

private:
    friend class FormSubWindow;
    friend class FormDialog;
    bool canClose();
    // A window without a saved place: the size its content wants, inside the area.
    void fitInto(QWidget* host, const QRect& area);
    int gridShortfall();  // width the widest-lacking grid needs to show all its columns
    QRect dialogArea(const QWidget* dialog) const;

    std::unique_ptr<DataSession> m_ownSession;
    DataSession* m_session;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_netOverlay = nullptr;
    QLabel* m_waitLabel = nullptr;
    int m_net = 0;
    int m_wait = 0;
    bool m_released = false;
    bool m_placed = false;
    bool m_tabOrdered = false;
    bool m_savePosition = true;
    bool m_storing = false;
    QString m_reported;  // the last failure a store on leaving the window reported
    QHash<QString, std::function<QVariant()>> m_computed;
    QPointer<QDialog> m_dialog;
    QPointer<QMdiSubWindow> m_sub;
    std::unique_ptr<zvpos> m_pos;
};

// The name a new record starts with. Its box selects it when it gets the focus, so that what is
// typed replaces it.
inline QString newRecordName() { return QStringLiteral("Name eingeben..."); }

// Tab goes through the inputs below root in reading order: the cells of a grid layout row by
// row and left to right, box layouts in their order, a page frame page by page. Tab leaves a
// grid (its columns are the arrow keys').
void applyReadingOrder(QWidget* root);

// Holds a form's net for a scope: every path out of a modal step closes it.
class NetGuard {
public:
    explicit NetGuard(frmmain* f) : m_f(f) { if (m_f) m_f->ShowNet(); }
    ~NetGuard() { if (m_f) m_f->HideNet(); }
    NetGuard(const NetGuard&) = delete;
    NetGuard& operator=(const NetGuard&) = delete;

private:
    frmmain* m_f;
};

} // namespace talvika
