/*
 * Binds form widgets to record fields and supplies the small composite controls built from them. A
 * control names its source as text in ControlSource; Bound parses that text, finds the cursor
 * through the enclosing frmmain's session, and moves data both ways: Refresh() pulls a value into
 * showValue(), and user actions push one back through store(). A text box adds a layer to this: it
 * remembers the text it last showed, so Valid() writes only real changes and a refused entry can
 * stay in the box for correction. Edited text and edit boxes also enter one shared set, which
 * anyBoxEdited() searches. After a record move the whole form has to be refreshed, as
 * connav::move() does, because controls do not follow the cursor by themselves.
 */
#include "controls.h"

#include "dialogs.h"
#include "frmmain.h"
#include "oapp.h"
#include "textfunctions.h"
#include "values.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QToolTip>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QValidator>
#include <algorithm>
#include <cmath>

namespace talvika {

// The colour number holds red in its lowest byte, then green, then blue: 255 is pure red, 65280
// pure green, 16711680 pure blue.
QColor vfpColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of vfpColor(): red 226, green 232, blue 240 give 226 + 256 * 232 + 65536 * 240 =
// 15788258. The alpha value is not carried.
int vfpColorValue(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

QPixmap picturePixmap(const QString& name)
{
    if (name.isEmpty())
        return {};
    return QPixmap(QStringLiteral(":/bmps/") + name);
}

// The grey picture for the disabled state is looked up by name: "_sw" goes before the last dot, so
// "prior.png" is paired with "prior_sw.png"; a name without a dot gets it at the end.
QIcon pictureIcon(const QString& name)
{
    QIcon icon(picturePixmap(name));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString grey = dot < 0 ? QString(name + QStringLiteral("_sw")) : QString(name.left(dot) + QStringLiteral("_sw") + name.mid(dot));
    const QPixmap disabled = picturePixmap(grey);
    // Without a grey picture nothing is added, and Qt derives the disabled look from the normal
    // one.
    if (!disabled.isNull())
        icon.addPixmap(disabled, QIcon::Disabled);
    return icon;
}

// The search starts at w itself, so a form is its own form. A null widget or one outside a frmmain
// gives nullptr.
frmmain* formOf(const QWidget* w)
{
    for (QWidget* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
        if (auto* f = qobject_cast<frmmain*>(p))
            return f;
    return nullptr;
}

// The parent chain is walked only for status 1; the other values are decided without knowing the
// form.
bool enabledByStatus(const QWidget* w, int status, const QString& alias)
{
    return status >= 2 || (status == 1 && enabledByStatus(formOf(w), status, alias));
}

// Status 2 and above enables, 0 and below disables. Status 1 depends on the record: the cursor
// must exist and not stand at its end.
bool enabledByStatus(frmmain* f, int status, const QString& alias)
{
    if (status >= 2)
        return true;
    if (status <= 0)
        return false;
    // A control that is not in a form yet has no record to depend on and stays usable.
    if (!f)
        return true;
    // An empty alias means the work area selected in the session at this moment, so the answer can
    // change between two calls.
    const QString a = alias.isEmpty() ? f->session().selectedAlias() : alias;
    Cursor* c = f->session().cursor(a);
    return c && !c->eof();
}

static QLocale german() { return QLocale(QLocale::German, QLocale::Germany); }

// Display text without regard to a number mask: a date as 17.05.1980, an invalid date as blank, a
// double with two decimals and grouped thousands, so 1234.5 becomes "1.234,50". Whole numbers take
// the last branch and stay ungrouped.
static QString shownText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    if (v.typeId() == QMetaType::Double)
        return german().toString(v.toDouble(), 'f', 2);
    return displayText(v.toString());
}

// ---------------------------------------------------------------- Bound

frmmain* Bound::form() const
{
    // Found once: a control stays in its form. Until it is in one (a layout built before its
    // window), it is looked for again.
    if (!m_form)
        m_form = formOf(const_cast<Bound*>(this)->widget());
    return m_form;
}

// The parsed form is cached together with the text it came from, so a changed ControlSource is
// parsed again at the next call. "kunden.name" gives the alias "kunden" and the field "NAME"; text
// that matches no form leaves the kind at its default.
const Bound::Source& Bound::source() const
{
    if (m_source.text != ControlSource) {
        m_source = {};
        m_source.text = ControlSource;
        const QStringList p = ControlSource.split(QLatin1Char('.'));
        // Tested first, because an expression after the equals sign may contain dots and would
        // otherwise pass for alias and field.
        if (ControlSource.startsWith(QLatin1Char('='))) {
            m_source.kind = Source::Computed;
            m_source.field = ControlSource.mid(1);
        } else if (ControlSource.startsWith(QLatin1String("goApp."), Qt::CaseInsensitive)) {
            // This branch also catches goApp texts with the wrong number of parts, so "goApp.x"
            // becomes no source at all instead of a field X in a cursor named goApp.
            m_source.kind = p.size() == 3 ? Source::Application : Source::None;
            m_source.alias = p.value(1);
            m_source.field = p.value(2);
        } else if (p.size() == 2) {
            m_source.kind = Source::Field;
            m_source.alias = p[0];
            m_source.field = p[1].toUpper();
        }
    }
    return m_source;
}

// The cursor is looked up at each call and not kept, so callers get the one the session holds now.
// They must expect nullptr: for a source that is no field, and for a control outside a form.
Cursor* Bound::sourceCursor() const
{
    const Source& src = source();
    if (src.kind != Source::Field)
        return nullptr;
    frmmain* f = form();
    return f ? f->session().cursor(src.alias) : nullptr;
}

QString Bound::sourceField() const { return source().kind == Source::Field ? source().field : QString(); }

const FieldDef* Bound::sourceFieldDef() const
{
    Cursor* c = sourceCursor();
    return c ? c->field(sourceField()) : nullptr;
}

// 0 means that no width limit applies: no field behind the control, or a field of another type
// than Text.
int Bound::fieldWidth() const
{
    const FieldDef* f = sourceFieldDef();
    return f && f->type == FieldType::Text ? f->width : 0;
}

bool Bound::numberField() const
{
    const FieldDef* f = sourceFieldDef();
    return f && (f->type == FieldType::Integer || f->type == FieldType::Numeric);
}

// The name the user sees beside the control: the text of the label whose buddy it is, else a
// button's own text. Composite controls set the buddy for this as well as for the keyboard
// shortcut.
QString Bound::caption() const
{
    QWidget* w = const_cast<Bound*>(this)->widget();
    QString text;
    for (QLabel* l : w->window()->findChildren<QLabel*>())
        if (l->buddy() == w) {
            text = l->text();
            break;
        }
    if (text.isEmpty())
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
    // Dropping the ampersand and keeping the character after it also turns a doubled one into a
    // single: "R&&D:" becomes "R&D:" here and "R&D" after the loop below.
    text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));  // mnemonics
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text = text.chopped(1).trimmed();
    return text;
}

