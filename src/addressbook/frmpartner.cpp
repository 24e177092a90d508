#include "frmpartner.h"
#include "addressparts.h"
#include "dialogs.h"
#include "oapp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvika {

namespace {
const QString kKontakte = QStringLiteral("vKPKontakt");

RecordForm::Setup partnerSetup()
{
    return {QStringLiteral("frmPartner"), QStringLiteral("KP"), QStringLiteral("FIRMA1"), QStringLiteral("RECNO"),
            QStringLiteral("RECNO"), QStringLiteral("einen NB"), 4};
}

// A frame with a vertical layout, for the pages' groups of fields.
shp* frame(const QString& name, const QString& caption, QWidget* parent, QVBoxLayout*& layout)
{
    auto* f = new shp(name, caption, parent);
    layout = new QVBoxLayout(f);
    return f;
}
} // namespace

QString frmPartner::typeText(const QVariant& typ) { return goApp->GetPartner(typ.toInt()); }

frmPartner::frmPartner(const QVariantMap* param, QWidget* parent) : RecordForm(partnerSetup(), param, parent)
{
    setHeader(QStringLiteral("EVU / Netzbetreiber / Architekten / Sonstige Partner"), QStringLiteral("people_sonstige30.png"),
              255 + 256 * 255 + 65536 * 120);
    session().openView(QStringLiteral("VKPKONTAKT"), kKontakte);
    session().select(m_setup.table);
    MyPage* p1 = pgfMain->addPage(QStringLiteral("MyPage1"), QStringLiteral("&1 Tabelle"));
    MyPage* p2 = pgfMain->addPage(QStringLiteral("MyPage2"), QStringLiteral("&2 Name / Adresse"));
    MyPage* p3 = pgfMain->addPage(QStringLiteral("MyPage3"), QStringLiteral("&3 Kontakte"));
    MyPage* p4 = pgfMain->addPage(QStringLiteral("MyPage4"), QStringLiteral("&4 Bemerkungen"));
    p2->cAlias = p4->cAlias = cAlias;
    p3->cAlias = kKontakte;
    p3->onActivate = [this](MyPage*) { ActivateKontakte(); };

    // Page 1: the grid.
    FillGridPartner();
    auto* b1 = new QHBoxLayout;
    newDeleteButtons(p1, b1, cmdNeu1, cmdDelete1, QStringLiteral("1"));
    b1->addStretch();
    static_cast<QVBoxLayout*>(p1->layout())->addLayout(b1);

    // Page 2: name and address.
    auto* g = detailPage(p2, QStringLiteral("Geben Sie den Namen und die Adressinformationen zu diesem Kooperationspartner ein:"));
    QVBoxLayout *pl, *al, *cl;
    shp* partner = frame(QStringLiteral("shpPartner"), QStringLiteral("Partner"), p2, pl);
    shp* address = frame(QStringLiteral("shpAnschrift"), QStringLiteral("Anschrift"), p2, al);
    shp* comm = frame(QStringLiteral("shpKommunikation"), QStringLiteral("Kommunikation"), p2, cl);
    txtFirma1 = letterField(this, partner, QStringLiteral("txtFirma1"), QStringLiteral("Name:"), QStringLiteral("KP.FIRMA1"),
                            letterRequest(LetterFor::Partner));
    txtAbteilung = new txtlbl(QStringLiteral("txtAbteilung"), QStringLiteral("Abteilung:"), QStringLiteral("KP.ABTEILUNG"), partner);
    opgTyp = new opglbl(QStringLiteral("opgTyp"), QStringLiteral("Typ:"),
                        {typeText(1).trimmed(), typeText(2).trimmed(), typeText(3).trimmed()}, QStringLiteral("KP.TYP"), partner);
    pl->addWidget(txtFirma1);
    pl->addWidget(txtAbteilung);
    pl->addWidget(opgTyp);
    txtStrasse = mapField(this, address, QStringLiteral("txtStrasse"), QStringLiteral("Straße:"), QStringLiteral("KP"),
                          QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"));
    txtPlz = new txtlbl(QStringLiteral("txtPlz"), QStringLiteral("PLZ:"), QStringLiteral("KP.PLZ_ORT"), address);
    txtOrt = new txtlbl(QStringLiteral("txtOrt"), QStringLiteral("Ort:"), QStringLiteral("KP.ORT"), address);
    txtLand = new txtlbl(QStringLiteral("txtLand"), QStringLiteral("Land:"), QStringLiteral("KP.LAND"), address);
    for (QWidget* w : std::initializer_list<QWidget*>{txtStrasse, txtPlz, txtOrt, txtLand})
        al->addWidget(w);
    txtTel = new txtlbl(QStringLiteral("txtTel"), QStringLiteral("Rufnummer:"), QStringLiteral("KP.TEL"), comm);
    txtFax = new txtlbl(QStringLiteral("txtFax"), QStringLiteral("Fax:"), QStringLiteral("KP.FAX"), comm);
    txtMail = mailField(this, comm, QStringLiteral("txtMail"), QStringLiteral("EMail:"), QStringLiteral("KP.MAIL"));
    txtHome = webField(this, comm, QStringLiteral("txtHome"), QStringLiteral("Internet:"), QStringLiteral("KP.HOME"));
    for (QWidget* w : std::initializer_list<QWidget*>{txtTel, txtFax, txtMail, txtHome})
        cl->addWidget(w);
    g->addWidget(partner, 2, 0);
    g->addWidget(address, 2, 1);
    g->addWidget(comm, 3, 0, 1, 2);
    auto* b2 = new QHBoxLayout;
    newDeleteButtons(p2, b2, cmdNeu2, cmdDelete2, QStringLiteral("2"));
    b2->addWidget(new connav(QStringLiteral("conNav"), p2));
    b2->addStretch();
    g->addLayout(b2, 4, 0, 1, 2);
    g->setRowStretch(5, 1);

    // Page 3: the contact persons of the partner.
    auto* g3 = new QGridLayout(p3);
    QVBoxLayout *kl, *tl, *kcl;
    shp* contacts = frame(QStringLiteral("shpKontakte"), QStringLiteral("Kontakte"), p3, kl);
    shp* table3 = frame(QStringLiteral("shpTabelle"), QStringLiteral("Tabelle"), p3, tl);
    shp* comm3 = frame(QStringLiteral("shpKommunikation"), QStringLiteral("Kommunikation"), p3, kcl);
    kl->addWidget(new lbl(QStringLiteral("lblHint"), QStringLiteral("Geben Sie die Kontaktpersonen zu diesem Kooperationspartner ein:"),
                          contacts));
    addNameLine(contacts, kl);
    const QString v = kKontakte + QLatin1Char('.');
    txtKontName = new txtlbl(QStringLiteral("txtKontName"), QStringLiteral("Name:"), v + QStringLiteral("KONT_NAME"), contacts);
    txtKontZustaendig = new txtlbl(QStringLiteral("txtKontZustaendig"), QStringLiteral("Zuständig für:"),
                                   v + QStringLiteral("KONT_ZUSTAENDIG"), contacts);
    txtKontBirth = new txtlbl(QStringLiteral("txtKontBirth"), QStringLiteral("Geburtstag:"), v + QStringLiteral("KONT_BIRTH"), contacts);
    lblGebInfo = birthdayInfo(contacts);
    auto* birthRow = new QHBoxLayout;
    birthRow->addWidget(txtKontBirth);
    birthRow->addWidget(lblGebInfo, 1);
    kl->addWidget(txtKontName);
    kl->addWidget(txtKontZustaendig);
    kl->addLayout(birthRow);
    kl->addStretch();

    grdKontakt = new grd(QStringLiteral("grdKontakt"), table3);
    // Bound once: a new query resets the grid's rows, and binding again would pile up connections.
    grdKontakt->bind(kontakte(), {QStringLiteral("KONT_NAME"), QStringLiteral("KONT_ZUSTAENDIG")});
    grdKontakt->setHeaderCaption(0, QStringLiteral("Name"));
    grdKontakt->setHeaderCaption(1, QStringLiteral("Zuständig für"));
    for (MyColumn* c : grdKontakt->columns()) {
        c->Ingrid1->lIngridActive = false;
        c->Ingrid1->cSeekTag.clear();
        c->MyHeader1->cLocateExp.clear();
    }
    grdKontakt->setColumnWidth(0, 200);
    grdKontakt->setColumnWidth(1, 160);
    tl->addWidget(grdKontakt, 1);
    auto* b3 = new QHBoxLayout;
    newDeleteButtons(table3, b3, cmdNeuKontakt, cmdDeleteKontakt, QStringLiteral("Kontakt"));
    // A contact needs its partner; only a shown contact can go.
    cmdNeuKontakt->nEdStatus = 1;
    cmdNeuKontakt->cAlias = cAlias;
    cmdDeleteKontakt->nEdStatus = 1;
    cmdDeleteKontakt->cAlias = kKontakte;
    b3->addWidget(new connav(QStringLiteral("conNav"), table3));
    b3->addStretch();
    tl->addLayout(b3);

    txtKontTel = new txtlbl(QStringLiteral("txtKontTel"), QStringLiteral("Rufnummer:"), v + QStringLiteral("KONT_TEL"), comm3);
    txtKontFax = new txtlbl(QStringLiteral("txtKontFax"), QStringLiteral("Fax:"), v + QStringLiteral("KONT_FAX"), comm3);
    txtKontMobil = smsField(comm3, QStringLiteral("txtKontMobil"), QStringLiteral("Mobil:"), v + QStringLiteral("KONT_MOBIL"));
    txtKontMail = mailField(this, comm3, QStringLiteral("txtKontMail"), QStringLiteral("EMail:"), v + QStringLiteral("KONT_MAIL"));
    txtKontHome = webField(this, comm3, QStringLiteral("txtKontHome"), QStringLiteral("Internet:"), v + QStringLiteral("KONT_HOME"));
    for (QWidget* w : std::initializer_list<QWidget*>{txtKontTel, txtKontFax, txtKontMobil, txtKontMail, txtKontHome})
        kcl->addWidget(w);
    kcl->addStretch();
    // Contact and its numbers on the left, read and tabbed through before the table on the right.
    auto* left = new QVBoxLayout;
    left->addWidget(contacts);
    left->addWidget(comm3);
    g3->addLayout(left, 0, 0);
    g3->addWidget(table3, 0, 1);
    g3->setColumnStretch(1, 1);

    // Page 4: notes.
    edtBemerkung = addNotesPage(p4, QStringLiteral("Geben Sie zusätzliche Informationen zu diesem Kooperationspartner ein:"));

    setComputed(QStringLiteral("gebInfo"), [this] {
        ViewCursor* k = kontakte();
        return QVariant(k && !k->eof() ? goApp->GetGebInfo(k->value(QStringLiteral("KONT_BIRTH")).toDate()) : QString());
    });
    // Txt1 stores the date on editingFinished first (connected in its constructor), then the age follows.
    connect(txtKontBirth->Txt1, &QLineEdit::editingFinished, lblGebInfo, [this] { lblGebInfo->Refresh(); });
    nameFollows({txtFirma1});
    // Name and type edits show at once in the partner lines.
    connect(table(), &Cursor::valueChanged, this, [this] {
        for (txt* t : std::as_const(m_nameLines))
            t->Refresh();
    });

    auto onNew = [this](bool toPage2) {
        New();
        if (toPage2)
            ActivatePage2();
        Refresh();
        txtFirma1->Txt1->setFocus();
    };
    connect(cmdNeu1, &QPushButton::clicked, this, [onNew] { onNew(true); });
    connect(cmdNeu2, &QPushButton::clicked, this, [onNew] { onNew(false); });
    for (cmd* d : {cmdDelete1, cmdDelete2}) {
        d->nEdStatus = 1;
        d->cAlias = cAlias;
        connect(d, &QPushButton::clicked, this, [this] {
            Delete();
            Refresh();
        });
    }
    connect(cmdNeuKontakt, &QPushButton::clicked, this, [this] { NewKontakt(); });
    connect(cmdDeleteKontakt, &QPushButton::clicked, this, [this] { DeleteKontakt(); });
    table()->goTop();
}

void frmPartner::FillGridPartner()
{
    MyPage* p1 = pgfMain->page(0);
    setupGridPage(p1, QStringLiteral("Partner"),
                  QStringLiteral("Sortieren oder Suchen Sie Kooperationspartner durch Klicken oder Positionieren in die gewünschte Spalte."),
                  {QStringLiteral("FIRMA1"), QStringLiteral("ABTEILUNG"), QStringLiteral("TYP"), QStringLiteral("STRASSE"),
                   QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"), QStringLiteral("TEL"), QStringLiteral("FAX")},
                  {QStringLiteral("Name"), QStringLiteral("Abteilung"), QStringLiteral("Typ"), QStringLiteral("Straße / Pf"),
                   QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Telefon"), QStringLiteral("Fax")},
                  // The type column has no tag: it is neither searched nor sorted.
                  {QStringLiteral("FIRMA1"), QStringLiteral("ABTEILUNG"), QString(), QStringLiteral("STRASSE"),
                   QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"), QStringLiteral("TEL"), QStringLiteral("FAX")});
    grdMain->column(2)->expression = [](const RowRef& r) { return QVariant(typeText(r.value(QStringLiteral("TYP")))); };
    grdMain->column(2)->MyHeader1->cLocateExp.clear();
    grdMain->setFrozenColumns(1);
}

void frmPartner::Execute()
{
    RecordForm::Execute();
    if (!isPicker())
        return;
    Cursor* c = table();
    const qint64 looked = c->recno();
    if (!c->setSqlFilter(QStringLiteral("TYP = ?"), {1}))
        Dialogs::warning(this, QStringLiteral("Info"), c->lastError());
    // The looked-up partner may be of another type: then the first grid operator.
    if (c->eof() || c->recno() != looked)
        c->goTop();
}

ViewCursor* frmPartner::kontakte() const { return static_cast<ViewCursor*>(session().cursor(kKontakte)); }

void frmPartner::ActivateKontakte()
{
    ViewCursor* k = kontakte();
    // A new query drops the view's buffer: edits of contacts are stored first, and kept when that fails.
    const bool query = !k->hasChanges() || storeChanges();
    setUpdatesEnabled(false);
    session().select(kKontakte);
    if (auto* nav = pgfMain->page(2)->findChild<connav*>(QStringLiteral("conNav")))
        nav->cAlias = kKontakte;
    if (query && !k->requery())
        Dialogs::warning(this, QStringLiteral("Info"), k->lastError());
    grdKontakt->syncToCursor();
    Refresh();
    setUpdatesEnabled(true);
}

void frmPartner::New()
{
    if (!appendRecord({{QStringLiteral("TYP"), 1}, {QStringLiteral("FIRMA1"), newRecordName()}}))
        return;
    // Contacts and projects refer to a partner by KP_KNUEPF, which starts as its key.
    Cursor* c = table();
    if (!c->replace(QStringLiteral("KP_KNUEPF"), c->value(QStringLiteral("RECNO"))))
        Dialogs::warning(this, QStringLiteral("Info"), c->lastError());
}

void frmPartner::Delete()
{
    deleteCurrent(QStringLiteral("Möchten Sie diesen Datensatz wirklich löschen?") + QStringLiteral("\n")
                  + QStringLiteral("Verknüpfungen zu Projekten gehen verloren!"));
}

void frmPartner::NewKontakt()
{
    flushEdits();
    Cursor* kp = table();
    ViewCursor* k = kontakte();
    if (!kp || kp->eof())
        return;
    const int key = goApp->NeueNr(QStringLiteral("KPKONTAKT"), QStringLiteral("KONT_ORDER"));
    if (key == 0) {
        Dialogs::warning(this, QStringLiteral("Info"), goApp->lastError());
        return;
    }
    if (!k->appendBlank()) {
        Dialogs::warning(this, QStringLiteral("Info"), k->lastError());
        return;
    }
    if (!k->replaceAll({{QStringLiteral("KONT_ORDER"), key},
                        {QStringLiteral("KP_KNUEPF"), kp->value(QStringLiteral("KP_KNUEPF"))},
                        {QStringLiteral("KONT_NAME"), newRecordName()}})) {
        Dialogs::warning(this, QStringLiteral("Info"), k->lastError());
        k->markDeleted();  // an appended row never stored just goes
        Refresh();
        return;
    }
    Refresh();
    // Found by a scan: a seek cannot reach a row that is not stored yet.
    k->locate([key](const RowRef& r) { return r.value(QStringLiteral("KONT_ORDER")).toInt() == key; });
    grdKontakt->syncToCursor();
    Refresh();
    txtKontName->Txt1->setFocus();
}

void frmPartner::DeleteKontakt()
{
    NetGuard net(this);
    ViewCursor* k = kontakte();
    if (!k || k->eof())
        return;
    if (!Dialogs::question(this, QStringLiteral("Frage"), QStringLiteral("Möchten Sie diesen Datensatz wirklich löschen?")))
        return;
    if (!k->markDeleted())
        Dialogs::warning(this, QStringLiteral("Info"), k->lastError());
    Refresh();
}


QString frmPartner::nameLine() const
{
    Cursor* c = table();
    if (!c || c->eof())
        return {};
    return typedValue(QStringLiteral("KP.FIRMA1")).toString().trimmed() + QStringLiteral(" (")
           + typeText(c->value(QStringLiteral("TYP"))).trimmed() + QLatin1Char(')');
}

} // namespace talvika
