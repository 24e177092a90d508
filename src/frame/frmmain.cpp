#include "frmmain.h"
#include "dialogs.h"
#include "grid.h"
#include "oapp.h"
#include "resizer.h"
#include "zvpos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

namespace talvika {

namespace {

void collectLayout(QLayout* l, QList<QWidget*>& out);

void collectWidget(QWidget* w, QList<QWidget*>& out)
{
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        out << tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            collectWidget(tabs->widget(i), out);
        return;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && !(w->focusPolicy() & Qt::TabFocus)) {
        if (scroll->widget())
            collectWidget(scroll->widget(), out);
        return;
    }
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;  // an input, a button, a grid or an edit box: its inside is its own business
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            view->setTabKeyNavigation(false);
        return;
    }
    if (w->layout())
        collectLayout(w->layout(), out);
}

void collectItem(QLayoutItem* item, QList<QWidget*>& out)
{
    if (QWidget* w = item->widget())
        collectWidget(w, out);
    else if (QLayout* l = item->layout())
        collectLayout(l, out);
}

void collectLayout(QLayout* l, QList<QWidget*>& out)
{
    auto* grid = qobject_cast<QGridLayout*>(l);
    if (!grid) {
        for (int i = 0; i < l->count(); ++i)
            collectItem(l->itemAt(i), out);
        return;
    }
    struct Cell {
        int row, column, index;
    };
    QList<Cell> cells;
    for (int i = 0; i < grid->count(); ++i) {
        int row, column, rows, columns;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        cells.append({row, column, i});
    }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    for (const Cell& c : cells)
        collectItem(grid->itemAt(c.index), out);
}

// Selects the placeholder name whenever its box gets the focus or shows it while it has the
// focus, and a key that types into the unchanged placeholder replaces it.
class PlaceholderSelector : public QObject {
public:
    explicit PlaceholderSelector(QLineEdit* box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
        // A new record shown in the box that has the focus already.
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (m_box->hasFocus() && !m_box->isModified() && isPlaceholder())
                selectSoon();
        });
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != m_box || !isPlaceholder())
            return false;
        if (e->type() == QEvent::FocusIn) {
            m_box->selectAll();
            selectSoon();
        } else if (e->type() == QEvent::KeyPress && !m_box->isModified()) {
            const QString typed = static_cast<QKeyEvent*>(e)->text();
            if (!typed.isEmpty() && typed.at(0).isPrint())
                m_box->selectAll();
        }
        return false;
    }

private:
    bool isPlaceholder() const { return m_box->text() == newRecordName(); }
    // Once the click or the refresh under way is done, which would undo the selection.
    void selectSoon()
    {
        QTimer::singleShot(0, m_box, [this] {
            if (m_box->hasFocus() && isPlaceholder())
                m_box->selectAll();
        });
    }
    QLineEdit* m_box;
};

// The page of a page frame that holds w, if that page is not shown.
QWidget* hiddenPage(QWidget* w)
{
    for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget())
        if (qobject_cast<QStackedWidget*>(p->parentWidget()))
            return p->isVisible() ? nullptr : p;
    return nullptr;
}

// Lays out a page that has not been shown yet at the size it will get, so that its grids can
// be measured; showing it lays it out again.
void layOutHidden(QWidget* page)
{
    page->resize(page->parentWidget()->size());
    QList<QWidget*> all{page};
    all += page->findChildren<QWidget*>();  // each widget before the ones inside it
    for (QWidget* w : std::as_const(all))
        if (w->layout())
            w->layout()->setGeometry(w->testAttribute(Qt::WA_LayoutOnEntireRect) ? w->rect() : w->contentsRect());
}

} // namespace

// The hosts: closing either runs the form's close path, which stores buffered edits.
class FormSubWindow : public QMdiSubWindow {
public:
    explicit FormSubWindow(frmmain* form) : m_form(form) { setAttribute(Qt::WA_DeleteOnClose); }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (m_form && !m_form->canClose()) {
            e->ignore();
            return;
        }
        QMdiSubWindow::closeEvent(e);
    }

private:
    QPointer<frmmain> m_form;
};

class FormDialog : public QDialog {
public:
    FormDialog(frmmain* form, QWidget* parent) : QDialog(parent), m_form(form)
    {
        setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(form);
        setWindowTitle(form->windowTitle());
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        if (m_form && !m_form->m_placed) {
            m_form->m_placed = true;
            m_form->fitInto(this, m_form->dialogArea(this));
        }
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (m_form && !m_form->canClose()) {
            e->ignore();
            return;
        }
        QDialog::closeEvent(e);
    }
    void reject() override
    {
        // Esc and the title bar's close button take the exit path, never a silent discard.
        if (m_form && !m_form->canClose())
            return;
        QDialog::reject();
    }

private:
    QPointer<frmmain> m_form;
};