// An invalid QVariant stands for "no value": no form, no application object, no cursor or no
// usable source. The showValue() methods must cope with it.
QVariant Bound::sourceValue() const
{
    const Source& src = source();
    switch (src.kind) {
    case Source::Computed: {
        frmmain* f = form();
        return f ? f->computed(src.field) : QVariant();
    }
    case Source::Application:
        return goApp ? goApp->objectValue(src.alias, src.field) : QVariant();
    case Source::Field: {
        Cursor* c = sourceCursor();
        return c ? c->value(src.field) : QVariant();
    }
    case Source::None:
        break;
    }
    return {};
}

QString Bound::userMessage(const Cursor& c, const QString& message) const
{
    // The user reads the field as the screen names it; the internal name goes to the log.
    const QString internal = QRegularExpression::escape(c.alias() + QLatin1Char('.') + sourceField());
    // Case is ignored because source() turns the field name into capitals while a message may
    // spell it differently. The word boundary keeps a name such as K.NR from matching inside
    // K.NR2.
    const QRegularExpression withArticle(QStringLiteral("das Feld %1\\b").arg(internal), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression plain(QStringLiteral("\\b%1\\b").arg(internal), QRegularExpression::CaseInsensitiveOption);
    // Without a caption the wording falls back to "dieses Feld" or "Feld". A message that does not
    // mention the internal name just gets the caption put in front.
    const QString name = caption();
    if (!message.contains(plain))
        return name.isEmpty() ? message : name + QStringLiteral(": ") + message;
    qWarning().noquote() << message;
    QString shown = message;
    // The form with the article has to be replaced first; after the plain replacement the internal
    // name would be gone and this pattern could no longer match.
    shown.replace(withArticle, name.isEmpty() ? QStringLiteral("dieses Feld") : QStringLiteral("das Feld ") + name);
    shown.replace(plain, name.isEmpty() ? QStringLiteral("Feld") : name);
    return shown;
}

// Writes one value into the current record and returns whether the control may regard it as
// settled. A refusal by the cursor is shown to the user and the focus comes back to the control.
bool Bound::store(const QVariant& value)
{
    // While Refresh() fills the control, nothing it triggers may be written back; the call counts
    // as success so that no caller starts a correction.
    if (m_refreshing)
        return true;
    Cursor* c = sourceCursor();
    // No message here: a control without a field source, or with its cursor at the end, simply has
    // nowhere to write. Callers that need to tell this from a refusal check sourceCursor()
    // themselves.
    if (!c || c->eof())
        return false;
    if (c->replace(sourceField(), value))
        return true;
    // The typed text stays in the box, so the user can correct it instead of typing it again.
    Dialogs::warning(widget(), QStringLiteral("Info"), userMessage(*c, c->lastError()));
    widget()->setFocus();
    return false;
}

// Sets the enabled state, then the value. A control without a ControlSource keeps what it shows
// and only has its state updated.
void Bound::Refresh()
{
    QWidget* w = widget();
    Cursor* c = sourceCursor();
    // An explicit cAlias wins over the cursor of the source. If neither exists the empty alias is
    // passed on, and enabledByStatus() takes the selected work area.
    const QString& alias = cAlias.isEmpty() && c ? source().alias : cAlias;
    w->setEnabled(enabledByStatus(form(), nEdStatus, alias));
    if (!ControlSource.isEmpty()) {
        // The flag makes store() ignore calls until the value is in place.
        m_refreshing = true;
        showValue(sourceValue());
        m_refreshing = false;
    }
}

QColor readOnlyBackground() { return QColor(226, 232, 240); }

// Changes only the Disabled colour group: the text keeps the strong colour of an active field and
// the ground turns pale, so a field that just displays stays readable. The look when enabled is
// untouched.
void showAsDisplayOnly(QWidget* input)
{
    QPalette p = input->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, QPalette::Text));
    p.setColor(QPalette::Disabled, QPalette::Base, readOnlyBackground());
    p.setColor(QPalette::Disabled, QPalette::Button, readOnlyBackground());
    input->setPalette(p);
}

// ---------------------------------------------------------------- simple controls

lbl::lbl(const QString& name, const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setObjectName(name);
    nEdStatus = 2;
}

// Replaces Bound::Refresh() so that a label is not disabled along with the record. No refresh flag
// is needed, since a label stores nothing.
void lbl::Refresh()
{
    if (!ControlSource.isEmpty())
        showValue(sourceValue());
}

void lbl::showValue(const QVariant& v) { setText(shownText(v)); }

namespace {
// The text and edit boxes whose text changed since it last matched their value.
QSet<QWidget*>& changedBoxes()
{
    // The set holds bare pointers, so txt and edt take themselves out in their destructors.
    static QSet<QWidget*> boxes;
    return boxes;
}
} // namespace

