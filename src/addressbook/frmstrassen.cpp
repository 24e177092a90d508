#include "frmstrassen.h"
#include "textfunctions.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace talvika {

namespace {
// Keys typed while a picker was up are being typed on: they are what the user typed before,
// so they open no picker again.
bool g_retyping = false;
// Keys already on their way are being let through before a picker opens.
bool g_draining = false;

// Counts the keys that reach one window.
class KeyCounter : public QObject {
public:
    explicit KeyCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && o->isWidgetType() && static_cast<QWidget*>(o)->window() == m_window)
            ++count;
        return false;
    }

private:
    QWidget* m_window;
};

// Lets the keys that came while the list was built reach the field before a picker blocks the
// window: once it is shown, a key still meant for the form would be dropped. True when one came,
// so the four characters the look-up was for are no longer what the field holds.
bool keysCameMeanwhile(QWidget* form)
{
    KeyCounter counter(form->window());
    g_draining = true;
    QCoreApplication::processEvents();
    g_draining = false;
    return counter.count > 0;
}
} // namespace

frmStrassen::frmStrassen(DataSession& callerSession, QWidget* parent) : frmmain(QStringLiteral("frmStrassen"), &callerSession, parent)
{
    setHeader(QStringLiteral("Adresse auswählen"), QStringLiteral("profil.png"), 0xE6E6D2);
    oReturn = QString();
    session().select(QStringLiteral("Ans_Strassen"));
    lstStrassen = new grd(QStringLiteral("lstStrassen"), body());
    lstStrassen->bind(session().cursor(QStringLiteral("Ans_Strassen")), {QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT")});
    lstStrassen->setHeaderCaption(0, QStringLiteral("Straße"));
    lstStrassen->setHeaderCaption(1, QStringLiteral("PLZ"));
    lstStrassen->setHeaderCaption(2, QStringLiteral("Ort"));
    lstStrassen->setColumnWidth(0, 180);
    lstStrassen->setColumnWidth(1, 50);
    lstStrassen->setColumnWidth(2, 150);
    lstStrassen->cDblClickButton = [this] { selectClicked(); };
    bodyLayout()->addWidget(lstStrassen, 1);
    auto* row = new QHBoxLayout;
    txtStrasse = new txt(QStringLiteral("txtStrasse"), body());
    txtPlz = new txt(QStringLiteral("txtPlz"), body());
    txtOrt = new txt(QStringLiteral("txtOrt"), body());
    const QStringList fields{QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT")};
    int i = 0;
    for (txt* t : {txtStrasse, txtPlz, txtOrt}) {
        t->ControlSource = QStringLiteral("Ans_Strassen.") + fields[i++];
        t->nEdStatus = -1;
        row->addWidget(t, t == txtPlz ? 0 : 1);
    }
    bodyLayout()->addLayout(row);
    cmdSelect->show();
    cmdSelect->nEdStatus = 2;
    cmdExit->setText(QStringLiteral("Abbrechen"));
    connect(session().cursor(QStringLiteral("Ans_Strassen")), &Cursor::moved, this, [this] { Refresh(); });
    resize(460, 360);
    // Keys are looked at before any part of the picker gets them, wherever its focus is.
    qApp->installEventFilter(this);
    connect(this, &frmmain::released, this, [this] { m_handingOn = true; });
}

bool frmStrassen::forTheField(const QKeyEvent* e)
{
    // Alt or Ctrl alone are the picker's shortcuts; both together are AltGr, which types ("@").
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m && m != (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const int key = e->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Backspace)
        return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

void frmStrassen::retype(QWidget* field, const QList<TypedKey>& keys)
{
    if (keys.isEmpty() || !field)
        return;
    QWidget* window = field->window();
    if (window->focusWidget() != field)
        field->setFocus();
    const bool outer = !g_retyping;
    g_retyping = true;
    for (const TypedKey& k : keys) {
        QWidget* target = window->focusWidget() ? window->focusWidget() : field;
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
        QApplication::sendEvent(target, &release);
    }
    if (outer)
        g_retyping = false;
}

void frmStrassen::showEvent(QShowEvent* e)
{
    frmmain::showEvent(e);
    lstStrassen->setFocus();
    if (Cursor* c = session().cursor(QStringLiteral("Ans_Strassen")))
        c->goTop();
}

bool frmStrassen::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || !o->isWidgetType())
        return frmmain::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Once the picker closes, every key is kept, wherever it lands, until the caller has
    // filled in the street and types them on: none overtakes another or the street.
    if (m_handingOn) {
        m_typed.append({k->key(), k->modifiers(), k->text()});
        return true;
    }
    if (!hostWindow() || static_cast<QWidget*>(o)->window() != hostWindow())
        return frmmain::eventFilter(o, e);
    if (forTheField(k)) {
        m_typed.append({k->key(), k->modifiers(), k->text()});
        exitClicked();
        return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_PageDown) {
        selectClicked();
        return true;
    }
    return frmmain::eventFilter(o, e);
}

void frmStrassen::selectClicked()
{
    Cursor* c = session().cursor(QStringLiteral("Ans_Strassen"));
    if (c && !c->eof())
        oReturn = QStringLiteral("1;%1;%2;%3")
                      .arg(c->value(QStringLiteral("STRASSE")).toString().trimmed(), c->value(QStringLiteral("PLZ_ORT")).toString().trimmed(),
                           c->value(QStringLiteral("ORT")).toString().trimmed());
    Release();
}

bool StreetLookup::build(DataSession& s, const StreetLookup& l, const QString& text, qint64 ownKey)
{
    if (g_retyping)
        return false;
    const QString search = upperKeepSharpS(text.trimmed());
    // The search text is a bound parameter compared as a prefix: % _ and quotes mean nothing.
    const QString sql = QStringLiteral(
                            "SELECT STRASSE, PLZ_ORT, ORT FROM ("
                            " SELECT STRNODIGIT(%1) AS STRASSE, %2 AS PLZ_ORT, %3 AS ORT FROM %4"
                            "  WHERE substr(UPPERDE(%1), 1, ?1) = ?2 AND RECNO <> ?3"
                            " UNION"
                            " SELECT STRNODIGIT(%5), %6, %7 FROM %8 WHERE substr(UPPERDE(%5), 1, ?1) = ?2"
                            ") ORDER BY UPPERDE(STRASSE), PLZ_ORT, UPPERDE(ORT)")
                            .arg(l.ownStreet, l.ownPostcode, l.ownTown, l.ownTable, l.otherStreet, l.otherPostcode, l.otherTown, l.otherTable);
    Cursor* c = s.query(QStringLiteral("Ans_Strassen"), sql, {int(search.size()), search, ownKey});
    return c && c->rowCount() > 0;
}

void StreetLookup::watch(QLineEdit* field, QObject* context, std::function<void(const QString&)> lookUp)
{
    // Queued behind the keys that are already on their way, so they reach the field first; while
    // those are let through before a picker, it waits behind them once more.
    auto queue = std::make_shared<std::function<void()>>();
    *queue = [field = QPointer<QLineEdit>(field), context, lookUp, weak = std::weak_ptr<std::function<void()>>(queue)] {
        QMetaObject::invokeMethod(context, [field, lookUp, weak] {
            if (g_draining) {
                if (auto again = weak.lock())
                    (*again)();
                return;
            }
            if (field && field->text().trimmed().size() == 4)
                lookUp(field->text());
        }, Qt::QueuedConnection);
    };
    QObject::connect(field, &QLineEdit::textEdited, context, [queue](const QString& text) {
        if (text.trimmed().size() == 4)
            (*queue)();
    });
}

QStringList StreetLookup::run(frmmain* form, const StreetLookup& l, const QString& text, qint64 ownKey, bool& lActivate,
                              QList<frmStrassen::TypedKey>* typedOn)
{
    if (text.trimmed().size() != 4)
        return {};
    DataSession& s = form->session();
    const QString selected = s.selectedAlias();
    QStringList taken;
    if (build(s, l, text, ownKey) && !keysCameMeanwhile(form)) {
        lActivate = false;
        QString reply;
        {
            NetGuard net(form);
            auto* picker = new frmStrassen(s);
            picker->exec(form);
            reply = picker->reply();
            if (typedOn)
                *typedOn = picker->typedOn();
            delete picker;
        }
        const QStringList parts = reply.split(QLatin1Char(';'));
        if (parts.value(0) == QLatin1String("1"))
            taken = {parts.value(1), parts.value(2), parts.value(3)};
        lActivate = true;
    }
    s.close(QStringLiteral("Ans_Strassen"));
    if (!selected.isEmpty() && s.isOpen(selected))
        s.select(selected);
    return taken;
}

} // namespace talvika