frmmain::frmmain(const QString& name, DataSession* shared, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    if (shared) {
        m_session = shared;
    } else {
        m_ownSession = std::make_unique<DataSession>(goApp->database(), CompareMode::Prefix);
        m_session = m_ownSession.get();
        // A row that cannot be stored when it is left (a conflict) is reported here, once.
        connect(m_session, &DataSession::commitFailed, this, [this](const QString&, const CommitResult& r) {
            Dialogs::warning(this, goApp ? goApp->oVar.cProgName : QStringLiteral("Info"), r.message());
        });
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    conHeader = new con(QStringLiteral("conHeader"), this);
    conHeader->setMinimumHeight(48);
    auto* hl = new QHBoxLayout(conHeader);
    imgHeader = new img(QStringLiteral("imgHeader"), {}, conHeader);
    lblHeader = new lbl(QStringLiteral("lblHeader"), {}, conHeader);
    QFont f = lblHeader->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    lblHeader->setFont(f);
    lblInfo = new lbl(QStringLiteral("lblInfo"), {}, conHeader);
    hl->addWidget(imgHeader);
    hl->addWidget(lblHeader, 1);
    hl->addWidget(lblInfo);
    outer->addWidget(conHeader);

    // The body scrolls when the area is smaller than the form, so the buttons below stay in reach.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("body"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_scroll->setWidget(m_body);
    m_body->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addStretch();
    cmdSelect = new cmd(QStringLiteral("cmdSelect"), QStringLiteral("Übernehmen"), QStringLiteral("save.png"), this);
    cmdSelect->nButtonType = 2;
    cmdSelect->hide();
    cmdExit = new cmd(QStringLiteral("cmdExit"), QStringLiteral("Schließen"), {}, this);
    cmdExit->nButtonType = 1;
    buttons->addWidget(cmdSelect);
    buttons->addWidget(cmdExit);
    outer->addLayout(buttons);
    connect(cmdExit, &QPushButton::clicked, this, [this] { exitClicked(); });
    connect(cmdSelect, &QPushButton::clicked, this, [this] { selectClicked(); });
    if (goApp && goApp->oBenutzer.contains(QStringLiteral("COL_BG"))) {
        const int c = goApp->oBenutzer.value(QStringLiteral("COL_BG")).toInt();
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        setPalette(p);
        setAutoFillBackground(true);
    }
}

frmmain::~frmmain() = default;

void frmmain::setHeader(const QString& title, const QString& picture, int gradientTo, int gradientFrom)
{
    lblHeader->setText(title);
    imgHeader->setPicture(picture);
    conHeader->setGradient(gradientFrom, gradientTo);
    if (windowTitle().isEmpty())
        setCaption(title);
}

void frmmain::ShowNet()
{
    if (m_net == 0)
        storePending(StoreOccasion::ModalStep);
    if (m_net++ > 0)
        return;
    if (!m_netOverlay) {
        m_netOverlay = new QWidget(this);
        m_netOverlay->setObjectName(QStringLiteral("net"));
        m_netOverlay->setStyleSheet(QStringLiteral("background-color: rgba(90, 90, 90, 60);"));
    }
    m_netOverlay->setGeometry(rect());
    m_netOverlay->raise();
    m_netOverlay->show();
}

void frmmain::HideNet()
{
    if (m_net == 0)
        return;
    if (--m_net == 0) {
        if (m_netOverlay)
            m_netOverlay->hide();
        storePending(StoreOccasion::ModalStep);
    }
}

void frmmain::ShowWait(const QString& text)
{
    if (!m_waitLabel) {
        m_waitLabel = new QLabel(this);
        m_waitLabel->setObjectName(QStringLiteral("wait"));
        m_waitLabel->setAlignment(Qt::AlignCenter);
        m_waitLabel->setStyleSheet(QStringLiteral("background: #ffffe0; border: 1px solid #808080; padding: 8px;"));
    }
    ++m_wait;
    m_waitLabel->setText(QStringLiteral("Bitte warten …\n") + text);
    m_waitLabel->adjustSize();
    m_waitLabel->move((width() - m_waitLabel->width()) / 2, (height() - m_waitLabel->height()) / 2);
    m_waitLabel->raise();
    m_waitLabel->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void frmmain::HideWait()
{
    if (m_wait == 0)
        return;
    QApplication::restoreOverrideCursor();
    if (--m_wait == 0 && m_waitLabel)
        m_waitLabel->hide();
}

void frmmain::Refresh() { refreshControls(this); }

void frmmain::setComputed(const QString& name, std::function<QVariant()> f) { m_computed.insert(name, std::move(f)); }

QVariant frmmain::typedValue(const QString& source) const
{
    for (txt* box : findChildren<txt*>())
        if (box->isModified() && box->ControlSource.compare(source, Qt::CaseInsensitive) == 0)
            return box->text();
    const int dot = source.indexOf(QLatin1Char('.'));
    Cursor* c = dot > 0 ? m_session->cursor(source.left(dot)) : nullptr;
    return c && !c->eof() ? c->value(source.mid(dot + 1)) : QVariant();
}

QVariant frmmain::computed(const QString& name) const
{
    auto it = m_computed.constFind(name);
    return it == m_computed.constEnd() ? QVariant() : (*it)();
}

QStringList frmmain::zoomSteps() { return Resizer::steps(); }

void frmmain::setZoom(int percent) { oResizer.setZoom(percent); }

void frmmain::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    for (const QString& step : zoomSteps()) {
        QAction* a = menu.addAction(step);
        const int percent = step.left(step.indexOf(QLatin1Char('%'))).toInt();
        a->setCheckable(true);
        a->setChecked(percent == oResizer.zoom());
        connect(a, &QAction::triggered, this, [this, percent] { setZoom(percent); });
    }
    menu.exec(e->globalPos());
}

bool frmmain::flushEdits()
{
    if (!anyBoxEdited(this))
        return true;
    bool ok = true;
    for (txt* t : findChildren<txt*>())
        ok = t->Valid() && ok;
    for (edt* t : findChildren<edt*>())
        ok = t->Valid() && ok;
    return ok;
}

bool frmmain::storeChanges()
{
    // Fields still being typed in reach their cursors first; a refused one keeps the window
    // open, so its text is corrected or given up with Esc rather than lost.
    if (!flushEdits())
        return false;
    if (!ownsSession() || !m_session->hasChanges())
        return true;
    const CommitResult r = m_session->commitAll();
    if (r.ok)
        return true;
    Dialogs::warning(this, goApp ? goApp->oVar.cProgName : QStringLiteral("Info"), r.message());
    return false;
}

bool frmmain::storePending(StoreOccasion occasion)
{
    if (!ownsSession() || m_storing || m_released)
        return true;
    m_storing = true;
    // What is being typed goes into the buffer as it stands; the box keeps its text and caret.
    bool ok = flushEdits();
    CommitResult r;
    if (ok && m_session->hasChanges())
        r = m_session->commitAll();
    m_storing = false;
    if (!ok)
        return false;  // the box said why
    if (r.ok) {
        m_reported.clear();
        return true;
    }
    // Leaving the window again with the same failure says nothing new.
    const QString text = r.message();
    if (occasion == StoreOccasion::Deactivated && text == m_reported)
        return false;
    m_reported = occasion == StoreOccasion::Deactivated ? text : QString();
    m_storing = true;
    Dialogs::warning(this, goApp ? goApp->oVar.cProgName : QStringLiteral("Info"), text);
    m_storing = false;
    return false;
}

void frmmain::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // A window left for another application or window; not for its own modal steps.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && m_net == 0 && !QApplication::activeModalWidget() && isVisible())
        storePending(StoreOccasion::Deactivated);
}

