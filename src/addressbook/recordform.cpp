#include "recordform.h"
#include "dialogs.h"
#include "oapp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace talvika {

RecordForm::RecordForm(const Setup& setup, const QVariantMap* param, QWidget* parent)
    : frmmain(setup.name, nullptr, parent), m_setup(setup), m_picker(param != nullptr)
{
    cAlias = setup.table;
    session().openTable(setup.table, {}, Buffering::Row, setup.order);
    if (param)
        oParam1 = *param;
    pgfMain = new pgf(QStringLiteral("pgfMain"), body());
    lblSelect = new lbl(QStringLiteral("lblSelect"),
                        QStringLiteral("Bitte wählen Sie %1 aus und klicken auf").arg(setup.pickerWhat) + QStringLiteral(" \"Übernehmen\""),
                        body());
    lblSelect->hide();
    bodyLayout()->addWidget(lblSelect);
    bodyLayout()->addWidget(pgfMain, 1);
    setComputed(QStringLiteral("nameLine"), [this] { return QVariant(nameLine()); });
}

Cursor* RecordForm::table() const { return session().cursor(m_setup.table); }

txt* RecordForm::addNameLine(QWidget* page, QLayout* layout)
{
    auto* t = new txt(QStringLiteral("txtNameLine"), page);
    t->ControlSource = QStringLiteral("=nameLine");
    t->nEdStatus = -1;
    t->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(t);
    m_nameLines << t;
    return t;
}

void RecordForm::nameFollows(std::initializer_list<txtlbl*> boxes)
{
    for (txtlbl* box : boxes)
        connect(box->Txt1, &QLineEdit::textChanged, this, [this] {
            for (txt* line : std::as_const(m_nameLines))
                line->Refresh();
        });
}

QGridLayout* RecordForm::detailPage(MyPage* page, const QString& hint)
{
    auto* g = new QGridLayout(page);
    g->addWidget(new lbl(QStringLiteral("lblHint"), hint, page), 0, 0, 1, 2);
    auto* line = new QVBoxLayout;
    addNameLine(page, line);
    g->addLayout(line, 1, 0, 1, 2);
    return g;
}

void RecordForm::setupGridPage(MyPage* page, const QString& frameTitle, const QString& hint, const QStringList& fields,
                               const QStringList& headers, const QStringList& tags)
{
    auto* l = new QVBoxLayout(page);
    auto* frame = new shp(QStringLiteral("shpTabelle"), frameTitle, page);
    auto* fl = new QVBoxLayout(frame);
    fl->addWidget(new lbl(QStringLiteral("lblHint"), hint, frame));
    addNameLine(frame, fl);
    grdMain = new grd(QStringLiteral("grd1"), frame);
    fl->addWidget(grdMain, 1);
    auto* nav = new connav(QStringLiteral("conNav"), frame);
    nav->cNextControl = QStringLiteral("grd1");
    fl->addWidget(nav);
    l->addWidget(frame);
    page->cAlias = m_setup.table;
    page->cFirstControl = QStringLiteral("grd1");
    ShowWait(frameTitle);
    grdMain->bind(table(), fields);
    for (int i = 0; i < fields.size(); ++i) {
        grdMain->setHeaderCaption(i, headers.value(i));
        const QString tag = tags.value(i);
        grdMain->column(i)->Ingrid1->lIngridActive = !tag.isEmpty();
        grdMain->column(i)->Ingrid1->cSeekTag = tag;
    }
    grdMain->cDblClickButton = [this] { ActivatePage2(); };
    HideWait();
}

void RecordForm::Execute()
{
    if (!m_picker)
        return;
    const int key = oParam1.value(m_setup.keyField).toInt();
    Cursor* c = table();
    if (key != 0 && c)
        if (!c->seek(key, m_setup.keyTag))
            c->goTop();  // a key that names no record: start at the first
    if (c && key == 0)
        c->goTop();
    while (m_setup.pickerPages > 0 && pgfMain->count() > m_setup.pickerPages)
        pgfMain->removeTab(pgfMain->count() - 1);
    lblSelect->show();
    cmdSelect->show();
    cmdSelect->nEdStatus = 1;
    cmdSelect->cAlias = m_setup.table;
}

