#include "frmprojekte.h"
#include "addressparts.h"
#include "conmover.h"
#include "dialogs.h"
#include "frmkunden.h"
#include "frmpartner.h"
#include "frmstrassen.h"
#include "oapp.h"
#include "ownercopy.h"
#include "schema.h"
#include "sqlite.h"
#include "standardforms.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvika {

namespace {
RecordForm::Setup projekteSetup()
{
    return {QStringLiteral("frmProjekte"), QStringLiteral("PJ"), QStringLiteral("OBJEKTSTRA"), QStringLiteral("RECNO"),
            QStringLiteral("RECNO"), QStringLiteral("ein Projekt"), 0};
}

txtlbl* field(QWidget* parent, QLayout* l, const QString& name, const QString& caption, const QString& source, bool displayOnly = false)
{
    auto* t = new txtlbl(name, caption, source, parent);
    if (displayOnly) {
        t->Txt1->nEdStatus = -1;
        t->Txt1->setReadOnly(true);
    }
    l->addWidget(t);
    return t;
}

void displayOnly(txtlbl* t)
{
    t->Txt1->nEdStatus = -1;
    t->Txt1->setReadOnly(true);
}

// The site line and the hint of a page, above its own contents.
QVBoxLayout* pageHead(MyPage* page, const QString& hint, std::function<txt*(QWidget*, QLayout*)> siteLine)
{
    auto* l = new QVBoxLayout(page);
    if (!hint.isEmpty())
        l->addWidget(new lbl(QStringLiteral("lblHint"), hint, page));
    siteLine(page, l);
    return l;
}
} // namespace

std::function<QVariantMap(frmProjekte*, const QString&, const QVariantMap&)> frmProjekte::picker =
    [](frmProjekte* form, const QString& alias, const QVariantMap& param) {
        if (alias == QLatin1String("KV"))
            return RecordForm::pick(new frmKunden(&param), form);
        return RecordForm::pick(new frmPartner(&param), form);
    };
std::function<void(frmProjekte*, const cusWord&)> frmProjekte::letterWriter;

frmProjekte::frmProjekte(const QVariantList& params, QWidget* parent) : RecordForm(projekteSetup(), nullptr, parent)
{
    setHeader(QStringLiteral("Projekte"), QStringLiteral("helmgelb50.jpg"), 0xCAFFCA);  // RGB(202,255,202)
    DataSession& s = session();
    s.openTable(QStringLiteral("KV"), {}, Buffering::Row, QStringLiteral("RECNO"));
    s.openTable(QStringLiteral("KP"), {}, Buffering::Row, QStringLiteral("RECNO"));
    s.openTable(QStringLiteral("FM"), {}, Buffering::Row, QStringLiteral("KOMBI"));
    s.openView(QStringLiteral("VKVWERT"), QStringLiteral("vKVWert"), Buffering::Table);
    s.openTable(QStringLiteral("INST"), {}, Buffering::Row, QStringLiteral("IN_KNUEPF"));
    s.openTable(QStringLiteral("KVWERT"), {}, Buffering::Row);
    s.setRelation(QStringLiteral("PJ"), QStringLiteral("KV_KNUEPF"), QStringLiteral("KV"), QStringLiteral("RECNO"));
    s.setRelation(QStringLiteral("PJ"), QStringLiteral("KP_KNUEPF"), QStringLiteral("KP"), QStringLiteral("RECNO"));
    s.select(cAlias);

    const QStringList captions{QStringLiteral("&1 Tabelle"), QStringLiteral("&2 Anschlussobjekt"), QStringLiteral("&3 Grundstückseigentümer / NB"),
                               QStringLiteral("&4 Zeit- / Materialaufwand"), QStringLiteral("&5 Bemerkungen"),
                               QStringLiteral("&6 Standard-Formulare"), QStringLiteral("&7 Individual-Formulare")};
    QList<MyPage*> pages;
    for (int i = 0; i < captions.size(); ++i) {
        MyPage* p = pgfMain->addPage(QStringLiteral("MyPage%1").arg(i + 1), captions[i]);
        p->cAlias = i == 3 ? QStringLiteral("vKVWert") : cAlias;
        pages << p;
    }
    pages[1]->onActivate = [this](MyPage*) { activateGuardedPage2(); };
    pages[3]->onActivate = [this](MyPage*) { activatePage4(); };
    pages[6]->onActivate = [this](MyPage* page) { activatePage7(page); };
    connect(pgfMain, &QTabWidget::currentChanged, this, [this](int i) {
        if (pgfMain->currentIndex() != i)
            return;  // the page was kept: what was typed there could not be stored
        // Item edits reach KVWERT when page 4 is left; the next entry queries the view anew.
        if (m_lastPage == 3 && i != 3)
            storeItems();
        m_lastPage = i;
    });

    buildPage1(pages[0]);
    buildPage2(pages[1]);
    buildPage3(pages[2]);
    buildPage4(pages[3]);
    edtBemerkung = addNotesPage(pages[4], QStringLiteral("Geben Sie zusätzliche Informationen zu diesem Projekt ein:"));
    buildPage6(pages[5]);
    buildPage7(pages[6]);

    Cursor* p = pj();
    if (params.size() == 1) {
        if (!p->seek(params[0], QStringLiteral("RECNO")))
            p->goTop();
    } else if (params.size() >= 2) {
        if (NewProject(params[0], params[1].toInt(), true)) {
            pgfMain->setCurrentIndex(1);
            m_focusOnShow = true;
        }
    } else {
        p->goTop();
    }

    followProject();
    // INDI is written at once: the catalogue's queries see inserted and deleted rows without a store.
    s.openTable(QStringLiteral("INDI"), {}, Buffering::None);
    s.setRelation(QStringLiteral("INDI"), QStringLiteral("ID_INST"), QStringLiteral("INST"), QStringLiteral("IN_KNUEPF"));
    s.setRelation(QStringLiteral("FM"), QStringLiteral("IN_KNUEPF"), QStringLiteral("INST"), QStringLiteral("IN_KNUEPF"));
    s.cursor(QStringLiteral("INDI"))->goTop();
    s.cursor(QStringLiteral("FM"))->goTop();
    s.select(cAlias);

    connect(p, &Cursor::moved, this, &frmProjekte::followCurrent);
}