// Tells whether a box at or below root holds text not yet settled. It looks only at boxes whose
// text has changed, not at the whole widget tree, and drops those that have returned to their
// value.
bool anyBoxEdited(const QObject* root)
{
    // Walks up from the box; root itself counts as under root.
    auto under = [root](const QObject* o) {
        for (; o; o = o->parent())
            if (o == root)
                return true;
        return false;
    };
    bool any = false;
    QSet<QWidget*>& boxes = changedBoxes();
    // The iterator is advanced by hand because erase() already returns the next entry. Boxes
    // outside root stay in the set for a later call with their own root.
    for (auto it = boxes.begin(); it != boxes.end();) {
        if (!under(*it)) {
            ++it;
            continue;
        }
        auto* t = qobject_cast<txt*>(*it);
        auto* e = t ? nullptr : qobject_cast<edt*>(*it);
        if ((t && t->hasEdit()) || (e && e->hasEdit())) {
            any = true;
            ++it;
            continue;
        }
        if (t)
            t->Valid();  // back to its value: a refusal is over
        it = boxes.erase(it);
    }
    return any;
}

txt::txt(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    // The signal also comes when the program sets the text, so the set holds candidates;
    // anyBoxEdited() sorts out the ones without an edit.
    connect(this, &QLineEdit::textChanged, this, [this] { changedBoxes().insert(this); });
    // A box that loses the focus because its page is turned away is checked by the page frame.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (isVisible())
            Valid();
    });
}

// A negative status makes the box a pure display: read-only, skipped by the focus, in the
// display-only colours. The isReadOnly() test lets this happen once, not at each refresh.
void txt::Refresh()
{
    Bound::Refresh();
    if (nEdStatus < 0 && !isReadOnly()) {
        setReadOnly(true);
        setFocusPolicy(Qt::NoFocus);
        if (palette().color(QPalette::Disabled, QPalette::Base) != readOnlyBackground())
            showAsDisplayOnly(this);
    }
}

namespace {

// Empty text passes, which is what lets "12," stand while the decimals are still to come. Only the
// digits 0 to 9 count, not those of other scripts.
bool digitsOnly(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// What a text is for a number mask of `digits` integer digits and `decimals` decimals, read as
// parseGermanNumber reads it: a comma is the decimal sign; a single point with no more digits
// after it than the decimals is a decimal point; else points group thousands in threes.
QValidator::State maskState(QStringView s, int digits, int decimals)
{
    // An empty box is complete, so the user can clear a number.
    if (s.isEmpty())
        return QValidator::Acceptable;
    bool anyDigit = false;
    for (QChar c : s) {
        // A minus sign is refused here as well, so a masked box takes no negative entry from the
        // keyboard.
        if (c != u'.' && c != u',' && (c < u'0' || c > u'9'))
            return QValidator::Invalid;
        anyDigit = anyDigit || c.isDigit();
    }
    // With a comma, the parts before and after it are judged separately. With 3 digits and 2
    // decimals "12,5" passes, while "1234,5" fails on its whole part and "12,555" on its fraction.
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) {
        const QStringView whole = s.left(comma), fraction = s.mid(comma + 1);
        // A second comma ends up in the fraction and fails the digit test. A mask without decimals
        // refuses the comma itself.
        if (decimals == 0 || fraction.size() > decimals || !digitsOnly(fraction))
            return QValidator::Invalid;
        // The whole part is checked again as a number without decimals and must be complete: in
        // "1.23,5" the part "1.23" is unfinished and can no longer be finished, so the text is
        // invalid.
        if (whole.contains(u'.') && maskState(whole, digits, 0) != QValidator::Acceptable)
            return QValidator::Invalid;
        if (whole.count(u'.') == 0 && whole.size() > digits)
            return QValidator::Invalid;
        // A comma alone may stand while typing goes on, but it is not yet a number.
        return anyDigit ? QValidator::Acceptable : QValidator::Intermediate;
    }
    const QList<QStringView> groups = s.split(u'.');
    if (groups.size() == 1)
        return s.size() <= digits ? QValidator::Acceptable : QValidator::Invalid;
    // With 2 decimals "12.5" is read as a decimal here, while "1.234" has three digits after its
    // point and goes on to the check for thousands.
    if (groups.size() == 2 && decimals > 0 && groups[1].size() <= decimals && groups[0].size() <= digits)
        return anyDigit ? QValidator::Acceptable : QValidator::Intermediate;
    // Thousands points: a head of one to three digits without a leading zero, then groups of
    // three, the last one perhaps still being typed.
    const QStringView head = groups.first();
    if (head.isEmpty() || head.size() > 3 || head[0] == u'0')
        return QValidator::Invalid;
    // Only the last group may be short: "1.23" can still become "1.234", but "1.23.4" cannot be
    // mended by typing on.
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() > 3 || (i < groups.size() - 1 && groups[i].size() != 3))
            return QValidator::Invalid;
    // The last group counts as full even while it is typed. With 4 digits and no decimals "12." is
    // refused at once, since 2 + 3 = 5 digits would not fit.
    if (head.size() + 3 * (groups.size() - 1) > digits)
        return QValidator::Invalid;
    return groups.last().size() == 3 ? QValidator::Acceptable : QValidator::Intermediate;
}

// Connects maskState() to Qt's validator interface. The parent given to the constructor owns the
// object.
class NumberMaskValidator : public QValidator {
public:
    NumberMaskValidator(int digits, int decimals, QObject* parent) : QValidator(parent), m_digits(digits), m_decimals(decimals) {}
    State validate(QString& input, int&) const override { return maskState(input, m_digits, m_decimals); }
    // A lone sign without digits means nothing typed.
    void fixup(QString& input) const override
    {
        if (!std::any_of(input.cbegin(), input.cend(), [](QChar c) { return c.isDigit(); }))
            input.clear();
    }

private:
    int m_digits;
    int m_decimals;
};

} // namespace

