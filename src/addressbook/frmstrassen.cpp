#include "frmstrassen.h"
#include "textfunctions.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvika {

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
    lstStrassen->installEventFilter(this);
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
    if (o == lstStrassen && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_PageDown) {
            selectClicked();
            return true;
        }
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

QStringList StreetLookup::run(frmmain* form, const StreetLookup& l, const QString& text, qint64 ownKey, bool& lActivate)
{
    if (text.trimmed().size() != 4)
        return {};
    DataSession& s = form->session();
    const QString selected = s.selectedAlias();
    QStringList taken;
    if (build(s, l, text, ownKey)) {
        lActivate = false;
        QString reply;
        {
            NetGuard net(form);
            auto* picker = new frmStrassen(s);
            picker->exec(form);
            reply = picker->reply();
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
