// What the layout reports print around their layouts, on a real database, read back from the PDF:
// titles where a form has none, the project on data sheets, page numbers, the signatures that end
// the registration and commissioning forms, the twin box printed once; and that none of it lies
// over the layout (word boxes from pdftotext -bbox against the members' extent).
#include "formwindow.h"
#include "oprint.h"
#include "printtest.h"
#include "projectapp.h"
#include "reports.h"
#include "sheetbands.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace talvika;
using talvika::test::pdfText;

namespace {

// One word box, kept in the order pdftotext writes them. Horizontal positions are left out because
// the checks compare heights only. The page counts from 1, since pdfWords() steps it at the page
// tag that comes before that page's words.
struct Word {
    int page = 0;
    double top = 0, bottom = 0;  // millimetres from the paper's top edge
    QString text;
};

// The words of a PDF with their boxes.
QList<Word> pdfWords(const QString& pdf)
{
    // The list comes back empty when pdftotext gives no output, for instance because it cannot be
    // started, so the tests look for the program first and skip without it.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> out;
    int page = 0;
    // Page tags and words are alternatives of one expression, so matches come in document order
    // and a word belongs to the last page tag seen. The captures are yMin, yMax and the text; the
    // x values are matched but not kept. Entities in the text stay undecoded.
    static const QRegularExpression rx(QStringLiteral("<page |<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = rx.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // The boxes are in points of 1/72 inch: 842 points, about the height of A4, become 842 *
        // 25.4 / 72 = 297.04 mm.
        constexpr double ptToMm = 25.4 / 72.0;
        out << Word{page, m.captured(1).toDouble() * ptToMm, m.captured(2).toDouble() * ptToMm, m.captured(3)};
    }
    return out;
}

// A seeded database with a session of its own for the reports. The PDFs lie in a QTemporaryDir,
// which removes its directory on destruction, so a path returned by print() is good only while
// this object lives.
struct Bands : talvika::test::ProjectApp {
    int previews = 0;
    int kv = 0, kp = 0, inst = 0, pj = 0;
    // Takes the database from the base class, which C++ builds before the members, so app is
    // already set here.
    DataSession s{app->database(), CompareMode::Exact};
    QTemporaryDir out;
    Bands()
    {
        // print() looks its reports up by name in ReportRegistry, so they have to be registered
        // before the first call.
        registerReports();
        talvika::test::quietPrinting(&previews);
        // The customer and the KP record come before the project, which stores their keys. The
        // names and the address return in the texts the data rows expect, such as "Kunde:
        // Musterfrau, Erika (Bau GmbH)"; change both together.
        kv = add("KV", {{"NACHNAME", "Musterfrau"}, {"VORNAME", "Erika"}, {"NAMEFIRMA", "Bau GmbH"}});
        kp = add("KP", {{"FIRMA1", "Netze Süd GmbH"}, {"TYP", 1}});
        inst = add("INST", {{"NAME", "Elektro Blitz"}});
        pj = add("PJ", {{"KV_KNUEPF", kv}, {"KP_KNUEPF", kp}, {"OBJEKTSTRASSE", "Baustraße 12"}, {"OBJEKTPLZ", "70173"},
                        {"OBJEKTORT", "Stuttgart"}});
        for (const char* t : {"PJ", "KV", "KP", "INST", "INDI", "FM"})
            s.openTable(t);
        s.cursor("PJ")->goTop();
        s.cursor("KV")->goTop();
    }
    // Prints a report on the record just added to table, into a PDF; "" when it did not print.
    QString print(const QString& report, const QString& table, const QVariantMap& values)
    {
        // The record is added past the session's cursor, so the cursor has to be requeried before
        // goBottom() can reach it. The report is told nothing about the record directly: it gets
        // the session, with this table selected and standing on the new row.
        add(table, values);
        s.cursor(table)->requery();
        s.cursor(table)->goBottom();
        s.select(table);
        QString error;
        // The document stays owned here; printDocuments() gets only a raw pointer, so doc has to
        // outlive that call.
        std::unique_ptr<ReportDocument> doc = ReportRegistry::find(report)(ReportContext{&s, 1}, &error);
        const QString pdf = out.filePath(report + ".pdf");
        // A missing document is caught before its pointer is passed on. Either failure ends as a
        // warning and an empty path, which the tests turn into a failed QVERIFY.
        if (!doc || !PrintRequest::printDocuments({doc.get()}, PrintRequest::pdfTarget(), pdf, 1, &error)) {
            qWarning() << error;
            return {};
        }
        return pdf;
    }
};

const Layout* layoutOfReport(const QString& report)
{
    // The prefix has 11 characters, so mid(11) is the form number: "INDIVIDUAL_13" asks for window
    // 13 and takes the layout named there.
    if (report.startsWith("INDIVIDUAL_"))
        return layoutByName(formWindowInfo(report.mid(11).toInt())->layoutName);
    // Has to come before the last return: mid(11) of this name is "007", which would read as 7 and
    // pick type 17.
    if (report == "ANMELDUNG_2007")
        return layoutForFmType(1);
    // "DATENBLATT_" has 11 characters too, and the data sheets' types start at 11: "DATENBLATT_3"
    // gives 10 + 3 = 13.
    return layoutForFmType(10 + report.mid(11).toInt());
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row. Each run
// builds a fresh Bands, so a row never sees the records of the row before.
class TestPrintBands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsPrintTheirBands_data();
    void reportsPrintTheirBands();
    void remarksContinuedCountAmongTheSheets();
    void pageNumbersStayInTheMargin_data();
    void pageNumbersStayInTheMargin();
    void theTwinBoxPrintsOnce_data();
    void theTwinBoxPrintsOnce();
};

void TestPrintBands::reportsPrintTheirBands_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("idForm");  // INDI records; 0: an FM record
    QTest::addColumn<int>("sheets");
    QTest::addColumn<QStringList>("expected");  // texts the bands print
    QTest::addColumn<QStringList>("absent");
    const QStringList signatures{"Unterschrift Anschlussnehmer/Kunde", "Unterschrift Grundstückseigentümer",
                                 "Unterschrift Elektrofachbetrieb / Firmenstempel", "Ort, Datum"};
    // The commissioning form fills its two pages to the bottom: its signatures take a sheet of their own.
    QTest::newRow("standard commissioning form") << "INDIVIDUAL_3" << -3 << 3
                                                 << (QStringList{"Anmeldung zur Inbetriebnahme / Inbetriebsetzung (Strom)", "Seite 1 von 3",
                                                                 "Seite 3 von 3", "Anschlussobjekt: Baustraße 12, 70173 Stuttgart"}
                                                     + signatures)
                                                 << QStringList{"FNN VfEW"};
    // The same report as the row above; only the sign of ID_FORM differs. Each of the two rows
    // lists the other's mark as absent, "(Strom)" here and "FNN VfEW" there, so mixing up the two
    // titles fails.
    QTest::newRow("catalogue form 3") << "INDIVIDUAL_3" << 3 << 3
                                      << QStringList{"Anmeldung zur Inbetriebnahme / Inbetriebsetzung", "FNN VfEW", "Seite 2 von 3"}
                                      << QStringList{"(Strom)"};
    // The registration form has its own title and room for its signatures beneath its second page.
    QTest::newRow("registration form") << "INDIVIDUAL_2" << -2 << 2 << (QStringList{"Seite 2 von 2"} + signatures)
                                       << QStringList{"Seite 3"};
    QTest::newRow("form 13") << "INDIVIDUAL_13" << 13 << 2
                             << QStringList{"Anmeldung zur Inbetriebnahme", "Energis Netzgesellschaft GmbH", "Seite 1 von 2"}
                             << QStringList{"Unterschrift Anschlussnehmer/Kunde"};
    QTest::newRow("form 22") << "INDIVIDUAL_22" << 22 << 2 << QStringList{"Anmeldung zum Netztanschluss Strom", "Stadtwerke Baden-Baden"}
                             << QStringList{};
    QTest::newRow("form 23") << "INDIVIDUAL_23" << 23 << 2 << QStringList{"Anmeldung zum Netztanschluss Strom", "Stadtwerke Gaggenau"}
                             << QStringList{};
    // A form of one page with a heading of its own prints nothing around it.
    QTest::newRow("form 16") << "INDIVIDUAL_16" << 16 << 1 << QStringList{} << QStringList{"Seite 1", "Anschlussobjekt:", "Unterschrift"};
    QTest::newRow("older sheet") << "ANMELDUNG_2007" << 0 << 3
                                 << (QStringList{"Anmeldung zum Netzanschluss (Strom)", "Seite 3 von 3"} + signatures) << QStringList{};
    // A data sheet is a single page, so no page number is expected, only the project and customer
    // lines made from the seeded PJ and KV records.
    for (int n = 1; n <= 8; ++n)
        QTest::newRow(qPrintable(QString("data sheet %1").arg(n)))
            << QString("DATENBLATT_%1").arg(n) << 0 << 1
            << QStringList{"Anschlussobjekt: Baustraße 12, 70173 Stuttgart", "Kunde: Musterfrau, Erika (Bau GmbH)"}
            << QStringList{"Seite 1", "Unterschrift"};
}

void TestPrintBands::reportsPrintTheirBands()
{
    QFETCH(QString, report);
    QFETCH(int, idForm);
    QFETCH(int, sheets);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Bands b;
    const Layout* layout = layoutOfReport(report);
    QVERIFY(layout);
    QString pdf;
    // The two kinds of record name their links differently: ID_PROJ and ID_INST in INDI, PJ_KNUEPF
    // and IN_KNUEPF in FM. FM_TYP comes from the layout already found, so record and layout agree.
    if (idForm != 0) {
        pdf = b.print(report, "INDI", {{"ID_PROJ", b.pj}, {"ID_FORM", idForm}, {"ID_INST", b.inst}});
    } else {
        pdf = b.print(report, "FM", {{"PJ_KNUEPF", b.pj}, {"FM_TYP", layout->record.fmType}, {"IN_KNUEPF", b.inst}});
    }
    QVERIFY(!pdf.isEmpty());
    // simplified() turns line breaks and runs of blanks into one blank, so a text that pdftotext
    // spreads over lines is still found.
    const QString text = pdfText(pdf).simplified();
    for (const QString& e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + " missing in: " + text.left(600)));
    for (const QString& a : absent)
        QVERIFY2(!text.contains(a), qPrintable(a + " printed"));
    const QList<Word> words = pdfWords(pdf);
    // The sheet count is the page of the last word, so a trailing sheet without text would not be
    // counted.
    QCOMPARE(words.isEmpty() ? 0 : words.last().page, sheets);
    // The bands stay in the margins: no word of theirs lies within the layout's members.
    QSet<QString> bandWords;
    // The boxes hold single words, so the expected texts are split to be compared with them:
    // "Seite 3 von 3" yields "Seite", "3" and "von".
    for (const QString& e : expected)
        for (const QString& w : e.split(' '))
            bandWords << w;
    bandWords << "Seite" << "von";
    for (const Word& w : words) {
        if (w.page > layout->pages || !bandWords.contains(w.text))
            continue;
        const PageExtent e = pageExtent(*layout, w.page);
        // Words of the band lie wholly above the top or below the bottom; a word of the layout
        // that happens to read the same lies inside.
        const bool inside = w.bottom > e.top + 0.2 && w.top < e.bottom - 0.2;
        const bool outside = w.bottom <= e.top + 0.2 || w.top >= e.bottom - 0.2;
        QVERIFY2(inside || outside, qPrintable(QString("%1 on page %2 at %3-%4 mm crosses the layout's edge (%5-%6)")
                                                   .arg(w.text).arg(w.page).arg(w.top).arg(w.bottom).arg(e.top).arg(e.bottom)));
        QVERIFY2(w.top >= 0.5 && w.bottom <= kPageHeightMm - 0.5, qPrintable(w.text + " runs off the paper"));
    }
}