// Counts the nines on either side of the first point: "999.99" gives 3 digits and 2 decimals,
// "9999" gives 4 and 0. Other characters in the mask have no effect.
void txt::setNumberMask(const QString& mask)
{
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    m_maskDigits = int((point < 0 ? mask : mask.left(point)).count(QLatin1Char('9')));
    m_maskDecimals = point < 0 ? 0 : int(mask.mid(point + 1).count(QLatin1Char('9')));
    setValidator(new NumberMaskValidator(m_maskDigits, m_maskDecimals, this));
}

// Builds the text the key would produce and asks the validator about it. Call it only for a box
// with a number mask, since the validator is used without a check.
bool txt::refusesKey(const QString& typed) const
{
    // Also where the box holds a value beyond its mask: Qt's check lets any typing through then.
    QString next = text();
    int at = cursorPosition();
    // Typing replaces the selection, so it has to go before the new text is judged; otherwise a
    // full box with everything selected would refuse each digit.
    if (hasSelectedText()) {
        at = selectionStart();
        next.remove(at, selectedText().size());
    }
    next.insert(at, typed);
    // An unfinished text passes; only one that no further typing can complete is refused.
    return validator()->validate(next, at) == QValidator::Invalid;
}

// Takes a value from the record as the new reference text and displays it, unless a refused entry
// for the same record is still waiting.
void txt::showValue(const QVariant& v)
{
    const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    // A masked number is shown without thousands points and with the decimals of its mask: 1234.5
    // in "9999.99" appears as "1234,50". m_shown is set even when the refused text stays, so
    // Escape brings back the current value.
    if (numberMasked() && number)
        m_shown = QString::number(v.toDouble(), 'f', m_maskDecimals).replace(QLatin1Char('.'), QLatin1Char(','));
    else
        m_shown = shownText(v);
    // On another record the refusal is void: the old text must not be carried over to it, so the
    // code goes on and shows the stored value.
    if (refused() && currentRecord() == m_refusedRecord)
        return;  // the refused text waits for its correction
    m_refusedText.clear();
    // Typing stops at the field's width, but a longer stored value is shown whole: cutting it
    // on display would write the cut text back when the box is left. The limit and the text
    // are set only when they change (each of them resets the box).
    const int width = fieldWidth();
    // For a width of 10 and a stored text of 14 characters the limit is 14. 32767 is QLineEdit's
    // own default and lifts a limit set earlier.
    const int limit = width > 0 ? std::max<int>(width, int(m_shown.size())) : 32767;
    // The limit has to be raised before the text is set, because QLineEdit cuts text that exceeds
    // it.
    if (maxLength() != limit)
        setMaxLength(limit);
    if (text() != m_shown)
        setText(m_shown);
    // A text longer than its box shows its beginning, not its end, until the user works in it.
    if (!hasFocus() && cursorPosition() != 0)
        setCursorPosition(0);
}

// Serves to tie a refused text to its record; 0 stands for no cursor.
qint64 txt::currentRecord() const
{
    Cursor* c = sourceCursor();
    return c ? c->recno() : 0;
}

// A null m_refusedText means no refusal. As soon as the user changes a character the texts differ,
// and the entry may be tried again.
bool txt::refused() const { return !m_refusedText.isNull() && text() == m_refusedText; }

// Stores the typed text if it differs from what was last shown, and returns false as long as it is
// not accepted. Unchanged, read-only and unbound boxes are valid without a write, so it can be
// called repeatedly at little cost.
bool txt::Valid()
{
    if (text() == m_shown || isReadOnly() || !sourceCursor()) {
        m_refusedText.clear();
        return true;
    }
    // The message box takes the focus, which can lead back here through the focus and editing
    // signals. Without this guard the same text would be stored again and a second message opened.
    if (m_validating)
        return false;  // the message about it is open
    m_validating = true;
    const bool ok = store(text());
    m_validating = false;
    if (ok) {
        // The typed form becomes the reference, so a further call writes nothing. The form the
        // field gave the value appears at the next refresh.
        m_shown = text();
        m_refusedText.clear();
    } else {
        m_refusedText = text();
        // showValue() keeps the refused text only while this record is current.
        m_refusedRecord = currentRecord();
    }
    return ok;
}

// The special cases run in order, Escape, keypad point, number mask, paste and full box, before
// QLineEdit handles the key. Escape is consumed only if there is an edit to undo.
void txt::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && text() != m_shown && !isReadOnly() && sourceCursor()) {
        m_refusedText.clear();
        setText(m_shown);  // the stored value again
        e->accept();
        return;
    }
    // The keypad's point is the decimal comma, in a number box as on a calculator.
    if ((e->modifiers() & Qt::KeypadModifier) && e->text() == QLatin1String(".") && (numberMasked() || numberField())) {
        QKeyEvent comma(e->type(), Qt::Key_Comma, e->modifiers(), QStringLiteral(","), e->isAutoRepeat());
        // The comma goes through this method again, so the mask check applies to it too. It cannot
        // loop, since the new event no longer carries a point; its accepted state is handed back
        // to the original event.
        keyPressEvent(&comma);
        e->setAccepted(comma.isAccepted());
        return;
    }
    // Keys without printable text, such as Backspace and the arrows, are not checked against the
    // mask. A refused key is accepted as an event so that no parent widget acts on it.
    if (numberMasked() && !e->text().isEmpty() && e->text().at(0).isPrint() && refusesKey(e->text())) {
        e->accept();
        return;
    }
    // A width of 0 switches off the hints below, which make no sense in a read-only box.
    const int width = isReadOnly() ? 0 : fieldWidth();
    if (width > 0 && e->matches(QKeySequence::Paste)) {
        // What the paste brings and the room it finds, as QLineEdit counts them.
        QString pasted = QGuiApplication::clipboard()->text();
        pasted.remove(QLatin1Char('\r'));
        pasted.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Selected text will be replaced and so counts as room: with a limit of 10, a text of 8
        // and 3 selected, 5 characters fit, and a paste of 9 reports 4 as not inserted. This must
        // be worked out before QLineEdit changes the text.
        const qsizetype room = maxLength() - (text().size() - selectedText().size());
        QLineEdit::keyPressEvent(e);
        if (pasted.size() > room)
            widthHint(QStringLiteral("höchstens %1 Zeichen: %2 Zeichen wurden nicht eingefügt").arg(width).arg(pasted.size() - std::max<qsizetype>(0, room)));
        return;
    }
    // Typing over a selection replaces it and fits even in a full box, so it gives no hint.
    const bool typing = !e->text().isEmpty() && e->text().at(0).isPrint() && !hasSelectedText();
    if (width > 0 && typing && text().size() >= maxLength()) {
        // The hint appears once per stay in the box; focusOutEvent() resets the flag.
        if (!m_widthHinted)
            widthHint(QStringLiteral("höchstens %1 Zeichen").arg(width));
        m_widthHinted = true;
    }
    QLineEdit::keyPressEvent(e);
}

