#include "standardforms.h"

#include "database.h"
#include "datasession.h"
#include "dialogs.h"
#include "formwindow.h"
#include "frmmain.h"
#include "grid.h"
#include "oapp.h"
#include "oprint.h"
#include "schema.h"

#include <QMouseEvent>
#include <QSet>

namespace talvika::standardforms {

namespace {
const QString kFm = QStringLiteral("FM");
const QString kIndi = QStringLiteral("INDI");

qint64 currentProject(DataSession& s)
{
    Cursor* pj = s.cursor(QStringLiteral("PJ"));
    return pj && !pj->eof() ? pj->value(QStringLiteral("RECNO")).toLongLong() : 0;
}

// Ends a run the caller's requests left open (its last sheet gone meanwhile, its last dialog
// left): what the run holds prints now, as one job.
void closeRun(PrintRequest& r)
{
    if (r.runOpen())
        r.endRun();
}

// The ticked data sheets whose record is among FM's rows and whose report exists, in order.
QList<int> printableSheets(DataSession& s)
{
    Cursor* fm = s.cursor(kFm);
    QList<int> out;
    if (!fm || fm->eof())
        return out;
    const int typeField = fm->fieldIndex(QStringLiteral("FM_TYP"));
    QSet<int> types;
    for (int pos = 0; pos < fm->rowCount(); ++pos)
        types.insert(fm->valueAt(pos, typeField).toInt());
    for (int n = 1; n <= 8; ++n)
        if (fm->value(sheetFlag(n)).toBool() && types.contains(10 + n) && ReportRegistry::find(QStringLiteral("DATENBLATT_%1").arg(n)))
            out << n;
    return out;
}

// Prints each sheet on its record: only "more follows" and the report change when keepPresets,
// else every request is set in full with the preview on the last.
void printSheets(DataSession& s, qint64 project, const QList<int>& sheets, bool keepPresets)
{
    PrintRequest& r = *goApp->oPrint;
    Cursor* fm = s.cursor(kFm);
    for (int i = 0; i < sheets.size(); ++i) {
        const bool last = i == sheets.size() - 1;
        if (!fm->seek(kombiKey(project, 10 + sheets[i]), QStringLiteral("KOMBI")))
            continue;  // gone meanwhile: the run is closed at its end
        r.cReport = QStringLiteral("DATENBLATT_%1").arg(sheets[i]);
        r.lDialog = false;
        r.lNoWait = !last;
        if (!keepPresets) {
            r.nNext = 1;
            r.nKopien = 1;
            r.nVorschau = last ? 1 : 0;
            r.nSessionID = &s;
        }
        r.Execute();
    }
}

// The standard form's record positioned for its report, with its own installer.
void printStandardForm(DataSession& s, qint64 id, bool sheetsFollow, QWidget* parent)
{
    Cursor* indi = s.cursor(kIndi);
    if (!indi || !indi->seek(id, QStringLiteral("ID")))
        return;
    const QString selected = s.selectedAlias();
    Cursor* inst = s.cursor(QStringLiteral("INST"));
    const qint64 installer = indi->value(QStringLiteral("ID_INST")).toLongLong();
    if (inst && (installer == 0 || !inst->seek(installer, QStringLiteral("IN_KNUEPF"))))
        inst->goEof();
    // INDI moves nothing else while its report is made.
    s.clearRelations(kIndi);
    s.select(kIndi);
    PrintRequest& r = *goApp->oPrint;
    r.cReport = QStringLiteral("INDIVIDUAL_%1").arg(-indi->value(QStringLiteral("ID_FORM")).toInt());
    r.nNext = 1;
    r.nKopien = 1;
    r.lDialog = true;
    r.nVorschau = sheetsFollow ? 0 : 1;
    r.lNoWait = sheetsFollow;
    r.nSessionID = &s;
    r.parent = parent;
    r.Execute();
    s.setRelation(kIndi, QStringLiteral("ID_INST"), QStringLiteral("INST"), QStringLiteral("IN_KNUEPF"));
    if (s.isOpen(selected))
        s.select(selected);
}

// The modal bracket of a page-6 action: the form's edits are in and FM is on the main record.
bool begin(frmmain* form, qint64* project)
{
    if (!form->flushEdits())
        return false;
    DataSession& s = form->session();
    *project = currentProject(s);
    if (*project == 0)
        return false;
    QString error;
    if (!positionFm(s, *project, 1, &error)) {
        Dialogs::warning(form, QStringLiteral("Info"), error);
        return false;
    }
    return true;
}

void finish(frmmain* form, qint64 project, const QString& alias)
{
    DataSession& s = form->session();
    QString error;
    if (!positionFm(s, project, 1, &error))
        Dialogs::warning(form, QStringLiteral("Info"), error);
    if (s.isOpen(alias))
        s.select(alias);
    form->Refresh();
}
} // namespace

QString kombiKey(qint64 project, int fmType)
{
    return QStringLiteral("%1%2").arg(project, 10, 10, QLatin1Char('0')).arg(fmType, 2, 10, QLatin1Char('0'));
}

QString sheetFlag(int n) { return QStringLiteral("CHECK%1").arg(n + 15); }

QString sheetTitle(int n)
{
    const FormWindowInfo* w = n >= 1 && n <= 8 ? sheetWindowInfo(10 + n) : nullptr;
    return w ? w->text : QString();
}

qint64 findOrStore(DataSession& s, const QString& table, const QVariantMap& match, QString* error)
{
    const RecordLookup r = s.database().findOrStore(table, match);
    *error = r.message();
    return r.key;
}

bool fmOn(DataSession& s, qint64 project, int fmType)
{
    Cursor* fm = s.cursor(kFm);
    return fm && !fm->eof() && fm->value(QStringLiteral("PJ_KNUEPF")).toLongLong() == project
        && fm->value(QStringLiteral("FM_TYP")).toInt() == fmType;
}

bool positionFm(DataSession& s, qint64 project, int fmType, QString* error)
{
    Cursor* fm = s.cursor(kFm);
    if (!fm || project == 0) {
        *error = QStringLiteral("Es ist kein Projekt ausgewählt.");
        return false;
    }
    // Already there: no move, so the record's pending entries stay pending.
    if (fmOn(s, project, fmType))
        return true;
    // Pending entries of the row FM leaves are stored first; a failed store makes nothing new.
    if (fm->rowHasChanges() && !fm->commitCurrentRow().ok) {
        *error = fm->lastCommit().message();
        return false;
    }
    const QString key = kombiKey(project, fmType);
    if (fm->seek(key, QStringLiteral("KOMBI")))
        return true;
    if (!findOrStore(s, kFm, {{QStringLiteral("PJ_KNUEPF"), project}, {QStringLiteral("FM_TYP"), fmType}}, error))
        return false;
    if (fm->seek(key, QStringLiteral("KOMBI")))
        return true;
    *error = fm->lastError().isEmpty() ? QStringLiteral("Der Formulardatensatz %1 ist nicht lesbar.").arg(key) : fm->lastError();
    return false;
}

bool positionIndi(DataSession& s, qint64 project, int idForm, QString* error)
{
    Cursor* indi = s.cursor(kIndi);
    if (!indi || project == 0) {
        *error = QStringLiteral("Es ist kein Projekt ausgewählt.");
        return false;
    }
    const qint64 id = findOrStore(s, kIndi, {{QStringLiteral("ID_PROJ"), project}, {QStringLiteral("ID_FORM"), idForm}}, error);
    if (id == 0)
        return false;
    if (indi->seek(id, QStringLiteral("ID")))
        return true;
    *error = indi->lastError().isEmpty() ? QStringLiteral("Das Formular %1 ist nicht lesbar.").arg(id) : indi->lastError();
    return false;
}

bool editDataSheet(frmmain* form, int n, const QString& alias)
{
    Q_ASSERT(n >= 1 && n <= 8);
    if (n < 1 || n > 8)
        return false;
    NetGuard net(form);
    qint64 project = 0;
    if (!begin(form, &project))
        return false;
    DataSession& s = form->session();
    Cursor* fm = s.cursor(kFm);
    QString error;
    if (!fm->replace(sheetFlag(n), true) || !positionFm(s, project, 10 + n, &error)) {
        Dialogs::warning(form, QStringLiteral("Info"), error.isEmpty() ? fm->lastError() : error);
        finish(form, project, alias);
        return false;
    }
    const bool opened = FormWindow::openSheet(10 + n, &s, form);
    finish(form, project, alias);
    return opened;
}

bool editStandardForm(frmmain* form, int idForm)
{
    NetGuard net(form);
    qint64 project = 0;
    if (!begin(form, &project))
        return false;
    DataSession& s = form->session();
    const QString selected = s.selectedAlias();
    const bool registration = idForm == -2;
    QString error;
    // The tick stays a pending entry of the main record; the form's record is stored at once.
    if (!s.cursor(kFm)->replace(registration ? QStringLiteral("CHECKAN") : QStringLiteral("CHECKIN"), true)
        || !positionIndi(s, project, idForm, &error)) {
        Dialogs::warning(form, QStringLiteral("Info"), error.isEmpty() ? s.cursor(kFm)->lastError() : error);
        finish(form, project, selected);
        return false;
    }
    s.select(kIndi);
    const bool opened = FormWindow::open(registration ? 2 : 3, &s,
                                         registration ? QStringLiteral("Anmeldung zum Netzanschluss (Strom)")
                                                      : QStringLiteral("Anmeldung zur Inbetriebnahme / Inbetriebsetzung (Strom)"),
                                         form);
    finish(form, project, selected);
    return opened;
}

bool editOlderSheet(frmmain* form)
{
    NetGuard net(form);
    qint64 project = 0;
    if (!begin(form, &project))
        return false;
    const bool opened = FormWindow::openSheet(1, &form->session(), form);
    finish(form, project, QStringLiteral("PJ"));
    return opened;
}

void printFormSet(frmmain* form)
{
    NetGuard net(form);
    qint64 project = 0;
    if (!begin(form, &project))
        return;
    DataSession& s = form->session();
    Cursor* fm = s.cursor(kFm);
    const QString selected = s.selectedAlias();
    struct Standard {
        int idForm;
        const char* flag;
        const char* caption;
        qint64 id = 0;
    };
    Standard standards[] = {{-2, "CHECKAN", "Anmeldung zum Netzanschluss (Strom)"},
                            {-3, "CHECKIN", "Inbetriebnahme / Inbetriebsetzung (Strom)"}};
    QStringList skipped;
    QString error;
    for (Standard& f : standards) {
        if (!fm->value(QString::fromLatin1(f.flag)).toBool())
            continue;
        const RecordLookup found = s.database().findFirst(kIndi, {{QStringLiteral("ID_PROJ"), project}, {QStringLiteral("ID_FORM"), f.idForm}});
        f.id = found.key;
        if (!found.ok())
            error = found.message();
        if (f.id == 0)
            skipped << QStringLiteral("„%1“").arg(QString::fromUtf8(f.caption));
    }
    if (!error.isEmpty()) {
        Dialogs::warning(form, QStringLiteral("Info"), error);
        return finish(form, project, selected);
    }
    if (!skipped.isEmpty())
        Dialogs::info(form, QStringLiteral("Info"),
                      QStringLiteral("Angekreuzt, aber noch nicht bearbeitet und daher nicht gedruckt:\n") + skipped.join(QLatin1Char('\n')));
    const QList<int> sheets = printableSheets(s);
    PrintRequest& r = *goApp->oPrint;
    r.parent = form;
    // Without a printer dialog before them the sheets print at once.
    if (!sheets.isEmpty())
        r.lDrucken = true;
    for (const Standard& f : standards)
        if (f.id != 0)
            printStandardForm(s, f.id, !sheets.isEmpty(), form);
    if (!sheets.isEmpty() && r.lDrucken)
        printSheets(s, project, sheets, false);
    closeRun(r);
    finish(form, project, QStringLiteral("PJ"));
}

void printOlderSheet(frmmain* form)
{
    NetGuard net(form);
    qint64 project = 0;
    if (!begin(form, &project))
        return;
    DataSession& s = form->session();
    const QList<int> sheets = printableSheets(s);
    PrintRequest& r = *goApp->oPrint;
    r.cReport = QStringLiteral("ANMELDUNG_2007");
    r.nNext = 1;
    r.nKopien = 1;
    r.lDialog = true;
    r.nVorschau = sheets.isEmpty() ? 1 : 0;
    r.lNoWait = !sheets.isEmpty();
    r.nSessionID = &s;
    r.parent = form;
    r.Execute();
    // The sheets keep the copies and the preview chosen in that one dialog.
    if (r.lDrucken && !sheets.isEmpty())
        printSheets(s, project, sheets, true);
    closeRun(r);
    finish(form, project, QStringLiteral("PJ"));
}

} // namespace talvika::standardforms

