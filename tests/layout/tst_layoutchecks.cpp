// Every layout the program loads, operator forms, standard forms and data sheets alike, held to
// the same checks against its tables: what it binds, its fixed texts, its frames and pages, its
// pickers and window (opened on a real database), and what its printout shows (read back with
// pdftotext), for the test's own sample record and for the sample project of scripts/form-pdfs.sh.
#include "layoutchecks.h"

#include "computed.h"
#include "formwindow.h"
#include "oapp.h"
#include "painter.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace talvika;
using namespace talvika::test;

namespace {

// A project with its record of the layout's family current: the form's INDI record, or the
// sheet's FM record beside another project's record of the same sheet.
struct Sample : Project {
    explicit Sample(const Layout& l)
    {
        if (l.record.table == QLatin1String("INDI")) {
            form(l.catalogue, inst);
            return;
        }
        s.openTable("FM", {}, Buffering::Table, "KOMBI");
        add("FM", {{"PJ_KNUEPF", pj + 1}, {"FM_TYP", l.record.fmType}, {"FM_FELD01", "FREMD"}});
        add("FM", {{"PJ_KNUEPF", pj}, {"FM_TYP", l.record.fmType}, {"IN_KNUEPF", inst}});
        s.select("FM");
        s.cursor("INST")->seek(inst, "IN_KNUEPF");
    }
};

const FormWindowInfo* windowOf(const Layout& l)
{
    return l.catalogue ? formWindowInfo(l.catalogue) : sheetWindowInfo(l.record.fmType);
}

// The widget of a member that takes input: the box inside a captioned control, or the control.
QWidget* inputOf(QWidget* control)
{
    if (auto* t = qobject_cast<txtlbl*>(control))
        return t->Txt1;
    if (auto* c = qobject_cast<chklbl*>(control))
        return c->Chk1;
    if (auto* c = qobject_cast<cbolbl*>(control))
        return c->Cbo1;
    return control;
}

// The text a field's value prints as, empty where the printout need not show it word for word.
QString printedAs(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QString s = v.toString().trimmed();
    return s.contains(QLatin1Char('-')) ? QString() : s;
}

// A printed text breaks between words and after hyphens and slashes.
const QRegularExpression& breaks()
{
    static const QRegularExpression at(QStringLiteral("[\\s/-]+"));
    return at;
}

// A value for the kth member that no other member's value begins like: "Qab" and the field's number.
QString valueFor(int k, const QString& field)
{
    static const QRegularExpression number(QStringLiteral("\\d+$"));
    return QStringLiteral("Q%1%2").arg(QChar(u'a' + k / 26 % 26)).arg(QChar(u'a' + k % 26)) + number.match(field).captured();
}

// Whether the rest of a wrapped value stands on the next lines.
bool wrapsOn(const QStringList& lines, int from, const QString& rest)
{
    for (int i = from; i < std::min<int>(from + 4, lines.size()); ++i)
        for (qsizetype n = rest.size(); n >= 1; --n)
            if (lines[i].contains(rest.left(n)) && (n == rest.size() || wrapsOn(lines, i + 1, rest.mid(n).trimmed())))
                return true;
    return false;
}

// Whether a page shows a value: whole, its beginning ended with the mark "…" where its box is too
// small, or wrapped over the next lines from a beginning of three characters or more.
bool shownOn(const QString& page, const QString& value)
{
    if (page.contains(value))
        return true;
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (qsizetype n = value.size() - 1; n >= 3; --n)
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(value.left(n) + QStringLiteral("…")) || (lines[i].contains(value.left(n)) && wrapsOn(lines, i + 1, value.mid(n).trimmed())))
                return true;
    return false;
}

// What one printout should show on which page, and which texts of the sample it must not show.
struct Expected {
    QList<QPair<int, QString>> onPage;
    int ticks = 0;
};