void txt::widthHint(const QString& hint)
{
    // Said where the user looks, and kept as the box's tooltip.
    setToolTip(hint);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), hint, this);
}

// Marks the box being worked in with the user's field colour, if one is set. focusOutEvent() takes
// it away again.
void txt::focusInEvent(QFocusEvent* e)
{
    if (goApp && goApp->oBenutzer.contains(QStringLiteral("COL_FELD")) && !isReadOnly()) {
        QPalette p = palette();
        p.setColor(QPalette::Base, vfpColor(goApp->oBenutzer.value(QStringLiteral("COL_FELD")).toInt()));
        setPalette(p);
    }
    QLineEdit::focusInEvent(e);
}

// Catches the edits for which QLineEdit sends no editingFinished, such as a number its validator
// calls unfinished. If the base class has already had the text stored, it equals m_shown and
// nothing more happens. Opening a popup does not count as leaving, and a text already refused is
// not tried again.
void txt::focusOutEvent(QFocusEvent* e)
{
    m_widthHinted = false;
    // An empty palette drops the box's own colours, and with them the focus colour, in favour of
    // the inherited ones.
    setPalette(QPalette());
    QLineEdit::focusOutEvent(e);
    // Qt reports a finished edit only for text its validator accepts whole; what is typed is
    // stored on leaving all the same, and the box's followers hear of it.
    if (e->reason() != Qt::PopupFocusReason && text() != m_shown && !refused() && isVisible() && !isReadOnly() && sourceCursor()) {
        // Clears a lone comma or point, so that an empty entry is stored and not a text that is no
        // number.
        if (auto* v = validator()) {
            QString fixed = text();
            v->fixup(fixed);
            if (fixed != text())
                setText(fixed);
        }
        // The value is stored before the signal goes out, so listeners find it in the record. The
        // box's own handler then calls Valid() again, which returns at once because the text
        // matches m_shown.
        if (text() != m_shown && Valid())
            Q_EMIT editingFinished();
    }
}

txt::~txt()
{
    // Disconnected before the removal, so that a late text change cannot put the dying box back
    // into the set.
    disconnect(this, &QLineEdit::textChanged, this, nullptr);
    changedBoxes().remove(this);
}

edt::edt(const QString& name, QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(name);
    // Tab moves on to the next control and is not typed into the text.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { changedBoxes().insert(this); });
}

edt::~edt()
{
    // The document goes after this, and may say its text changed on the way.
    disconnect(this, &QPlainTextEdit::textChanged, this, nullptr);
    changedBoxes().remove(this);
}

void edt::showValue(const QVariant& v)
{
    m_shown = displayText(v.toString());
    setPlainText(m_shown);
}

// Works like txt::Valid() but remembers no refusal: as long as the text differs from the shown
// one, each call tries to store it again.
bool edt::Valid()
{
    if (toPlainText() == m_shown || isReadOnly() || !sourceCursor())
        return true;
    const bool ok = store(toPlainText());
    if (ok)
        m_shown = toPlainText();
    return ok;
}

void edt::focusOutEvent(QFocusEvent* e)
{
    // An edit box has no signal for a finished edit, so leaving it is the moment to store.
    Valid();
    QPlainTextEdit::focusOutEvent(e);
}

chk::chk(const QString& name, const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    setObjectName(name);
    // clicked comes from the user, or from click(), but not from setChecked(), so showing a value
    // or clearing a group does not run the handler again.
    connect(this, &QCheckBox::clicked, this, &chk::onClicked);
}

void chk::showValue(const QVariant& v) { setChecked(v.toBool()); }

// The container a check box belongs to: a chklbl counts as part of its box.
static QWidget* groupContainer(const chk* box)
{
    QWidget* p = box->parentWidget();
    if (qobject_cast<chklbl*>(p))
        p = p->parentWidget();
    return p;
}

