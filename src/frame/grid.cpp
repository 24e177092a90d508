#include "grid.h"
#include "controls.h"
#include "cursor.h"
#include "datasession.h"
#include "dialogs.h"
#include "frmmain.h"
#include "oapp.h"
#include "textfunctions.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace talvika {

std::function<qint64()> ingrid::clock = [] { return QDateTime::currentMSecsSinceEpoch(); };

static QColor colorOf(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// ---------------------------------------------------------------- model

CursorModel::CursorModel(grd* grid, Cursor* cursor) : QAbstractTableModel(grid), m_grid(grid), m_cursor(cursor)
{
    connect(cursor, &Cursor::rowsReset, this, &CursorModel::reset);
    connect(cursor, &Cursor::rowAboutToBeInserted, this, [this](int at) { rowChanging(true, at); });
    connect(cursor, &Cursor::rowInserted, this, [this] { rowChanged(true); });
    connect(cursor, &Cursor::rowAboutToBeRemoved, this, [this](int at) { rowChanging(false, at); });
    connect(cursor, &Cursor::rowRemoved, this, [this] { rowChanged(false); });
    // A row moved to its place changes what the rows between show, not how many there are or
    // how high: the views repaint those rows, without laying out every row's header section
    // again; the cursor's move that follows puts the mark on the record.
    connect(cursor, &Cursor::rowMoved, this, [this](int from, int to) {
        Q_EMIT dataChanged(index(std::min(from, to), 0), index(std::max(from, to), columnCount() - 1));
    });
    connect(cursor, &Cursor::valueChanged, this, [this] {
        if (m_cursor && !m_cursor->eof())
            Q_EMIT dataChanged(index(m_cursor->position(), 0), index(m_cursor->position(), columnCount() - 1));
    });
}

void CursorModel::reset()
{
    beginResetModel();
    endResetModel();
}

// While a row goes in or out, the view shifts its current cell to a neighbour: that is no move
// of the user's, the cursor says where it stands once its rows are in order again.
void CursorModel::rowChanging(bool inserted, int at)
{
    m_wasSyncing = std::exchange(m_grid->m_syncing, true);
    if (inserted)
        beginInsertRows({}, at, at);
    else
        beginRemoveRows({}, at, at);
}

void CursorModel::rowChanged(bool inserted)
{
    if (inserted)
        endInsertRows();
    else
        endRemoveRows();
    m_grid->m_syncing = m_wasSyncing;
}

int CursorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !m_cursor ? 0 : m_cursor->rowCount(); }
int CursorModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_grid->columns().size()); }

QVariant CursorModel::data(const QModelIndex& index, int role) const
{
    if (!m_cursor || !index.isValid())
        return {};
    MyColumn* col = m_grid->column(index.column());
    if (!col)
        return {};
    if (role == Qt::DisplayRole) {
        const QVariant v = col->expression ? col->expression(RowRef(*m_cursor, m_cursor->idAt(index.row())))
                                           : m_cursor->valueAt(index.row(), m_cursor->fieldIndex(col->ControlSource));
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("✓") : QString();
        if (v.typeId() == QMetaType::QString)
            return displayText(v.toString());
        return v;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(col->alignment | Qt::AlignVCenter);
    if (role == Qt::FontRole && col->Ingrid1->lIngridActive && index.column() == m_grid->currentIndex().column() && m_grid->hasFocus()) {
        QFont f = m_grid->font();
        f.setBold(true);
        return f;
    }
    return {};
}

QVariant CursorModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, o, role);
    MyColumn* col = m_grid->column(section);
    if (!col)
        return {};
    if (role == Qt::DisplayRole)
        return col->MyHeader1->Caption;
    if (role == Qt::ForegroundRole && col->property("_blue").toBool())
        return QColor(0, 0, 255);
    if (role == Qt::FontRole && col->property("_blue").toBool()) {
        QFont f = m_grid->font();
        f.setBold(true);
        return f;
    }
    return {};
}

// ---------------------------------------------------------------- columns

MyColumn::MyColumn(grd* grid, int number, const QString& field) : QObject(grid), ControlSource(field.toUpper()), ColumnOrder(number - 1)
{
    setObjectName(QStringLiteral("MyColumn%1").arg(number));
    MyHeader1 = new MyHeader(this);
    Ingrid1 = new ingrid(this);
}