// Fills every slot and project field the layout binds with a value of its own, ticks every box,
// sets each combo to its last item and each option group to its last button.
Expected fill(const Layout& l, Sample& p)
{
    Expected e;
    QHash<QString, int> first;  // a field bound twice holds one value
    for (int k = int(l.members.size()) - 1; k >= 0; --k)
        first.insert(l.members[k].binding, k);
    for (const Member& m : l.members) {
        if (!m.isBound())
            continue;
        const QString table = m.bindingTable(), field = m.bindingField();
        if (m.isComputed()) {
            e.onPage << qMakePair(m.at.page, computedText(m.binding.mid(1), p.s));
            continue;
        }
        if (m.isKonstant()) {
            goApp->oKonstant.insert(field, QString(QStringLiteral("Firma-") + field));
            e.onPage << qMakePair(m.at.page, QStringLiteral("Firma-") + field);
            continue;
        }
        Cursor* c = p.s.cursor(table);
        if (table != l.record.table && table != QLatin1String("PJ")) {
            e.onPage << qMakePair(m.at.page, printedAs(c->value(field)));
            continue;
        }
        const FieldDef* f = tableDef(c->sourceName())->field(field);
        if (m.isCheck()) {
            c->replace(field, true);
            if (!m.mirrorField.isEmpty())
                c->replace(m.mirrorField.section(QLatin1Char('.'), 1), QStringLiteral(".T."));
            ++e.ticks;
        } else if (m.kind == MemberKind::Opg) {
            c->replace(field, int(m.options.size()));
            for (const QString& option : m.options)
                e.onPage << qMakePair(m.at.page, option);
        } else if (m.kind == MemberKind::Cbolbl || m.kind == MemberKind::Cbo) {
            const QString last = m.values.section(QLatin1Char(','), -1);
            c->replace(field, last);
            if (last.size() >= 2)
                e.onPage << qMakePair(m.at.page, last);
        } else if (f->type == FieldType::Date) {
            c->replace(field, QDate(2027, 3, 15));
            e.onPage << qMakePair(m.at.page, QStringLiteral("15.03.2027"));
        } else if (f->type == FieldType::Numeric || f->type == FieldType::Integer) {
            c->replace(field, 7);  // the printed form of a number is the painter's own check
        } else {
            const QString value = valueFor(first.value(m.binding), field).left(f->width > 0 ? f->width : 30);
            c->replace(field, value);
            e.onPage << qMakePair(m.at.page, value);
        }
    }
    return e;
}

// The sample project's texts no member of the layout shows, so its printout must not show them.
QStringList notShown(const Expected& e, const Layout& l)
{
    QStringList out;
    for (const QString& party : {QStringLiteral("Musterfrau"), QStringLiteral("Netze Süd GmbH"), QStringLiteral("Elektro Blitz")})
        if (std::none_of(e.onPage.begin(), e.onPage.end(), [&](const auto& v) { return v.second.contains(party); }))
            out << party;
    if (l.record.table == QLatin1String("FM"))
        out << QStringLiteral("FREMD");  // another project's sheet
    return out;
}

// The row's layout against one check: nothing it finds.
void agrees(QString (*problems)(const Layout&))
{
    QFETCH(QString, name);
    const QString found = problems(*layoutByName(name));
    QVERIFY2(found.isEmpty(), qPrintable(found));
}

// Every layout the program has, one row each.
void layoutRows()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : layoutNames())
        QTest::newRow(qPrintable(name)) << name;
}

// The sample project's PDFs and window pictures of scripts/form-pdfs.sh, written once.
const QTemporaryDir& samplePdfs()
{
    static QTemporaryDir out;
    static bool written = false;
    if (!written) {
        written = true;
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(QDir(qEnvironmentVariable("TALVIKA_TEST_BIN", QCoreApplication::applicationDirPath())).filePath(QStringLiteral("formpdfs")),
                  {out.path()});
        if (!run.waitForFinished(400000) || run.exitCode() != 0)
            qWarning("formpdfs: %s", run.readAllStandardError().constData());
    }
    return out;
}

} // namespace

class TestLayoutChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_defaultPicker = LayoutView::pickerOpener; }
    void init() { LayoutView::pickerOpener = m_defaultPicker; }
    void everyTableRowNamesALayout();
    void bindingsAreThoseOfThePaperForm_data() { layoutRows(); }
    void bindingsAreThoseOfThePaperForm();
    void fixedTextsAreLabels_data() { layoutRows(); }
    void fixedTextsAreLabels();
    void framesHeadingsAndPages_data() { layoutRows(); }
    void framesHeadingsAndPages();
    void pickersAndWindow_data() { layoutRows(); }
    void pickersAndWindow();
    void printoutShowsEveryValue_data() { layoutRows(); }
    void printoutShowsEveryValue();
    void samplePdfShowsEverySlot_data() { layoutRows(); }
    void samplePdfShowsEverySlot();

private:
    std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> m_defaultPicker;
};

void TestLayoutChecks::everyTableRowNamesALayout()
{
    // A row for a layout the program does not load checks nothing: a renamed file is seen here.
    const QStringList names = layoutNames();
    QStringList unknown;
    const auto look = [&](const char* layout) {
        if (!names.contains(QLatin1String(layout)) && !unknown.contains(QLatin1String(layout)))
            unknown << QLatin1String(layout);
    };
    const auto lookAll = [&](auto table) {
        for (const auto& r : table)
            look(r.layout);
    };
    for (std::span<const FormSlot> table : kFormSlotTables)
        lookAll(table);
    lookAll(std::span(kFormLabels));
    lookAll(std::span(kFormDrawings));
    lookAll(std::span(kFormPickers));
    lookAll(std::span(kFormWindows));
    lookAll(std::span(kForms));
    lookAll(std::span(kOursLabels));
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char(' '))));
}

void TestLayoutChecks::bindingsAreThoseOfThePaperForm() { agrees(bindingProblems); }

void TestLayoutChecks::fixedTextsAreLabels() { agrees(labelProblems); }

void TestLayoutChecks::framesHeadingsAndPages() { agrees(drawingProblems); }