void frmProjekte::followCurrent()
{
    // A new row before its key is set is nobody's project yet: New follows it once it has one.
    if (pj()->recno() < 0 && projectKey() == 0)
        return;
    const bool otherProject = projectKey() != m_followedProject;
    followProject();
    if (otherProject && pgfMain->currentIndex() == 5)
        refreshPage6();
    // Page 4 always shows the items of the project that is current. A store re-reading PJ
    // moves to no other project and must not store the items a second time.
    if (pgfMain->currentIndex() == 3 && projectKey() != m_itemsProject)
        activatePage4();
    // Page 7's lists belong to one project: moving to another while it shows rebuilds them.
    if (pgfMain->currentIndex() == 6)
        conMover->followProject();
}

Cursor* frmProjekte::pj() const { return table(); }

qint64 frmProjekte::projectKey() const
{
    Cursor* p = pj();
    return p && !p->eof() ? p->value(QStringLiteral("RECNO")).toLongLong() : 0;
}

void frmProjekte::followProject()
{
    const qint64 key = projectKey();
    // Only a move to another project filters anew: a store re-reading PJ moves nowhere.
    if (key == m_followedProject)
        return;
    m_followedProject = key;
    // Phrased so that the index serves both the filter and the order: FM by its KOMBI key range
    // (project key in ten digits, then the type), KVWERT by its project index.
    const QString kombi = quoteIdent(tableDef(QStringLiteral("FM"))->tag(QStringLiteral("KOMBI"))->keyColumn());
    const QString digits = QStringLiteral("%1").arg(key, 10, 10, QLatin1Char('0'));
    const QString upper = digits + QLatin1Char(':');
    Cursor* fm = session().cursor(QStringLiteral("FM"));
    Cursor* wert = session().cursor(QStringLiteral("KVWERT"));
    if (!fm->setSqlFilter(QStringLiteral("%1 >= ? AND %1 < ?").arg(kombi), {digits, upper}))
        Dialogs::warning(this, goApp->oVar.cProgName, fm->lastError());
    if (!wert->setSqlFilter(QStringLiteral("\"PJ_KNUEPF\" = ?"), {key}))
        Dialogs::warning(this, goApp->oVar.cProgName, wert->lastError());
}
Cursor* frmProjekte::items() const { return session().cursor(QStringLiteral("vKVWert")); }

void frmProjekte::Init()
{
    if (m_focusOnShow) {
        txtStrasse->Txt1->setFocus();
        m_focusOnShow = false;
    }
}

QString frmProjekte::nameLine() const
{
    Cursor* c = pj();
    if (!c || c->eof())
        return {};
    return c->value(QStringLiteral("OBJEKTSTRASSE")).toString().trimmed() + QStringLiteral(", ") + c->value(QStringLiteral("OBJEKTPLZ")).toString()
        + QLatin1Char(' ') + c->value(QStringLiteral("OBJEKTORT")).toString();
}

QString frmProjekte::customerSurname(qint64 key) const
{
    if (key == 0)
        return {};
    auto it = m_surnames.constFind(key);
    if (it != m_surnames.constEnd())
        return *it;
    const QString name = session().database().findFirst(QStringLiteral("KV"), {{QStringLiteral("RECNO"), key}}, {QStringLiteral("NACHNAME")})
                             .values.value(QStringLiteral("NACHNAME"))
                             .toString();
    m_surnames.insert(key, name);
    return name;
}

// ---------------------------------------------------------------- page 1

void frmProjekte::buildPage1(MyPage* p)
{
    FillGridProjekte();
    grdProjekte = grdMain;
    auto* b = new QHBoxLayout;
    cmdKopieren1 = new cmd(QStringLiteral("cmdKopieren1"), QStringLiteral("Kopieren"), QStringLiteral("copy.png"), p);
    b->addWidget(cmdKopieren1);
    newDeleteButtons(p, b, cmdNeu1, cmdDelete1, QStringLiteral("1"));
    cmdKopieren1->nEdStatus = 1;
    b->addStretch();
    static_cast<QVBoxLayout*>(p->layout())->addLayout(b);
    connect(cmdKopieren1, &QPushButton::clicked, this, [this] {
        Copy();
        ActivatePage2();
        txtStrasse->Txt1->setFocus();
    });
    connect(cmdNeu1, &QPushButton::clicked, this, [this] {
        New();
        ActivatePage2();
        txtStrasse->Txt1->setFocus();
    });
    connect(cmdDelete1, &QPushButton::clicked, this, [this] {
        Delete();
        Refresh();
    });
}

