// Writes every report that exists for a sample project, one PDF each named after the report
// (INDIVIDUAL_2.pdf, INDIVIDUAL_3.pdf, ANMELDUNG_2007.pdf, DATENBLATT_1.pdf ... DATENBLATT_8.pdf,
// PJ_AUFWAND.pdf ...), the project's whole form set as page 6's "Drucken" prints it (FORMSATZ.pdf:
// both standard forms and every data sheet; FORMSATZ_ALT.pdf: the older sheet's run with the
// sheets), a picture of each form and sheet window and of the project form's page 6, for a human
// look and for checks from outside the tests (scripts/form-pdfs.sh):
//   formpdfs <folder>     (QT_QPA_PLATFORM=offscreen, or under xvfb-run)
// The project lives in a temporary data folder. Every slot a layout binds holds a value that
// names it: text boxes their field ("MITTEL016"), combos their last item, ticks the first box
// of each group, so a reader finds each slot on the paper.
#include "dialogs.h"
#include "formwindow.h"
#include "frmdrucken.h"
#include "frmprojekte.h"
#include "oapp.h"
#include "oprint.h"
#include "painter.h"
#include "reports.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cstdio>

using namespace talvika;

namespace {

int addRow(DataSession& s, const QString& table, QVariantMap values)
{
    Cursor* c = s.cursor(table) ? s.cursor(table) : s.openTable(table);
    const QString key = tableDef(table)->keyField;
    const int id = goApp->NeueNr(table, key);
    values.insert(key, id);
    c->appendBlank();
    c->replaceAll(values);
    return id;
}

// A value for one bound field that says which field it is.
QVariant sampleValue(const Member& m, const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Logical: return true;
    case FieldType::Integer: return m.kind == MemberKind::Opg ? std::max<int>(1, int(m.options.size())) : 7;
    case FieldType::Numeric: return 1234.5;
    case FieldType::Date: return QDate(2027, 3, 15);
    case FieldType::Memo:
        return QString(f.name + QStringLiteral(": Zählerschrank nach TAB umbauen, Termin mit dem Netzbetreiber abstimmen. ")
                       + QStringLiteral("Zugang über den Hof, Schlüssel beim Hausmeister."));
    default: break;
    }
    if (m.kind == MemberKind::Cbo || m.kind == MemberKind::Cbolbl) {
        const QStringList items = m.values.split(QLatin1Char(','));
        if (!items.isEmpty() && !items.last().isEmpty())
            return QVariant(items.last());
    }
    return QVariant(f.width > 0 ? f.name.left(f.width) : f.name);
}

// Fills the layout's own slots in the record and its project fields, once per field.
void fillSlots(const Layout& l, Cursor* record, Cursor* project)
{
    QSet<int> groups;
    for (const Member& m : l.members) {
        Cursor* c = m.bindingTable() == l.record.table ? record : m.bindingTable() == QLatin1String("PJ") ? project : nullptr;
        if (!c)
            continue;
        const FieldDef* f = tableDef(c->sourceName())->field(m.bindingField());
        if (!f)
            continue;
        if (m.isCheck() && m.group != 0) {
            if (groups.contains(m.group))
                continue;  // one tick per group
            groups.insert(m.group);
        }
        c->replace(f->name, sampleValue(m, *f));
        if (!m.mirrorField.isEmpty())
            c->replace(m.mirrorField.section(QLatin1Char('.'), 1), QStringLiteral(".T."));
    }
}

// The layout of data sheet n, when its file exists.
const Layout* sheetLayout(int n) { return layoutByName(QStringLiteral("conprojekte_datenblatt_%1").arg(n)); }

bool printReport(const QString& report, DataSession& s, const QString& file, QWidget* parent)
{
    PrintRequest& r = *goApp->oPrint;
    r.cReport = report;
    r.nNext = report == QLatin1String("PJ_AUFWAND") ? 0 : 1;
    r.nKopien = 1;
    r.nVorschau = 0;
    r.lDialog = false;
    r.lNoWait = false;
    r.cDrucker = PrintRequest::pdfTarget();
    r.cPdfDatei = file;
    r.nSessionID = &s;
    r.parent = parent;
    r.Execute();
    if (!r.lastError().isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(report), qPrintable(r.lastError()));
        return false;
    }
    return true;
}