void TestLayoutChecks::pickersAndWindow()
{
    QFETCH(QString, name);
    const Layout& l = *layoutByName(name);
    const QString problems = buttonProblems(l);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const FormWindowRow* row = rowFor<FormWindowRow>(kFormWindows, name);
    QVERIFY2(row, "keine Zeile in der Tabelle der Fenster");
    const FormWindowInfo* info = windowOf(l);
    QVERIFY(info);
    QCOMPARE(info->layoutName, name);
    QCOMPARE(info->formName, QString::fromUtf8(row->formName));
    QCOMPARE(l.formName, info->formName);
    QCOMPARE(info->memberName, QString::fromUtf8(row->memberName));
    QCOMPARE(info->text, QString::fromUtf8(row->text));
    QCOMPARE(info->stand, QString::fromUtf8(row->stand));
    QCOMPARE(l.noResize, row->noResize);
    QCOMPARE(info->noResize, row->noResize);
    Sample p(l);
    FormWindow w(*info, &p.s, info->text);
    w.Refresh();
    QCOMPARE(w.Name(), info->formName);
    QVERIFY(w.layoutView);
    QCOMPARE(w.layoutView->objectName(), info->memberName);
    QCOMPARE(w.lblHeader->text(), info->text);
    // A window that keeps the designed size is never narrower than the sheet.
    QCOMPARE(w.layoutView->Comment == QLatin1String("*NORESIZE*"), row->noResize);
    if (row->noResize)
        QVERIFY(w.conScroll->minimumWidth() >= w.layoutView->width());
    // Edited boxes take Tab and typing up to their field's width; shown-only ones neither.
    for (const Member& m : l.members) {
        if (!m.isBound() || m.kind == MemberKind::Opg)
            continue;
        QWidget* input = inputOf(w.layoutView->control(m.name));
        QVERIFY2(input, qPrintable(m.name));
        const bool edited = m.edStatus.value_or(1) >= 0;
        QVERIFY2(bool(input->focusPolicy() & Qt::TabFocus) == edited, qPrintable(m.name));
        auto* box = qobject_cast<txt*>(input);
        if (edited && box && !m.isComputed()) {
            QVERIFY2(box->isEnabled() && !box->isReadOnly(), qPrintable(m.name));
            Cursor* c = p.s.cursor(m.bindingTable());
            const FieldDef* f = c ? tableDef(c->sourceName())->field(m.bindingField()) : nullptr;
            if (f && f->type == FieldType::Text && f->width > 0 && m.inputMask.isEmpty())
                QVERIFY2(box->maxLength() == f->width, qPrintable(QStringLiteral("%1: %2 statt %3").arg(m.name).arg(box->maxLength()).arg(f->width)));
        }
        if (!edited && box)
            QVERIFY2(box->isReadOnly() || !box->isEnabled(), qPrintable(m.name));
    }
    // Every picker takes a click, Tab or not, and opens its role's picker; closed without a
    // choice it changes nothing.
    PickerRole asked = PickerRole::None;
    LayoutView::pickerOpener = [&](PickerRole role, const QVariantMap& param, QWidget*) {
        asked = role;
        return param;
    };
    for (const Member& m : l.members) {
        if (m.kind != MemberKind::Cmd)
            continue;
        auto* button = w.layoutView->findChild<cmd*>(m.name);
        QVERIFY2(button && (button->focusPolicy() & Qt::ClickFocus), qPrintable(m.name));
        QCOMPARE(bool(button->focusPolicy() & Qt::TabFocus), m.tabStop);
        asked = PickerRole::None;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(asked == m.picker, qPrintable(m.name));
    }
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
    QCOMPARE(w.netDepth(), 0);
    // Sized before it shows and resized while open, a scaled window's layout fills its width.
    if (row->noResize)
        return;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int width : {1000, 700}) {
        w.resize(width, 700);
        QTRY_VERIFY2(w.layoutView->width() >= w.conScroll->viewport()->width() * 0.97,
                     qPrintable(QStringLiteral("%1 von %2").arg(w.layoutView->width()).arg(w.conScroll->viewport()->width())));
        QVERIFY(w.layoutView->width() <= w.conScroll->viewport()->width());
    }
}

void TestLayoutChecks::printoutShowsEveryValue()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(QString, name);
    const Layout& l = *layoutByName(name);
    const FormRow* form = rowFor<FormRow>(kForms, name);
    QVERIFY2(form, "keine Zeile in der Tabelle der Formulare");
    Sample p(l);
    p.s.cursor("KV")->replaceAll({{"NAMEFIRMA", "Musterbau KG"}, {"GEBURTSTAG", QDate(1971, 5, 6)}, {"REGISTER", "HRB 77"}});
    p.s.cursor("INST")->replaceAll({{"TEL", "07 31"}, {"FAX", "07 32"}, {"MAIL", "blitz@example.de"}});
    const Expected e = fill(l, p);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("form.pdf"));
    const PaintResult r = writeLayoutPdf(l, p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, form->pages);
    QStringList pages{QString()};
    for (int page = 1; page <= r.pages; ++page)
        pages << pdfText(pdf, page).normalized(QString::NormalizationForm_KC);  // "ﬀ" as "ff"
    const QString all = pages.join(QLatin1Char('\n'));
    // Each value on its member's page, so nothing slips onto another.
    for (const auto& [page, value] : e.onPage)
        if (!value.isEmpty())
            QVERIFY2(shownOn(pages.value(page), value), qPrintable(QStringLiteral("„%1“ fehlt auf Seite %2").arg(value).arg(page)));
    // A field bound twice prints twice.
    QHash<QString, int> binders;
    for (const Member& m : l.members)
        ++binders[m.binding];
    for (const Member& m : l.members)
        if (m.boundTwice && (m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Txt) && m.bindingTable() == l.record.table)
            QVERIFY2(all.count(p.s.cursor(m.bindingTable())->value(m.bindingField()).toString().trimmed()) >= binders.value(m.binding),
                     qPrintable(m.binding));
    // Each fixed text on its own page, every word of it.
    for (const Member& m : l.members) {
        if (m.kind != MemberKind::Lbl || m.rotation != 0)
            continue;
        for (const QString& word : labelText(m, l).normalized(QString::NormalizationForm_KC).split(breaks(), Qt::SkipEmptyParts))
            QVERIFY2(word.size() < 3 || pages.value(m.at.page).contains(word),
                     qPrintable(QStringLiteral("„%1“ von %2 fehlt auf Seite %3").arg(word, m.name).arg(m.at.page)));
    }
    QCOMPARE(all.count(QStringLiteral("✔")), e.ticks);
    for (const QString& absent : notShown(e, l))
        QVERIFY2(!all.contains(absent), qPrintable(absent));
    // Buttons are not printed; frame titles are, whole.
    for (const Member& m : l.members) {
        if (m.kind == MemberKind::Cmd)
            QVERIFY2(!all.contains(m.caption), qPrintable(m.caption));
        if (!m.labelCaption.isEmpty())
            QVERIFY2(QString(all).simplified().contains(m.labelCaption.simplified()), qPrintable(m.labelCaption));
    }
}

