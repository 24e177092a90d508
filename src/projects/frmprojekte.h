#pragma once
// The project form: one project per installation site with its site, landowner, customer,
// grid operator, time and material and notes. PJ, KV, KP, FM, INST, KVWERT and the item view
// are buffered; INDI is written at once, so the catalogue sees its rows without a store.
// Relations move KV and KP with PJ, and INST with whichever of INDI and FM moved last;
// code that changes a key field positions the related table itself. FM and KVWERT hold the
// current project's rows only (seeks by KOMBI and by key work within it), so storing a new
// project or a copy re-reads a few rows, not those of every project.

#include "frmserienbrief.h"
#include "recordform.h"

#include <QHash>
#include <functional>

namespace talvika {

class cmddatenblatt;
class conmover;

class frmProjekte : public RecordForm {
    Q_OBJECT
public:
    // params: none (all projects), {project key}, or {customer row as QVariantMap or true, customer key}.
    explicit frmProjekte(const QVariantList& params = {}, QWidget* parent = nullptr);

    void FillGridProjekte();
    void ActivatePage2() override;
    void New() override;
    // A new project with its main FM record; false (after a message) when nothing was made.
    bool NewProject(const QVariant& toRecord = {}, int tnKdNr = 0, bool forCustomer = false);
    void Copy() override;
    // The copy after the question; true when it was made.
    bool copyProject();
    void Delete() override;
    void Refresh() override;
    void ColorBemerkung();
    void streetTyped(const QString& text);

    void KundeAuswaehlen();
    void NBAuswaehlen();
    void AusKundeAuswaehlen();
    void KundenanschriftUebernehmen();
    void Brief(const QString& alias);

    // Page 4: the cost items of the current project.
    void FillGridWert();
    // Total of quantity x price over the items, in ten-thousandths (see money.h).
    qint64 GetGesamtKosten() const;
    void SetGesamt();
    void NeuePosition();
    void LoeschePosition();
    void DruckeAufwand();
    // Sends pending item edits to KVWERT; false after telling the user why.
    bool storeItems();
    // Stores pending items and queries the view for the current project.
    bool requeryItems();

    // The customer's surname for the grid, by key (empty when none).
    QString customerSurname(qint64 key) const;

    // Replaceable for tests: the customer ("KV") or grid-operator ("KP") picker.
    static std::function<QVariantMap(frmProjekte* form, const QString& alias, const QVariantMap& param)> picker;
    // Replaceable for tests: what the Word buttons hand their request to (default: the letter form).
    static std::function<void(frmProjekte* form, const cusWord& request)> letterWriter;

    bool lDoExecute = true;

    grd* grdProjekte;
    grd* grdWert;
    cmd* cmdKopieren1;
    cmd* cmdNeu1;
    cmd* cmdDelete1;
    txtlblcmd* txtStrasse;
    txtlbl* txtPlz;
    txtlbl* txtOrt;
    cmd* cmdNeu2;
    cmd* cmdDelete2;
    cmd* cmdKopieren2;
    txtlblcmd* txtGrundName;
    txtlblcmd* txtKundeName;
    cmd* cmdKunde;
    cmd* cmdNB;
    cmd* cmdAusKunde;
    cmd* cmdKundenanschrift;
    edt* edtBemerkung;
    txtlbl* txtBeschreibung;
    txtlbl* txtMenge;
    cbolbl* cboEinheit;
    txtlbl* txtNetto;
    txtlbl* txtSumme;
    txtlbl* txtGesamt;
    cmd* cmdNeu4;
    cmd* cmdDelete4;
    cmd* cmdDrucken4;
    // Page 6, the standard forms and data sheets on the project's main FM record.
    chklbl* chkAnmeldung;
    chklbl* chkInbetriebnahme;
    QList<chklbl*> chkDatenblatt;  // sheets 1 to 8
    cmd* cmdAnmeldung;
    cmd* cmdInbetriebnahme;
    QList<cmddatenblatt*> cmdDatenblatt;  // sheets 1 to 8
    cmd* cmdDrucken6;
    cmd* cmdStuttgartNetze;
    cmd* cmdEnBW;
    // Puts FM on the current project's main record, stored first when missing.
    void refreshPage6();

    // Page 7, the operator-form catalogue.
    conmover* conMover;
    cmd* cmdEdit7;
    cmd* cmdPrint7;

protected:
    QString nameLine() const override;
    void Init() override;

private:
    void buildPage1(MyPage* p);
    void buildPage2(MyPage* p);
    void buildPage3(MyPage* p);
    void buildPage4(MyPage* p);
    void buildPage6(MyPage* p);
    void buildPage7(MyPage* p);
    void activatePage4();
    void activatePage7(MyPage* p);
    void afterNew();
    void positionRelated(const QString& alias, qint64 key);
    void followProject();
    void followCurrent();  // the pages and lists that belong to the current project
    QVariantMap pick(const QString& alias, qint64 key);
    Cursor* pj() const;
    qint64 projectKey() const;  // RECNO of the current project, 0 for none
    Cursor* items() const;

    mutable QHash<qint64, QString> m_surnames;
    bool m_focusOnShow = false;
    qint64 m_followedProject = -1;  // the project FM and KVWERT are filtered on
    qint64 m_itemsProject = -1;     // the project the item view was queried for
    int m_lastPage = 0;
};

} // namespace talvika
