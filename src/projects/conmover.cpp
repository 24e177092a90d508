/*
 * Lets the user assign form templates to the current project by moving them between a list of
 * possible and a list of chosen forms. Execute queries the project's records, AddForm splits the
 * catalogue over both lists, and SetButtons adapts the buttons to the selection. The lists are
 * valid only for the project noted in m_builtFor, so the actions compare it with the current one
 * first and rebuild when it has changed. Adding and deleting change a record in INDI and then run
 * Execute again, so the lists are filled from the query and not edited by hand.
 */
#include "conmover.h"

#include "datasession.h"
#include "dialogs.h"
#include "formwindow.h"
#include "frmprojekte.h"
#include "oapp.h"
#include "oprint.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace talvika {

namespace {
const QString kIndi = QStringLiteral("INDI");
const QString kAnsForm = QStringLiteral("Ans_Form");

// Returns the list, not the frame around it. The frame's name comes from the list's by dropping
// the first three letters, so lstKann sits in shpKann.
lst* framedList(QWidget* parent, QLayout* into, const QString& name, const QString& title)
{
    auto* frame = new shp(QStringLiteral("shp") + name.mid(3), title, parent);
    auto* l = new QVBoxLayout(frame);
    auto* list = new lst(name, frame);
    list->setColumnWidths({370, 80});
    // Both columns plus 24 of spare width, 474 in all.
    list->setMinimumWidth(370 + 80 + 24);
    l->addWidget(list);
    into->addWidget(frame);
    return list;
}

void setStatus(cmd* button, bool enabled)
{
    button->nEdStatus = enabled ? 2 : -1;
    button->Refresh();
}
} // namespace

// The edit and print buttons are handed in from outside, but their state is managed here. All four
// buttons start disabled because both lists are empty until Execute has run.
conmover::conmover(frmProjekte* host, cmd* editButton, cmd* printButton, QWidget* parent)
    : con(QStringLiteral("conmover"), parent), m_host(host), m_edit(editButton), m_print(printButton)
{
    setFrameShape(QFrame::NoFrame);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    lstKann = framedList(this, row, QStringLiteral("lstKann"), QStringLiteral("Mögliche Formulare | Stand"));
    auto* arrows = new QVBoxLayout;
    cmdNew = new cmd(QStringLiteral("cmdNew"), {}, QStringLiteral("next.png"), this);
    cmdDelete = new cmd(QStringLiteral("cmdDelete"), {}, QStringLiteral("prior.png"), this);
    arrows->addStretch();
    for (cmd* c : {cmdNew, cmdDelete}) {
        // Clicking an arrow leaves the keyboard focus where it was.
        c->setFocusPolicy(Qt::NoFocus);
        arrows->addWidget(c);
    }
    arrows->addStretch();
    row->addLayout(arrows);
    lstIst = framedList(this, row, QStringLiteral("lstIst"), QStringLiteral("Ausgewählte Formulare | Stand"));
    for (cmd* c : {cmdNew, cmdDelete, m_edit, m_print})
        setStatus(c, false);

    connect(cmdNew, &QPushButton::clicked, this, &conmover::New);
    connect(cmdDelete, &QPushButton::clicked, this, &conmover::Delete);
    connect(lstKann, &lst::DblClick, this, &conmover::New);
    connect(lstIst, &lst::DblClick, this, [this] {
        m_host->lDoExecute = false;
        Edit();
    });
}

// Returns 0 when there is no current project; New refuses to create a record for that value.
qint64 conmover::currentProject() const
{
    Cursor* pj = m_host->session().cursor(QStringLiteral("PJ"));
    return pj && !pj->eof() ? pj->value(QStringLiteral("RECNO")).toLongLong() : 0;
}

