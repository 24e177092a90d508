// Page 4 of the project form: time and material of the current project.
#include "dialogs.h"
#include "frmprojekte.h"
#include "money.h"
#include "oapp.h"
#include "oprint.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace talvika {

namespace {
const QString kItems = QStringLiteral("vKVWert");

// Quantity and price both pass through money::cents, so money::product gets two factors of the
// same scale. Its result is shown with money::german, whereas a single field is shown with
// money::germanCents; keep the two pairs apart. The position must lie inside the cursor's rows,
// which the callers make sure of.
qint64 itemTotal(const Cursor& c, int pos)
{
    return money::product(money::cents(c.valueAt(pos, c.fieldIndex(QStringLiteral("WT_MENGE")))),
                          money::cents(c.valueAt(pos, c.fieldIndex(QStringLiteral("WT_NETTO")))));
}
} // namespace

// Builds the page from the inside out: entry fields, the two computed boxes, the grid, then the
// buttons. The computed values are registered under the names the boxes bind to with a leading
// "=", so both spellings must change together. FillGridWert comes last because it needs the
// finished grid.
void frmProjekte::buildPage4(MyPage* p)
{
    auto* l = new QVBoxLayout(p);
    auto* aufwand = new shp(QStringLiteral("shpAufwand"), QStringLiteral("Aufwand"), p);
    auto* al = new QVBoxLayout(aufwand);
    al->addWidget(new lbl(QStringLiteral("lblHint"), QStringLiteral("Erfassen Sie den Zeit- und Materialaufwand für dieses Projekt."), aufwand));
    addNameLine(aufwand, al);

    auto* current = new shp(QStringLiteral("shpPosition"), QStringLiteral("Aktuelle Position"), aufwand);
    auto* cl = new QGridLayout(current);
    txtBeschreibung = new txtlbl(QStringLiteral("txtBeschreibung"), QStringLiteral("Ausgeführte Arbeit:"), kItems + QStringLiteral(".WT_BESCHREIBUNG"), current);
    txtMenge = new txtlbl(QStringLiteral("txtMenge"), QStringLiteral("Menge:"), kItems + QStringLiteral(".WT_MENGE"), current);
    cboEinheit = new cbolbl(QStringLiteral("cboEinheit"), QStringLiteral("Einheit:"), kItems + QStringLiteral(".WT_EINHEIT"), current);
    cboEinheit->Cbo1->addItems(QStringLiteral("St.,Std.,AW,mtr,kg").split(QLatin1Char(',')));
    txtNetto = new txtlbl(QStringLiteral("txtNetto"), QStringLiteral("Preis / Einheit:"), kItems + QStringLiteral(".WT_NETTO"), current);
    txtSumme = new txtlbl(QStringLiteral("txtSumme"), QStringLiteral("Preis gesamt:"), QStringLiteral("=sumGesamt"), current);
    txtGesamt = new txtlbl(QStringLiteral("txtGesamt"), QStringLiteral("Gesamtkosten:"), QStringLiteral("=gesamtKosten"), current);
    // The two totals are results, not input: besides being read-only they refuse focus, so tabbing
    // goes from one real entry field to the next.
    for (txtlbl* t : {txtSumme, txtGesamt}) {
        t->Txt1->nEdStatus = -1;
        t->Txt1->setReadOnly(true);
        t->Txt1->setFocusPolicy(Qt::NoFocus);
        t->Txt1->setAlignment(Qt::AlignRight);
    }
    for (txtlbl* t : {txtMenge, txtNetto})
        t->Txt1->setAlignment(Qt::AlignRight);
    cl->addWidget(txtBeschreibung, 0, 0, 1, 3);
    cl->addWidget(txtMenge, 1, 0);
    cl->addWidget(cboEinheit, 1, 1);
    cl->addWidget(txtNetto, 1, 2);
    cl->addWidget(txtSumme, 2, 2);
    cl->addWidget(txtGesamt, 3, 2);
    al->addWidget(current);
    // The cursor is fetched on every evaluation instead of being captured once. With no current
    // item the box stays empty and does not show a zero amount.
    setComputed(QStringLiteral("sumGesamt"), [this] {
        Cursor* c = items();
        return QVariant(c && !c->eof() ? money::german(itemTotal(*c, c->position())) : QString());
    });
    setComputed(QStringLiteral("gesamtKosten"), [this] { return QVariant(money::german(GetGesamtKosten())); });

    auto* all = new shp(QStringLiteral("shpAlle"), QStringLiteral("Alle Positionen"), aufwand);
    auto* gl = new QVBoxLayout(all);
    grdWert = new grd(QStringLiteral("grd1"), all);
    grdWert->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gl->addWidget(grdWert, 1);
    al->addWidget(all, 1);

    auto* b = new QHBoxLayout;
    // Both always enabled: a new item without a current project is not made (it would belong
    // to none), and deleting on an empty list asks and then has nothing to mark.
    cmdNeu4 = new cmd(QStringLiteral("cmdNeu4"), QStringLiteral("Neuanlage"), QStringLiteral("neu.png"), p);
    cmdNeu4->nEdStatus = 2;
    cmdDelete4 = new cmd(QStringLiteral("cmdDelete4"), QStringLiteral("Löschen"), QStringLiteral("delete.png"), p);
    cmdDelete4->nEdStatus = 2;
    cmdDrucken4 = new cmd(QStringLiteral("cmdDrucken4"), QStringLiteral("Drucken"), QStringLiteral("drucker.png"), p);
    cmdDrucken4->nEdStatus = 1;
    cmdDrucken4->cAlias = cAlias;
    auto* nav = new connav(QStringLiteral("conNav"), p);
    nav->cAlias = kItems;
    for (QWidget* w : {static_cast<QWidget*>(cmdNeu4), static_cast<QWidget*>(cmdDelete4), static_cast<QWidget*>(cmdDrucken4),
                       static_cast<QWidget*>(nav)})
        b->addWidget(w);
    b->addStretch();
    al->addLayout(b);
    l->addWidget(aufwand);
    p->cAlias = kItems;

    // Only quantity and price enter the sums, so leaving the unit or the description triggers no
    // recalculation.
    for (txtlbl* t : {txtMenge, txtNetto})
        connect(t->Txt1, &QLineEdit::editingFinished, this, [this] { SetGesamt(); });
    connect(cmdNeu4, &QPushButton::clicked, this, &frmProjekte::NeuePosition);
    connect(cmdDelete4, &QPushButton::clicked, this, &frmProjekte::LoeschePosition);
    connect(cmdDrucken4, &QPushButton::clicked, this, &frmProjekte::DruckeAufwand);
    FillGridWert();
}