grd* MyColumn::grid() const { return static_cast<grd*>(parent()); }

MyHeader::MyHeader(MyColumn* column) : QObject(column) { setObjectName(QStringLiteral("MyHeader1")); }
MyColumn* MyHeader::column() const { return static_cast<MyColumn*>(parent()); }

void MyHeader::Click()
{
    MyColumn* col = column();
    grd* g = col->grid();
    frmmain* f = formOf(g);
    if (col->Ingrid1->lIngridActive) {
        QString term;
        const bool ok = Dialogs::input(g, QStringLiteral("Suchen"), QStringLiteral("Suchbegriff"), term);
        // The term goes into the clicked column, wherever it stands on the screen.
        g->setFocus();
        const int row = std::max(0, g->currentIndex().row());
        g->setCurrentIndex(g->model()->index(row, col->ColumnOrder));
        if (ok)
            for (QChar ch : term)
                col->Ingrid1->KeyPress(0, QString(ch));
        return;
    }
    if ((cLocateExp.isEmpty() && !locateExpression) || !f)
        return;
    Cursor* c = f->session().selected();
    if (!c)
        return;
    const qint64 hold = c->recno();
    QString term = cLocateFor;
    if (!Dialogs::input(g, QStringLiteral("Suchen"), QStringLiteral("Suchbegriff"), term))
        return;
    term = term.trimmed().toUpper();
    if (term.isEmpty())
        return;
    RowPredicate matches;
    if (locateExpression) {
        matches = [expression = locateExpression, term](const RowRef& r) { return expression(r).toUpper().startsWith(term); };
    } else {
        matches = [field = cLocateExp, term](const RowRef& r) { return r.value(field).toString().toUpper().startsWith(term); };
    }
    bool found;
    if (cLocateFor.isEmpty() || term != cLocateFor) {
        cLocateFor = term;
        found = c->locate(matches);
    } else {
        found = c->continueLocate();
    }
    if (!found) {
        Dialogs::info(g, QStringLiteral("Info"), QStringLiteral("Die Suchbedingung wurde nicht gefunden!"));
        if (hold > 0)
            c->goTo(hold);
    }
    f->Refresh();
}

ingrid::ingrid(MyColumn* column) : QObject(column) { setObjectName(QStringLiteral("Ingrid1")); }
MyColumn* ingrid::column() const { return static_cast<MyColumn*>(parent()); }

// lSeekMode is set only while a search moves the row (KeySeek): a focus change the move
// itself causes keeps the search text in the header. Any other entry or leave is real.
void ingrid::GotFocus()
{
    if (!lIngridActive)
        return;
    grd* g = column()->grid();
    if (lSeekMode) {
        lSeekMode = false;
        return;
    }
    if (lSearchPreview)
        cHoldCaption = column()->MyHeader1->Caption;
    Cursor* c = g->cursor();
    if (c && cLocateExpression.isEmpty() && !cSeekTag.isEmpty() && c->order() != cSeekTag.toUpper()) {
        c->setOrder(cSeekTag);
        g->syncToCursor();
    }
    for (MyColumn* other : g->columns())
        other->setProperty("_blue", other == column());
    Q_EMIT g->cursorModel()->headerDataChanged(Qt::Horizontal, 0, int(g->columns().size()) - 1);
    g->viewport()->update();  // the column's cells turn bold
}

void ingrid::LostFocus()
{
    if (!lIngridActive || lSeekMode)
        return;
    grd* g = column()->grid();
    column()->setProperty("_blue", false);
    if (lSearchPreview && !cHoldCaption.isEmpty())
        g->setHeaderCaption(column()->ColumnOrder, cHoldCaption);
    else
        Q_EMIT g->cursorModel()->headerDataChanged(Qt::Horizontal, column()->ColumnOrder, column()->ColumnOrder);
    g->viewport()->update();
}

