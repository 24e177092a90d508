#pragma once
// The record forms' grid: a view over a cursor whose current row is the cursor's
// record, with columns (MyColumn) that carry a header (MyHeader) with a search and
// a type-ahead search box (ingrid) that seeks by the column's tag as the user types.

#include <QAbstractTableModel>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <functional>

class QMouseEvent;

namespace talvika {

class Cursor;
class RowRef;
class grd;
class MyColumn;
class FrozenView;

class CursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CursorModel(grd* grid, Cursor* cursor);
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Cursor* cursor() const { return m_cursor; }
    void reset();

private:
    void rowChanging(bool inserted, int at);
    void rowChanged(bool inserted);
    grd* m_grid;
    bool m_wasSyncing = false;
    QPointer<Cursor> m_cursor;
};

class MyHeader : public QObject {
    Q_OBJECT
public:
    explicit MyHeader(MyColumn* column);
    QString Caption = QStringLiteral("Header");
    QString cLocateExp;  // field whose value is searched when the column's box is inactive
    QString cLocateFor;  // the last term, trimmed, in capitals
    // A value the form computes per row of the selected table (such as the surname of the
    // project's customer); when set it is searched instead of cLocateExp.
    std::function<QString(const RowRef&)> locateExpression;
    void Click();
    MyColumn* column() const;
};

class ingrid : public QObject {
    Q_OBJECT
public:
    explicit ingrid(MyColumn* column);
    bool lIngridActive = false;
    QString cSeekTag;
    QString cLocateExpression;  // field scanned from the top (grids on views)
    bool lSearchPreview = true;
    QString cSearchString;
    qint64 nLastPress = 0;      // milliseconds of the clock
    qint64 nHoldRecord = 0;
    QString cHoldCaption;
    bool lSeekMode = false;

    // Returns true when the key was taken.
    bool KeyPress(int key, const QString& text);
    void KeySeek();
    void GotFocus();
    void LostFocus();
    MyColumn* column() const;

    static constexpr qint64 kPauseMs = 1800;
    // The clock of the type-ahead (milliseconds); tests replace it.
    static std::function<qint64()> clock;
};

class MyColumn : public QObject {
    Q_OBJECT
public:
    MyColumn(grd* grid, int number, const QString& field);
    QString ControlSource;  // field of the grid's cursor
    // A value the form computes from the row, in place of a field (e.g. a type's text).
    std::function<QVariant(const RowRef&)> expression;
    Qt::Alignment alignment = Qt::AlignLeft;  // amounts stand right-aligned
    MyHeader* MyHeader1;
    ingrid* Ingrid1;
    int ColumnOrder;        // logical index in the grid
    grd* grid() const;
};

class grd : public QTableView {
    Q_OBJECT
public:
    explicit grd(const QString& name, QWidget* parent = nullptr);
    // Binds the grid to a cursor; the columns show these fields.
    void bind(Cursor* cursor, const QStringList& fields);
    Cursor* cursor() const;
    MyColumn* column(int logical) const;
    QList<MyColumn*> columns() const { return m_columns; }
    MyColumn* currentColumn() const;
    QString cAlias;
    std::function<void()> cDblClickButton;  // the grid's double-click action
    int nZeilenFarbe = 0x6AB5FF;            // colour of the current cell, taken when the grid is bound
    void DblClick();
    void setHeaderCaption(int logical, const QString& caption);
    // Moves the view to the cursor's record.
    void syncToCursor();
    CursorModel* cursorModel() const { return m_model; }
    // The first columns (as shown) stay in view when the grid scrolls sideways.
    void setFrozenColumns(int count);
    int frozenColumns() const { return m_frozenCount; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;

private:
    friend class FrozenView;
    friend class CursorModel;
    void layoutFrozen();
    void applyRowColour();
    // Mouse events of the grid's and the frozen columns' cells; base runs the view's own handling.
    bool cellMouseEvent(QEvent* e, const std::function<bool()>& base);
    bool afterResortingPress(const QMouseEvent* e) const;  // within a double click of it
    QTableView* m_frozen = nullptr;
    int m_frozenCount = 0;
    CursorModel* m_model = nullptr;
    QList<MyColumn*> m_columns;
    int m_focusColumn = -1;
    int m_lastColumn = 0;  // survives a model reset, which loses the current index
    bool m_syncing = false;
    int m_resets = 0;                // model resets (re-sorts, requeries) so far
    bool m_resortedByPress = false;  // the last mouse press re-sorted the rows
    ulong m_resortPressTime = 0;
};

class MyPage : public QWidget {
    Q_OBJECT
public:
    explicit MyPage(const QString& name, const QString& caption, QWidget* parent = nullptr);
    QString cAlias;
    QString cFirstControl;
    QString Caption;
    virtual void Activate();
    // Forms that activate a page their own way replace this.
    std::function<void(MyPage*)> onActivate;
};

class pgf : public QTabWidget {
    Q_OBJECT
public:
    explicit pgf(const QString& name, QWidget* parent = nullptr);
    MyPage* addPage(const QString& name, const QString& caption);
    MyPage* page(int i) const;
    MyPage* activePage() const;

private:
    QPointer<QWidget> m_shown;  // the page last turned to
};

} // namespace talvika