// Rebinds the grid to the items and sets up its columns anew, both when the page is built and on
// each activation. The field list given to bind fixes the column numbers used below: 0 quantity, 2
// description, 3 unit price, 4 line sum. Moving a field there means changing the captions,
// expressions and alignments too.
void frmProjekte::FillGridWert()
{
    ShowWait(QStringLiteral("Aufwand"));
    setUpdatesEnabled(false);
    grdWert->bind(items(), {QStringLiteral("WT_MENGE"), QStringLiteral("WT_EINHEIT"), QStringLiteral("WT_BESCHREIBUNG"), QStringLiteral("WT_NETTO"),
                            QStringLiteral("SUM_GESAMT")});
    const QStringList headers{QStringLiteral("Menge"), QStringLiteral("Einheit"), QStringLiteral("ausgeführte Arbeit / Materialbeschreibung"),
                              QStringLiteral("Preis / Einheit"), QStringLiteral("Preis gesamt")};
    for (int i = 0; i < headers.size(); ++i)
        grdWert->setHeaderCaption(i, headers[i]);
    auto amount = [](const QString& f) {
        // The field name is captured by value because the expression outlives this call; a
        // reference would dangle as soon as the helper returns.
        return [f](const RowRef& r) { return QVariant(money::germanCents(money::cents(r.value(f)))); };
    };
    grdWert->column(0)->expression = amount(QStringLiteral("WT_MENGE"));
    grdWert->column(3)->expression = amount(QStringLiteral("WT_NETTO"));
    // The line sum is computed here in full; the view's 8.2 column could not hold every product.
    grdWert->column(4)->expression = [](const RowRef& r) {
        return QVariant(money::german(money::product(money::cents(r.value(QStringLiteral("WT_MENGE"))), money::cents(r.value(QStringLiteral("WT_NETTO"))))));
    };
    for (int i : {0, 3, 4})
        grdWert->column(i)->alignment = Qt::AlignRight;
    grdWert->setFrozenColumns(2);
    // The horizontal scroll bar is switched off, so the description takes whatever width the other
    // columns leave.
    grdWert->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    setUpdatesEnabled(true);
    HideWait();
}

qint64 frmProjekte::GetGesamtKosten() const
{
    // Reads the rows by position: the record pointer and the selected table stay as they are.
    Cursor* c = items();
    // Without a cursor the loop ends at once and the total is zero. Two rows of 2 at 12.50 and 3
    // at 4.00 add up to 25.00 + 12.00 = 37.00.
    qint64 sum = 0;
    for (int pos = 0; c && pos < c->rowCount(); ++pos)
        sum += itemTotal(*c, pos);
    return sum;
}

// Runs after quantity or price has been left. It refreshes just the two computed boxes and
// repaints the grid, without rebinding it or refreshing the whole form.
void frmProjekte::SetGesamt()
{
    setUpdatesEnabled(false);
    txtSumme->Txt1->Refresh();
    txtGesamt->Txt1->Refresh();
    grdWert->viewport()->update();
    setUpdatesEnabled(true);
}