bool frmmain::canClose()
{
    if (m_released)
        return true;
    if (!storeChanges())
        return false;
    if (m_pos && m_savePosition)
        m_pos->save();
    m_released = true;
    Q_EMIT released();
    return true;
}

bool frmmain::Release()
{
    if (!canClose())
        return false;
    if (QWidget* h = hostWindow()) {
        if (m_dialog)
            m_dialog->accept();
        else
            h->close();
    } else {
        close();
    }
    return true;
}

void frmmain::exitClicked() { Release(); }

void frmmain::selectClicked() { Release(); }

QMdiSubWindow* frmmain::showIn(QMdiArea* area)
{
    auto* sub = new FormSubWindow(this);
    sub->setWidget(this);
    sub->setObjectName(objectName());
    sub->setWindowTitle(windowTitle());
    sub->setWindowIcon(pictureIcon(QStringLiteral("norlith.ico")));
    area->addSubWindow(sub);
    m_sub = sub;
    // Another window of the area taken: what this one buffered is stored.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if ((before & Qt::WindowActive) && !(now & Qt::WindowActive) && m_net == 0 && !QApplication::activeModalWidget())
            storePending(StoreOccasion::Deactivated);
    });
    m_pos = std::make_unique<zvpos>(sub, objectName());
    Init();
    Refresh();
    // The designed size until the profile has a place of its own for the window.
    const QSize room = area->viewport()->size();
    sub->resize(sub->sizeHint().expandedTo(QSize(900, 620)).boundedTo(room.isValid() && !room.isEmpty() ? room : QSize(900, 620)));
    sub->show();
    m_placed = m_pos->restore();
    if (!m_placed)
        fitInto(sub, QRect(QPoint(0, 0), area->viewport()->size()));
    m_placed = true;
    return sub;
}

