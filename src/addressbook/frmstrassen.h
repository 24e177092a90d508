#pragma once
// The street picker: offers the known combinations of street, postcode and town
// from the caller's cursor Ans_Strassen; its reply is "1;street;postcode;town", or
// empty when it was closed any other way. It opens while the user types: a key that is not
// for it (a letter, digit, blank, Tab, Backspace) closes it, and that key and every key
// typed until the caller has taken the reply are kept for the street field, so nothing
// typed is lost or lands before the street.

#include "frmmain.h"
#include "grid.h"

#include <functional>

namespace talvika {

class frmStrassen : public frmmain {
    Q_OBJECT
public:
    explicit frmStrassen(DataSession& callerSession, QWidget* parent = nullptr);
    grd* lstStrassen;
    txt* txtStrasse;
    txt* txtPlz;
    txt* txtOrt;
    void selectClicked() override;
    QString reply() const { return oReturn.toString(); }

    struct TypedKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    // The keys meant for the street field, in their order.
    QList<TypedKey> typedOn() const { return m_typed; }
    // Sends them on as if typed there: the first into the field, each next one wherever the
    // focus is then (a Tab moves on to the postcode); meanwhile no look-up opens a picker.
    static void retype(QWidget* field, const QList<TypedKey>& keys);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    static bool forTheField(const QKeyEvent* e);
    QList<TypedKey> m_typed;
    bool m_handingOn = false;  // closing: every key from now on is the field's
};

// The look-up behind a street field: with exactly four characters typed, the streets of
// both tables that begin with them; opens the picker when there are any. Returns the reply.
struct StreetLookup {
    QString ownTable, ownStreet, ownPostcode, ownTown;    // the caller's table and its fields
    QString otherTable, otherStreet, otherPostcode, otherTown;
    // Builds Ans_Strassen in the session; false when nothing matches, or while keys typed
    // during a picker are typed on.
    static bool build(DataSession& s, const StreetLookup& l, const QString& text, qint64 ownKey);
    // The whole look-up for a form: builds the list, opens the picker inside the form's net with
    // lActivate false meanwhile, and returns the taken street, postcode and town (empty when none).
    // Keys already on their way reach the field before the picker blocks the form; when any came,
    // the picker stays shut (a look-up queued by them decides anew).
    // The keys typed on while the picker was up come back in typedOn, for the caller to type
    // them on into its street field once it has filled in the choice.
    static QStringList run(frmmain* form, const StreetLookup& l, const QString& text, qint64 ownKey, bool& lActivate,
                           QList<frmStrassen::TypedKey>* typedOn = nullptr);
    // Watches a street field's typing: a change to exactly four characters runs lookUp once the
    // keys typed before it are in the field, and only if the field holds four characters then;
    // typed without a pause, a street opens no picker and loses no key.
    static void watch(QLineEdit* field, QObject* context, std::function<void(const QString&)> lookUp);
};

} // namespace talvika