// Boxes with the same nGruppenNr other than 0 in one container exclude each other when one is
// ticked. Unticking leaves the others alone, so a group can also have no tick at all.
void chk::onClicked(bool checked)
{
    QList<chk*> cleared;
    // findChildren() also goes into nested containers, hence the comparison of each box's own
    // container: the same number in an inner container is a separate group.
    if (checked && nGruppenNr != 0)
        if (QWidget* container = groupContainer(this))
            for (chk* other : container->findChildren<chk*>())
                if (other != this && other->nGruppenNr == nGruppenNr && groupContainer(other) == container && other->isChecked())
                    cleared << other;
    // The ticked box and the boxes it clears go into their record in one write where they share it.
    Cursor* c = sourceCursor();
    QVariantMap together;
    if (c && !c->eof() && !m_refreshing) {
        together.insert(sourceField(), checked);
        for (chk* other : cleared)
            if (other->sourceCursor() == c)
                together.insert(other->sourceField(), false);
    }
    // The map is filled only if there is a current record to write to.
    if (!together.isEmpty()) {
        // The other boxes are cleared on screen only after the write has succeeded, so on a
        // refusal it is enough to set this box back to its stored value.
        if (!c->replaceAll(together)) {
            Dialogs::warning(this, QStringLiteral("Info"), userMessage(*c, c->lastError()));
            setChecked(sourceValue().toBool());
            return;
        }
        for (chk* other : cleared) {
            other->setChecked(false);
            // A box bound to another cursor was not part of the common write and stores its own
            // change.
            if (other->sourceCursor() != c)
                other->store(false);
        }
        return;
    }
    for (chk* other : cleared) {
        other->setChecked(false);
        other->store(false);
    }
    // If the write fails the tick returns to the stored value. A box without a cursor keeps it, so
    // unbound boxes work as plain switches.
    if (!store(checked) && sourceCursor())
        setChecked(sourceValue().toBool());
}

cbo::cbo(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    // activated reports a choice by the user and not setCurrentIndex(), so showing a value writes
    // nothing.
    connect(this, &QComboBox::activated, this, [this](int i) { store(itemValue(i)); });
}

void cbo::changeEvent(QEvent* e)
{
    // Qt's combo makes its whole popup list on every font change; a placed combo only repaints.
    if (m_placed && e->type() == QEvent::FontChange) {
        // Calls QWidget directly and skips QComboBox on purpose; showPopup() hands the font to the
        // list later, when it is really needed.
        QWidget::changeEvent(e);
        return;
    }
    QComboBox::changeEvent(e);
}

void cbo::showPopup()
{
    if (m_placed)
        view()->window()->setFont(font());
    QComboBox::showPopup();
}

// The value a list entry stands for: its item data if there is some, else its text. For a number
// field the text is read as a German number, so "1,5" gives 1.5 and a blank entry gives 0.
QVariant cbo::itemValue(int index) const
{
    const QVariant data = itemData(index);
    if (data.isValid())
        return data;
    if (!numberField())
        return itemText(index);
    const QString t = itemText(index).trimmed();
    if (t.isEmpty())
        return 0;
    double d = 0;
    return parseGermanNumber(t, d) ? QVariant(d) : QVariant(t);  // no number: the field refuses it and says why
}

void cbo::showValue(const QVariant& v)
{
    // A stored value missing from the list is shown as it is, without joining the list;
    // only a real choice writes.
    const bool number = numberField();
    int i = -1;
    for (int k = 0; k < count() && i < 0; ++k) {
        // Numbers are compared with a small tolerance, so that 0.1 from the field matches "0,1"
        // from the list; an entry that is no number cannot match. The first match wins.
        const QVariant item = itemValue(k);
        bool ok = true;
        if (number ? std::abs(item.toDouble(&ok) - v.toDouble()) < 1e-9 && ok : item.toString() == v.toString())
            i = k;
    }
    // With no entry chosen the combo shows its placeholder, which makes the missing value visible.
    setPlaceholderText(i >= 0 ? QString() : number ? german().toString(v.toDouble()) : v.toString());
    setCurrentIndex(i);
}

spn::spn(const QString& name, QWidget* parent) : QDoubleSpinBox(parent)
{
    setObjectName(name);
    connect(this, &QDoubleSpinBox::editingFinished, this, [this] { store(value()); });
}

// Arrow keys, wheel and buttons all come through here, so each step is stored at once and not only
// when the box is left.
void spn::stepBy(int steps)
{
    QDoubleSpinBox::stepBy(steps);
    store(value());
}

// Only the value: range, step and decimals stay as the caller set them.
void spn::showValue(const QVariant& v) { setValue(v.toDouble()); }

cmd::cmd(const QString& name, const QString& caption, const QString& picture, QWidget* parent) : QPushButton(caption, parent)
{
    setObjectName(name);
    setPicture(picture);
}

void cmd::setPicture(const QString& picture)
{
    m_picture = picture;
    updateIcon();
}

// An empty name leaves the present icon in place.
void cmd::updateIcon()
{
    if (!m_picture.isEmpty())
        setIcon(pictureIcon(m_picture));
}

void cmd::Refresh() { setEnabled(enabledByStatus(this, nEdStatus, cAlias)); }

// 1 puts the picture above the caption, 7 to its right, any other value to its left. sizeHint()
// and paintEvent() both go by this and have to be changed together.
void cmd::setPicturePosition(int position)
{
    m_picturePosition = position;
    updateGeometry();
    update();
}

void cmd::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    updateGeometry();
    update();
}

namespace {
constexpr int kGap = 4;  // between picture and caption
}

// Measures picture and caption in the chosen arrangement and lets the style add its frame. A
// picture of 16 by 16 and a caption of 40 by 14 need 60 by 16 side by side, or 40 by 34 with the
// picture on top.
QSize cmd::sizeHint() const
{
    if (!ownLook())
        return QPushButton::sizeHint();
    const QFontMetrics fm(font());
    const QSize pic = icon().isNull() ? QSize() : iconSize();
    // A wrapping caption is held to about ten average characters, so that it grows in height
    // instead of width; a shorter one keeps its own width.
    const int textWidth = m_wordWrap ? std::min(fm.horizontalAdvance(text()), 10 * fm.averageCharWidth()) : fm.horizontalAdvance(text());
    // The height of 1000 is only room for the wrapped lines; the result is the space they really
    // take.
    const QRect textRect = fm.boundingRect(QRect(0, 0, std::max(1, textWidth), 1000), Qt::AlignCenter | (m_wordWrap ? Qt::TextWordWrap : 0), text());
    QSize content = m_picturePosition == 1 ? QSize(std::max(pic.width(), textRect.width()), pic.height() + kGap + textRect.height())
                                           : QSize(pic.width() + kGap + textRect.width(), std::max(pic.height(), textRect.height()));
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->sizeFromContents(QStyle::CT_PushButton, &opt, content, this);
}