void RecordForm::selectClicked()
{
    // A record made in the picker is stored before its key goes back.
    if (!storeChanges())
        return;
    Cursor* c = table();
    if (c && !c->eof())
        oParam1.insert(m_setup.keyField, c->value(m_setup.keyField));
    Release();
}

void RecordForm::ActivatePage2()
{
    if (pgfMain->count() > 1)
        pgfMain->setCurrentIndex(1);
}

void RecordForm::showGuardedPage2()
{
    if (pgfMain->currentIndex() == 1)
        activateGuardedPage2();
    else
        pgfMain->setCurrentIndex(1);
}

void RecordForm::activateGuardedPage2()
{
    if (lActivate) {
        setUpdatesEnabled(false);
        session().select(cAlias);
        if (auto* nav = pgfMain->page(1)->findChild<connav*>(QStringLiteral("conNav")))
            nav->cAlias = cAlias;
        Refresh();
        setUpdatesEnabled(true);
    }
    lActivate = true;
}

void RecordForm::deleteCurrent(const QString& question)
{
    NetGuard net(this);
    Cursor* c = table();
    if (!c || c->eof())
        return;
    if (!Dialogs::question(this, QStringLiteral("Frage"), question))
        return;
    if (!c->markDeleted())
        Dialogs::warning(this, QStringLiteral("Info"), c->lastError());
}

bool RecordForm::appendRecord(const QVariantMap& values, int givenKey)
{
    session().select(m_setup.table);
    Cursor* c = table();
    const int key = givenKey != 0 ? givenKey : goApp->NeueNr(m_setup.table, tableDef(m_setup.table)->keyField);
    if (key == 0 || !c->appendBlank()) {
        Dialogs::warning(this, QStringLiteral("Info"), key == 0 ? goApp->lastError() : c->lastError());
        return false;
    }
    QVariantMap v = values;
    v.insert(tableDef(m_setup.table)->keyField, key);
    if (!c->replaceAll(v)) {
        Dialogs::warning(this, QStringLiteral("Info"), c->lastError());
        return false;
    }
    return true;
}

void RecordForm::ColorBemerkung(int pageIndex, const QString& field)
{
    Cursor* c = table();
    const bool notes = c && !c->eof() && !c->value(field).toString().trimmed().isEmpty();
    if (pageIndex < pgfMain->count())
        pgfMain->tabBar()->setTabTextColor(pageIndex, notes ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

edt* RecordForm::addNotesPage(MyPage* page, const QString& hint)
{
    auto* l = new QVBoxLayout(page);
    auto* notes = new shp(QStringLiteral("shpBemerkung"), QStringLiteral("Bemerkung"), page);
    auto* nl = new QVBoxLayout(notes);
    nl->addWidget(new lbl(QStringLiteral("lblHint"), hint, notes));
    addNameLine(notes, nl);
    auto* box = new edt(QStringLiteral("edtBemerkung"), notes);
    box->ControlSource = m_setup.table + QStringLiteral(".ANMERKUNG");
    nl->addWidget(box, 1);
    nl->addWidget(new connav(QStringLiteral("conNav"), notes));
    l->addWidget(notes);
    page->cAlias = m_setup.table;
    m_notesPage = pgfMain->indexOf(page);
    connect(box, &QPlainTextEdit::textChanged, this, [this, box] {
        const bool any = !box->toPlainText().trimmed().isEmpty();
        pgfMain->tabBar()->setTabTextColor(m_notesPage, any ? QColor(255, 0, 0) : QColor(0, 0, 0));
    });
    return box;
}

void RecordForm::Refresh()
{
    frmmain::Refresh();
    if (m_notesPage >= 0)
        ColorBemerkung(m_notesPage, QStringLiteral("ANMERKUNG"));
}

QVariantMap RecordForm::pick(RecordForm* form, QWidget* parent)
{
    form->Execute();
    form->exec(parent);
    const QVariantMap result = form->oParam1;
    delete form;
    return result;
}

} // namespace talvika