void TestLayoutChecks::samplePdfShowsEverySlot()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(QString, name);
    const Layout& l = *layoutByName(name);
    const QDir out(samplePdfs().path());
    const QString base = l.catalogue ? QStringLiteral("INDIVIDUAL_%1").arg(l.catalogue)
                         : l.record.fmType == 1 ? QStringLiteral("ANMELDUNG_2007")
                                                : QStringLiteral("DATENBLATT_%1").arg(l.record.fmType - 10);
    const QString picture = l.catalogue ? QStringLiteral("individual_%1").arg(l.catalogue)
                            : l.record.fmType == 1 ? QStringLiteral("anmeldung")
                                                   : QStringLiteral("datenblatt_%1").arg(l.record.fmType - 10);
    const QString text = pdfText(out.filePath(base + QStringLiteral(".pdf")));
    QVERIFY2(!text.isEmpty(), qPrintable(base));
    // A text slot shows its own name, the parties the sample's names.
    for (const Member& m : l.members) {
        QString e;
        if (m.bindingTable() == l.record.table && (m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Txt)) {
            const FieldDef* f = tableDef(l.record.table)->field(m.bindingField());
            if (f && f->type == FieldType::Text)
                e = m.bindingField().left(f->width);
        } else if (m.binding == QLatin1String("=kunde_name")) {
            e = QStringLiteral("Kundenname, Kundenvorname");
        } else if (m.bindingTable() == QLatin1String("KV")) {
            e = QStringLiteral("Kunde");
        } else if (m.binding == QLatin1String("INST.AUSWEIS")) {
            e = QStringLiteral("A-4711");  // the installer's register card, as form 28 shows it alone
        } else if (m.binding == QLatin1String("INST.EVU")) {
            e = QStringLiteral("Netzbetreiber AG");
        } else if (m.bindingTable() == QLatin1String("INST")) {
            e = QStringLiteral("Installateur");
        }
        if (!e.isEmpty())
            QVERIFY2(pdfShows(text, e), qPrintable(QStringLiteral("%1: %2").arg(m.name, e)));
    }
    QVERIFY(QFileInfo(out.filePath(picture + QStringLiteral(".png"))).size() > 0);
    const QString whole = picture + (l.catalogue ? QStringLiteral("_alle_seiten.png") : QStringLiteral("_ganz.png"));
    QVERIFY(QFileInfo(out.filePath(whole)).size() > 0);
}

QTEST_MAIN(TestLayoutChecks)
#include "tst_layoutchecks.moc"
