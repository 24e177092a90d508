#include "frmkunden.h"
#include "addressparts.h"
#include "dialogs.h"
#include "oapp.h"
#include "vcard.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace talvika {

namespace {
RecordForm::Setup kundenSetup()
{
    return {QStringLiteral("frmKunden"), QStringLiteral("KV"), QStringLiteral("KOMBI"), QStringLiteral("RECNO"),
            QStringLiteral("RECNO"), QStringLiteral("einen Kunden"), 4};
}

txtlbl* field(QWidget* parent, QLayout* l, const QString& name, const QString& caption, const QString& f)
{
    auto* t = new txtlbl(name, caption, QStringLiteral("KV.") + f, parent);
    l->addWidget(t);
    return t;
}
} // namespace

frmKunden::frmKunden(const QVariantMap* param, QWidget* parent) : RecordForm(kundenSetup(), param, parent)
{
    setHeader(QStringLiteral("Kunden"), QStringLiteral("people_kunden30.png"), 0x6AB5FF);  // RGB(255,181,106)
    MyPage* p1 = pgfMain->addPage(QStringLiteral("MyPage1"), QStringLiteral("&1 Tabelle"));
    MyPage* p2 = pgfMain->addPage(QStringLiteral("MyPage2"), QStringLiteral("&2 Name / Adresse"));
    MyPage* p3 = pgfMain->addPage(QStringLiteral("MyPage3"), QStringLiteral("&3 Geschäftlich"));
    MyPage* p4 = pgfMain->addPage(QStringLiteral("MyPage4"), QStringLiteral("&4 Bemerkungen"));
    MyPage* p5 = pgfMain->addPage(QStringLiteral("MyPage5"), QStringLiteral("&5 Projektübersicht des Kunden"));
    p2->cAlias = p3->cAlias = cAlias;
    p2->onActivate = [this](MyPage*) { activateGuardedPage2(); };
    p5->onActivate = [this](MyPage*) { activatePage5(); };
    session().openView(QStringLiteral("VKVPROJEKTE"), QStringLiteral("vKVProjekte"), Buffering::Row);
    session().select(cAlias);

    // Page 1
    FillGridKunden();
    auto* b1 = new QHBoxLayout;
    newDeleteButtons(p1, b1, cmdNeu1, cmdDelete1, QStringLiteral("1"));
    cmdVCard1 = new cmd(QStringLiteral("cmdVCard1"), QStringLiteral("vCard-Import"), QStringLiteral("neu.png"), p1);
    cmdVCard1->nEdStatus = 2;
    b1->addWidget(cmdVCard1);
    b1->addStretch();
    static_cast<QVBoxLayout*>(p1->layout())->addLayout(b1);

    // Page 2
    // The name line of page 2 is display only: nothing typed there would be stored.
    auto* g2 = detailPage(p2, QStringLiteral("Geben Sie den Namen und die Adressinformationen zu diesem Kunden ein:"));
    auto* kunde = new shp(QStringLiteral("shpKunde"), QStringLiteral("Kunde"), p2);
    auto* anschrift = new shp(QStringLiteral("shpAnschrift"), QStringLiteral("Anschrift"), p2);
    auto* komm = new shp(QStringLiteral("shpKommunikation"), QStringLiteral("Kommunikation"), p2);
    auto* kl = new QVBoxLayout(kunde);
    auto* al = new QVBoxLayout(anschrift);
    auto* cl = new QVBoxLayout(komm);
    txtNachname = letterField(this, kunde, QStringLiteral("txtNachname"), QStringLiteral("Nachname:"), QStringLiteral("KV.NACHNAME"),
                              letterRequest(LetterFor::Customer));
    kl->addWidget(txtNachname);
    txtVorname = field(kunde, kl, QStringLiteral("txtVorname"), QStringLiteral("Vorname:"), QStringLiteral("VORNAME"));
    txtNameFirma = field(kunde, kl, QStringLiteral("txtNameFirma"), QStringLiteral("Firma:"), QStringLiteral("NAMEFIRMA"));
    txtRegister = field(kunde, kl, QStringLiteral("txtRegister"), QStringLiteral("Registergericht / Registernummer:"), QStringLiteral("REGISTER"));
    txtRegister->Lbl1->setWordWrap(true);
    auto* geb = new QHBoxLayout;
    txtGeburtstag = new txtlbl(QStringLiteral("txtGeburtstag"), QStringLiteral("Geburtstag:"), QStringLiteral("KV.GEBURTSTAG"), kunde);
    lblGebInfo = birthdayInfo(kunde);
    geb->addWidget(txtGeburtstag, 1);
    geb->addWidget(lblGebInfo, 1);
    kl->addLayout(geb);
    setComputed(QStringLiteral("gebInfo"), [this] {
        Cursor* c = table();
        return QVariant(c && !c->eof() ? goApp->GetGebInfo(c->value(QStringLiteral("GEBURTSTAG")).toDate()) : QString());
    });
    connect(txtGeburtstag->Txt1, &QLineEdit::editingFinished, this, [this] { lblGebInfo->Refresh(); });
    nameFollows({txtNachname, txtVorname});
    txtStrasse = mapField(this, anschrift, QStringLiteral("txtStrasse"), QStringLiteral("Straße:"), QStringLiteral("KV"),
                          QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"));
    al->addWidget(txtStrasse);
    StreetLookup::watch(txtStrasse->Txt1, this, [this](const QString& text) { streetTyped(text); });
    txtPlz = field(anschrift, al, QStringLiteral("txtPlz"), QStringLiteral("PLZ:"), QStringLiteral("PLZ_ORT"));
    txtOrt = field(anschrift, al, QStringLiteral("txtOrt"), QStringLiteral("Ort:"), QStringLiteral("ORT"));
    txtLand = field(anschrift, al, QStringLiteral("txtLand"), QStringLiteral("Land:"), QStringLiteral("LAND"));
    txtPostfach = field(anschrift, al, QStringLiteral("txtPostfach"), QStringLiteral("Postfach:"), QStringLiteral("POSTFACH"));
    txtPlzPf = field(anschrift, al, QStringLiteral("txtPlzPf"), QStringLiteral("PLZ (Pf):"), QStringLiteral("PLZ_PF"));
    txtTel = field(komm, cl, QStringLiteral("txtTel"), QStringLiteral("Rufnummer privat:"), QStringLiteral("TEL"));
    txtFax = field(komm, cl, QStringLiteral("txtFax"), QStringLiteral("Fax:"), QStringLiteral("FAX"));
    txtMobil = smsField(komm, QStringLiteral("txtMobil"), QStringLiteral("Mobil:"), QStringLiteral("KV.MOBIL"));
    txtMail = mailField(this, komm, QStringLiteral("txtMail"), QStringLiteral("EMail:"), QStringLiteral("KV.MAIL"));
    txtHome = webField(this, komm, QStringLiteral("txtHome"), QStringLiteral("Internet:"), QStringLiteral("KV.HOME"));
    for (QWidget* w : {static_cast<QWidget*>(txtMobil), static_cast<QWidget*>(txtMail), static_cast<QWidget*>(txtHome)})
        cl->addWidget(w);
    g2->addWidget(kunde, 2, 0);
    g2->addWidget(anschrift, 2, 1);
    g2->addWidget(komm, 3, 0, 1, 2);
    auto* b2 = new QHBoxLayout;
    cmdVCard2 = new cmd(QStringLiteral("cmdVCard2"), QStringLiteral("vCard-Import"), QStringLiteral("neu.png"), p2);
    cmdVCard2->nEdStatus = 2;
    b2->addWidget(cmdVCard2);
    newDeleteButtons(p2, b2, cmdNeu2, cmdDelete2, QStringLiteral("2"));
    b2->addWidget(new connav(QStringLiteral("conNav"), p2));
    b2->addStretch();
    g2->addLayout(b2, 4, 0, 1, 2);
    g2->setRowStretch(5, 1);

    // Page 3
    auto* g3 = detailPage(p3, QStringLiteral("Geben Sie die geschäftlichen Informationen zu diesem Kunden ein:"));
    auto* firma = new shp(QStringLiteral("shpFirma"), QStringLiteral("Firma"), p3);
    auto* fa = new shp(QStringLiteral("shpAnschrift"), QStringLiteral("Anschrift"), p3);
    auto* fk = new shp(QStringLiteral("shpKommunikation"), QStringLiteral("Kommunikation"), p3);
    auto* fl = new QVBoxLayout(firma);
    auto* fal = new QVBoxLayout(fa);
    auto* fkl = new QVBoxLayout(fk);
    txtFirma = letterField(this, firma, QStringLiteral("txtFirma"), QStringLiteral("Firma:"), QStringLiteral("KV.FIRMA"),
                           letterRequest(LetterFor::CustomerFirm));
    fl->addWidget(txtFirma);
    field(firma, fl, QStringLiteral("txtPosition"), QStringLiteral("Position:"), QStringLiteral("FA_POSITION"));
    field(firma, fl, QStringLiteral("txtAbteilung"), QStringLiteral("Abteilung:"), QStringLiteral("FA_ABTEILUNG"));
    fal->addWidget(mapField(this, fa, QStringLiteral("txtFaStrasse"), QStringLiteral("Straße:"), QStringLiteral("KV"),
                            QStringLiteral("FA_STRASSE"), QStringLiteral("FA_PLZ_ORT"), QStringLiteral("FA_ORT")));
    field(fa, fal, QStringLiteral("txtFaPlz"), QStringLiteral("PLZ:"), QStringLiteral("FA_PLZ_ORT"));
    field(fa, fal, QStringLiteral("txtFaOrt"), QStringLiteral("Ort:"), QStringLiteral("FA_ORT"));
    field(fa, fal, QStringLiteral("txtFaLand"), QStringLiteral("Land:"), QStringLiteral("FA_LAND"));
    field(fk, fkl, QStringLiteral("txtFaTel"), QStringLiteral("Rufnummer:"), QStringLiteral("FA_TEL"));
    field(fk, fkl, QStringLiteral("txtFaFax"), QStringLiteral("Fax:"), QStringLiteral("FA_FAX"));
    fkl->addWidget(smsField(fk, QStringLiteral("txtFaMobil"), QStringLiteral("Mobil:"), QStringLiteral("KV.FA_MOBIL")));
    fkl->addWidget(mailField(this, fk, QStringLiteral("txtFaMail"), QStringLiteral("EMail:"), QStringLiteral("KV.FA_MAIL")));
    fkl->addWidget(webField(this, fk, QStringLiteral("txtFaHome"), QStringLiteral("Internet:"), QStringLiteral("KV.FA_HOME")));
    g3->addWidget(firma, 2, 0);
    g3->addWidget(fa, 2, 1);
    g3->addWidget(fk, 3, 0, 1, 2);
    g3->addWidget(new connav(QStringLiteral("conNav"), p3), 4, 0);
    g3->setRowStretch(5, 1);

    // Page 4
    edtBemerkung = addNotesPage(p4, QStringLiteral("Geben Sie zusätzliche Informationen zu diesem Kunden ein:"));

    // Page 5
    auto* l5 = new QVBoxLayout(p5);
    auto* tab = new shp(QStringLiteral("shpTabelle"), QStringLiteral("Tabelle"), p5);
    auto* tl = new QVBoxLayout(tab);
    tl->addWidget(new lbl(QStringLiteral("lblHint"), QStringLiteral("Wählen Sie ein Projekt und lassen Sie sich die weiteren Daten dazu anzeigen:"), tab));
    addNameLine(tab, tl);
    grdProjekte = new grd(QStringLiteral("grdProjekte"), tab);
    tl->addWidget(grdProjekte, 1);
    auto* b5 = new QHBoxLayout;
    cmdAuswaehlen = new cmd(QStringLiteral("cmdAuswaehlen"), QStringLiteral("Auswählen"), QStringLiteral("bob_klein.png"), tab);
    cmdNeuProjekt = new cmd(QStringLiteral("cmdNeuProjekt"), QStringLiteral("Neuanlage"), QStringLiteral("neu.png"), tab);
    // Both open the project form, which the projects module provides.
    cmdAuswaehlen->nEdStatus = openProjects ? 1 : 0;
    cmdAuswaehlen->cAlias = QStringLiteral("vKVProjekte");
    cmdNeuProjekt->nEdStatus = openProjects ? 1 : 0;
    cmdNeuProjekt->cAlias = cAlias;
    connect(cmdAuswaehlen, &QPushButton::clicked, this, &frmKunden::Auswaehlen);
    connect(cmdNeuProjekt, &QPushButton::clicked, this, &frmKunden::NeuProjekt);
    auto* nav5 = new connav(QStringLiteral("conNav"), tab);
    nav5->cNextControl = QStringLiteral("grdProjekte");
    b5->addWidget(cmdAuswaehlen);
    b5->addWidget(cmdNeuProjekt);
    b5->addWidget(nav5);
    b5->addStretch();
    tl->addLayout(b5);
    l5->addWidget(tab);
    FillGridProjekte();

    auto newCustomer = [this](bool toPage2) {
        New();
        if (toPage2)
            ActivatePage2();
        Refresh();
        txtNachname->Txt1->setFocus();
        txtNachname->Txt1->selectAll();
    };
    connect(cmdNeu1, &QPushButton::clicked, this, [newCustomer] { newCustomer(true); });
    connect(cmdNeu2, &QPushButton::clicked, this, [newCustomer] { newCustomer(false); });
    for (cmd* d : {cmdDelete1, cmdDelete2})
        connect(d, &QPushButton::clicked, this, [this] {
            Delete();
            Refresh();
        });
    connect(cmdVCard1, &QPushButton::clicked, this, [this] {
        ActivatePage2();
        ImportVCF();
        Refresh();
    });
    connect(cmdVCard2, &QPushButton::clicked, this, [this] {
        ImportVCF();
        Refresh();
    });
    // Customers imported from a file show at once; the current customer stays current.
    connect(goApp, &oApp::customersImported, this, [this] {
        table()->refresh();
        Refresh();
    });
    table()->goTop();
}

std::function<bool(frmKunden*, const QVariantList&)> frmKunden::openProjects;

void frmKunden::Auswaehlen()
{
    Cursor* v = session().cursor(QStringLiteral("vKVProjekte"));
    if (!openProjects || !v || v->eof())
        return;
    openProjects(this, {v->value(QStringLiteral("RECNO"))});
}

void frmKunden::NeuProjekt()
{
    Cursor* kv = table();
    if (!openProjects || !kv || kv->eof())
        return;
    QMessageBox::StandardButton answer;
    {
        NetGuard net(this);
        answer = Dialogs::message(this, QMessageBox::Question, QStringLiteral("Frage"),
                                  QStringLiteral("Möchten Sie die neue Projektanschrift mit der Kundenanschrift vorbelegen?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    }
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return;
    // A customer made just now must exist before a project can point to it.
    if (!storeChanges())
        return;
    const QVariant first = answer == QMessageBox::Yes ? QVariant(rowObject(*kv)) : QVariant(true);
    openProjects(this, {first, kv->value(QStringLiteral("RECNO"))});
}

void frmKunden::FillGridKunden()
{
    const QStringList fields{QStringLiteral("NACHNAME"), QStringLiteral("VORNAME"), QStringLiteral("NAMEFIRMA"), QStringLiteral("STRASSE"),
                             QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"), QStringLiteral("TEL"), QStringLiteral("FAX"),
                             QStringLiteral("MOBIL"), QStringLiteral("GEBURTSTAG"), QStringLiteral("GEBURTSTAG"), QStringLiteral("GEBURTSTAG")};
    setupGridPage(pgfMain->page(0), QStringLiteral("Kunden"),
                  QStringLiteral("Sortieren oder Suchen Sie Kunden durch Klicken oder Positionieren in die gewünschte Spalte."), fields,
                  {QStringLiteral("Nachname"), QStringLiteral("Vorname"), QStringLiteral("Firma"), QStringLiteral("Straße"), QStringLiteral("PLZ"),
                   QStringLiteral("Ort"), QStringLiteral("Telefon"), QStringLiteral("Fax"), QStringLiteral("Mobil"), QStringLiteral("Geburtstag"),
                   QStringLiteral("Geb: Info"), QStringLiteral("Geb: Monat / Tag")},
                  {QStringLiteral("KOMBI"), QStringLiteral("VORNAME"), QStringLiteral("NAMEFIRMA"), QStringLiteral("STRASSE"),
                   QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"), QStringLiteral("TEL"), QStringLiteral("FAX"), QStringLiteral("MOBIL"),
                   QStringLiteral("DTOSGEB"), QString(), QStringLiteral("MONATTAG")});
    grdMain->column(10)->expression = [](const RowRef& r) { return QVariant(goApp->GetGebInfo(r.value(QStringLiteral("GEBURTSTAG")).toDate())); };
    grdMain->column(11)->expression = [](const RowRef& r) {
        const QDate d = r.value(QStringLiteral("GEBURTSTAG")).toDate();
        return QVariant(d.isValid() ? d.toString(QStringLiteral("MMdd")) : QString());
    };
    grdMain->setFrozenColumns(2);
}

void frmKunden::FillGridProjekte()
{
    ShowWait(QStringLiteral("Projekte"));
    grdProjekte->bind(session().cursor(QStringLiteral("vKVProjekte")),
                      {QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT"), QStringLiteral("ANSCHLUSSNUTZER"),
                       QStringLiteral("OBJEKTFLUR"), QStringLiteral("OBJEKTBAUGEBIET"), QStringLiteral("OBJEKTEVUNR")});
    const QStringList headers{QStringLiteral("Straße"), QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Anschlussnutzer"),
                              QStringLiteral("Flurstück"), QStringLiteral("Baugebiet"), QStringLiteral("Kunden/Zähler-Nr.")};
    for (int i = 0; i < headers.size(); ++i)
        grdProjekte->setHeaderCaption(i, headers[i]);
    grdProjekte->setFrozenColumns(2);
    HideWait();
}

void frmKunden::ActivatePage2() { showGuardedPage2(); }

void frmKunden::activatePage5()
{
    setUpdatesEnabled(false);
    session().select(QStringLiteral("vKVProjekte"));
    if (auto* nav = pgfMain->page(4)->findChild<connav*>(QStringLiteral("conNav")))
        nav->cAlias = QStringLiteral("vKVProjekte");
    session().cursor(QStringLiteral("vKVProjekte"))->requery();
    FillGridProjekte();
    Refresh();
    setUpdatesEnabled(true);
}

void frmKunden::New()
{
    if (!appendRecord({{QStringLiteral("NACHNAME"), newRecordName()}}))
        return;
    table()->replace(QStringLiteral("KV_KNUEPF"), table()->value(QStringLiteral("RECNO")));
}

void frmKunden::Delete()
{
    deleteCurrent(QStringLiteral("Möchten Sie diesen Datensatz wirklich löschen?\nVerknüpfungen zu Projekten gehen verloren!"));
}


QString frmKunden::nameLine() const
{
    Cursor* c = table();
    if (!c || c->eof())
        return {};
    return typedValue(QStringLiteral("KV.NACHNAME")).toString().trimmed() + QStringLiteral(", ")
           + typedValue(QStringLiteral("KV.VORNAME")).toString().trimmed();
}

void frmKunden::ImportVCF()
{
    QString file;
    {
        NetGuard net(this);
        file = Dialogs::openFile(this, QStringLiteral("vCard:"), QDir::homePath(), QStringLiteral("vCard (*.vcf);;Alle Dateien (*)"));
    }
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        Dialogs::warning(this, QStringLiteral("Info"), QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    // A vCard is small; anything beyond a few megabytes is no address card.
    importVCardBytes(f.read(8 * 1024 * 1024));
}

bool frmKunden::importVCardBytes(const QByteArray& bytes)
{
    const VCardResult r = readVCard(bytes);
    if (!r.ok) {
        Dialogs::message(this, QMessageBox::NoIcon, goApp->oVar.cProgName, r.message);
        return false;
    }
    New();
    Cursor* c = table();
    QVariantMap values;
    for (auto it = r.customer.fields.cbegin(); it != r.customer.fields.cend(); ++it)
        values.insert(it.key(), it.value());
    if (!values.isEmpty() && !c->replaceAll(values)) {
        Dialogs::warning(this, QStringLiteral("Info"), c->lastError());
        return false;
    }
    return true;
}

void frmKunden::streetTyped(const QString& text)
{
    Cursor* kv = table();
    const qint64 ownKey = kv && !kv->eof() ? kv->value(QStringLiteral("RECNO")).toLongLong() : 0;
    const StreetLookup l{QStringLiteral("KV"), QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"),
                         QStringLiteral("PJ"), QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT")};
    QList<frmStrassen::TypedKey> typedOn;
    const QStringList parts = StreetLookup::run(this, l, text, ownKey, lActivate, &typedOn);
    if (!parts.isEmpty() && kv && !kv->eof()) {
        kv->replaceAll({{QStringLiteral("STRASSE"), parts.value(0)}, {QStringLiteral("PLZ_ORT"), parts.value(1)}, {QStringLiteral("ORT"), parts.value(2)}});
        txtPlz->Txt1->Refresh();
        txtOrt->Txt1->Refresh();
        // The caret behind the street and a blank before the house number.
        txtStrasse->Txt1->setText(parts.value(0) + QLatin1Char(' '));
        txtStrasse->Txt1->end(false);
    }
    // What was typed while the picker was up goes on where it was meant to go.
    frmStrassen::retype(txtStrasse->Txt1, typedOn);
}

} // namespace talvika
