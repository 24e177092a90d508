#include "frmmain.h"
#include "dialogs.h"
#include "oapp.h"
#include "zvpos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

namespace talvika {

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

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    m_bodyLayout = new QVBoxLayout(m_body);
    outer->addWidget(m_body, 1);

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
    if (--m_net == 0 && m_netOverlay)
        m_netOverlay->hide();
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

QVariant frmmain::computed(const QString& name) const
{
    auto it = m_computed.constFind(name);
    return it == m_computed.constEnd() ? QVariant() : (*it)();
}

QStringList frmmain::zoomSteps()
{
    return QStringLiteral("50%;75%;100% (Original);125%;150%;175%;200%").split(QLatin1Char(';'));
}

void frmmain::applyZoom(QWidget* w, double factor)
{
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c)
            continue;
        if (auto* k = qobject_cast<con*>(c); k && k->Comment.contains(QLatin1String("*NORESIZE*")))
            continue;
        QFont f = c->font();
        if (!c->property("_basePoint").isValid())
            c->setProperty("_basePoint", f.pointSizeF());
        f.setPointSizeF(std::max(4.0, c->property("_basePoint").toDouble() * factor));
        c->setFont(f);
        applyZoom(c, factor);
    }
}

void frmmain::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 50, 200);
    applyZoom(this, m_zoom / 100.0);
}

void frmmain::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    for (const QString& step : zoomSteps()) {
        QAction* a = menu.addAction(step);
        const int percent = step.left(step.indexOf(QLatin1Char('%'))).toInt();
        a->setCheckable(true);
        a->setChecked(percent == m_zoom);
        connect(a, &QAction::triggered, this, [this, percent] { setZoom(percent); });
    }
    menu.exec(e->globalPos());
}

void frmmain::flushEdits()
{
    for (txt* t : findChildren<txt*>())
        t->Valid();
    for (edt* t : findChildren<edt*>())
        t->Valid();
}

bool frmmain::storeChanges()
{
    flushEdits();  // fields still being typed in reach their cursors first
    if (!ownsSession() || !m_session->hasChanges())
        return true;
    const CommitResult r = m_session->commitAll();
    if (r.ok)
        return true;
    Dialogs::warning(this, goApp ? goApp->oVar.cProgName : QStringLiteral("Info"), r.message());
    return false;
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
    m_pos = std::make_unique<zvpos>(sub, objectName());
    Init();
    Refresh();
    // The designed size until the profile has a place of its own for the window.
    const QSize room = area->viewport()->size();
    sub->resize(sub->sizeHint().expandedTo(QSize(900, 620)).boundedTo(room.isValid() && !room.isEmpty() ? room : QSize(900, 620)));
    sub->show();
    m_pos->restore();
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
    m_pos->restore();
    const int r = d->exec();
    // The form lives in the dialog; hand it back to the caller's ownership before the dialog goes.
    setParent(nullptr);
    d->deleteLater();
    return r;
}

QWidget* frmmain::hostWindow() const
{
    if (m_dialog)
        return m_dialog;
    return m_sub;
}

} // namespace talvika