bool ingrid::KeyPress(int key, const QString& text)
{
    grd* g = column()->grid();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        g->DblClick();
        return true;
    }
    if (!lIngridActive)
        return false;
    Cursor* c = g->cursor();
    nHoldRecord = c ? c->recno() : 0;
    const qint64 now = clock();
    const bool pause = now - nLastPress > kPauseMs;
    bool taken = true;
    if (key == Qt::Key_Backspace) {
        if (cSearchString.isEmpty() || pause) {
            cSearchString.clear();
            QApplication::beep();
        } else {
            cSearchString.chop(1);
            KeySeek();
        }
    } else if (key == Qt::Key_Delete) {
        // swallowed
    } else if (text.size() == 1 && (text[0] == QLatin1Char(' ') || text[0] == QLatin1Char('&') || text[0] == QLatin1Char('.')
                                    || (text[0].unicode() >= 47 && text[0].unicode() <= 255 && text[0].unicode() != 127))) {
        // Upper-casing that keeps ß (QString::toUpper would make it SS).
        const QString ch = text[0] == QChar(0xDF) ? text : text.toUpper();
        cSearchString = pause ? ch : cSearchString + ch;
        KeySeek();
    } else {
        taken = false;
        if (lSearchPreview && !cHoldCaption.isEmpty())
            g->setHeaderCaption(column()->ColumnOrder, cHoldCaption);
    }
    nLastPress = now;
    return taken;
}

void ingrid::KeySeek()
{
    grd* g = column()->grid();
    Cursor* c = g->cursor();
    if (!c)
        return;
    bool found = false;
    if (!cLocateExpression.isEmpty()) {
        const QString field = cLocateExpression;
        const QString term = cSearchString;
        found = c->locate([field, term](const RowRef& r) { return r.value(field).toString().toUpper().startsWith(term); });
    } else if (!cSeekTag.isEmpty()) {
        found = c->seek(cSearchString, cSeekTag);
    }
    if (found) {
        if (c->recno() != nHoldRecord)
            lSeekMode = true;
    } else if (nHoldRecord != 0) {
        c->goTo(nHoldRecord);
    }
    g->syncToCursor();
    if (lSearchPreview)
        g->setHeaderCaption(column()->ColumnOrder, cSearchString);
    if (frmmain* f = formOf(g))
        f->Refresh();
    lSeekMode = false;
}

// ---------------------------------------------------------------- grid

namespace {
// Plain one-line cells: the style's full item layout and eliding cost most of a repaint,
// and a search list with 100,000 rows repaints on every key.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            p->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        const QVariant font = index.data(Qt::FontRole);
        p->save();
        if (font.isValid())
            p->setFont(font.value<QFont>());
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->setClipRect(option.rect);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        p->drawText(option.rect.adjusted(3, 0, -3, 0), (align ? align : Qt::AlignVCenter | Qt::AlignLeft) | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }
};
} // namespace

grd::grd(const QString& name, QWidget* parent) : QTableView(parent)
{
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CellDelegate(this));
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (MyColumn* c = column(logical))
            c->MyHeader1->Click();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { DblClick(); });
    // The current cell takes the profile's colour unless a screen sets its own.
    if (goApp && goApp->oBenutzer.contains(QStringLiteral("COL_GRID")))
        nZeilenFarbe = goApp->oBenutzer.value(QStringLiteral("COL_GRID")).toInt();
}

void grd::applyRowColour()
{
    QPalette p = palette();
    p.setColor(QPalette::Highlight, colorOf(nZeilenFarbe));
    p.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(p);
    if (m_frozen)
        m_frozen->setPalette(p);
}

void grd::bind(Cursor* cursor, const QStringList& fields)
{
    qDeleteAll(m_columns);
    m_columns.clear();
    for (int i = 0; i < fields.size(); ++i)
        m_columns << new MyColumn(this, i + 1, fields[i]);
    delete m_model;
    m_model = new CursorModel(this, cursor);
    setModel(m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ++m_resets; });
    cAlias = cursor->alias();
    applyRowColour();
    connect(cursor, &Cursor::moved, this, &grd::syncToCursor);
    if (m_frozenCount > 0)
        setFrozenColumns(m_frozenCount);
    syncToCursor();
}

Cursor* grd::cursor() const { return m_model ? m_model->cursor() : nullptr; }
MyColumn* grd::column(int logical) const { return logical >= 0 && logical < m_columns.size() ? m_columns[logical] : nullptr; }

MyColumn* grd::currentColumn() const { return column(currentIndex().column()); }

void grd::setHeaderCaption(int logical, const QString& caption)
{
    if (MyColumn* c = column(logical)) {
        c->MyHeader1->Caption = caption;
        if (m_model)
            Q_EMIT m_model->headerDataChanged(Qt::Horizontal, logical, logical);
    }
}