namespace talvika {

cmddatenblatt::cmddatenblatt(const QString& name, int n, QWidget* parent)
    : cmd(name, QStringLiteral("Bearbeiten"), QStringLiteral("neu.png"), parent), nDatenblatt(n)
{
    Q_ASSERT(n >= 1 && n <= 8);
    nEdStatus = 2;
    connect(this, &QPushButton::clicked, this, &cmddatenblatt::Click);
}

void cmddatenblatt::Click()
{
    frmmain* form = formOf(this);
    if (!form)
        return;
    QString alias = QStringLiteral("PJ");
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<MyPage*>(w)) {
            if (!page->cAlias.isEmpty())
                alias = page->cAlias;
            break;
        }
    standardforms::editDataSheet(form, nDatenblatt, alias);
}

contbr::contbr(const QString& name, QWidget* parent) : con(name, parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setGradient(0xFFFFFF, nGradientTo);
    Label1 = new lbl(QStringLiteral("Label1"), QStringLiteral("<Label>"), this);
    Image1 = new img(QStringLiteral("Image1"), {}, this);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::NoFrame);
    Shape1->installEventFilter(this);
}

void contbr::press(bool down) { setFrameShadow(down ? QFrame::Sunken : QFrame::Raised); }

void contbr::mousePressEvent(QMouseEvent* e)
{
    press(true);
    con::mousePressEvent(e);
}

void contbr::mouseReleaseEvent(QMouseEvent* e)
{
    press(false);
    con::mouseReleaseEvent(e);
}

bool contbr::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Shape1 && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
        press(e->type() == QEvent::MouseButtonPress);
        if (frmmain* f = formOf(this))
            f->Refresh();
        return true;
    }
    return con::eventFilter(watched, e);
}

} // namespace talvika