void TestPrintBands::remarksContinuedCountAmongTheSheets()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Bands b;
    QStringList lines;
    // Far more lines than the form's own box is expected to hold, and numbered, so finding number
    // 120 below shows that the end was not cut off.
    for (int i = 1; i <= 120; ++i)
        lines << QString("Bemerkungszeile %1 mit etwas Text").arg(i);
    const QString pdf = b.print("INDIVIDUAL_2", "INDI", {{"ID_PROJ", b.pj}, {"ID_FORM", -2}, {"MEMO001", lines.join('\n')}});
    QVERIFY(!pdf.isEmpty());
    const QString text = pdfText(pdf).simplified();
    QVERIFY(text.contains("Bemerkungen (Fortsetzung von Seite 2)"));
    QVERIFY(text.contains("Bemerkungszeile 120"));
    const QList<Word> words = pdfWords(pdf);
    const int sheets = words.last().page;
    // The registration form alone takes two sheets, so a third shows that the remarks brought at
    // least one of their own.
    QVERIFY(sheets >= 3);
    // The total has to include the continuation sheets: with three sheets the texts run from
    // "Seite 1 von 3" to "Seite 3 von 3".
    for (int page = 1; page <= sheets; ++page)
        QVERIFY2(text.contains(QString("Seite %1 von %2").arg(page).arg(sheets)), qPrintable(QString("no number on sheet %1").arg(page)));
}

