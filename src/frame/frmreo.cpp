#include "frmreo.h"
#include "dialogs.h"
#include "oapp.h"
#include "presence.h"
#include "reorganisation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvika {

frmReo::frmReo(QWidget* parent) : frmmain(QStringLiteral("frmReo"), nullptr, parent)
{
    setHeader(QStringLiteral("Reorganisation"), QStringLiteral("reo.png"), 0xE6E6D2);
    lblInfo->setText(QString());
    auto* boxes = new shp(QStringLiteral("shpReo"), {}, body());
    auto* l = new QVBoxLayout(boxes);
    chkDBC = new chk(QStringLiteral("chkDBC"), QStringLiteral("Datenbankcontainer reorganisieren"), boxes);
    chkDBF = new chk(QStringLiteral("chkDBF"), QStringLiteral("DBF-Dateien packen und indizieren"), boxes);
    chkFormPos = new chk(QStringLiteral("chkFormPos"), QStringLiteral("Maskenpositionen- und Größen löschen"), boxes);
    for (chk* c : {chkDBC, chkDBF, chkFormPos}) {
        c->nEdStatus = 2;
        l->addWidget(c);
    }
    chkDBC->setChecked(true);
    chkDBF->setChecked(true);
    Edt1 = new edt(QStringLiteral("Edt1"), boxes);
    // A warning to read, not a field out of use: enabled, so it is drawn in the text colour.
    Edt1->nEdStatus = 2;
    Edt1->setReadOnly(true);
    Edt1->setFocusPolicy(Qt::ClickFocus);
    Edt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Edt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Edt1->setPlainText(QStringLiteral("Die Reorganisation Ihrer Daten kann nur fehlerfrei ausgeführt werden, wenn sich keine weiteren User im "
                                      "Programm befinden und Sie sämtliche Fenster geschlossen haben."));
    Edt1->setFixedHeight(72);
    l->addWidget(Edt1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cmdPgDn = new cmd(QStringLiteral("cmdPgDn"), QStringLiteral("Ausführen"), QStringLiteral("save.png"), boxes);
    cmdPgDn->nButtonType = 2;
    row->addWidget(cmdPgDn);
    l->addLayout(row);
    bodyLayout()->addWidget(boxes);
    connect(cmdPgDn, &QPushButton::clicked, this, [this] { Execute(); });
}

QStringList frmReo::busyWindows() const
{
    QStringList l;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* f = qobject_cast<frmmain*>(w);
        if (!f || f == this || f->session().aliases().isEmpty())
            continue;
        const QString caption = f->Caption().isEmpty() ? f->Name() : f->Caption();
        if (!l.contains(caption))
            l << caption;
    }
    return l;
}

void frmReo::Execute()
{
    const ReoSteps steps{chkDBC->isChecked(), chkDBF->isChecked(), chkFormPos->isChecked()};
    if (!steps.any()) {
        Release();
        return;
    }
    const QString title = goApp->oVar.cProgName;
    if (!goApp->database().isOpen() && !goApp->ConnectDatabase()) {
        Dialogs::warning(this, title, goApp->lastError());
        return;
    }
    Reorganisation reo(goApp->database());
    reo.busyWindows = busyWindows();
    reo.ownPresence = goApp->presence() ? goApp->presence()->filePath() : QString();
    reo.progress = [this](const QString& text) {
        HideWait();
        ShowWait(text);
        lblInfo->setText(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ReoResult r;
    {
        NetGuard net(this);
        r = reo.run(steps);
        while (waiting())
            HideWait();
    }
    lblInfo->setText(QString());
    if (!r.refusal.isEmpty()) {
        Dialogs::warning(this, title, r.refusal);
        return;
    }
    if (r.done())
        Dialogs::info(this, title, r.message());
    else
        Dialogs::warning(this, title, r.message());
    // The emptied positions stay empty: this dialog's own place is not stored on closing.
    if (steps.formPositions)
        forgetPosition();
    Release();
}

} // namespace talvika
