#include "frminst.h"
#include "addressparts.h"
#include "oapp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace talvika {

namespace {
RecordForm::Setup instSetup()
{
    return {QStringLiteral("frmInst"), QStringLiteral("INST"), QStringLiteral("NAME"), QStringLiteral("IN_KNUEPF"),
            QStringLiteral("IN_KNUEPF"), QStringLiteral("einen Installateur"), 3};
}
} // namespace

frmInst::frmInst(const QVariantMap* param, QWidget* parent) : RecordForm(instSetup(), param, parent)
{
    setHeader(QStringLiteral("Installateure"), QStringLiteral("bob_klein.png"), 0x0000C8);  // RGB(200,0,0)
    MyPage* p1 = pgfMain->addPage(QStringLiteral("MyPage1"), QStringLiteral("&1 Tabelle"));
    MyPage* p2 = pgfMain->addPage(QStringLiteral("MyPage2"), QStringLiteral("&2 Name / Adresse"));
    MyPage* p3 = pgfMain->addPage(QStringLiteral("MyPage3"), QStringLiteral("&3 Bemerkungen"));
    p2->cAlias = cAlias;

    FillGridInst();
    auto* b1 = new QHBoxLayout;
    newDeleteButtons(p1, b1, cmdNeu1, cmdDelete1, QStringLiteral("1"));
    b1->addStretch();
    static_cast<QVBoxLayout*>(p1->layout())->addLayout(b1);

    auto* g = detailPage(p2, QStringLiteral("Geben Sie den Namen und die Adressinformationen zu diesem Installateur ein:"));
    auto* person = new shp(QStringLiteral("shpInstallateur"), QStringLiteral("Installateur"), p2);
    auto* address = new shp(QStringLiteral("shpAnschrift"), QStringLiteral("Anschrift"), p2);
    auto* comm = new shp(QStringLiteral("shpKommunikation"), QStringLiteral("Kommunikation"), p2);
    auto* other = new shp(QStringLiteral("shpSonstiges"), QStringLiteral("Sonstiges"), p2);
    auto* pl = new QVBoxLayout(person);
    auto* al = new QVBoxLayout(address);
    auto* cl = new QVBoxLayout(comm);
    auto* ol = new QVBoxLayout(other);
    txtName = letterField(this, person, QStringLiteral("txtName"), QStringLiteral("Name oder Firma:"), QStringLiteral("INST.NAME"),
                          letterRequest(LetterFor::Installer));
    txtVorname = new txtlbl(QStringLiteral("txtVorname"), QStringLiteral("Vorname:"), QStringLiteral("INST.VORNAME"), person);
    pl->addWidget(txtName);
    pl->addWidget(txtVorname);
    txtStrasse = mapField(this, address, QStringLiteral("txtStrasse"), QStringLiteral("Straße:"), QStringLiteral("INST"),
                          QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"));
    txtPlz = new txtlbl(QStringLiteral("txtPlz"), QStringLiteral("PLZ:"), QStringLiteral("INST.PLZ_ORT"), address);
    txtOrt = new txtlbl(QStringLiteral("txtOrt"), QStringLiteral("Ort:"), QStringLiteral("INST.ORT"), address);
    al->addWidget(txtStrasse);
    al->addWidget(txtPlz);
    al->addWidget(txtOrt);
    txtTel = new txtlbl(QStringLiteral("txtTel"), QStringLiteral("Rufnummer:"), QStringLiteral("INST.TEL"), comm);
    txtFax = new txtlbl(QStringLiteral("txtFax"), QStringLiteral("Fax:"), QStringLiteral("INST.FAX"), comm);
    txtMobil = smsField(comm, QStringLiteral("txtMobil"), QStringLiteral("Mobil:"), QStringLiteral("INST.MOBIL"));
    txtMail = mailField(this, comm, QStringLiteral("txtMail"), QStringLiteral("EMail:"), QStringLiteral("INST.MAIL"));
    for (QWidget* w : {static_cast<QWidget*>(txtTel), static_cast<QWidget*>(txtFax), static_cast<QWidget*>(txtMobil),
                       static_cast<QWidget*>(txtMail)})
        cl->addWidget(w);
    txtEvu = new txtlbl(QStringLiteral("txtEvu"), QStringLiteral("Eingetragen"), QStringLiteral("INST.EVU"), other);
    txtAusweis = new txtlbl(QStringLiteral("txtAusweis"), QStringLiteral("Ausweis-Nr.:"), QStringLiteral("INST.AUSWEIS"), other);
    ol->addWidget(txtEvu);
    ol->addWidget(txtAusweis);
    g->addWidget(person, 2, 0);
    g->addWidget(address, 2, 1);
    g->addWidget(comm, 3, 0);
    g->addWidget(other, 3, 1);
    auto* b2 = new QHBoxLayout;
    newDeleteButtons(p2, b2, cmdNeu2, cmdDelete2, QStringLiteral("2"));
    auto* nav2 = new connav(QStringLiteral("conNav"), p2);
    b2->addWidget(nav2);
    b2->addStretch();
    g->addLayout(b2, 4, 0, 1, 2);
    g->setRowStretch(5, 1);

    nameFollows({txtName});
    edtBemerkung = addNotesPage(p3, QStringLiteral("Geben Sie zusätzliche Informationen zu diesem Installateur ein:"));

    auto onNew = [this](bool toPage2) {
        New();
        if (toPage2)
            ActivatePage2();
        Refresh();
        txtName->Txt1->setFocus();
    };
    connect(cmdNeu1, &QPushButton::clicked, this, [onNew] { onNew(true); });
    connect(cmdNeu2, &QPushButton::clicked, this, [onNew] { onNew(false); });
    for (cmd* d : {cmdDelete1, cmdDelete2})
        connect(d, &QPushButton::clicked, this, [this] {
            Delete();
            Refresh();
        });
    table()->goTop();
}

void frmInst::FillGridInst()
{
    MyPage* p1 = pgfMain->page(0);
    const QStringList fields{QStringLiteral("NAME"), QStringLiteral("VORNAME"), QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"),
                             QStringLiteral("ORT"), QStringLiteral("TEL"), QStringLiteral("FAX"), QStringLiteral("MOBIL")};
    setupGridPage(p1, QStringLiteral("Installateure"),
                  QStringLiteral("Sortieren oder Suchen Sie Installateure durch Klicken oder Positionieren in die gewünschte Spalte."),
                  fields,
                  {QStringLiteral("Name oder Firma"), QStringLiteral("Vorname"), QStringLiteral("Straße"), QStringLiteral("PLZ"),
                   QStringLiteral("Ort"), QStringLiteral("Telefon"), QStringLiteral("Fax"), QStringLiteral("Mobil")},
                  fields);
    // The eighth column (Mobil) is shown second.
    grdMain->horizontalHeader()->moveSection(7, 1);
    grdMain->setFrozenColumns(2);
}

void frmInst::New() { appendRecord({{QStringLiteral("NAME"), newRecordName()}}); }

void frmInst::Delete()
{
    deleteCurrent(QStringLiteral("Möchten Sie diesen Datensatz wirklich löschen?\nVerknüpfungen zu Projekten gehen verloren!"));
}


QString frmInst::nameLine() const
{
    Cursor* c = table();
    return c && !c->eof() ? typedValue(QStringLiteral("INST.NAME")).toString() : QString();
}

} // namespace talvika
