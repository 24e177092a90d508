#pragma once
// The control base classes the screens are built from. Each is a widget whose
// objectName is its member name; compound controls have fixed inner parts.
// A bound control names its value in ControlSource: "ALIAS.FIELD" of its form's
// data session, "goApp.oKonstant.NAME1" of the application object, or "=name" for
// a text the form computes. Nothing is ever evaluated as code.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QButtonGroup>
#include <QPointer>

namespace talvika {

class frmmain;
class Cursor;
struct FieldDef;

// What every bound control shares: its source, its table and its edit status.
class Bound {
public:
    virtual ~Bound() = default;
    QString ControlSource;
    QString cAlias;
    // 2 enabled; 1 enabled while its table has a current record; 0 not now; -1 display only for good.
    int nEdStatus = 1;

    // Re-reads the value and the enabled state.
    virtual void Refresh();
    virtual QWidget* widget() = 0;
    // The name the screen gives the control: the text of the label that names it, without
    // its colon; empty when no label does.
    QString caption() const;

protected:
    virtual void showValue(const QVariant& value) = 0;
    // Writes a value into the source; a refused value is reported and the stored value shown again.
    bool store(const QVariant& value);
    // A data-layer message about this control's field, naming the field by its caption.
    QString userMessage(const Cursor& c, const QString& message) const;
    QVariant sourceValue() const;
    frmmain* form() const;
    Cursor* sourceCursor() const;   // the cursor of an "ALIAS.FIELD" source
    QString sourceField() const;
    const FieldDef* sourceFieldDef() const;
    int fieldWidth() const;         // text width of the bound field, 0 if none
    bool numberField() const;       // bound to a whole or decimal number
    bool m_refreshing = false;

private:
    struct Source {
        enum Kind { None, Field, Computed, Application } kind = None;
        QString text;   // the ControlSource this was read from
        QString alias;  // table alias, or the application object's name
        QString field;  // upper-case field, computed text's name, or the object's property
    };
    const Source& source() const;  // ControlSource read once, again only when it changes
    mutable Source m_source;
    mutable QPointer<frmmain> m_form;
};

// Colours stored as numbers hold red + 256 * green + 65536 * blue.
QColor vfpColor(int c);
int vfpColorValue(const QColor& c);

// Finds the frmmain a widget lives in.
frmmain* formOf(const QWidget* w);
// Enabled state by edit status, alias and the form's data session.
bool enabledByStatus(const QWidget* w, int status, const QString& alias);
bool enabledByStatus(frmmain* form, int status, const QString& alias);

class lbl : public QLabel, public Bound {
    Q_OBJECT
public:
    explicit lbl(const QString& name, const QString& caption = {}, QWidget* parent = nullptr);
    QWidget* widget() override { return this; }
    void Refresh() override;

protected:
    void showValue(const QVariant& v) override;
};

class txt : public QLineEdit, public Bound {
    Q_OBJECT
public:
    explicit txt(const QString& name, QWidget* parent = nullptr);
    ~txt() override;
    QWidget* widget() override { return this; }
    void Refresh() override;
    // Writes what is typed into the source (also done when the box is left). A refused value
    // stays in the box, through refreshes of the same record, until it is corrected or Esc
    // brings back the stored value.
    bool Valid();
    bool refused() const;
    bool hasEdit() const { return text() != m_shown; }
    // A number mask as layouts write it: "9" a digit, "." the decimal sign ("9999.99": up to
    // four integer digits and two decimals). The box shows its value the way the mask edits
    // it ("1234,50"), takes a decimal comma and thousands points as the German number reader
    // reads them, and refuses key by key what the mask cannot hold, without a message.
    void setNumberMask(const QString& mask);
    bool numberMasked() const { return m_maskDigits >= 0; }

protected:
    void showValue(const QVariant& v) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    qint64 currentRecord() const;
    bool refusesKey(const QString& typed) const;
    void widthHint(const QString& hint);
    bool m_widthHinted = false;  // once per visit to the box
    int m_maskDigits = -1;
    int m_maskDecimals = 0;
    QString m_shown;
    QString m_refusedText;
    qint64 m_refusedRecord = 0;
    bool m_validating = false;
};

class edt : public QPlainTextEdit, public Bound {
    Q_OBJECT
public:
    explicit edt(const QString& name, QWidget* parent = nullptr);
    ~edt() override;
    QWidget* widget() override { return this; }
    bool Valid();
    bool hasEdit() const { return toPlainText() != m_shown; }

protected:
    void showValue(const QVariant& v) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString m_shown;
};

// Whether a text or edit box below root holds typed text that is not stored yet. Only boxes
// whose text changed since they last showed or stored their value are looked at, so that a
// store need not search a window of hundreds of controls.
bool anyBoxEdited(const QObject* root);

// The background of display-only values on screen (black text on it: contrast above 4.5:1).
QColor readOnlyBackground();
// Display-only values read like any other value, in the normal text colour on that background.
void showAsDisplayOnly(QWidget* input);

class chk : public QCheckBox, public Bound {
    Q_OBJECT
public:
    explicit chk(const QString& name, const QString& caption = {}, QWidget* parent = nullptr);
    QWidget* widget() override { return this; }
    // Boxes of one container with the same group number are alternatives: ticking one
    // clears the others; all may be unticked.
    int nGruppenNr = 0;

protected:
    void showValue(const QVariant& v) override;

private:
    void onClicked(bool checked);
};

// A value list stores the chosen item's text; bound to a number it stores the item's data,
// or else its text read as a German number.
class cbo : public QComboBox, public Bound {
    Q_OBJECT
public:
    explicit cbo(const QString& name, QWidget* parent = nullptr);
    QWidget* widget() override { return this; }
    QVariant itemValue(int index) const;
    // A combo whose place and size its container sets (a form layout) needs no size hint, so a
    // font change does not build its popup list; the list takes the font when it opens.
    void setPlacedByContainer(bool placed) { m_placed = placed; }
    void showPopup() override;

protected:
    void showValue(const QVariant& v) override;
    void changeEvent(QEvent* e) override;

private:
    bool m_placed = false;
};

// A spinner keeps the range, step and decimals its caller sets; a spun value is stored at
// once, a typed one when the box is left.
class spn : public QDoubleSpinBox, public Bound {
    Q_OBJECT
public:
    explicit spn(const QString& name, QWidget* parent = nullptr);
    QWidget* widget() override { return this; }
    void stepBy(int steps) override;

protected:
    void showValue(const QVariant& v) override;
};

class cmd : public QPushButton {
    Q_OBJECT
public:
    explicit cmd(const QString& name, const QString& caption = {}, const QString& picture = {}, QWidget* parent = nullptr);
    int nEdStatus = 2;
    QString cAlias;
    int nButtonType = 0;  // 2 confirms a dialog, 1 cancels it
    void setPicture(const QString& picture);
    QString picture() const { return m_picture; }
    void Refresh();
    // Where the picture sits: 0 left of the caption, 1 above it, 7 right of it.
    int PicturePosition() const { return m_picturePosition; }
    void setPicturePosition(int position);
    // The caption breaks into lines inside the button.
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool ownLook() const { return m_picturePosition != 0 || m_wordWrap; }
    int m_picturePosition = 0;
    bool m_wordWrap = false;
    void updateIcon();
    QString m_picture;
};

class cmdnav : public cmd {
    Q_OBJECT
public:
    using cmd::cmd;
};

class img : public QLabel {
    Q_OBJECT
public:
    explicit img(const QString& name, const QString& picture = {}, QWidget* parent = nullptr);
    void setPicture(const QString& picture, bool stretch = false);
};

class con : public QFrame {
    Q_OBJECT
public:
    explicit con(const QString& name, QWidget* parent = nullptr);
    bool lGradient = false;
    int nGradientFrom = 0xFFFFFF;
    int nGradientTo = 0xFFFFFF;
    QString Comment;  // "*NORESIZE*" keeps the contents' sizes when the form zooms
    void setGradient(int from, int to);

protected:
    void paintEvent(QPaintEvent* e) override;
};

class shp : public QGroupBox {
    Q_OBJECT
public:
    explicit shp(const QString& name, const QString& caption = {}, QWidget* parent = nullptr);
    QString cLabelCaption() const { return title(); }
};

class txtlbl : public con {
    Q_OBJECT
public:
    // ownLayout false: the caller sets the parts' geometry itself (no box layout, no label minimum).
    explicit txtlbl(const QString& name, const QString& caption, const QString& source, QWidget* parent = nullptr,
                    bool ownLayout = true);
    lbl* Lbl1;
    txt* Txt1;
};

class txtlblcmd : public txtlbl {
    Q_OBJECT
public:
    txtlblcmd(const QString& name, const QString& caption, const QString& source, const QString& picture, QWidget* parent = nullptr);
    cmd* Cmd1;
};

class chklbl : public con {
    Q_OBJECT
public:
    explicit chklbl(const QString& name, const QString& caption, const QString& source, QWidget* parent = nullptr,
                    bool ownLayout = true);
    chk* Chk1;
    lbl* Lbl1;
};

class cbolbl : public con {
    Q_OBJECT
public:
    explicit cbolbl(const QString& name, const QString& caption, const QString& source, QWidget* parent = nullptr,
                    bool ownLayout = true);
    cbo* Cbo1;
    lbl* Lbl1;
};

class MyOption : public QRadioButton {
    Q_OBJECT
public:
    explicit MyOption(const QString& name, const QString& caption = QStringLiteral("Option"), QWidget* parent = nullptr);
};

// An option group: its value is the number of the chosen button (1, 2, ...), 0 for none.
class opg : public QFrame, public Bound {
    Q_OBJECT
public:
    explicit opg(const QString& name, const QStringList& captions, QWidget* parent = nullptr, bool horizontal = false,
                 bool ownLayout = true);
    QWidget* widget() override { return this; }
    QList<MyOption*> buttons() const { return m_buttons; }
    int value() const;

protected:
    void showValue(const QVariant& v) override;

private:
    QButtonGroup m_group;
    QList<MyOption*> m_buttons;
};

class opglbl : public con {
    Q_OBJECT
public:
    opglbl(const QString& name, const QString& caption, const QStringList& options, const QString& source, QWidget* parent = nullptr);
    lbl* Lbl1;
    opg* Opg1;
};

// A list of rows in columns of fixed widths; every row carries an item id. Rows stay in
// the order they were added (callers add them sorted).
class lst : public QTreeWidget {
    Q_OBJECT
public:
    explicit lst(const QString& name, QWidget* parent = nullptr);
    void setColumnWidths(const QList<int>& widths);
    void AddListItem(const QStringList& texts, qint64 itemId);
    int ListCount() const { return topLevelItemCount(); }
    QString List(int row, int column = 0) const;
    qint64 ItemId(int row) const;
    // The selected row, -1 for none; selecting -1 clears the selection.
    int ListIndex() const;
    void setListIndex(int row);

Q_SIGNALS:
    void DblClick();
};

// Record navigator: previous and next record of cAlias; each button is off at its end.
class connav : public con {
    Q_OBJECT
public:
    explicit connav(const QString& name, QWidget* parent = nullptr);
    cmdnav* cmdPrior;
    cmdnav* cmdNext;
    QString cAlias;
    QString cNextControl;  // takes the focus after a move
    void Refresh();

private:
    void move(int step);
};

// Refreshes every bound control and button below a widget.
void refreshControls(QWidget* root);
// Stores what is typed in the text boxes below a widget; the first box whose value is
// refused, or nullptr.
txt* refusedEdit(QWidget* root);

// Picture of the program by name ("neu.png"); its "_sw" twin when disabled.
QIcon pictureIcon(const QString& name);
QPixmap picturePixmap(const QString& name);

} // namespace talvika