void TestPrintBands::pageNumbersStayInTheMargin_data()
{
    QTest::addColumn<QString>("report");
    // Numbers without an available form get no row, so gaps in the catalogue are no failures.
    for (int n = 1; n <= 37; ++n)
        if (formAvailable(n))
            QTest::newRow(qPrintable(QString("form %1").arg(n))) << QString("INDIVIDUAL_%1").arg(n);
    QTest::newRow("older sheet") << "ANMELDUNG_2007";
    for (int n = 1; n <= 8; ++n)
        QTest::newRow(qPrintable(QString("data sheet %1").arg(n))) << QString("DATENBLATT_%1").arg(n);
}

void TestPrintBands::pageNumbersStayInTheMargin()
{
    QFETCH(QString, report);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Bands b;
    const Layout* layout = layoutOfReport(report);
    QVERIFY(layout);
    const QString pdf = report.startsWith("INDIVIDUAL_")
                            ? b.print(report, "INDI", {{"ID_PROJ", b.pj}, {"ID_FORM", layout->catalogue}, {"ID_INST", b.inst}})
                            : b.print(report, "FM", {{"PJ_KNUEPF", b.pj}, {"FM_TYP", layout->record.fmType}});
    QVERIFY(!pdf.isEmpty());
    const QList<Word> words = pdfWords(pdf);
    const int sheets = words.isEmpty() ? 0 : words.last().page;
    QVERIFY(sheets >= layout->pages);
    int numbers = 0;
    // A page number is four words in a row: "Seite", the page, "von" and the total. Requiring the
    // real total as the fourth keeps other text with "Seite" out of the count, and i + 3 < size
    // keeps the look ahead within the list.
    for (int i = 0; i + 3 < words.size(); ++i) {
        const Word& w = words[i];
        if (w.text != "Seite" || words[i + 2].text != "von" || words[i + 3].text != QString::number(sheets))
            continue;
        ++numbers;
        QCOMPARE(words[i + 1].text, QString::number(w.page));
        // Sheets beyond the layout's own pages have no extent to compare with, so only the paper's
        // edge is checked there.
        if (w.page <= layout->pages)
            QVERIFY2(w.top >= pageExtent(*layout, w.page).bottom, qPrintable(QString("page %1: the number at %2 mm lies over the layout")
                                                                                 .arg(w.page).arg(w.top)));
        QVERIFY(w.bottom <= kPageHeightMm - 0.5);
    }
    // Two sheets need two numbers, three need three, and a single sheet none at all.
    QCOMPARE(numbers, sheets > 1 ? sheets : 0);
    // Nothing printed across the edge of the layout's members.
    for (const Word& w : words) {
        if (w.page > layout->pages)
            continue;
        const PageExtent e = pageExtent(*layout, w.page);
        // A word crosses an edge when it reaches more than 0.2 mm past it on both sides. With an
        // edge at 20 mm, a word from 19.5 to 22 mm fails and one from 19.9 to 22 mm passes.
        QVERIFY2(!(w.top < e.top - 0.2 && w.bottom > e.top + 0.2) && !(w.top < e.bottom - 0.2 && w.bottom > e.bottom + 0.2),
                 qPrintable(QString("%1 on page %2 crosses the layout's edge").arg(w.text).arg(w.page)));
    }
}

