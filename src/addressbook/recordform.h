#pragma once
// What the customer, partner and installer forms share: the page frame with its
// grid page, the name line, "Neuanlage" and "Löschen", and the record-picker protocol.
//
// Picker protocol: the caller hands a parameter object with one key property (RECNO or
// IN_KNUEPF, 0 = none). The form opens modally on the record with that key, offers
// "Übernehmen", and every way of closing hands the object back; only "Übernehmen"
// changes its key, after the form has stored its edits, so a record made in the
// picker exists when the caller looks it up.

#include "frmmain.h"
#include "grid.h"

#include <QVariantMap>

class QGridLayout;

namespace talvika {

class RecordForm : public frmmain {
    Q_OBJECT
public:
    struct Setup {
        QString name;        // stored form name
        QString table;       // main table
        QString order;       // tag the table is opened in
        QString keyField;    // the key the picker hands back
        QString keyTag;      // tag the picker looks the key up by
        QString pickerWhat;  // "einen Kunden", "einen NB", "einen Installateur"
        int pickerPages = 0; // pages kept in picker mode
    };
    RecordForm(const Setup& setup, const QVariantMap* param, QWidget* parent = nullptr);

    bool isPicker() const { return m_picker; }
    pgf* pgfMain;
    lbl* lblSelect;
    grd* grdMain = nullptr;

    Cursor* table() const;
    // Picker set-up: the record with the passed key, the page cut, "Übernehmen".
    void Execute() override;
    void selectClicked() override;
    // The page that shows a record's details; the grid's double click and Enter open it.
    virtual void ActivatePage2();
    // Page 2 of forms with a street look-up: its activation selects the table and refreshes only
    // while lActivate is true, so the activation after the street picker keeps the typed texts.
    bool lActivate = true;
    void showGuardedPage2();
    void activateGuardedPage2();
    // Deletion after the question; the pointer moves to the next record, past the end to the last.
    void deleteCurrent(const QString& question);
    // Appends a record with its key from the key service and the given values.
    bool appendRecord(const QVariantMap& values, int key = 0);  // key 0: a new one from NeueNr
    // Caption of a notes page red while the notes field holds text.
    void ColorBemerkung(int pageIndex, const QString& field);
    void Refresh() override;

    // Opens a record form as a picker and returns the parameter object it hands back.
    static QVariantMap pick(RecordForm* form, QWidget* parent = nullptr);

protected:
    // A display-only name line for a page; text is computed by the form.
    txt* addNameLine(QWidget* page, QLayout* layout);
    // A details page: a grid whose first two rows hold the hint and the name line.
    QGridLayout* detailPage(MyPage* page, const QString& hint);
    void setupGridPage(MyPage* page, const QString& frameTitle, const QString& hint, const QStringList& fields,
                       const QStringList& headers, const QStringList& tags);
    virtual QString nameLine() const = 0;
    // The name lines show what is typed into these boxes at once, before it is stored.
    void nameFollows(std::initializer_list<txtlbl*> boxes);
    // The notes page: frame "Bemerkung", hint, name line, an edit box on ANMERKUNG and the
    // navigator; its caption turns red while there are notes, also while they are typed.
    edt* addNotesPage(MyPage* page, const QString& hint);
    QList<txt*> m_nameLines;
    Setup m_setup;

private:
    bool m_picker = false;
    int m_notesPage = -1;
};

} // namespace talvika