// The selected table is remembered and restored, so rebuilding the lists does not change it for
// the rest of the form. m_builtFor is set before the query because it is also the filter value.
void conmover::Execute()
{
    DataSession& s = m_host->session();
    const QString selected = s.selectedAlias();
    m_builtFor = currentProject();
    if (!s.queryRecords(kAnsForm, kIndi, {{QStringLiteral("ID_PROJ"), m_builtFor}}, {QStringLiteral("ID"), QStringLiteral("ID_FORM")}))
        Dialogs::warning(m_host, QStringLiteral("Info"), s.lastError());
    AddForm();
    if (s.isOpen(selected))
        s.select(selected);
    SetButtons();
    m_host->Refresh();
}

// The item IDs of the two lists mean different things: a possible form carries its catalogue
// number, a chosen one the ID of its record. New and positionChosen depend on this.
void conmover::AddForm()
{
    struct Row {
        QString text;
        QString stand;
        qint64 id;
    };
    QList<Row> possible, chosen;
    Cursor* forms = m_host->session().cursor(kAnsForm);
    QHash<int, qint64> records;  // catalogue number -> the first record's ID
    // Runs backwards because insert overwrites: if records 12 and 15, in that order, both hold
    // form 4, 15 goes in first and 12 replaces it. The form is therefore listed once, with the
    // first record.
    if (forms)
        for (int pos = forms->rowCount() - 1; pos >= 0; --pos)
            records.insert(forms->valueAt(pos, forms->fieldIndex(QStringLiteral("ID_FORM"))).toInt(),
                           forms->valueAt(pos, forms->fieldIndex(QStringLiteral("ID"))).toLongLong());
    for (int n = 1; n <= 37; ++n) {
        const FormWindowInfo* f = formWindowInfo(n);
        if (records.contains(n))
            chosen << Row{f->text, f->stand, records.value(n)};
        else
            possible << Row{f->text, f->stand, n};
    }
    // German collation sorts umlauts next to their base letters, where a plain comparison of
    // character codes would put them after Z.
    QCollator order(QLocale(QLocale::German, QLocale::Germany));
    order.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byText = [&order](const Row& a, const Row& b) { return order.compare(a.text, b.text) < 0; };
    for (auto [list, rows] : {std::pair{lstKann, &possible}, std::pair{lstIst, &chosen}}) {
        std::stable_sort(rows->begin(), rows->end(), byText);
        list->clear();
        for (const Row& r : *rows)
            list->AddListItem({r.text, r.stand}, r.id);
        // A rebuild selects the first entry again, or none in an empty list, so row numbers read
        // earlier no longer hold.
        list->setListIndex(list->ListCount() > 0 ? 0 : -1);
    }
}

void conmover::SetButtons()
{
    setStatus(cmdNew, lstKann->ListCount() > 0 && lstKann->ListIndex() >= 0);
    const bool chosen = lstIst->ListCount() > 0 && lstIst->ListIndex() >= 0;
    for (cmd* c : {cmdDelete, m_edit, m_print})
        setStatus(c, chosen);
}

// True means the lists were just rebuilt. Callers must then stop, since the row the user picked
// belonged to the previous project.
bool conmover::followProject()
{
    if (m_builtFor == currentProject())
        return false;
    Execute();
    return true;
}

void conmover::New()
{
    const int row = lstKann->ListIndex();
    // The selection is tested first, so without one no rebuild is started.
    if (row < 0 || followProject())
        return;
    const qint64 project = currentProject();
    if (project == 0)
        return;
    {
        NetGuard net(m_host);
        if (!Dialogs::question(m_host, QStringLiteral("Frage"),
                               QStringLiteral("Möchten Sie das Vorlage\n") + lstKann->List(row).toUpper()
                                   + QStringLiteral("\nals individuelles Formular verwenden?")))
            return;
    }
    const int id = goApp->NeueNr(kIndi, QStringLiteral("ID"));
    Cursor* indi = m_host->session().cursor(kIndi);
    if (id == 0) {
        Dialogs::warning(m_host, QStringLiteral("Info"), goApp->lastError());
        return;
    }
    if (!indi->appendBlank()) {
        Dialogs::warning(m_host, QStringLiteral("Info"), indi->lastError());
        return;
    }
    // The catalogue number from the left list becomes ID_FORM, while ID is the freshly drawn key.
    if (!indi->replaceAll({{QStringLiteral("ID"), id}, {QStringLiteral("ID_FORM"), lstKann->ItemId(row)}, {QStringLiteral("ID_PROJ"), project}})) {
        const QString error = indi->lastError();
        indi->markDeleted();  // no record without its project and form is left behind
        Dialogs::warning(m_host, QStringLiteral("Info"), error);
    }
    Execute();
}