// One of page 6's runs (the click or the right-click on "Drucken") into one file, driven as a
// user would: "PDF-Datei" in the printer dialogs, the file once, printed from the preview.
bool printPage6Run(frmProjekte& f, bool olderSheet, const QString& file)
{
    QFile::remove(file);
    PrintRequest::dialogShown = [file](frmDrucken& d) {
        d.choosePrinter(PrintRequest::pdfTarget());
        d.spnKopien->setValue(1);
        if (goApp->oPrint->cPdfDatei.isEmpty())
            Dialogs::answer(file);
        d.Uebernehmen();
        if (QWidget* host = d.hostWindow(); host && host->isVisible())
            host->close();
    };
    const auto previewer = PrintRequest::previewer;
    PrintRequest::previewer = [](QPrinter&, const QString&, const std::function<void(QPrinter*)>&) { return true; };
    Dialogs::clear();
    if (olderSheet) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(f.cmdDrucken6, &click);
    } else {
        f.cmdDrucken6->click();
    }
    PrintRequest::dialogShown = nullptr;
    PrintRequest::previewer = previewer;
    const bool ok = goApp->oPrint->lastError().isEmpty() && QFile::exists(file);
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(Dialogs::shown().join(QLatin1Char('\n'))));
    return ok;
}

// A picture of the window as it opens (<base>.png) and of its whole layout (<base><suffix>.png).
bool windowPictures(const FormWindowInfo& info, DataSession& s, const QString& base, const QString& suffix,
                    QStringList& written)
{
    FormWindow w(info, &s, info.text);
    w.resize(1000, 760);
    w.show();
    w.Refresh();
    QApplication::processEvents();
    const QString shot = base + QStringLiteral(".png");
    const QString whole = base + suffix + QStringLiteral(".png");
    const bool ok = w.grab().save(shot) && w.layoutView->grab().save(whole);
    if (ok)
        written << shot << whole;
    w.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir dir;
    oApp a(dir.path());
    a.My1Time();
    a.ProfilCheck();
    a.oKonstant.insert({{QStringLiteral("NAME1"), QStringLiteral("Elektro Muster GmbH")}, {QStringLiteral("NAME2"), QStringLiteral("Meisterbetrieb")},
                        {QStringLiteral("STRASSE"), QStringLiteral("Werkstraße 1")}, {QStringLiteral("PLZ_ORT"), QStringLiteral("70565")},
                        {QStringLiteral("ORT"), QStringLiteral("Stuttgart")}, {QStringLiteral("TEL"), QStringLiteral("0711 5550")},
                        {QStringLiteral("MAIL"), QStringLiteral("info@elektro-muster.de")}});
    registerReports();

    QList<int> forms;  // catalogue forms whose layout exists
    for (int n = 1; n <= 37; ++n)
        if (formAvailable(n))
            forms << n;
    QList<int> sheetTypes;  // FM record types whose sheet layout exists
    for (int type : {1, 11, 12, 13, 14, 15, 16, 17, 18})
        if (sheetWindowInfo(type))
            sheetTypes << type;
    int project = 0;
    {
        DataSession s(a.database(), CompareMode::Exact);
        const int kv = addRow(s, QStringLiteral("KV"),
                              {{"NACHNAME", "Kundenname"}, {"VORNAME", "Kundenvorname"}, {"NAMEFIRMA", "Kundenfirma GmbH"},
                               {"STRASSE", "Kundenstraße 1"}, {"PLZ_ORT", "70173"}, {"ORT", "Kundenort"}, {"TEL", "0711 100"},
                               {"FAX", "0711 101"}, {"MAIL", "kunde@example.de"}, {"MOBIL", "0170 100"}, {"FA_TEL", "0711 102"},
                               {"REGISTER", "HRB 1234"}, {"GEBURTSTAG", QDate(1970, 1, 2)}, {"LAND", "Deutschland"}});
        const int kp = addRow(s, QStringLiteral("KP"),
                              {{"FIRMA1", "Netzbetreiber AG"}, {"ABTEILUNG", "Netzanschluss"}, {"STRASSE", "Netzstraße 2"},
                               {"PLZ_ORT", "70000"}, {"ORT", "Netzort"}, {"TEL", "0711 200"}, {"TYP", 1}});
        const int inst = addRow(s, QStringLiteral("INST"),
                                {{"NAME", "Installateurname"}, {"VORNAME", "Installateurvorname"}, {"STRASSE", "Installateurweg 3"},
                                 {"PLZ_ORT", "71000"}, {"ORT", "Installateurort"}, {"TEL", "0711 300"}, {"FAX", "0711 301"},
                                 {"MAIL", "inst@example.de"}, {"EVU", "Netzbetreiber AG"}, {"AUSWEIS", "A-4711"}});
        project = addRow(s, QStringLiteral("PJ"),
                         {{"KV_KNUEPF", kv}, {"KP_KNUEPF", kp}, {"OBJEKTSTRASSE", "Objektstraße 12"}, {"OBJEKTPLZ", "70174"},
                          {"OBJEKTORT", "Objektort"}, {"ANGELEGT", QDate::currentDate()}});
        const QList<QVariantMap> items{{{"WT_MENGE", 3.5}, {"WT_EINHEIT", "Std."}, {"WT_BESCHREIBUNG", "Zählerschrank gesetzt"}, {"WT_NETTO", 58.0}},
                                       {{"WT_MENGE", 25}, {"WT_EINHEIT", "mtr"}, {"WT_BESCHREIBUNG", "NYM-J 5x10"}, {"WT_NETTO", 7.85}},
                                       {{"WT_MENGE", 1}, {"WT_EINHEIT", "St."}, {"WT_BESCHREIBUNG", "Zählerplatz komplett"}, {"WT_NETTO", 1249.5}}};
        int order = 0;
        for (QVariantMap item : items) {
            item.insert("PJ_KNUEPF", project);
            item.insert("WT_ORDER", ++order);
            addRow(s, QStringLiteral("KVWERT"), item);
        }
        Cursor* pj = s.cursor(QStringLiteral("PJ"));
        // The main record with every sheet ticked, and one record per sheet.
        addRow(s, QStringLiteral("FM"),
               {{"PJ_KNUEPF", project}, {"FM_TYP", 1}, {"IN_KNUEPF", inst}, {"CHECKAN", true}, {"CHECKIN", true}});
        if (const Layout* older = layoutForFmType(1))
            fillSlots(*older, s.cursor(QStringLiteral("FM")), pj);
        for (int n = 1; n <= 8; ++n)
            if (const Layout* l = sheetLayout(n)) {
                s.cursor(QStringLiteral("FM"))->replace(QStringLiteral("CHECK%1").arg(n + 15), true);
                addRow(s, QStringLiteral("FM"), {{"PJ_KNUEPF", project}, {"FM_TYP", 10 + n}});
                fillSlots(*l, s.cursor(QStringLiteral("FM")), pj);
                s.cursor(QStringLiteral("FM"))->locate([project](const RowRef& r) {
                    return r.value(QStringLiteral("PJ_KNUEPF")).toInt() == project && r.value(QStringLiteral("FM_TYP")).toInt() == 1;
                });
            }
        // The standard registration and commissioning forms of page 6, on layouts 2 and 3.
        for (int standard : {2, 3})
            if (formAvailable(standard)) {
                addRow(s, QStringLiteral("INDI"), {{"ID_PROJ", project}, {"ID_FORM", -standard}, {"ID_INST", inst}});
                fillSlots(*layoutByName(formWindowInfo(standard)->layoutName), s.cursor(QStringLiteral("INDI")), pj);
            }
        for (int n : forms) {
            addRow(s, QStringLiteral("INDI"), {{"ID_PROJ", project}, {"ID_FORM", n}, {"ID_INST", inst}});
            const Layout* l = layoutByName(formWindowInfo(n)->layoutName);
            fillSlots(*l, s.cursor(QStringLiteral("INDI")), pj);
        }
    }

    frmProjekte f({project});
    f.resize(1100, 720);
    f.show();
    DataSession& s = f.session();
    Cursor* indi = s.cursor(QStringLiteral("INDI"));
    QStringList written;
    bool ok = true;
    for (int n : forms) {
        if (!indi->locate([project, n](const RowRef& r) {
                return r.value(QStringLiteral("ID_PROJ")).toInt() == project && r.value(QStringLiteral("ID_FORM")).toInt() == n;
            }))
            continue;
        s.select(QStringLiteral("INDI"));
        const QString report = QStringLiteral("INDIVIDUAL_%1").arg(n);
        const QString file = QDir(out).filePath(report + QStringLiteral(".pdf"));
        if (printReport(report, s, file, &f))
            written << file;
        else
            ok = false;
        // The window as it opens from the catalogue, and the whole layout beneath it.
        ok = windowPictures(*formWindowInfo(n), s, QDir(out).filePath(QStringLiteral("individual_%1").arg(n)),
                            QStringLiteral("_alle_seiten"), written) && ok;
    }
    // The data sheets, each on its own record as page 6 positions it.
    Cursor* fm = s.cursor(QStringLiteral("FM"));
    for (int n = 1; n <= 8; ++n) {
        const Layout* l = sheetLayout(n);
        if (!l || !fm->locate([project, n](const RowRef& r) {
                return r.value(QStringLiteral("PJ_KNUEPF")).toInt() == project && r.value(QStringLiteral("FM_TYP")).toInt() == 10 + n;
            }))
            continue;
        s.select(QStringLiteral("FM"));
        const QString report = QStringLiteral("DATENBLATT_%1").arg(n);
        const QString file = QDir(out).filePath(report + QStringLiteral(".pdf"));
        bool printed = false;
        if (ReportRegistry::find(report)) {
            printed = printReport(report, s, file, &f);
        } else {
            const PaintResult r = writeLayoutPdf(*l, s, file);
            printed = r.ok;
            if (!r.ok)
                std::fprintf(stderr, "%s: %s\n", qPrintable(report), qPrintable(r.message()));
        }
        if (printed)
            written << file;
        else
            ok = false;
        FormWindowInfo info;
        info.text = l->header;
        info.formName = l->formName;
        info.memberName = l->name;
        info.layoutName = l->name;
        info.noResize = l->noResize;
        ok = windowPictures(info, s, QDir(out).filePath(QStringLiteral("datenblatt_%1").arg(n)), QStringLiteral("_ganz"),
                            written) && ok;
    }
    fm->locate([project](const RowRef& r) {
        return r.value(QStringLiteral("PJ_KNUEPF")).toInt() == project && r.value(QStringLiteral("FM_TYP")).toInt() == 1;
    });
    // The older registration sheet on the main record, and page 6 with the project's forms.
    if (layoutForFmType(1) && fm->seek(QStringLiteral("%1%2").arg(project, 10, 10, QLatin1Char('0')).arg(1, 2, 10, QLatin1Char('0')), QStringLiteral("KOMBI"))) {
        const QString file = QDir(out).filePath(QStringLiteral("ANMELDUNG_2007.pdf"));
        if (printReport(QStringLiteral("ANMELDUNG_2007"), s, file, &f))
            written << file;
        else
            ok = false;
        ok = windowPictures(*sheetWindowInfo(1), s, QDir(out).filePath(QStringLiteral("anmeldung")), QStringLiteral("_ganz"), written) && ok;
    }
    f.pgfMain->setCurrentIndex(5);
    QApplication::processEvents();
    const QString page6 = QDir(out).filePath(QStringLiteral("projekt_seite_6.png"));
    if (f.grab().save(page6))
        written << page6;
    else
        ok = false;
    for (const bool older : {false, true}) {
        const QString set = QDir(out).filePath(older ? QStringLiteral("FORMSATZ_ALT.pdf") : QStringLiteral("FORMSATZ.pdf"));
        if (printPage6Run(f, older, set))
            written << set;
        else
            ok = false;
    }
    f.pgfMain->setCurrentIndex(3);  // the cost items' view of the project
    s.select(QStringLiteral("vKVWert"));
    const QString aufwand = QDir(out).filePath(QStringLiteral("PJ_AUFWAND.pdf"));
    if (printReport(QStringLiteral("PJ_AUFWAND"), s, aufwand, &f))
        written << aufwand;
    else
        ok = false;
    for (const QString& w : written)
        std::printf("%s\n", qPrintable(w));
    return ok ? 0 : 1;
}
