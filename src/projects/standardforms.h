#pragma once
// The standard paperwork of a project (page 6 of the project form): the registration and
// commissioning forms (INDI records -2 and -3), the older registration sheet on the main FM
// record (FM_TYP 1) and the eight data sheets on their own FM records (FM_TYP 10+n), found
// by the KOMBI key. Rule: a missing record is found or stored at once in one short write
// transaction, so two workstations end up on the same row; entries then go through the
// caller's buffer. Rows taken over twice are kept: the first found is the one used.

#include "controls.h"

namespace talvika {

class DataSession;
class frmmain;

namespace standardforms {

// Project key in ten digits, then the type in two: the KOMBI key of an FM record.
QString kombiKey(qint64 project, int fmType);
// The flag of data sheet n in the main record: CHECK16 to CHECK23.
QString sheetFlag(int n);
// The window header of data sheet n (1 to 8), empty for any other number.
QString sheetTitle(int n);

// The first stored record of a table matching all values, or a new one stored at once with
// the key from the key counter (Database::findOrStore); 0 and a German error on failure.
qint64 findOrStore(DataSession& s, const QString& table, const QVariantMap& match, QString* error);

// Puts FM on the project's record of the type (1 the main record, 10+n sheet n), stored
// first when missing. Nothing is made for project 0. False with a German error.
bool positionFm(DataSession& s, qint64 project, int fmType, QString* error);
// Whether FM stands on the project's record of that type already.
bool fmOn(DataSession& s, qint64 project, int fmType);
// Puts INDI on the project's record of the standard form (-2 or -3), stored first when missing.
bool positionIndi(DataSession& s, qint64 project, int idForm, QString* error);

// "Bearbeiten" of a standard form (-2 registration, -3 commissioning): its tick set as a
// pending entry of the main record, its INDI record found or stored, its window opened.
bool editStandardForm(frmmain* form, int idForm);
// The older registration sheet's window on the main record.
bool editOlderSheet(frmmain* form);

// Opens data sheet n in its modal window on the project: the flag set in the main record,
// the sheet's record found or made, FM back on the main record and alias selected afterwards.
// False (after a message) when nothing opened.
bool editDataSheet(frmmain* form, int n, const QString& alias);

// The form-set run: the ticked standard forms after their printer dialogs, then the ticked
// data sheets that have their records. Preview and "more follows" count only what prints.
void printFormSet(frmmain* form);
// The older sheet after one printer dialog, then the ticked data sheets with its copies and preview.
void printOlderSheet(frmmain* form);

} // namespace standardforms

// "Bearbeiten" of one data sheet: nDatenblatt is the sheet (1 to 8); the cAlias of the page
// holding it names the table selected again afterwards.
class cmddatenblatt : public cmd {
    Q_OBJECT
public:
    cmddatenblatt(const QString& name, int nDatenblatt, QWidget* parent = nullptr);
    int nDatenblatt = 0;
    void Click();
};

// A tile with a gradient background, a label, a picture and a borderless shape; it looks
// sunken while a mouse button is held on it (or on its shape) and raised again on release.
// It has no click action of its own.
class contbr : public con {
    Q_OBJECT
public:
    explicit contbr(const QString& name, QWidget* parent = nullptr);
    lbl* Label1;
    img* Image1;
    QFrame* Shape1;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void press(bool down);
};

} // namespace talvika