void grd::syncToCursor()
{
    Cursor* c = cursor();
    if (!c || m_syncing)
        return;
    m_syncing = true;
    const int col = currentIndex().isValid() ? currentIndex().column() : m_lastColumn;
    if (!c->eof()) {
        // The mark is the selection: it goes with the record, wherever a re-sort put it.
        const QModelIndex at = m_model->index(c->position(), col);
        if (currentIndex() != at)
            setCurrentIndex(at);
        selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
        scrollTo(at);
    }
    m_syncing = false;
}

bool grd::afterResortingPress(const QMouseEvent* e) const
{
    return m_resortedByPress && e->timestamp() - m_resortPressTime <= ulong(QApplication::doubleClickInterval());
}

bool grd::cellMouseEvent(QEvent* e, const std::function<bool()>& base)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(e);
        // The second press of a double click whose first one re-sorted: the row under the
        // mouse is another record now, the double click is for the one chosen.
        if (afterResortingPress(press))
            return true;
        // A press into another column re-sorts the rows under the mouse while the view still
        // handles the press; the record it chose stays current and marked.
        setFocus(Qt::MouseFocusReason);
        const int before = m_resets;
        const bool handled = base();
        m_resortedByPress = m_resets != before;
        m_resortPressTime = press->timestamp();
        if (m_resortedByPress)
            syncToCursor();
        return handled;
    }
    case QEvent::MouseMove:
        if (m_resortedByPress && static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton)
            return true;  // the row under the mouse is no longer the one pressed
        return base();
    case QEvent::MouseButtonRelease: {
        const bool handled = base();
        if (m_resortedByPress)
            syncToCursor();
        return handled;
    }
    case QEvent::MouseButtonDblClick:
        if (afterResortingPress(static_cast<QMouseEvent*>(e))) {
            m_resortedByPress = false;
            DblClick();  // on the record the first click chose
            return true;
        }
        return base();
    default:
        return base();
    }
}

bool grd::viewportEvent(QEvent* e)
{
    return cellMouseEvent(e, [this, e] { return QTableView::viewportEvent(e); });
}

// The frozen columns: a second view laid over the grid's left edge, sharing its rows and
// selection; its cells take the mouse like the grid's own.
class FrozenView : public QTableView {
public:
    explicit FrozenView(grd* grid) : QTableView(grid), m_grid(grid) {}

protected:
    bool viewportEvent(QEvent* e) override
    {
        return m_grid->cellMouseEvent(e, [this, e] { return QTableView::viewportEvent(e); });
    }

private:
    grd* m_grid;
};

void grd::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_lastColumn = current.column();
    Cursor* c = cursor();
    if (!m_syncing && c && current.isValid() && current.row() != c->position()) {
        m_syncing = true;
        const bool moved = c->goToPosition(current.row());
        m_syncing = false;
        if (!moved) {
            // The row left could not be stored: the grid stays with the cursor.
            QMetaObject::invokeMethod(this, &grd::syncToCursor, Qt::QueuedConnection);
            return;
        }
        if (frmmain* f = formOf(this))
            f->Refresh();
    }
    if (hasFocus() && current.column() != m_focusColumn) {
        if (MyColumn* old = column(m_focusColumn))
            old->Ingrid1->LostFocus();
        m_focusColumn = current.column();
        if (MyColumn* now = column(m_focusColumn))
            now->Ingrid1->GotFocus();
    }
}

void grd::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    m_focusColumn = std::max(0, currentIndex().column());
    if (MyColumn* c = column(m_focusColumn))
        c->Ingrid1->GotFocus();
}

void grd::focusOutEvent(QFocusEvent* e)
{
    if (MyColumn* c = column(m_focusColumn))
        c->Ingrid1->LostFocus();
    QTableView::focusOutEvent(e);
}

