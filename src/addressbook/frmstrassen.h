#pragma once
// The street picker: offers the known combinations of street, postcode and town
// from the caller's cursor Ans_Strassen; its reply is "1;street;postcode;town", or
// empty when it was closed any other way.

#include "frmmain.h"
#include "grid.h"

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

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

// The look-up behind a street field: with exactly four characters typed, the streets of
// both tables that begin with them; opens the picker when there are any. Returns the reply.
struct StreetLookup {
    QString ownTable, ownStreet, ownPostcode, ownTown;    // the caller's table and its fields
    QString otherTable, otherStreet, otherPostcode, otherTown;
    // Builds Ans_Strassen in the session; false when nothing matches.
    static bool build(DataSession& s, const StreetLookup& l, const QString& text, qint64 ownKey);
    // The whole look-up for a form: builds the list, opens the picker inside the form's net with
    // lActivate false meanwhile, and returns the taken street, postcode and town (empty when none).
    static QStringList run(frmmain* form, const StreetLookup& l, const QString& text, qint64 ownKey, bool& lActivate);
};

} // namespace talvika