int frmmain::exec(QWidget* parent)
{
    auto* d = new FormDialog(this, parent);
    d->setObjectName(objectName());
    m_dialog = d;
    m_pos = std::make_unique<zvpos>(d, objectName());
    Init();
    Refresh();
    d->resize(sizeHint().expandedTo(QSize(480, 360)));
    m_placed = m_pos->restore();  // else placed when it shows, once its size is known
    const int r = d->exec();
    // The form lives in the dialog; hand it back to the caller's ownership before the dialog goes.
    setParent(nullptr);
    d->deleteLater();
    return r;
}

QSize frmmain::sizeHint() const
{
    // The scroll area would offer a size of its own; the form wants its body whole.
    QSize s = QWidget::sizeHint();
    const QSize area = m_scroll->sizeHint();
    const QSize content = m_body->sizeHint();
    s.setHeight(s.height() - area.height() + content.height());
    s.setWidth(std::max(s.width(), content.width()));
    return s;
}

void frmmain::showEvent(QShowEvent* e)
{
    if (!m_tabOrdered) {
        m_tabOrdered = true;
        applyReadingOrder(this);
        for (txt* box : findChildren<txt*>())
            new PlaceholderSelector(box);
    }
    QWidget::showEvent(e);
}

QRect frmmain::dialogArea(const QWidget* dialog) const
{
    // Inside the window it was opened from, where that can hold it; else on its screen.
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QWidget* opener = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!opener || !opener->isVisible() || opener->isMinimized())
        return desk;
    const QRect main = opener->geometry();
    const QSize frame = dialog->frameGeometry().size() - dialog->size();
    const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize()) + frame;
    return main.width() >= least.width() && main.height() >= least.height() ? main : desk;
}


int frmmain::gridShortfall()
{
    int wider = 0;
    for (grd* g : findChildren<grd*>()) {
        if (QWidget* page = hiddenPage(g))
            layOutHidden(page);
        else if (!g->isVisible())
            continue;
        const int need = g->horizontalHeader()->length() + 2 * g->frameWidth()
                         + (g->verticalHeader()->isVisible() ? g->verticalHeader()->width() : 0)
                         + (g->verticalScrollBar()->isVisible() ? g->verticalScrollBar()->width() : 0);
        wider = std::max(wider, need - g->width());
    }
    return wider;
}

void frmmain::fitInto(QWidget* host, const QRect& area)
{
    const QSize frame = host->isWindow() ? host->frameGeometry().size() - host->size() : QSize(0, 0);
    const QSize room = area.size() - frame;
    host->resize(host->size().expandedTo(host->sizeHint()).boundedTo(room));
    // A grid shows every column it has, on every page, as far as the area allows; the other
    // parts of a page may take some of the width first, so it is measured again.
    for (int round = 0; round < 4; ++round) {
        const int wider = gridShortfall();
        const int before = host->width();
        if (wider <= 0)
            break;
        host->resize(QSize(host->width() + wider, host->height()).boundedTo(room));
        if (host->width() == before)
            break;
    }
    // A dialog over the middle of the window it was opened from; wholly inside the area.
    if (host->isWindow())
        host->move(area.center() - QPoint(host->frameGeometry().width() / 2, host->frameGeometry().height() / 2));
    const QRect g = host->isWindow() ? host->frameGeometry() : host->geometry();
    const int x = std::max(area.left(), std::min(g.left(), area.right() + 1 - g.width()));
    const int y = std::max(area.top(), std::min(g.top(), area.bottom() + 1 - g.height()));
    host->move(x, y);
}

QWidget* frmmain::hostWindow() const
{
    if (m_dialog)
        return m_dialog;
    return m_sub;
}

void applyReadingOrder(QWidget* root)
{
    QList<QWidget*> order;
    if (root->layout())
        collectLayout(root->layout(), order);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace talvika