void cmd::paintEvent(QPaintEvent* e)
{
    if (!ownLook()) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // Text and icon are taken out of the option so that the style draws the bare button; both are
    // painted below at the wanted place.
    opt.text.clear();
    opt.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    const QPixmap pic = icon().isNull() ? QPixmap() : icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // On a high-resolution display the pixmap has more pixels than the space it covers, so the
    // layout uses its logical size.
    const QSize picSize = pic.isNull() ? QSize() : pic.deviceIndependentSize().toSize();
    // The caption starts with the whole area and gives up the strip taken by the picture, plus the
    // gap if there is a picture.
    QRect picRect, textRect = area;
    if (m_picturePosition == 1) {
        picRect = QRect(QPoint(area.center().x() - picSize.width() / 2, area.top()), picSize);
        textRect.setTop(area.top() + picSize.height() + (pic.isNull() ? 0 : kGap));
    } else if (m_picturePosition == 7) {
        picRect = QRect(QPoint(area.right() - picSize.width(), area.center().y() - picSize.height() / 2), picSize);
        textRect.setRight(area.right() - picSize.width() - (pic.isNull() ? 0 : kGap));
    } else {
        picRect = QRect(QPoint(area.left(), area.center().y() - picSize.height() / 2), picSize);
        textRect.setLeft(area.left() + picSize.width() + (pic.isNull() ? 0 : kGap));
    }
    if (!pic.isNull())
        p.drawPixmap(picRect, pic);
    style()->drawItemText(&p, textRect, Qt::AlignCenter | (m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine), palette(), isEnabled(),
                          caption, QPalette::ButtonText);
}

img::img(const QString& name, const QString& picture, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setPicture(picture);
}

void img::setPicture(const QString& picture, bool stretch)
{
    setPixmap(picturePixmap(picture));
    setScaledContents(stretch);
}

con::con(const QString& name, QWidget* parent) : QFrame(parent) { setObjectName(name); }

void con::setGradient(int from, int to)
{
    lGradient = true;
    nGradientFrom = from;
    nGradientTo = to;
    update();
}

void con::paintEvent(QPaintEvent* e)
{
    if (lGradient) {
        // White (the start colour) at the top, the window family's colour at the bottom, inside
        // the border; displays with fewer than 10 bits per pixel get the plain start colour.
        QPainter p(this);
        // Twice the frame width on each side: with a frame of 1 the fill starts 2 pixels in.
        const int border = 2 * frameWidth();
        const QRect inner = rect().adjusted(border, border, -border, -border);
        const QScreen* screen = this->screen();
        if (nGradientFrom == nGradientTo || (screen && screen->depth() < 10)) {
            p.fillRect(inner, vfpColor(nGradientFrom));
        } else {
            QLinearGradient g(0, inner.top(), 0, inner.bottom());
            g.setColorAt(0, vfpColor(nGradientFrom));
            g.setColorAt(1, vfpColor(nGradientTo));
            p.fillRect(inner, g);
        }
    }
    // The frame is drawn last, over the fill.
    QFrame::paintEvent(e);
}

shp::shp(const QString& name, const QString& caption, QWidget* parent) : QGroupBox(caption, parent) { setObjectName(name); }

// With ownLayout false the two parts are created but not arranged, and the caller has to place
// them.
txtlbl::txtlbl(const QString& name, const QString& caption, const QString& source, QWidget* parent, bool ownLayout)
    : con(name, parent)
{
    Lbl1 = new lbl(QStringLiteral("Lbl1"), caption, this);
    Txt1 = new txt(QStringLiteral("Txt1"), this);
    Txt1->ControlSource = source;
    // The buddy also gives Bound::caption() the field name for messages.
    Lbl1->setBuddy(Txt1);
    if (!ownLayout)
        return;
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Lbl1->setMinimumWidth(110);
    l->addWidget(Lbl1);
    l->addWidget(Txt1, 1);
}

txtlblcmd::txtlblcmd(const QString& name, const QString& caption, const QString& source, const QString& picture, QWidget* parent)
    : txtlbl(name, caption, source, parent)
{
    Cmd1 = new cmd(QStringLiteral("Cmd1"), {}, picture, this);
    Cmd1->setFixedWidth(28);
    // The cast rests on the base constructor having built its QHBoxLayout, so txtlbl must be
    // called with its own layout.
    static_cast<QHBoxLayout*>(layout())->addWidget(Cmd1);
}

chklbl::chklbl(const QString& name, const QString& caption, const QString& source, QWidget* parent, bool ownLayout)
    : con(name, parent)
{
    // The box itself has no text. Its name for messages comes from Lbl1 through the buddy set
    // below.
    Chk1 = new chk(QStringLiteral("Chk1"), {}, this);
    Chk1->ControlSource = source;
    Lbl1 = new lbl(QStringLiteral("Lbl1"), caption, this);
    Lbl1->setBuddy(Chk1);
    if (!ownLayout)
        return;
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Chk1);
    l->addWidget(Lbl1, 1);
}

cbolbl::cbolbl(const QString& name, const QString& caption, const QString& source, QWidget* parent, bool ownLayout)
    : con(name, parent)
{
    Lbl1 = new lbl(QStringLiteral("Lbl1"), caption, this);
    Cbo1 = new cbo(QStringLiteral("Cbo1"), this);
    Cbo1->ControlSource = source;
    Lbl1->setBuddy(Cbo1);
    if (!ownLayout)
        return;
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Lbl1->setMinimumWidth(110);
    l->addWidget(Lbl1);
    l->addWidget(Cbo1, 1);
}