// On success the INDI pointer stands on the chosen record, and the callers delete, open or print
// exactly that one. Finding the ID is not enough: the record must also still belong to the project
// the lists were built for.
bool conmover::positionChosen()
{
    // Lists built for another project are rebuilt: nothing acts on another project's form.
    if (followProject())
        return false;
    Cursor* indi = m_host->session().cursor(kIndi);
    const int row = lstIst->ListIndex();
    if (row < 0 || !indi)
        return false;
    if (indi->seek(lstIst->ItemId(row), QStringLiteral("ID")) && indi->value(QStringLiteral("ID_PROJ")).toLongLong() == m_builtFor)
        return true;
    Execute();  // the record went away meanwhile
    return false;
}

void conmover::Delete()
{
    const int row = lstIst->ListIndex();
    if (row < 0 || followProject())
        return;
    {
        NetGuard net(m_host);
        if (!Dialogs::question(m_host, QStringLiteral("Frage"),
                               QStringLiteral("Möchten Sie das Individual-Formular\n") + lstIst->List(row).toUpper() + QStringLiteral("\nlöschen?")))
            return;
    }
    Cursor* indi = m_host->session().cursor(kIndi);
    // Checked only after the question, because the record may have gone while the dialog was open.
    // The check also moves the pointer to the record that is to be marked.
    if (positionChosen() && !indi->markDeleted())
        Dialogs::warning(m_host, QStringLiteral("Info"), indi->lastError());
    Execute();
}

void conmover::Edit()
{
    const int row = lstIst->ListIndex();
    if (row < 0)
        return;
    // Read before positionChosen, which may rebuild the list and put another text in this row.
    const QString text = lstIst->List(row);
    NetGuard net(m_host);
    m_host->flushEdits();
    DataSession& s = m_host->session();
    const QString selected = s.selectedAlias();
    if (!positionChosen())
        return;
    s.select(kIndi);
    FormWindow::open(s.cursor(kIndi)->value(QStringLiteral("ID_FORM")).toInt(), &s, text, m_host);
    // Puts back the table that was selected before the form was opened, provided it is still open.
    if (s.isOpen(selected))
        s.select(selected);
    m_host->Refresh();
}

void conmover::Print()
{
    if (lstIst->ListIndex() < 0)
        return;
    NetGuard net(m_host);
    m_host->flushEdits();
    DataSession& s = m_host->session();
    if (!positionChosen())
        return;
    s.select(kIndi);
    const int n = s.cursor(kIndi)->value(QStringLiteral("ID_FORM")).toInt();
    const QString report = QStringLiteral("INDIVIDUAL_%1").arg(n);
    // Both the form and a report under its number are needed: form 7 prints only if INDIVIDUAL_7
    // is registered. This is settled before the shared print request is touched.
    if (!formAvailable(n) || !ReportRegistry::find(report)) {
        Dialogs::info(m_host, QStringLiteral("Info"), formNotAvailableText());
        return;
    }
    PrintRequest& r = *goApp->oPrint;
    // The request keeps its values between jobs: every one this job relies on is set.
    r.cReport = report;
    r.nNext = 1;
    r.nKopien = 1;
    r.nVorschau = 1;
    r.lDialog = true;
    r.lNoWait = false;
    r.nSessionID = &s;
    r.parent = m_host;
    r.Execute();
}

} // namespace talvika