void grd::keyPressEvent(QKeyEvent* e)
{
    MyColumn* c = currentColumn();
    if (!c && !m_columns.isEmpty())
        c = m_columns.first();
    if (c && c->Ingrid1->KeyPress(e->key(), e->text())) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void grd::setFrozenColumns(int count)
{
    m_frozenCount = count;
    if (!m_model)
        return;
    if (!m_frozen) {
        // A second view over the same rows and selection, laid over the left edge.
        m_frozen = new FrozenView(this);
        m_frozen->setObjectName(QStringLiteral("frozenColumns"));
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setSelectionBehavior(selectionBehavior());
        m_frozen->setSelectionMode(selectionMode());
        m_frozen->setWordWrap(false);
        m_frozen->setItemDelegate(itemDelegate());
        m_frozen->setPalette(palette());
        m_frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        m_frozen->horizontalHeader()->setHighlightSections(false);
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(), &QAbstractSlider::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            m_frozen->setColumnWidth(logical, size);
            layoutFrozen();
        });
        connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { setFrozenColumns(m_frozenCount); });
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
            if (MyColumn* c = column(logical))
                c->MyHeader1->Click();
        });
        connect(m_frozen, &QAbstractItemView::doubleClicked, this, [this] { DblClick(); });
    }
    if (m_frozen->model() != m_model) {
        m_frozen->setModel(m_model);
        m_frozen->setSelectionModel(selectionModel());
    }
    QHeaderView* mine = horizontalHeader();
    for (int logical = 0; logical < m_model->columnCount(); ++logical) {
        const int visual = mine->visualIndex(logical);
        m_frozen->setColumnHidden(logical, visual >= count);
        m_frozen->setColumnWidth(logical, columnWidth(logical));
        const int at = m_frozen->horizontalHeader()->visualIndex(logical);
        if (at != visual)
            m_frozen->horizontalHeader()->moveSection(at, visual);
    }
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->setVisible(count > 0);
    layoutFrozen();
}

void grd::layoutFrozen()
{
    if (!m_frozen || m_frozenCount <= 0)
        return;
    int width = 0;
    for (int logical = 0; logical < (m_model ? m_model->columnCount() : 0); ++logical)
        if (horizontalHeader()->visualIndex(logical) < m_frozenCount)
            width += columnWidth(logical);
    m_frozen->setGeometry(verticalHeader()->isVisible() ? verticalHeader()->width() + frameWidth() : frameWidth(), frameWidth(), width,
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->raise();
}

void grd::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    layoutFrozen();
}

void grd::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (m_frozen)
        m_frozen->viewport()->update();
}

void grd::DblClick()
{
    if (cDblClickButton)
        cDblClickButton();
}

// ---------------------------------------------------------------- pages

MyPage::MyPage(const QString& name, const QString& caption, QWidget* parent) : QWidget(parent), Caption(caption)
{
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void MyPage::Activate()
{
    if (onActivate) {
        onActivate(this);
        return;
    }
    frmmain* f = formOf(this);
    if (!f)
        return;
    f->setUpdatesEnabled(false);
    if (!cAlias.isEmpty()) {
        f->session().select(cAlias);
        if (auto* nav = findChild<connav*>(QStringLiteral("conNav")))
            nav->cAlias = cAlias;
    }
    f->Refresh();
    f->setUpdatesEnabled(true);
    if (!cFirstControl.isEmpty())
        if (QWidget* w = findChild<QWidget*>(cFirstControl))
            w->setFocus();
}

pgf::pgf(const QString& name, QWidget* parent) : QTabWidget(parent)
{
    setObjectName(name);
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        // A value typed on the page left must be stored first; a refused one keeps its page.
        if (m_shown && m_shown != widget(i)) {
            if (txt* box = refusedEdit(m_shown)) {
                {
                    QSignalBlocker block(this);
                    setCurrentWidget(m_shown);
                }
                box->setFocus();
                return;
            }
            // Turning the page stores what was typed; an edit that cannot be stored keeps its page.
            frmmain* f = formOf(this);
            if (f && !f->storePending(frmmain::StoreOccasion::PageChange)) {
                QSignalBlocker block(this);
                setCurrentWidget(m_shown);
                return;
            }
        }
        m_shown = widget(i);
        if (MyPage* p = page(i))
            p->Activate();
    });
}

MyPage* pgf::addPage(const QString& name, const QString& caption)
{
    auto* p = new MyPage(name, caption, this);
    QSignalBlocker block(this);  // pages activate when the user (or the form) turns to them, not when added
    addTab(p, caption);
    if (!m_shown)
        m_shown = currentWidget();
    return p;
}

MyPage* pgf::page(int i) const { return qobject_cast<MyPage*>(widget(i)); }
MyPage* pgf::activePage() const { return qobject_cast<MyPage*>(currentWidget()); }

} // namespace talvika