void frmProjekte::FillGridProjekte()
{
    m_surnames.clear();
    const QStringList fields{QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT"),
                             QStringLiteral("ANSCHLUSSNUTZER"), QStringLiteral("OBJEKTFLUR"), QStringLiteral("OBJEKTBAUGEBIET"),
                             QStringLiteral("OBJEKTEVUNR"), QStringLiteral("KV_KNUEPF")};
    setUpdatesEnabled(false);
    if (grdMain) {
        // Filled again: the same grid takes the rows anew.
        ShowWait(QStringLiteral("Projekte"));
        grdMain->bind(pj(), fields);
        HideWait();
    } else {
        setupGridPage(pgfMain->page(0), QStringLiteral("Projekte"),
                      QStringLiteral("Sortieren oder suchen Sie Projekte durch Klicken oder Positionieren in die gewünschte Spalte."), fields,
                      {QStringLiteral("Straße"), QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Anschlussnutzer"),
                       QStringLiteral("Flurstück"), QStringLiteral("Baugebiet"), QStringLiteral("Kunden/Zähler-Nr."), QStringLiteral("Kunde")},
                      {QStringLiteral("OBJEKTSTRA"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT"), QStringLiteral("ANSCHLUSSN"),
                       QStringLiteral("OBJEKTFLUR"), QStringLiteral("OBJEKTBAUG"), QStringLiteral("OBJEKTEVUN"), QString()});
        grdMain->setFrozenColumns(2);
    }
    MyColumn* kunde = grdMain->column(7);
    kunde->expression = [this](const RowRef& r) { return QVariant(customerSurname(r.value(QStringLiteral("KV_KNUEPF")).toLongLong())); };
    kunde->MyHeader1->cLocateExp = QStringLiteral("KV.NACHNAME");
    kunde->MyHeader1->locateExpression = [this](const RowRef& r) {
        return customerSurname(r.value(QStringLiteral("KV_KNUEPF")).toLongLong()).trimmed().toUpper();
    };
    setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- page 2

void frmProjekte::buildPage2(MyPage* p)
{
    auto* l = pageHead(p, {}, [this](QWidget* w, QLayout* lay) { return addNameLine(w, lay); });
    auto* info = new shp(QStringLiteral("shpInformation"), QStringLiteral("Information:"), p);
    auto* il = new QVBoxLayout(info);
    il->addWidget(new lbl(QStringLiteral("lblNetzanschluss"), QStringLiteral("Angaben zum Netzanschluss:"), info));
    auto* anschrift = new shp(QStringLiteral("shpAnschrift"), QStringLiteral("Anschrift"), info);
    auto* al = new QVBoxLayout(anschrift);
    txtStrasse = mapField(this, anschrift, QStringLiteral("txtStrasse"), QStringLiteral("Straße:"), QStringLiteral("PJ"),
                          QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT"));
    al->addWidget(txtStrasse);
    StreetLookup::watch(txtStrasse->Txt1, this, [this](const QString& text) { streetTyped(text); });
    txtPlz = field(anschrift, al, QStringLiteral("txtPlz"), QStringLiteral("PLZ:"), QStringLiteral("PJ.OBJEKTPLZ"));
    txtOrt = field(anschrift, al, QStringLiteral("txtOrt"), QStringLiteral("Ort:"), QStringLiteral("PJ.OBJEKTORT"));
    field(anschrift, al, QStringLiteral("txtFlur"), QStringLiteral("Flurstücks-Nr. / Etage:"), QStringLiteral("PJ.OBJEKTFLUR"));
    field(anschrift, al, QStringLiteral("txtAnschlussnutzer"), QStringLiteral("ggf. Anschlussnutzer:"), QStringLiteral("PJ.ANSCHLUSSNUTZER"));
    il->addWidget(anschrift);
    auto* sonst = new shp(QStringLiteral("shpSonstiges"), QStringLiteral("Sonstiges:"), p);
    auto* sl = new QVBoxLayout(sonst);
    for (txtlbl* t : {field(sonst, sl, QStringLiteral("txtEvuNr"), QStringLiteral("Bei vorhandener Anlage: NB-Kundennummer oder Zählernummer:"),
                            QStringLiteral("PJ.OBJEKTEVUNR")),
                      field(sonst, sl, QStringLiteral("txtBaugebiet"), QStringLiteral("Bei Neubaugebieten Name des Baugebiets:"),
                            QStringLiteral("PJ.OBJEKTBAUGEBIET"))})
        t->Lbl1->setWordWrap(true);
    field(sonst, sl, QStringLiteral("txtTermin"), QStringLiteral("Terminwunsch:"), QStringLiteral("PJ.TERMIN"));
    field(sonst, sl, QStringLiteral("txtTerminText"), QStringLiteral("ODER als Text:"), QStringLiteral("PJ.TERMINTEXT"));
    field(sonst, sl, QStringLiteral("txtAngelegt"), QStringLiteral("Angelegt am:"), QStringLiteral("PJ.ANGELEGT"));
    sl->addWidget(new chklbl(QStringLiteral("chkErledigt"), QStringLiteral("Erledigungsvermerk:"), QStringLiteral("PJ.ERLEDIGT"), sonst));
    auto* row = new QHBoxLayout;
    row->addWidget(info, 1);
    row->addWidget(sonst, 1);
    l->addLayout(row);
    auto* b = new QHBoxLayout;
    newDeleteButtons(p, b, cmdNeu2, cmdDelete2, QStringLiteral("2"));
    cmdKopieren2 = new cmd(QStringLiteral("cmdKopieren2"), QStringLiteral("Kopieren"), QStringLiteral("copy.png"), p);
    b->addWidget(cmdKopieren2);
    b->addWidget(new connav(QStringLiteral("conNav"), p));
    b->addStretch();
    l->addLayout(b);
    l->addStretch();
    auto afterNewOnPage2 = [this] {
        Refresh();
        txtStrasse->Txt1->setFocus();
    };
    connect(cmdNeu2, &QPushButton::clicked, this, [this, afterNewOnPage2] {
        New();
        afterNewOnPage2();
    });
    connect(cmdKopieren2, &QPushButton::clicked, this, [this, afterNewOnPage2] {
        Copy();
        afterNewOnPage2();
    });
    connect(cmdDelete2, &QPushButton::clicked, this, [this] {
        Delete();
        Refresh();
    });
}

void frmProjekte::ActivatePage2() { showGuardedPage2(); }

void frmProjekte::streetTyped(const QString& text)
{
    Cursor* c = pj();
    if (!c || c->eof())
        return;
    const StreetLookup l{QStringLiteral("PJ"), QStringLiteral("OBJEKTSTRASSE"), QStringLiteral("OBJEKTPLZ"), QStringLiteral("OBJEKTORT"),
                         QStringLiteral("KV"), QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT")};
    QList<frmStrassen::TypedKey> typedOn;
    const QStringList parts = StreetLookup::run(this, l, text, c->value(QStringLiteral("RECNO")).toLongLong(), lActivate, &typedOn);
    if (!parts.isEmpty() && !c->eof()) {
        c->replaceAll({{QStringLiteral("OBJEKTSTRASSE"), parts.value(0)}, {QStringLiteral("OBJEKTPLZ"), parts.value(1)},
                       {QStringLiteral("OBJEKTORT"), parts.value(2)}});
        txtPlz->Txt1->Refresh();
        txtOrt->Txt1->Refresh();
        // The caret behind the street and a blank before the house number.
        txtStrasse->Txt1->setText(parts.value(0) + QLatin1Char(' '));
        txtStrasse->Txt1->end(false);
    }
    // What was typed while the picker was up goes on where it was meant to go.
    frmStrassen::retype(txtStrasse->Txt1, typedOn);
}

// ---------------------------------------------------------------- page 3

void frmProjekte::buildPage3(MyPage* p)
{
    auto* l = pageHead(p, QStringLiteral("Kunde auswählen und ggf. einen abweichenden Grundstückseigentümer eingeben."),
                       [this](QWidget* w, QLayout* lay) { return addNameLine(w, lay); });
    auto* grund = new shp(QStringLiteral("shpGrund"), QStringLiteral("Grundstückseigentümer (falls abweichend)"), p);
    auto* gl = new QVBoxLayout(grund);
    txtGrundName = letterButtonField(grund, QStringLiteral("txtGrundName"), QStringLiteral("Name:"), QStringLiteral("PJ.GRUNDNAME"),
                                     QStringLiteral("PJ"));
    gl->addWidget(txtGrundName);
    auto* ga = new shp(QStringLiteral("shpAnschrift"), QStringLiteral("Anschrift"), grund);
    auto* gal = new QVBoxLayout(ga);
    gal->addWidget(mapField(this, ga, QStringLiteral("txtGrundStrasse"), QStringLiteral("Straße:"), QStringLiteral("PJ"),
                            QStringLiteral("GRUNDSTRASSE"), QStringLiteral("GRUNDPLZ"), QStringLiteral("GRUNDORT")));
    field(ga, gal, QStringLiteral("txtGrundPlz"), QStringLiteral("PLZ:"), QStringLiteral("PJ.GRUNDPLZ"));
    field(ga, gal, QStringLiteral("txtGrundOrt"), QStringLiteral("Ort:"), QStringLiteral("PJ.GRUNDORT"));
    field(ga, gal, QStringLiteral("txtGrundLand"), QStringLiteral("Land:"), QStringLiteral("PJ.GRUNDLAND"));
    gl->addWidget(ga);
    auto* gk = new shp(QStringLiteral("shpKommunikation"), QStringLiteral("Kommunikation"), grund);
    auto* gkl = new QVBoxLayout(gk);
    field(gk, gkl, QStringLiteral("txtGrundTel"), QStringLiteral("Rufnummer:"), QStringLiteral("PJ.GRUNDTEL"));
    field(gk, gkl, QStringLiteral("txtGrundFax"), QStringLiteral("Fax:"), QStringLiteral("PJ.GRUNDFAX"));
    gkl->addWidget(smsField(gk, QStringLiteral("txtGrundMobil"), QStringLiteral("Mobil:"), QStringLiteral("PJ.GRUNDMOBIL")));
    gl->addWidget(gk);
    auto* reg = field(grund, gl, QStringLiteral("txtRegister"), QStringLiteral("Registergericht / Registernummer:"), QStringLiteral("PJ.REGISTER"));
    reg->Lbl1->setWordWrap(true);

    auto* kunde = new shp(QStringLiteral("shpKunde"), QStringLiteral("Kunde"), p);
    auto* kl = new QVBoxLayout(kunde);
    txtKundeName = letterButtonField(kunde, QStringLiteral("txtKundeName"), QStringLiteral("Name:"), QStringLiteral("=kundeName"),
                                     QStringLiteral("KV"));
    txtKundeName->Txt1->nEdStatus = -1;
    txtKundeName->Txt1->setReadOnly(true);
    setComputed(QStringLiteral("kundeName"), [this] {
        Cursor* kv = session().cursor(QStringLiteral("KV"));
        if (!kv || kv->eof())
            return QVariant(QString());
        return QVariant(kv->value(QStringLiteral("VORNAME")).toString().trimmed() + QLatin1Char(' ') + kv->value(QStringLiteral("NACHNAME")).toString());
    });
    kl->addWidget(txtKundeName);
    auto* kstr = mapField(this, kunde, QStringLiteral("txtKundeStrasse"), QStringLiteral("Straße:"), QStringLiteral("KV"), QStringLiteral("STRASSE"),
                          QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"));
    displayOnly(kstr);
    kstr->Cmd1->cAlias = QStringLiteral("KV");
    kstr->Cmd1->nEdStatus = 1;
    kl->addWidget(kstr);
    field(kunde, kl, QStringLiteral("txtKundePlz"), QStringLiteral("PLZ:"), QStringLiteral("KV.PLZ_ORT"), true);
    field(kunde, kl, QStringLiteral("txtKundeOrt"), QStringLiteral("Ort:"), QStringLiteral("KV.ORT"), true);
    field(kunde, kl, QStringLiteral("txtKundeLand"), QStringLiteral("Land:"), QStringLiteral("KV.LAND"), true);
    field(kunde, kl, QStringLiteral("txtKundeTel"), QStringLiteral("Rufnummer:"), QStringLiteral("KV.TEL"), true);
    field(kunde, kl, QStringLiteral("txtKundeFax"), QStringLiteral("Fax:"), QStringLiteral("KV.FAX"), true);
    auto* kmob = smsField(kunde, QStringLiteral("txtKundeMobil"), QStringLiteral("Mobil:"), QStringLiteral("KV.MOBIL"));
    displayOnly(kmob);
    kl->addWidget(kmob);

    auto* nb = new shp(QStringLiteral("shpNetzbetreiber"), QStringLiteral("Netzbetreiber"), p);
    auto* nl = new QVBoxLayout(nb);
    field(nb, nl, QStringLiteral("txtNB"), QStringLiteral("Netzbetreiber (NB):"), QStringLiteral("KP.FIRMA1"), true);
    field(nb, nl, QStringLiteral("txtNBAbteilung"), QStringLiteral("Abteilung:"), QStringLiteral("KP.ABTEILUNG"), true);
    field(nb, nl, QStringLiteral("txtNBTel"), QStringLiteral("Rufnummer:"), QStringLiteral("KP.TEL"), true);

    cmdKunde = new cmd(QStringLiteral("cmdKunde"), QStringLiteral("Kunde auswählen"), QStringLiteral("people_kunden16.png"), p);
    cmdNB = new cmd(QStringLiteral("cmdNB"), QStringLiteral("NB auswählen"), QStringLiteral("people_sonstige16.png"), p);
    cmdAusKunde = new cmd(QStringLiteral("cmdAusKunde"), QStringLiteral("Aus Kunde auswählen"), QStringLiteral("people_kunden16.png"), p);
    cmdKundenanschrift = new cmd(QStringLiteral("cmdKundenanschrift"), QStringLiteral("Kundenanschrift als Projektanschrift verwenden"),
                                 QStringLiteral("copy.png"), p);
    for (cmd* c : {cmdKunde, cmdNB, cmdAusKunde})
        c->nEdStatus = 1;  // while a project is current
    // Without a current customer there is no address to take over: the button would blank the site.
    cmdKundenanschrift->nEdStatus = 1;
    cmdKundenanschrift->cAlias = QStringLiteral("KV");
    gl->addWidget(cmdAusKunde);
    kl->addWidget(cmdKunde);
    kl->addWidget(cmdKundenanschrift);
    nl->addWidget(cmdNB);
    nl->addStretch();

    auto* g = new QGridLayout;
    g->addWidget(grund, 0, 0, 2, 1);
    g->addWidget(kunde, 0, 1);
    g->addWidget(nb, 1, 1);
    l->addLayout(g);
    auto* b = new QHBoxLayout;
    b->addWidget(new connav(QStringLiteral("conNav"), p));
    b->addStretch();
    l->addLayout(b);
    l->addStretch();
    connect(cmdKunde, &QPushButton::clicked, this, &frmProjekte::KundeAuswaehlen);
    connect(cmdNB, &QPushButton::clicked, this, &frmProjekte::NBAuswaehlen);
    connect(cmdAusKunde, &QPushButton::clicked, this, &frmProjekte::AusKundeAuswaehlen);
    connect(cmdKundenanschrift, &QPushButton::clicked, this, &frmProjekte::KundenanschriftUebernehmen);
    connect(txtGrundName->Cmd1, &QPushButton::clicked, this, [this] { Brief(QStringLiteral("PJ")); });
    connect(txtKundeName->Cmd1, &QPushButton::clicked, this, [this] { Brief(QStringLiteral("KV")); });
}

QVariantMap frmProjekte::pick(const QString& alias, qint64 key)
{
    NetGuard net(this);
    flushEdits();
    QVariantMap param{{QStringLiteral("RECNO"), key}};
    return picker(this, alias, param);
}

void frmProjekte::positionRelated(const QString& alias, qint64 key)
{
    Cursor* c = session().cursor(alias);
    if (!c)
        return;
    if (key == 0 || !c->seek(key, QStringLiteral("RECNO")))
        c->goEof();
}

void frmProjekte::KundeAuswaehlen()
{
    Cursor* p = pj();
    if (p->eof())
        return;
    const qint64 key = pick(QStringLiteral("KV"), p->value(QStringLiteral("KV_KNUEPF")).toLongLong()).value(QStringLiteral("RECNO")).toLongLong();
    if (p->eof())
        return;
    if (!p->replace(QStringLiteral("KV_KNUEPF"), key)) {
        Dialogs::warning(this, QStringLiteral("Info"), p->lastError());
        return;
    }
    m_surnames.remove(key);
    positionRelated(QStringLiteral("KV"), key);
    Refresh();
}

void frmProjekte::NBAuswaehlen()
{
    Cursor* p = pj();
    if (p->eof())
        return;
    const qint64 key = pick(QStringLiteral("KP"), p->value(QStringLiteral("KP_KNUEPF")).toLongLong()).value(QStringLiteral("RECNO")).toLongLong();
    if (p->eof())
        return;
    if (!p->replace(QStringLiteral("KP_KNUEPF"), key)) {
        Dialogs::warning(this, QStringLiteral("Info"), p->lastError());
        return;
    }
    positionRelated(QStringLiteral("KP"), key);
    Refresh();
}

void frmProjekte::AusKundeAuswaehlen()
{
    Cursor* p = pj();
    if (p->eof())
        return;
    const qint64 key = pick(QStringLiteral("KV"), 0).value(QStringLiteral("RECNO")).toLongLong();
    if (key == 0 || p->eof())
        return;
    if (const std::optional<QVariantMap> values = ownerFieldsFromCustomer(session(), key))
        if (!p->replaceAll(*values))
            Dialogs::warning(this, QStringLiteral("Info"), p->lastError());
    Refresh();
}

void frmProjekte::KundenanschriftUebernehmen()
{
    Cursor* p = pj();
    Cursor* kv = session().cursor(QStringLiteral("KV"));
    if (p->eof() || kv->eof())
        return;
    {
        NetGuard net(this);
        if (!Dialogs::question(this, QStringLiteral("Frage"), QStringLiteral("Möchten Sie die Kundenanschrift als Projektanschrift verwenden?")))
            return;
    }
    if (!p->replaceAll({{QStringLiteral("OBJEKTSTRASSE"), kv->value(QStringLiteral("STRASSE"))},
                        {QStringLiteral("OBJEKTPLZ"), kv->value(QStringLiteral("PLZ_ORT"))},
                        {QStringLiteral("OBJEKTORT"), kv->value(QStringLiteral("ORT"))}}))
        Dialogs::warning(this, QStringLiteral("Info"), p->lastError());
    Refresh();
}

void frmProjekte::Brief(const QString& alias)
{
    Cursor* c = session().cursor(alias);
    // Key 0 would mean every record: a letter needs a current one.
    if (!c || c->eof() || c->value(QStringLiteral("RECNO")).toLongLong() == 0)
        return;
    cusWord request = letterRequest(alias == QLatin1String("PJ") ? LetterFor::SiteOwner : LetterFor::Customer);
    request.nID = c->value(QStringLiteral("RECNO")).toLongLong();
    NetGuard net(this);
    if (letterWriter)
        letterWriter(this, request);
    else
        openLetterForm(this, request);
}

// ---------------------------------------------------------------- pages 5 to 7

void frmProjekte::ColorBemerkung() { RecordForm::ColorBemerkung(4, QStringLiteral("ANMERKUNG")); }

void frmProjekte::Refresh()
{
    // Page 6's boxes show the main record of the project that is current.
    if (pgfMain->currentIndex() == 5)
        refreshPage6();
    RecordForm::Refresh();
    ColorBemerkung();
}

namespace {
// A box on the main FM record whose caption runs into a dotted leader, cut off by the label.
chklbl* leaderBox(QWidget* parent, const QString& name, const QString& caption, const QString& field)
{
    auto* c = new chklbl(name, caption + QString(200, QLatin1Char('.')), QStringLiteral("FM.") + field, parent);
    c->Lbl1->setMinimumWidth(0);
    c->Lbl1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    c->setMinimumWidth(200);
    return c;
}
} // namespace

void frmProjekte::buildPage6(MyPage* p)
{
    auto* l = pageHead(p, QStringLiteral("Wählen Sie die benötigten Formulare aus und bearbeiten diese:"),
                       [this](QWidget* w, QLayout* lay) { return addNameLine(w, lay); });
    auto* formulare = new shp(QStringLiteral("shpFormulare"), QStringLiteral("Formulare"), p);
    auto* fl = new QGridLayout(formulare);
    fl->setColumnStretch(0, 1);
    chkAnmeldung = leaderBox(formulare, QStringLiteral("chkAnmeldung"), QStringLiteral("Anmeldung zum Netzanschluss (Strom)"),
                             QStringLiteral("CHECKAN"));
    chkInbetriebnahme = leaderBox(formulare, QStringLiteral("chkInbetriebnahme"), QStringLiteral("Inbetriebnahme / Inbetriebsetzung (Strom)"),
                                  QStringLiteral("CHECKIN"));
    cmdAnmeldung = new cmd(QStringLiteral("cmdAnmeldung"), QStringLiteral("Bearbeiten"), QStringLiteral("neu.png"), formulare);
    cmdInbetriebnahme = new cmd(QStringLiteral("cmdInbetriebnahme"), QStringLiteral("Bearbeiten"), QStringLiteral("neu.png"), formulare);
    fl->addWidget(chkAnmeldung, 0, 0);
    fl->addWidget(cmdAnmeldung, 0, 1);
    fl->addWidget(chkInbetriebnahme, 1, 0);
    fl->addWidget(cmdInbetriebnahme, 1, 1);

    auto* enbw = new shp(QStringLiteral("shpEnBW"), QStringLiteral("EnBW"), p);
    auto* el = new QVBoxLayout(enbw);
    cmdStuttgartNetze = new cmd(QStringLiteral("cmdStuttgartNetze"), QStringLiteral("Weitere Formulare und Datenblätter der Stuttgart-Netze aufrufen [online]"),
                                QStringLiteral("explorer.gif"), enbw);
    cmdEnBW = new cmd(QStringLiteral("cmdEnBW"), QStringLiteral("Weitere Formulare und Datenblätter der EnBW aufrufen [online]"),
                      QStringLiteral("explorer.gif"), enbw);
    el->addWidget(cmdStuttgartNetze);
    el->addWidget(cmdEnBW);
    el->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(formulare, 3);
    row->addWidget(enbw, 2);
    l->addLayout(row);

    auto* blaetter = new shp(QStringLiteral("shpDatenblaetter"),
                             QStringLiteral("Datenblätter  (Anlage für Anmeldung zum Anschluss für das Niederspannungsnetz)"), p);
    auto* bl = new QGridLayout(blaetter);
    bl->setColumnStretch(0, 1);
    const QStringList captions{QStringLiteral("für den Anschluss für Eigenerzeugungsanlagen bis 100 kW"),
                               QStringLiteral("für den Anschluss von Elektro-Wärmepumpenanlagen"),
                               QStringLiteral("für den Anschluss von Elektro-Wärmespeicheranlagen"),
                               QStringLiteral("für den Anschluss von Geräten mit Anschnittssteuerung,"),
                               QStringLiteral("für den Anschluss von Motoren (Aufzüge, Pumpen, etc.)"),
                               QStringLiteral("für den Anschluss von Röngengeräten"),
                               QStringLiteral("für den Anschluss von Schweißgeräten"),
                               QStringLiteral("für den Anschluss von Transformatoren")};
    int gridRow = 0;
    for (int n = 1; n <= 8; ++n) {
        chklbl* box = leaderBox(blaetter, QStringLiteral("chkDatenblatt%1").arg(n), captions[n - 1], standardforms::sheetFlag(n));
        auto* edit = new cmddatenblatt(QStringLiteral("cmdDatenblatt%1").arg(n), n, blaetter);
        chkDatenblatt << box;
        cmdDatenblatt << edit;
        bl->addWidget(box, gridRow, 0);
        bl->addWidget(edit, gridRow, 1);
        ++gridRow;
        if (n == 4) {
            // The caption's second line stands under the first, beside no box of its own.
            auto* second = new lbl(QStringLiteral("lblDatenblatt4"), QStringLiteral("Gleichrichtung oder Schwingungspaketsteuerung"), blaetter);
            second->setIndent(box->Chk1->sizeHint().width() + 6);
            bl->addWidget(second, gridRow++, 0);
        }
    }
    l->addWidget(blaetter);

    cmdDrucken6 = new cmd(QStringLiteral("cmdDrucken"), QStringLiteral("Drucken"), QStringLiteral("drucker.png"), p);
    cmdDrucken6->setToolTip(QStringLiteral("Druckt die Anmeldung und alle markierten Datenblätter als Anlage"));
    auto* b = new QHBoxLayout;
    b->addWidget(new connav(QStringLiteral("conNav"), p));
    b->addStretch();
    b->addWidget(cmdDrucken6);
    l->addLayout(b);
    l->addStretch();

    // A right-click (or the context-menu key) on "Bearbeiten" and "Drucken" reaches the older sheet.
    for (cmd* c : {cmdAnmeldung, cmdDrucken6})
        c->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cmdAnmeldung, &QPushButton::clicked, this, [this] { standardforms::editStandardForm(this, -2); });
    connect(cmdInbetriebnahme, &QPushButton::clicked, this, [this] { standardforms::editStandardForm(this, -3); });
    connect(cmdAnmeldung, &QWidget::customContextMenuRequested, this, [this] { standardforms::editOlderSheet(this); });
    connect(cmdDrucken6, &QPushButton::clicked, this, [this] { standardforms::printFormSet(this); });
    connect(cmdDrucken6, &QWidget::customContextMenuRequested, this, [this] { standardforms::printOlderSheet(this); });
    connect(cmdStuttgartNetze, &QPushButton::clicked, this, [] { goApp->ShellExec(goApp->settings.formsStuttgartNetze); });
    connect(cmdEnBW, &QPushButton::clicked, this, [] { goApp->ShellExec(goApp->settings.installersEnBW); });
    setTabOrder(chkAnmeldung->Chk1, cmdAnmeldung);
    // A box writes into the current FM record: before it changes, FM stands on the main record.
    QList<chklbl*> boxes = chkDatenblatt;
    boxes << chkAnmeldung << chkInbetriebnahme;
    for (chklbl* box : boxes)
        connect(box->Chk1, &QAbstractButton::pressed, this, [this] {
            if (projectKey() != 0 && !standardforms::fmOn(session(), projectKey(), 1))
                Refresh();
        });
}

void frmProjekte::refreshPage6()
{
    const qint64 key = projectKey();
    // No project, no main record: nothing is made with key 0. While a sheet or form window is
    // open (inside the modal bracket) FM stays on the record that window edits.
    if (key == 0 || netDepth() > 0)
        return;
    QString error;
    if (!standardforms::positionFm(session(), key, 1, &error))
        Dialogs::warning(this, QStringLiteral("Info"), error);
}

void frmProjekte::buildPage7(MyPage* p)
{
    auto* l = pageHead(p, QStringLiteral("Wählen Sie die benötigten Formulare aus und bearbeiten diese:"),
                       [this](QWidget* w, QLayout* lay) { return addNameLine(w, lay); });
    cmdEdit7 = new cmd(QStringLiteral("cmdEdit"), QStringLiteral("Bearbeiten"), QStringLiteral("neu.png"), p);
    cmdPrint7 = new cmd(QStringLiteral("cmdPrint"), QStringLiteral("Drucken"), QStringLiteral("drucker.png"), p);
    cmdPrint7->setToolTip(QStringLiteral("Druckt das ausgewählte Formular"));
    conMover = new conmover(this, cmdEdit7, cmdPrint7, p);
    l->addWidget(conMover, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(cmdEdit7);
    actions->addWidget(cmdPrint7);
    actions->addStretch();
    l->addLayout(actions);
    auto* info = new shp(QStringLiteral("shpInfo"), QStringLiteral("Info"), p);
    auto* il = new QHBoxLayout(info);
    il->addWidget(new img(QStringLiteral("imgSocket"), QStringLiteral("socket.jpg"), info));
    auto* text = new lbl(QStringLiteral("lblInfo7"),
                         QStringLiteral("Individuelle Formulare der Energieversorgungsunternehmen (EVU) können hier bearbeitet und gedruckt werden.\n"
                                        "Sollte Ihr EVU auf eine bestimmte Form bestehen, senden Sie uns bitte per EMail das Formular inkl. "
                                        "Beschreibung im PDF-Format."),
                         info);
    text->setWordWrap(true);
    il->addWidget(text, 1);
    l->addWidget(info);
    auto* b = new QHBoxLayout;
    auto* nave = new connav(QStringLiteral("conNave"), p);
    nave->cAlias = cAlias;
    b->addWidget(nave);
    b->addStretch();
    l->addLayout(b);
    connect(cmdEdit7, &QPushButton::clicked, this, [this] {
        conMover->Edit();
        lDoExecute = false;
    });
    connect(cmdPrint7, &QPushButton::clicked, this, [this] {
        conMover->Print();
        lDoExecute = false;
    });
}

void frmProjekte::activatePage7(MyPage* p)
{
    // After "Bearbeiten" or "Drucken" the lists and their selection stay, unless the project changed.
    if (lDoExecute || conMover->builtFor() != projectKey())
        conMover->Execute();
    lDoExecute = true;
    session().select(cAlias);
    if (auto* nave = p->findChild<connav*>(QStringLiteral("conNave")))
        nave->cAlias = cAlias;
    Refresh();
}

} // namespace talvika