void TestPrintBands::theTwinBoxPrintsOnce_data()
{
    // The slot is the INDI field that two boxes of the form are bound to.
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("slot");
    QTest::newRow("form 7") << 7 << "MITTEL020";
    QTest::newRow("form 11") << 11 << "MITTEL020";
    QTest::newRow("form 15") << 15 << "MITTEL029";
}

void TestPrintBands::theTwinBoxPrintsOnce()
{
    QFETCH(int, form);
    QFETCH(QString, slot);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Bands b;
    const QString pdf = b.print(QString("INDIVIDUAL_%1").arg(form), "INDI",
                                {{"ID_PROJ", b.pj}, {"ID_FORM", form}, {slot, "Zwillingsstadt"}});
    QVERIFY(!pdf.isEmpty());
    // Zero would mean the value was lost, two that both boxes printed it.
    QCOMPARE(pdfText(pdf).count("Zwillingsstadt"), 1);
    // On screen both boxes stay: they show and change the one value.
    const Layout* l = layoutByName(formWindowInfo(form)->layoutName);
    int bound = 0;
    // Each comparison adds 1 when true. Finding two bound members shows that the single print
    // above does not come from a layout with just one box.
    for (const Member& m : l->members)
        bound += m.binding == "INDI." + slot;
    QCOMPARE(bound, 2);
}

QTEST_MAIN(TestPrintBands)
#include "tst_printbands.moc"