// Returns false only when a commit was tried and failed, and the user has then already been told.
// Having nothing to store counts as success, so callers can simply go on.
bool frmProjekte::storeItems()
{
    Cursor* c = items();
    // Must come before the change test: text still sitting in an edit field would otherwise not be
    // counted as a change.
    flushEdits();
    if (!c || !c->hasChanges())
        return true;
    const CommitResult r = c->commit();
    if (r.ok)
        return true;
    Dialogs::warning(this, goApp->oVar.cProgName, QStringLiteral("Die Positionen des Aufwands wurden nicht gespeichert.\n") + r.message());
    return false;
}

bool frmProjekte::requeryItems()
{
    // Pending changes are stored before the rows are read again. If that fails the requery is
    // skipped, so the unsaved entries stay in the cursor.
    if (!storeItems())
        return false;
    Cursor* c = items();
    if (!c->requery()) {
        Dialogs::warning(this, goApp->oVar.cProgName, c->lastError());
        return false;
    }
    c->goTop();
    // Set only after a successful requery, so it names the project whose items were last loaded.
    m_itemsProject = projectKey();
    return true;
}

// The items are selected and read again before the grid is bound to them, and the form is
// refreshed last so that its fields show the record requeryItems went to.
void frmProjekte::activatePage4()
{
    setUpdatesEnabled(false);
    session().select(kItems);
    // Pages count from zero here, so page(3) is the page buildPage4 fills. The navigator was a
    // local variable there and is found again by its name.
    if (auto* nav = pgfMain->page(3)->findChild<connav*>(QStringLiteral("conNav")))
        nav->cAlias = kItems;
    requeryItems();
    FillGridWert();
    Refresh();
    setUpdatesEnabled(true);
}

void frmProjekte::NeuePosition()
{
    Cursor* p = pj();
    Cursor* c = items();
    if (p->eof())
        return;
    // Writes open edits away while the pointer still stands on the record they belong to;
    // appendBlank is about to add another one.
    flushEdits();
    // The new item goes to the end: orders 1, 2 and 5 give 6, leaving the gap alone, and an empty
    // list gives 1.
    int largest = 0;
    const int order = c->fieldIndex(QStringLiteral("WT_ORDER"));
    for (int pos = 0; pos < c->rowCount(); ++pos)
        largest = std::max(largest, c->valueAt(pos, order).toInt());
    // The key is drawn before a row is added, so a failure, reported as 0, leaves the list
    // untouched.
    const int key = goApp->NeueNr(QStringLiteral("KVWERT"), QStringLiteral("WT_RECNO"));
    if (key == 0) {
        Dialogs::warning(this, QStringLiteral("Info"), goApp->lastError());
        return;
    }
    // replaceAll runs only if the append succeeded. PJ_KNUEPF ties the item to the current
    // project, and with a price of 0 the total does not move until a price is entered.
    if (!c->appendBlank()
        || !c->replaceAll({{QStringLiteral("WT_RECNO"), key}, {QStringLiteral("PJ_KNUEPF"), p->value(QStringLiteral("RECNO"))},
                           {QStringLiteral("WT_ORDER"), largest + 1}, {QStringLiteral("WT_MENGE"), 1}, {QStringLiteral("WT_EINHEIT"), QStringLiteral("St.")},
                           {QStringLiteral("WT_BESCHREIBUNG"), QStringLiteral("Bitte Text eingeben...")}, {QStringLiteral("WT_NETTO"), 0}})) {
        Dialogs::warning(this, QStringLiteral("Info"), c->lastError());
        return;
    }
    // The record number is remembered across the model's reset and the pointer set back to it, so
    // that the fields and the grid both show the new item.
    const qint64 row = c->recno();
    grdWert->cursorModel()->reset();
    c->goTo(row);
    session().select(kItems);
    Refresh();
    grdWert->syncToCursor();
    // Selecting the preset 1 lets the first keystroke replace it.
    txtMenge->Txt1->setFocus();
    txtMenge->Txt1->selectAll();
}

void frmProjekte::LoeschePosition()
{
    Cursor* c = items();
    {
        // The braces end the guard as soon as the question is answered; the deletion itself runs
        // without it.
        NetGuard net(this);
        if (!Dialogs::question(this, QStringLiteral("Frage"), QStringLiteral("Möchten Sie diesen Datensatz wirklich löschen?")))
            return;
    }
    // This only marks the record; within these methods the commit happens in storeItems.
    if (!c->eof() && !c->markDeleted())
        Dialogs::warning(this, QStringLiteral("Info"), c->lastError());
    grdWert->cursorModel()->reset();
    Refresh();
    grdWert->syncToCursor();
}

void frmProjekte::DruckeAufwand()
{
    // Unlike in LoeschePosition, the guard stays for the rest of the method and so covers the
    // print job as well.
    NetGuard net(this);
    flushEdits();
    session().select(kItems);
    PrintRequest& r = *goApp->oPrint;
    // The request keeps its values between jobs: every one this job relies on is set.
    r.cReport = QStringLiteral("PJ_AUFWAND");
    r.nNext = 0;
    r.nKopien = 1;
    r.nVorschau = 1;
    r.lDialog = true;
    r.lNoWait = false;
    r.nSessionID = &session();
    r.parent = this;
    r.Execute();
}

} // namespace talvika