MyOption::MyOption(const QString& name, const QString& caption, QWidget* parent) : QRadioButton(caption, parent)
{
    setObjectName(name);
    if (goApp && goApp->oBenutzer.contains(QStringLiteral("COL_FELD"))) {
        QPalette p = palette();
        p.setColor(QPalette::Button, vfpColor(goApp->oBenutzer.value(QStringLiteral("COL_FELD")).toInt()));
        setPalette(p);
    }
}

// The options are numbered from 1 in the order of the captions, and this number is the stored
// value. Reordering the captions therefore changes what existing records mean.
opg::opg(const QString& name, const QStringList& captions, QWidget* parent, bool horizontal, bool ownLayout)
    : QFrame(parent)
{
    setObjectName(name);
    QBoxLayout* l = !ownLayout ? nullptr : horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    if (l)
        l->setContentsMargins(0, 0, 0, 0);
    m_group.setExclusive(true);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new MyOption(QStringLiteral("MyOption%1").arg(i + 1), captions[i], this);
        m_group.addButton(b, i + 1);
        m_buttons << b;
        if (l)
            l->addWidget(b);
    }
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int id) { store(id); });
}

// QButtonGroup reports -1 when nothing is chosen; the field gets 0 for that.
int opg::value() const { return std::max(0, m_group.checkedId()); }

void opg::showValue(const QVariant& v)
{
    const int id = v.toInt();
    if (QAbstractButton* b = m_group.button(id)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = m_group.checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment. This path is taken for 0 and for numbers without an option.
        m_group.setExclusive(false);
        c->setChecked(false);
        m_group.setExclusive(true);
    }
}

opglbl::opglbl(const QString& name, const QString& caption, const QStringList& options, const QString& source, QWidget* parent)
    : con(name, parent)
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Lbl1 = new lbl(QStringLiteral("Lbl1"), caption, this);
    Opg1 = new opg(QStringLiteral("Opg1"), options, this, true);
    Opg1->ControlSource = source;
    Lbl1->setBuddy(Opg1);
    l->addWidget(Lbl1);
    l->addWidget(Opg1, 1);
}

lst::lst(const QString& name, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(name);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Otherwise the last column would be stretched and lose the width given to setColumnWidths().
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { Q_EMIT DblClick(); });
}

void lst::setColumnWidths(const QList<int>& widths)
{
    // The count comes first, because a width can only be set on a column that exists.
    setColumnCount(int(widths.size()));
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
}

void lst::AddListItem(const QStringList& texts, qint64 itemId)
{
    auto* item = new QTreeWidgetItem(texts);
    // The id travels hidden in the first column, where ItemId() reads it back.
    item->setData(0, Qt::UserRole, itemId);
    addTopLevelItem(item);
}

QString lst::List(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

// A row that does not exist gives 0, so 0 as an item's own id could not be told from it.
qint64 lst::ItemId(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

// Goes by the selection and not by the current item, so it is -1 after setListIndex() has cleared
// the selection.
int lst::ListIndex() const
{
    const QList<QTreeWidgetItem*> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : indexOfTopLevelItem(chosen.first());
}

// A row outside the list, such as -1, removes the selection.
void lst::setListIndex(int row)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        setCurrentItem(item);
    else
        clearSelection();
}

connav::connav(const QString& name, QWidget* parent) : con(name, parent)
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    cmdPrior = new cmdnav(QStringLiteral("cmdPrior"), {}, QStringLiteral("prior.png"), this);
    cmdNext = new cmdnav(QStringLiteral("cmdNext"), {}, QStringLiteral("next.png"), this);
    cmdPrior->setToolTip(QStringLiteral("Voriger Datensatz"));
    cmdNext->setToolTip(QStringLiteral("Nächster Datensatz"));
    l->addWidget(cmdPrior);
    l->addWidget(cmdNext);
    l->addStretch();
    connect(cmdPrior, &QPushButton::clicked, this, [this] { move(-1); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { move(1); });
}

// Positions count from 0: with 3 rows and position 2 the test 2 < 2 fails and the next button is
// off. Without rows both are off.
void connav::Refresh()
{
    frmmain* f = formOf(this);
    Cursor* c = f ? f->session().cursor(cAlias.isEmpty() ? f->session().selectedAlias() : cAlias) : nullptr;
    const bool any = c && !c->eof();
    cmdPrior->setEnabled(any && c->position() > 0);
    cmdNext->setEnabled(any && c->position() < c->rowCount() - 1);
}

void connav::move(int step)
{
    frmmain* f = formOf(this);
    Cursor* c = f ? f->session().cursor(cAlias.isEmpty() ? f->session().selectedAlias() : cAlias) : nullptr;
    if (!c)
        return;
    c->skip(step);
    // Stepping past the last row leaves the cursor at its end with no record; this brings it back
    // to the last one.
    if (c->eof())
        c->goBottom();
    // The other controls still show the old record until the form is refreshed.
    f->Refresh();
    if (!cNextControl.isEmpty())
        if (QWidget* w = f->findChild<QWidget*>(cNextControl))
            w->setFocus();
}

// Checking means storing: pending entries below root are written on the way. The search stops at
// the first refused box and leaves the later ones untried; nullptr means that none was refused.
txt* refusedEdit(QWidget* root)
{
    for (txt* t : root->findChildren<txt*>())
        if (!t->Valid())
            return t;
    return nullptr;
}

void refreshControls(QWidget* root)
{
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Bound is a second base beside the Qt class and is reached from the widget pointer by
        // dynamic_cast.
        if (auto* b = dynamic_cast<Bound*>(w))
            b->Refresh();
        else if (auto* c = qobject_cast<cmd*>(w)) {
            // The arrows of a connav are left out, since cmd::Refresh() would enable them by
            // status and undo what connav::Refresh() set by position.
            if (!qobject_cast<cmdnav*>(c))
                c->Refresh();
        } else if (auto* n = qobject_cast<connav*>(w))
            n->Refresh();
    }
}

} // namespace talvika
