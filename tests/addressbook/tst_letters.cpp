/*
 * Drives the letter form as a user would and reads back what it wrote: a Word letter, a merged
 * document or an Excel sheet. Most tests store rows through App, open a caller's tables with
 * Opener, build a request with letterRequest, show frmSerienbrief, click cmdAusfuehren and then
 * compare Dialogs::shown(), lastDocument and the file's contents. A few call mergeDocument or
 * OfficeFiles directly. The folder roots, the desktop opener and the converter are shared by the
 * whole process, so App sets up the first two afresh and a test that swaps a converter hook puts
 * it back. Answers to message boxes have to be queued before the click that raises them.
 */
#include "dialogs.h"
#include "docx.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmpartner.h"
#include "frmserienbrief.h"
#include "letterwatch.h"
#include "mailmerge.h"
#include "officefiles.h"
#include "officereader.h"
#include "pdftext.h"
#include "testapp.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <utime.h>

using namespace talvika;
using talvika::test::readDocx;
using talvika::test::readXlsx;
using talvika::test::whenLetterForm;

namespace {

// The program's folders for letters and data files inside the test's own folder.
struct App : talvika::test::TestApp {
    QTemporaryDir files;
    QStringList opened;
    App()
    {
        // Both roots lie inside the temporary folder, so letters and private data files never
        // reach the user's own folders and vanish with the test.
        OfficeFiles::documentsRoot = files.filePath(QStringLiteral("dokumente"));
        OfficeFiles::tempRoot = files.filePath(QStringLiteral("cache"));
        // Takes the place of the desktop: it records the path and reports success, so no word
        // processor starts. The lambda keeps a pointer to this App, which therefore must not be
        // moved while a letter can still be opened.
        oApp::opener = [this](const QUrl& u) {
            opened << u.toLocalFile();
            return true;
        };
    }
    ~App()
    {
        // Runs while the temporary folder still exists, since members are destroyed after the
        // destructor's body, and before the roots it belongs to are cleared.
        OfficeFiles::endRun();
        OfficeFiles::documentsRoot.clear();
        OfficeFiles::tempRoot.clear();
    }
    // Worked out from the root at each call, so it is meaningful only while App has the root set.
    QString letters() const { return QDir(OfficeFiles::documentsRoot).filePath(QStringLiteral("Talvika")); }
};

// A form on its own set of tables, as a caller's would be, positioned on a key.
struct Opener {
    DataSession session;
    // Uses goApp's database, so an App has to exist before an Opener is built.
    explicit Opener(const QString& table) : session(goApp->database(), CompareMode::Prefix)
    {
        // The table is opened and also selected; tests later check that a run leaves this same
        // alias selected.
        session.openTable(table);
        session.select(table);
    }
};

// The letter form, shown, for one stored customer.
struct CustomerLetter {
    // The order of these members matters. The App comes first because the others need its
    // database, the row is stored before the session opens its table, and the form comes last so
    // that it is destroyed before the session it points to.
    App a;
    int key;
    Opener o{"KV"};
    std::unique_ptr<frmSerienbrief> form;
    explicit CustomerLetter(const QVariantMap& row = {{"NACHNAME", "Müller"}}) : key(a.add("KV", row))
    {
        cusWord request = letterRequest(LetterFor::Customer);
        // A key limits the letter to this one record; tests that want every row set nID to 0
        // instead.
        request.nID = key;
        form = std::make_unique<frmSerienbrief>(request, &o.session);
        form->show();
    }
};

// A .docx template built from body paragraphs; settings carry a mail-merge data source, as
// Word leaves in a template connected to a data file.
QString writeTemplate(const QString& path, const QString& body)
{
    // Returns the path on success and an empty string when the package can't be saved, so callers
    // test the result for being empty.
    docx::Package p = docx::newDocument(body);
    // The mailMerge element has to be there for mergeFillsEveryAddressee, which checks that it is
    // gone from the merged document.
    p.setPart(QStringLiteral("word/settings.xml"),
              QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                "<w:mailMerge><w:mainDocumentType w:val=\"formLetters\"/><w:dataType w:val=\"native\"/>"
                                "<w:query w:val=\"SELECT * FROM `Tabelle1$`\"/></w:mailMerge></w:settings>"));
    if (!p.save(path))
        return {};
    return path;
}

// A complex field whose code Word split across three runs, with the shown result «...».
QString splitField(const QString& a, const QString& b, const QString& c, const QString& shown)
{
    // Every run is bold, so a test can see whether the merged value keeps the field's formatting.
    // The stated return type turns the concatenation into a QString at once; with a lazy string
    // builder a deduced type could refer to temporaries that are already gone.
    auto run = [](const QString& inner) -> QString { return QStringLiteral("<w:r><w:rPr><w:b/></w:rPr>") + inner + QStringLiteral("</w:r>"); };
    // The three parts are joined without separators, so blanks must be in the arguments: " MERGE",
    // "FIELD POSTZEI" and "LE1 \\* MERGEFORMAT " give one MERGEFIELD code for POSTZEILE1.
    return run(QStringLiteral("<w:fldChar w:fldCharType=\"begin\"/>")) + run(QStringLiteral("<w:instrText xml:space=\"preserve\">") + a + QStringLiteral("</w:instrText>"))
        + run(QStringLiteral("<w:instrText xml:space=\"preserve\">") + b + QStringLiteral("</w:instrText>"))
        + run(QStringLiteral("<w:instrText xml:space=\"preserve\">") + c + QStringLiteral("</w:instrText>"))
        + run(QStringLiteral("<w:fldChar w:fldCharType=\"separate\"/>")) + run(QStringLiteral("<w:t>") + shown + QStringLiteral("</w:t>"))
        + run(QStringLiteral("<w:fldChar w:fldCharType=\"end\"/>"));
}

// The code goes unescaped into an XML attribute, so quotes inside it have to be passed as &quot;.
// The result «x» is what an unfilled field would show, which makes a field the merge passed over
// visible in the paragraph comparison.
QString simpleField(const QString& code)
{
    return QStringLiteral("<w:fldSimple w:instr=\"") + code + QStringLiteral("\"><w:r><w:t>«x»</w:t></w:r></w:fldSimple>");
}

} // namespace

namespace {
// LibreOffice on the program's own way (a profile of this test's run, a time limit); false
// with the reason as the test's message.
bool convert(const QString& file, const QString& to, const QString& folder, QString* why)
{
    // The argument "to" is either a plain extension such as "pdf" or an extension with an export
    // filter after a colon. LibreOffice names the result after the input, so merged.docx becomes
    // merged.pdf in the given folder, and callers build the path that way.
    const OfficeFiles::ProgramRun r = OfficeFiles::office({"--convert-to", to, "--outdir", folder, file}, 180000);
    *why = r.message();
    return r.ok;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table of rows for the slot of the same name without that ending, which then runs once
// per row.
class TestLetters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Called before each test and before each data row, so messages shown and answers queued by
    // one row can't leak into the next.
    void init() { Dialogs::clear(); }
    void addressBlock_data();
    void addressBlock();
    void helpShowsEveryLineAndRowsLineUp_data();
    void helpShowsEveryLineAndRowsLineUp();
    void choice_data();
    void choice();
    void sheetKeepsCodesDatesAndMemos();
    void sheetRetriesWhileTheFileIsHeld();
    void sheetPathIsCheckedBeforeWriting();
    void mergeFillsEveryAddressee();
    void templateBytesNeverBreakTheMerge_data();
    void templateBytesNeverBreakTheMerge();
    void entriesOutsideThePackageAreDropped();
    void everySectionHasItsOwnHeaderAndFooter();
    void letterNamesKeepTheirCharacters_data();
    void letterNamesKeepTheirCharacters();
    void scratchFilesOfAKilledSaveGoAtTheNextStart();
    void wordFailuresEndTheRun_data();
    void wordFailuresEndTheRun();
    void oldWordTemplateNeedsAConverter();
    void newRecordIsStoredForItsLetter();
    void wordButtonsOpenTheLetterForm_data();
    void wordButtonsOpenTheLetterForm();
    void privateFolderIsOwnAndRemovedLater();
    void oldWordTemplatesAreConvertedByLibreOffice_data();
    void oldWordTemplatesAreConvertedByLibreOffice();
    void lettersReadBackInLibreOffice();
};

void TestLetters::addressBlock_data()
{
    // LetterFor travels as an int and is cast back in addressBlock, so the enum needs no metatype
    // declaration.
    QTest::addColumn<int>("who");
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QString>("zeile1");     // POSTZEILE1 as the cursor holds it
    QTest::addColumn<QStringList>("lines");  // the Word letter's paragraphs
    // The country is recognised as the home country despite its mixed case and the added "(BRD)",
    // so the letter has no country line.
    QTest::newRow("customer in Germany, any case") << int(LetterFor::Customer)
        << QVariantMap{{"VORNAME", "Jörg"}, {"NACHNAME", "Müller"}, {"STRASSE", "Hauptstraße 1"}, {"PLZ_ORT", "01067"}, {"ORT", "Dresden"},
                       {"LAND", "deutschLAND (BRD)"}}
        << "Jörg Müller" << QStringList{"Jörg Müller", "Hauptstraße 1", "01067 Dresden"};
    // The capitals are made for the letter alone: sheetKeepsCodesDatesAndMemos reads the same
    // POSTLAND back as "Österreich".
    QTest::newRow("customer abroad: country in capitals") << int(LetterFor::Customer)
        << QVariantMap{{"VORNAME", "Anna"}, {"NACHNAME", "Graß"}, {"STRASSE", "Ring 2"}, {"PLZ_ORT", "1010"}, {"ORT", "Wien"}, {"LAND", "Österreich"}}
        << "Anna Graß" << QStringList{"Anna Graß", "Ring 2", "1010 Wien", "ÖSTERREICH"};
    // The address comes from the FA_ fields, and POSTZEILE1 stays empty although a first and a
    // last name are stored. The &, < and > in the firm must come back from the document unchanged,
    // which needs them escaped in its XML.
    QTest::newRow("business letter: no person line") << int(LetterFor::CustomerFirm)
        << QVariantMap{{"VORNAME", "Anna"}, {"NACHNAME", "Graß"}, {"FIRMA", "Graß & Söhne <GmbH>"}, {"FA_ABTEILUNG", "Einkauf"},
                       {"FA_STRASSE", "Werkweg 5"}, {"FA_PLZ_ORT", "04109"}, {"FA_ORT", "Leipzig"}, {"FA_LAND", "Polen"}}
        << "" << QStringList{"Graß & Söhne <GmbH>", "Einkauf", "Werkweg 5", "04109 Leipzig", "POLEN"};
    // With no first name the cursor still holds the joining blank, hence " Elektro Meier"; the
    // letter's line is trimmed.
    QTest::newRow("installer without first name") << int(LetterFor::Installer)
        << QVariantMap{{"NAME", "Elektro Meier"}, {"STRASSE", "Am Markt 3"}, {"PLZ_ORT", "09111"}, {"ORT", "Chemnitz"}}
        << " Elektro Meier" << QStringList{"Elektro Meier", "Am Markt 3", "09111 Chemnitz"};
    // Without a postcode the line is the empty postcode, a blank and the town. That leading blank
    // is expected in the letter, because the parts are trimmed and not the joined line.
    QTest::newRow("site owner: one name line") << int(LetterFor::SiteOwner)
        << QVariantMap{{"GRUNDNAME", "Erbengemeinschaft Kühn"}, {"GRUNDSTRASSE", "Feldweg"}, {"GRUNDORT", "Pirna"}}
        << "" << QStringList{"Erbengemeinschaft Kühn", "Feldweg", " Pirna"};
    QTest::newRow("partner") << int(LetterFor::Partner)
        << QVariantMap{{"FIRMA1", "Stadtwerke"}, {"ABTEILUNG", "Netzanschluss"}, {"STRASSE", "Postfach 4"}, {"PLZ_ORT", "01001"}, {"ORT", "Dresden"},
                       {"LAND", "DEUTSCHLAND"}}
        << "" << QStringList{"Stadtwerke", "Netzanschluss", "Postfach 4", "01001 Dresden"};
}

void TestLetters::addressBlock()
{
    QFETCH(int, who);
    QFETCH(QVariantMap, row);
    QFETCH(QString, zeile1);
    QFETCH(QStringList, lines);
    App a;
    cusWord request = letterRequest(LetterFor(who));
    const int key = a.add(tableDef(request.cAlias) ? request.cAlias : QString(), row);
    a.add(request.cAlias, {});  // a second row that must not reach the letter
    Opener o(request.cAlias);
    o.session.cursor(request.cAlias)->goTop();
    request.nID = key;
    frmSerienbrief f(request, &o.session);
    f.show();
    // The cursor is built by hand first so that its untrimmed POSTZEILE1 can be inspected. The
    // click below then runs with vSerienbrief already open. The pointer v must not be used after
    // that click, since the run closes the cursor.
    QVERIFY(f.CreateCursor());
    Cursor* v = o.session.cursor("vSerienbrief");
    // Two rows are stored, so a count of 1 proves that the request's key restricted the cursor.
    QCOMPARE(v->rowCount(), 1);
    QCOMPARE(v->value("POSTZEILE1").toString(), zeile1);
    f.chkWord->click();
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    // A Word letter that succeeds raises no message, so an empty list also rules out a failure
    // that was only reported in a box.
    QCOMPARE(Dialogs::shown(), QStringList());
    const auto doc = readDocx(f.lastDocument);
    QVERIFY2(doc.ok, qPrintable(doc.error));
    QStringList got = doc.paragraphs;
    // Drops the empty paragraphs that serve as spacing. A null QString equals an empty one in Qt,
    // so this removes both kinds.
    got.removeAll(QString());
    // The Word letter trims each line; the postcode line is built of the trimmed parts.
    QStringList want = lines;
    QCOMPARE(got, want);
    QVERIFY(f.lastDocument.startsWith(a.letters()));
    QCOMPARE(a.opened, QStringList{f.lastDocument});
    // the run closed the dialog, dropped the cursor and selected the caller's table again
    QVERIFY(!f.isVisible());
    QVERIFY(!o.session.isOpen("vSerienbrief"));
    QCOMPARE(o.session.selectedAlias(), request.cAlias);
}

void TestLetters::helpShowsEveryLineAndRowsLineUp_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow: the lines wrap") << 380;
    QTest::newRow("wide") << 1000;
}

void TestLetters::helpShowsEveryLineAndRowsLineUp()
{
    QFETCH(int, width);
    CustomerLetter l;
    frmSerienbrief& f = *l.form;
    f.resize(width, f.height());
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Gives pending resize and layout events time to run, so that the scroll bar's range belongs
    // to the final width. At 380 the text wraps to more lines than at 1000, and the field has to
    // grow with it.
    QTest::qWait(50);
    // every line of the help, the Excel line too, is in sight without scrolling
    QCOMPARE(f.edtInfo->verticalScrollBar()->maximum(), 0);
    QVERIFY(f.edtInfo->toPlainText().contains("Excel-Tabelle:"));
    // "Word-Dokument:" stands in the label column, its box where the fields begin
    auto* lblWord = f.findChild<QLabel*>("lblWord");
    // Fetched as a plain QWidget because only its position is used.
    auto* lblSerienbrief = f.findChild<QWidget*>("lblSerienbrief");
    QVERIFY(lblWord && lblSerienbrief);
    QCOMPARE(lblWord->text(), QString("Word-Dokument:"));
    // Maps into the form's coordinates, so widgets can be compared even when they sit in different
    // parents.
    auto x = [&](QWidget* w) { return w->mapTo(&f, QPoint(0, 0)).x(); };
    QCOMPARE(x(lblWord), x(lblSerienbrief));
    QCOMPARE(x(f.chkWord), x(f.txtSerienbrief));
    // geometry() is relative to the parent, so this comparison holds only while both labels share
    // one.
    QVERIFY(lblWord->geometry().bottom() < lblSerienbrief->geometry().top());
    // a click on the caption ticks the box, as on the box itself
    QTest::mouseClick(lblWord, Qt::LeftButton);
    QVERIFY(f.chkWord->isChecked());
    QTest::mouseClick(lblWord, Qt::LeftButton);
    QVERIFY(!f.chkWord->isChecked());
}

void TestLetters::choice_data()
{
    QTest::addColumn<bool>("word");
    // A leading "-" marks a template that is named in the form but not created on disk; choice()
    // strips the mark.
    QTest::addColumn<QString>("merge");    // file name in the test folder; "-" missing
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("sheetExists");
    // Answers for the message boxes in the order they appear. With an empty list a question gets
    // its default button.
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<QString>("message");  // the first message, "%1" the path typed
    QTest::addColumn<QString>("written");  // "docx", "merge", "xlsx" or "" (the dialog stays open)
    QTest::newRow("nothing chosen") << false << "" << "" << false << QVariantList{} << "Info: Sie haben nichts ausgewählt!" << "";
    // Both other fields are filled as well, so the row proves that the tick box is looked at first
    // and the sheet isn't written.
    QTest::newRow("ticked document wins") << true << "vorlage.docx" << "liste.xlsx" << false << QVariantList{} << "" << "docx";
    QTest::newRow("merge wins over the sheet") << false << "vorlage.docx" << "liste.xlsx" << false << QVariantList{} << "" << "merge";
    QTest::newRow("missing template") << false << "-fehlt.docx" << "liste.xlsx" << false << QVariantList{} << "Info: %1 ist nicht vorhanden!" << "";
    // The file exists, yet the extension is what stops the run: the one message allowed is about
    // the extension, so no overwrite question may come before it.
    QTest::newRow("wrong extension, file exists") << false << "" << "liste.csv" << true << QVariantList{}
                                                  << "Info: %1 hat eine ungültige Dateinamenserweiterung!" << "";
    // No answer is queued, so the question takes its default; the old contents "alt" must still be
    // there afterwards.
    QTest::newRow("existing sheet, default No") << false << "" << "liste.xlsx" << true << QVariantList{}
                                                << "Frage: %1 ist bereits vorhanden! Überschreiben?" << "";
    QTest::newRow("existing sheet, Yes") << false << "" << "liste.xlsx" << true << QVariantList{int(QMessageBox::Yes)}
                                         << "Frage: %1 ist bereits vorhanden! Überschreiben?" << "xlsx";
    // The upper-case extension is accepted, and the file keeps the name exactly as typed.
    QTest::newRow("new sheet") << false << "" << "liste.XLSX" << false << QVariantList{} << "Info: %1 wurde erstellt!" << "xlsx";
}

void TestLetters::choice()
{
    QFETCH(bool, word);
    QFETCH(QString, merge);
    QFETCH(QString, sheet);
    QFETCH(bool, sheetExists);
    QFETCH(QVariantList, answers);
    QFETCH(QString, message);
    QFETCH(QString, written);
    App a;
    const int key = a.add("KV", {{"NACHNAME", "Müller"}, {"PLZ_ORT", "01067"}});
    const QDir dir(a.files.path());
    // "-fehlt.docx" becomes "fehlt.docx" here, and the check below skips writing it because of the
    // same leading "-".
    const QString mergePath = merge.isEmpty() ? QString() : dir.filePath(merge.mid(merge.startsWith('-') ? 1 : 0));
    if (!merge.isEmpty() && !merge.startsWith('-'))
        QVERIFY(!writeTemplate(mergePath, QStringLiteral("<w:p>") + simpleField(" MERGEFIELD NACHNAME ") + QStringLiteral("</w:p>")).isEmpty());
    const QString sheetPath = sheet.isEmpty() ? QString() : dir.filePath(sheet);
    // The content "alt" is no workbook, so reading it back later tells an untouched file from an
    // overwritten one.
    if (sheetExists) {
        QFile f(sheetPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    Opener o("KV");
    cusWord request = letterRequest(LetterFor::Customer);
    request.nID = key;
    frmSerienbrief f(request, &o.session);
    f.show();
    if (word)
        f.chkWord->click();
    // The added blanks must be ignored: the messages are expected to name the bare path. When no
    // template is given the field holds just three blanks and has to count as empty, or the sheet
    // rows would never get as far as the sheet.
    f.txtSerienbrief->setText(QStringLiteral("  ") + mergePath + QStringLiteral(" "));
    f.txtExcel->setText(sheetPath);
    // Queued before the click, because the click does not return until the message boxes have been
    // answered.
    for (const QVariant& v : answers)
        Dialogs::answer(v);
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    // The path the first message should name. The sheet's path is used when no template was typed
    // or when the box is ticked, otherwise the template's.
    const QString typed = merge.isEmpty() || word ? sheetPath : mergePath;
    if (!message.isEmpty()) {
        QVERIFY(!Dialogs::shown().isEmpty());
        // A message without "%1" passes through arg() unchanged; Qt merely logs a warning for it.
        QCOMPARE(Dialogs::shown().first(), message.arg(typed));
    }
    if (written.isEmpty()) {
        QVERIFY(f.isVisible());  // a stop keeps the dialog as it was
        QVERIFY(f.lastDocument.isEmpty());
        // A refused run explains itself once, so a second message here would mean it had gone on
        // after the stop.
        QCOMPARE(Dialogs::shown().size(), 1);
        if (sheetExists) {
            QFile old(sheetPath);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("alt"));
        }
        QVERIFY(!Dialogs::shown().join('\n').contains("wurde erstellt!"));
        // Closes the dialog by its exit button, so that the checks at the end cover leaving
        // without a run too.
        QTest::mouseClick(f.cmdExit, Qt::LeftButton);
    } else {
        QVERIFY(!f.isVisible());
        if (written == "xlsx") {
            QCOMPARE(f.lastDocument, sheetPath);
            QVERIFY(readXlsx(sheetPath).ok);
            QCOMPARE(Dialogs::shown().last(), "Info: " + sheetPath + " wurde erstellt!");
        } else {
            QVERIFY(readDocx(f.lastDocument).ok);
            // Compares two booleans: the name must begin with "Serienbrief" for a merge and must
            // not for a single letter, whose name begins with "Brief".
            QCOMPARE(QFileInfo(f.lastDocument).fileName().startsWith("Serienbrief"), written == "merge");
            QVERIFY(!Dialogs::shown().join('\n').contains("wurde erstellt!"));
        }
    }
    // Holds for both branches: whether the run finished, stopped or was left, the cursor is gone
    // and the caller's table is selected.
    QVERIFY(!o.session.isOpen("vSerienbrief"));
    QCOMPARE(o.session.selectedAlias(), QString("KV"));
}

void TestLetters::sheetKeepsCodesDatesAndMemos()
{
    App a;
    // The pattern has 22 characters, so 2000 is 90 repeats and 20 characters more. The text
    // therefore ends in a blank, and the comparison below also proves that trailing blanks and
    // line breaks survive.
    const QString memo = QString("Zeile 1\nZeile 2 äöü ß ").repeated(100).left(2000);
    // Longer than the 32,767 characters an Excel cell can hold, so this one has to be cut and
    // counted in the message.
    const QString huge = QString("x").repeated(40000);
    // Values that a spreadsheet would change if they were written carelessly: a leading zero, a
    // phone number, a date and a text that looks like a formula.
    a.add("KV", {{"NACHNAME", "Müller"}, {"VORNAME", "Jörg"}, {"PLZ_ORT", "01067"}, {"TEL", "0351 123"}, {"GEBURTSTAG", QDate(1980, 5, 17)},
                 {"ANMERKUNG", memo}, {"LAND", "Österreich"}, {"ORT", "=1+2"}});
    a.add("KV", {{"NACHNAME", "Groß"}, {"ANMERKUNG", huge}});
    Opener o("KV");
    cusWord request = letterRequest(LetterFor::Customer);
    request.nID = 0;  // all rows
    frmSerienbrief f(request, &o.session);
    f.show();
    // The name has characters that Excel forbids in a sheet name, and it is too long for one. The
    // old .xls extension is typed on purpose: the form writes .xlsx beside it, so the expected
    // path is the typed one plus "x".
    const QString typed = QDir(a.files.path()).filePath("Kunden [alle]: Liste*? mit einem sehr langen Namen.xls");
    const QString path = typed + "x";
    f.txtExcel->setText(typed);
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString shown = Dialogs::shown().first();
    QVERIFY2(shown.startsWith("Info: " + path + " wurde erstellt!"), qPrintable(shown));
    QVERIFY(shown.contains(".xlsx statt auf .xls"));
    QVERIFY(shown.contains("1 Bemerkungen waren länger als 32.767 Zeichen"));
    // Nothing may appear under the .xls name, since the contents are in the newer format.
    QVERIFY(!QFileInfo::exists(typed));

    const auto s = readXlsx(path);
    QVERIFY(s.ok);
    // Without [ ] : * ? the name is "Kunden alle Liste mit einem sehr langen Namen"; its first 31
    // characters, Excel's limit, end in "seh".
    QCOMPARE(s.name, QString("Kunden alle Liste mit einem seh"));
    QCOMPARE(s.name.size(), 31);
    // One header row and the two customers, which sit in sheet rows 2 and 3.
    QCOMPARE(s.rows, 3);
    // header row with the column names, in the cursor's order: the table's fields, then the address
    const QList<FieldDef>& fields = tableDef("KV")->fields;
    // Turns a column name into its sheet letters. A name that isn't a table field is looked up
    // among the nine address columns that follow the fields. The names passed in must exist, since
    // an unknown one gives index -1 and so quietly points at the last table field.
    auto col = [&](const QString& name) {
        int i = 0;
        for (; i < fields.size() && fields[i].name != name; ++i) {}
        if (i == fields.size())
            i = fields.size() + QStringList{"POSTANREDE", "POSTTITEL", "POSTZEILE1", "POSTZEILE2", "POSTZEILE3", "POSTSTRASSE", "POSTPLZ",
                                            "POSTORT", "POSTLAND"}.indexOf(name);
        QString letters;
        // Letters count from 1 without a zero digit, hence the "n - 1" twice. Index 25 gives n =
        // 26 and "Z"; index 26 gives n = 27, first "A" with n falling to 1, then another "A", so
        // "AA".
        for (int n = i + 1; n > 0; n = (n - 1) / 26)
            letters.prepend(QChar('A' + (n - 1) % 26));
        return letters;
    };
    QCOMPARE(s.cells.value(col("NACHNAME") + "1").text, QString("NACHNAME"));
    QCOMPARE(s.cells.value(col("POSTLAND") + "1").text, QString("POSTLAND"));
    const auto plz = s.cells.value(col("PLZ_ORT") + "2");
    QCOMPARE(plz.text, QString("01067"));
    // A cell without a type attribute is a number in the file format, so a type being present
    // shows that the code was stored as text and keeps its zero.
    QVERIFY(!plz.type.isEmpty());  // text, not the number 1067
    QCOMPARE(s.cells.value(col("TEL") + "2").text, QString("0351 123"));
    QVERIFY(!s.cells.value(col("RECNO") + "2").type.isEmpty());  // keys as text
    const auto born = s.cells.value(col("GEBURTSTAG") + "2");
    // The date is the opposite case: no type, so it is a real number that sorts and calculates as
    // a date.
    QVERIFY(born.type.isEmpty());
    // Spreadsheets count days from 30 December 1899 for dates of this age, so 17 May 1980 is
    // 29358.
    QCOMPARE(born.text.toInt(), int(QDate(1899, 12, 30).daysTo(QDate(1980, 5, 17))));
    QVERIFY(s.numberFormats.contains("dd.mm.yyyy"));
    // every column as wide as its content, within a limit: a date never shows "###"
    auto width = [&](const QString& name) {
        int n = 0;
        for (QChar ch : col(name))
            n = n * 26 + (ch.unicode() - 'A' + 1);
        return s.widths.value(n);
    };
    // One width for each table field and for each of the nine address columns.
    QCOMPARE(s.widths.size(), fields.size() + 9);
    // A date such as 17.05.1980 has 10 characters; one more leaves room for the cell's margin.
    QVERIFY2(width("GEBURTSTAG") >= 11, qPrintable(QString::number(width("GEBURTSTAG"))));
    // The column has to fit the longer of its header and its contents.
    QVERIFY(width("POSTZEILE1") >= QString("Jörg Müller").size() && width("POSTZEILE1") >= QString("POSTZEILE1").size());
    // The limit holds although the remarks have 2000 and 40000 characters.
    QVERIFY(width("ANMERKUNG") <= 61);
    QVERIFY(width("PLZ_ORT") >= 7 && width("PLZ_ORT") < 20);
    // a bold header row that stays in sight
    QCOMPARE(s.frozenRows, 1);
    QVERIFY(s.bold(col("NACHNAME") + "1"));
    QVERIFY(!s.bold(col("NACHNAME") + "2"));
    QCOMPARE(s.cells.value(col("ANMERKUNG") + "2").text, memo);
    // Cut to exactly the limit, which matches the one remark counted in the message above.
    QCOMPARE(s.cells.value(col("ANMERKUNG") + "3").text.size(), 32767);
    QCOMPARE(s.cells.value(col("ORT") + "2").text, QString("=1+2"));  // a text, never a formula
    QCOMPARE(s.cells.value(col("POSTZEILE1") + "2").text, QString("Jörg Müller"));
    QCOMPARE(s.cells.value(col("POSTLAND") + "2").text, QString("Österreich"));
}

void TestLetters::sheetRetriesWhileTheFileIsHeld()
{
    App a;
    const int key = a.add("KV", {{"NACHNAME", "Müller"}});
    // A folder of the file's name stands for a file another program holds: it cannot be replaced.
    const QString path = QDir(a.files.path()).filePath("gehalten.xlsx");
    // The folder gets a subfolder because an empty one might be replaced or removed, while a
    // folder with contents can't be.
    QVERIFY(QDir().mkpath(path + "/inhalt"));
    Opener o("KV");
    cusWord request = letterRequest(LetterFor::Customer);
    request.nID = key;
    frmSerienbrief f(request, &o.session);
    f.show();
    f.txtExcel->setText(path);
    // Three answers for three questions, used in this order. An invalid QVariant stands for the
    // default button, so the first retry really tries again and the second question follows from
    // that second failure.
    Dialogs::answer(int(QMessageBox::Yes));  // overwrite
    Dialogs::answer(QVariant());             // retry: the default, Yes
    Dialogs::answer(int(QMessageBox::No));   // retry: no more
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    const QString retry = "Frage: Die Steuerdatei konnte nicht erstellt werden, möglicherweise ist sie bereits geöffnet!\r\nNochmal versuchen?";
    // The exact list proves there were two attempts, and that the overwrite question isn't asked
    // again for the second.
    QCOMPARE(Dialogs::shown(), (QStringList{"Frage: " + path + " ist bereits vorhanden! Überschreiben?", retry, retry}));
    QVERIFY(!f.isVisible());  // No ends the run
    QVERIFY(QFileInfo(path).isDir());
    // Hidden files are listed too, as a temporary file might be hidden. The folder named
    // gehalten.xlsx isn't counted, because the filter takes files only.
    QCOMPARE(QDir(a.files.path()).entryList(QDir::Files | QDir::Hidden), QStringList());  // no half-written file left
}

void TestLetters::sheetPathIsCheckedBeforeWriting()
{
    CustomerLetter l;
    App& a = l.a;
    frmSerienbrief& f = *l.form;
    // the chooser adds the extension to a name chosen without one, and keeps one chosen with it
    const QString chosen = QDir(a.files.path()).filePath("Kundenliste");
    // The file chooser takes its result from the same queue of answers as the message boxes.
    Dialogs::answer(chosen);
    QTest::mouseClick(f.cmdExcel, Qt::LeftButton);
    QCOMPARE(f.txtExcel->text(), QDir::toNativeSeparators(chosen + ".xlsx"));
    Dialogs::answer(QString(chosen + ".xls"));
    QTest::mouseClick(f.cmdExcel, Qt::LeftButton);
    QCOMPARE(f.txtExcel->text(), QDir::toNativeSeparators(chosen + ".xls"));
    // a typed name without an extension keeps its message
    f.txtExcel->setText(chosen);
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    QCOMPARE(Dialogs::shown().last(), "Info: " + chosen + " hat eine ungültige Dateinamenserweiterung!");
    // a missing folder is named at once, no retry question, and the dialog stays
    Dialogs::clear();
    // The folder isn't created here, and the check below makes sure the form doesn't create it
    // either.
    const QString missing = QDir(a.files.path()).filePath("gibt es nicht");
    f.txtExcel->setText(missing + "/liste.xlsx");
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList{"Info: Der Ordner " + QDir::toNativeSeparators(missing)
                                           + " ist nicht vorhanden. Bitte wählen Sie einen vorhandenen Ordner für die Excel-Tabelle."});
    QVERIFY(f.isVisible());
    QVERIFY(!QFileInfo::exists(missing));
    // a table without a stored address writes nothing
    {
        Dialogs::clear();
        // No installer has been stored in this test's database, so a request for all rows finds
        // none. It runs on its own session and form, and the first form stays open behind it.
        Opener empty("INST");
        cusWord all = letterRequest(LetterFor::Installer);
        all.nID = 0;
        frmSerienbrief g(all, &empty.session);
        g.show();
        g.txtExcel->setText(chosen + "-leer.xlsx");
        QTest::mouseClick(g.cmdAusfuehren, Qt::LeftButton);
        QCOMPARE(Dialogs::shown(), QStringList{"Info: Die Tabelle enthält keine Anschrift."});
        QVERIFY(g.isVisible());
        QVERIFY(!QFileInfo::exists(chosen + "-leer.xlsx"));
    }
    // the chosen name then works
    Dialogs::clear();
    // The same form is used again after its refusals, which shows that a stopped run leaves it
    // able to work. A single message means no overwrite question, so the earlier attempts left no
    // file behind.
    f.txtExcel->setText(chosen + ".xlsx");
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList{"Info: " + chosen + ".xlsx wurde erstellt!"});
    QVERIFY(readXlsx(chosen + ".xlsx").ok);
}

void TestLetters::mergeFillsEveryAddressee()
{
    App a;
    // The pattern has 25 characters, so 80 repeats make 2000. The last one, a blank, is swapped
    // for "x", so the text has a visible end and the comparison doesn't depend on a trailing
    // blank.
    const QString memo = QString("Erste Zeile\nzweite Zeile ").repeated(80).left(1999) + "x";
    a.add("KV", {{"VORNAME", "Jörg"}, {"NACHNAME", "Müller & Söhne <GmbH>"}, {"PLZ_ORT", "01067"}, {"ORT", "Dresden"}, {"ANMERKUNG", memo}});
    // The name contains U+0001, which XML 1.0 forbids even as a reference. The merged document
    // must drop it and still read "Graß".
    a.add("KV", {{"VORNAME", "Anna"}, {"NACHNAME", QString(QString("Gra") + QChar(0x1) + "ß")}, {"PLZ_ORT", "04109"}, {"ORT", "Leipzig"}, {"LAND", "Polen"}});
    const QString tpl = QDir(a.files.path()).filePath("Anschreiben.docx");
    // Covers the forms a field can take: a code split over runs, a name in lower case, a code
    // without a leading blank, text to put in front with \\b, a switch to capitals, a multi-line
    // value and a field the data doesn't have.
    const QString body = QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">An: </w:t></w:r>") + splitField(" MERGE", "FIELD POSTZEI", "LE1 \\* MERGEFORMAT ", "«POSTZEILE1»")
        + QStringLiteral("</w:p><w:p>") + simpleField(" MERGEFIELD postplz ") + QStringLiteral("<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>")
        + simpleField(" MERGEFIELD POSTORT ") + QStringLiteral("</w:p><w:p>") + simpleField("MERGEFIELD POSTLAND \\b &quot;Land: &quot; \\* Upper")
        + QStringLiteral("</w:p><w:p>") + simpleField(" MERGEFIELD ANMERKUNG ") + QStringLiteral("</w:p><w:p>") + simpleField(" MERGEFIELD GIBTSNICHT ")
        + QStringLiteral("<w:r><w:t>Ende</w:t></w:r></w:p>");
    QVERIFY(!writeTemplate(tpl, body).isEmpty());
    Opener o("KV");
    cusWord request = letterRequest(LetterFor::Customer);
    // Zero asks for every stored customer, so the merge gets two rows.
    request.nID = 0;
    frmSerienbrief f(request, &o.session);
    f.show();
    f.txtSerienbrief->setText(tpl);
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList());
    QVERIFY(!f.isVisible());
    QVERIFY(f.lastDocument.startsWith(a.letters()));
    QCOMPARE(a.opened, QStringList{f.lastDocument});
    const auto doc = readDocx(f.lastDocument);
    QVERIFY2(doc.ok, qPrintable(doc.error));
    QCOMPARE(doc.sections, 2);  // one section per addressee
    QVERIFY(!doc.documentXml.contains("MERGEFIELD"));
    QVERIFY(!doc.documentXml.contains("fldChar"));
    QStringList got = doc.paragraphs;
    got.removeAll(QString());
    // The first customer has no country, so the text "Land: " must be left out with it, while for
    // the second \\* Upper changes only the value. The unknown field gives nothing and leaves
    // "Ende" beside it in place. Anna has no remark, so that paragraph is empty and was removed
    // from the list.
    const QStringList want{"An: Jörg Müller & Söhne <GmbH>", "01067 Dresden", memo, "Ende",
                           "An: Anna Graß", "04109 Leipzig", "Land: POLEN", "Ende"};
    QCOMPARE(got, want);
    QVERIFY(doc.documentXml.contains("<w:b/></w:rPr><w:t xml:space=\"preserve\">Jörg"));  // the field's formatting stays
    // the template's data source is gone; the data file is a real sheet in the private folder
    docx::Package merged;
    QVERIFY(merged.load(f.lastDocument));
    QVERIFY(!merged.part("word/settings.xml").contains("mailMerge"));
    QVERIFY(f.lastDataFile.startsWith(OfficeFiles::privateFolder()));
    const auto data = readXlsx(f.lastDataFile);
    QVERIFY(data.ok);
    // One header row and the two addressees.
    QCOMPARE(data.rows, 3);
    // the template is unchanged
    docx::Package original;
    QVERIFY(original.load(tpl));
    QVERIFY(original.part("word/document.xml").contains("MERGEFIELD"));
    // a second merge does not overwrite the first
    frmSerienbrief g(request, &o.session);
    g.show();
    g.txtSerienbrief->setText(tpl);
    QTest::mouseClick(g.cmdAusfuehren, Qt::LeftButton);
    // The same template and request would give the same name again, so the form must choose a free
    // one.
    QVERIFY(g.lastDocument != f.lastDocument);
    QVERIFY(QFileInfo::exists(f.lastDocument));
}

void TestLetters::templateBytesNeverBreakTheMerge_data()
{
    const QString f = simpleField(" MERGEFIELD NACHNAME ");
    // Puts the whole field into one run and leaves the w:r tags to the caller, so two fields can
    // share a run.
    auto complexField = [](const QString& code) -> QString {
        return QStringLiteral("<w:fldChar w:fldCharType=\"begin\"/><w:instrText>") + code
            + QStringLiteral("</w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>x</w:t><w:fldChar w:fldCharType=\"end\"/>");
    };
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("paragraphs");  // of the merged document, for the rows "A" and "B"
    // The character stands both inside a text element and between two elements; in both places the
    // document would no longer be well-formed.
    QTest::newRow("U+0001 between fields") << QString("<w:p><w:r><w:t>\x01</w:t></w:r>" + f + "\x01" + f + "</w:p>") << QStringList{"AA", "BB"};
    // The literal is split after \x01 because a hex escape takes as many hex digits as follow:
    // unsplit, the F of FIELD would be read as part of it, giving character 0x1F.
    QTest::newRow("U+0001 inside a field's code") << QString("<w:p>" + simpleField(" MERGE\x01" "FIELD NACHNAME ") + "</w:p>")
                                                  << QStringList{"A", "B"};
    // The references to characters 1 and 31 go, while &#65; is a plain "A" and stays, so each
    // paragraph is "A-" and the name.
    QTest::newRow("forbidden characters as references") << QString("<w:p><w:r><w:t>&#1;&#x1F;&#65;-</w:t></w:r>" + f + "</w:p>")
                                                        << QStringList{"A-A", "A-B"};
    QTest::newRow("two complex fields in one run")
        << QString("<w:p><w:r>" + complexField(" MERGEFIELD NACHNAME ") + complexField(" MERGEFIELD NACHNAME ") + "</w:r>" + f + "</w:p>")
        << QStringList{"AA", "BB"};
    // The outer field is replaced together with its result, so the inner field must not add a
    // value of its own: one letter comes from the outer field and one from the field after it.
    QTest::newRow("simple field inside a complex one's result")
        << QString("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> MERGEFIELD NACHNAME </w:instrText></w:r>"
                   "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + f + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + f + "</w:p>")
        << QStringList{"AA", "BB"};
    // The stray end mark must not upset the tracking of open fields, so the field after it is
    // still filled.
    QTest::newRow("end without begin") << QString("<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + f + "</w:p>") << QStringList{"A", "B"};
}

void TestLetters::templateBytesNeverBreakTheMerge()
{
    QFETCH(QString, body);
    QFETCH(QStringList, paragraphs);
    docx::Package p = docx::newDocument(body);
    // Calls the merge without the form. It changes the package in place; the data is a list of
    // field names and then one list of values per addressee.
    const MergeResult r = mergeDocument(p, MergeData{{"NACHNAME"}, {{"A"}, {"B"}}});
    QVERIFY2(r.ok, qPrintable(r.error));
    QTemporaryDir dir;
    QVERIFY(p.save(dir.filePath("merged.docx")));
    const auto doc = readDocx(dir.filePath("merged.docx"));
    QVERIFY2(doc.ok, qPrintable(doc.error));  // well-formed: nothing XML forbids is left
    QStringList got = doc.paragraphs;
    got.removeAll(QString());
    QCOMPARE(got, paragraphs);
}

void TestLetters::entriesOutsideThePackageAreDropped()
{
    CustomerLetter l;
    docx::Package p = docx::newDocument(QStringLiteral("<w:p>") + simpleField(" MERGEFIELD NACHNAME ") + QStringLiteral("</w:p>"));
    // Names that would lead out of a folder when unpacked: climbing with "..", an absolute path,
    // backslashes as separators and a drive letter. The second climbs two levels from one level
    // down, so a check of the start of the name alone wouldn't catch it.
    const QStringList hostile{"../../ausserhalb.txt", "word/../../ausserhalb.txt", "/etc/ausserhalb", "word\\..\\..\\ausserhalb.txt",
                              "C:/ausserhalb.txt"};
    for (const QString& name : hostile)
        p.setPart(name, "weg");
    p.setPart("word/media/..bild.png", "bleibt");  // dots in a name are no climb
    const QString tpl = QDir(l.a.files.path()).filePath("Vorlage.docx");
    QVERIFY(p.save(tpl));
    frmSerienbrief& f = *l.form;
    f.txtSerienbrief->setText(tpl);
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList());
    docx::Package merged;
    QVERIFY(merged.load(f.lastDocument));
    // Asked for by the same raw names, after the merged file has been saved and loaded again.
    for (const QString& name : hostile)
        QVERIFY2(!merged.has(name), qPrintable(name));
    QCOMPARE(merged.part("word/media/..bild.png"), QByteArray("bleibt"));
    QVERIFY(readDocx(f.lastDocument).paragraphs.contains("Müller"));
}

void TestLetters::everySectionHasItsOwnHeaderAndFooter()
{
    // The header and footer are documents of their own, so each root has to declare the prefixes
    // used within it.
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // The header and footer are put in by hand, and four places have to agree: the references in
    // the section, the parts themselves, the relationships that tie rId7 and rId8 to them, and the
    // content types.
    docx::Package p = docx::newDocument(QStringLiteral("<w:p>") + simpleField(" MERGEFIELD NACHNAME ") + QStringLiteral("</w:p>"));
    QString doc = QString::fromUtf8(p.part("word/document.xml"));
    // The references go to the front of the section's properties, where the format expects them.
    doc.replace("<w:sectPr>", "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:footerReference w:type=\"default\" r:id=\"rId8\"/>");
    // The r prefix must be declared at the root, or the r:id attributes just added would make the
    // document malformed. The blank in the search text keeps the match to the opening tag.
    doc.replace("<w:document ", "<w:document xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" ");
    p.setPart("word/document.xml", doc.toUtf8());
    p.setPart("word/header1.xml", "<w:hdr " + ns + "><w:p>" + simpleField(" MERGEFIELD NACHNAME ").toUtf8() + "</w:p></w:hdr>");
    p.setPart("word/footer1.xml", "<w:ftr " + ns + "><w:p><w:r><w:t xml:space=\"preserve\">Ort: </w:t></w:r>" + simpleField(" MERGEFIELD ORT ").toUtf8() + "</w:p></w:ftr>");
    p.setPart("word/_rels/document.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
              "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>"
              "</Relationships>");
    QByteArray types = p.part("[Content_Types].xml");
    // Added before the closing tag, so the entries already there are kept.
    types.replace("</Types>", "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
                              "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>");
    p.setPart("[Content_Types].xml", types);

    const QList<QStringList> rows{{"Müller", "Dresden"}, {"Graß", "Leipzig"}, {"Kühn", "Pirna"}};
    QVERIFY(mergeDocument(p, MergeData{{"NACHNAME", "ORT"}, rows}).ok);
    QTemporaryDir dir;
    QVERIFY(p.save(dir.filePath("merged.docx")));
    const auto merged = readDocx(dir.filePath("merged.docx"));
    QVERIFY2(merged.ok, qPrintable(merged.error));
    QCOMPARE(merged.sections, 3);
    // each section's references, in document order, lead to its own addressee
    const QString rels = QString::fromUtf8(p.part("word/_rels/document.xml.rels"));
    const QString contentTypes = QString::fromUtf8(p.part("[Content_Types].xml"));
    // Finds the target of a relationship by its id, relying on Id being the first attribute. The
    // id is escaped so that it is matched literally. An unknown id gives an empty string, and the
    // check for the part below then fails.
    auto target = [&](const QString& id) {
        const QRegularExpression re("<Relationship Id=\"" + QRegularExpression::escape(id) + "\"[^>]*Target=\"([^\"]+)\"");
        return re.match(rels).captured(1);
    };
    QStringList headers, footers;
    static const QRegularExpression ref("<w:(header|footer)Reference [^>]*r:id=\"([^\"]+)\"");
    // Follows each reference the way a word processor does: id to relationship, relationship to
    // part, part to content type. A break at one of these steps fails on its own line.
    for (auto it = ref.globalMatch(merged.documentXml); it.hasNext();) {
        const auto m = it.next();
        const QString part = "word/" + target(m.captured(2));
        QVERIFY2(p.has(part), qPrintable(part));
        QVERIFY2(contentTypes.contains("PartName=\"/" + part + "\""), qPrintable(part));
        (m.captured(1) == "header" ? headers : footers) << talvika::test::paragraphsOf(p.part(part)).join('|');
    }
    // Three separate values in order show that the sections don't share one header part, which
    // would repeat a single name.
    QCOMPARE(headers, (QStringList{"Müller", "Graß", "Kühn"}));
    QCOMPARE(footers, (QStringList{"Ort: Dresden", "Ort: Leipzig", "Ort: Pirna"}));

    // a word processor shows each addressee's page with its own header and footer
    if (OfficeFiles::officeProgram().isEmpty())
        QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
    QString why;
    QVERIFY2(convert(dir.filePath("merged.docx"), "pdf", dir.path(), &why), qPrintable(why));
    for (int page = 1; page <= 3; ++page) {
        // Pages count from 1. simplified() folds line breaks and runs of blanks into single
        // blanks, so the layout doesn't affect the comparison.
        const QString text = talvika::test::pdfText(dir.filePath("merged.pdf"), page).simplified();
        // For page 2 this is "Graß Graß Ort: Leipzig".
        const QString want = rows[page - 1][0] + " " + rows[page - 1][0] + " Ort: " + rows[page - 1][1];  // header, body, footer
        QCOMPARE(text, want);
    }
}

void TestLetters::letterNamesKeepTheirCharacters_data()
{
    QTest::addColumn<QString>("name");     // the addressee's name
    QTest::addColumn<QStringList>("files");  // the first, second and third letter's file names
    // If the name went through arg() before the number did, its own "%1" would be replaced as
    // well; the name has to come out as stored.
    QTest::newRow("percent and a number") << "Firma %1 GmbH"
                                          << QStringList{"Brief Firma %1 GmbH.docx", "Brief Firma %1 GmbH (2).docx", "Brief Firma %1 GmbH (3).docx"};
    QTest::newRow("percent three") << "%3 Co" << QStringList{"Brief %3 Co.docx", "Brief %3 Co (2).docx", "Brief %3 Co (3).docx"};
    // The trailing dots and blanks go before the number and the extension are added, so the second
    // file is "Meier GmbH (2)".
    QTest::newRow("trailing dots and blanks") << "Meier GmbH. . " << QStringList{"Brief Meier GmbH.docx", "Brief Meier GmbH (2).docx", "Brief Meier GmbH (3).docx"};
}

void TestLetters::letterNamesKeepTheirCharacters()
{
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    App a;
    const int key = a.add("KV", {{"FIRMA", name}});
    Opener o("KV");
    cusWord request = letterRequest(LetterFor::CustomerFirm);
    request.nID = key;
    QStringList got;
    for (int i = 0; i < files.size(); ++i) {
        // Each letter needs a new form, as a run closes its own. The letters folder stays the
        // same, so the second and third rounds find the earlier files and must count on to (2) and
        // (3).
        frmSerienbrief f(request, &o.session);
        f.show();
        f.chkWord->click();
        QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
        got << QFileInfo(f.lastDocument).fileName();
    }
    QCOMPARE(got, files);
    QCOMPARE(Dialogs::shown(), QStringList());
}

void TestLetters::scratchFilesOfAKilledSaveGoAtTheNextStart()
{
    // Names Windows keeps for devices become safe file names.
    QCOMPARE(OfficeFiles::safeName("CON"), QString("_CON"));
    QCOMPARE(OfficeFiles::safeName("nul.txt"), QString("_nul.txt"));
    QCOMPARE(OfficeFiles::safeName("Lpt1 "), QString("_Lpt1"));
    QCOMPARE(OfficeFiles::safeName("Conrad"), QString("Conrad"));

    App a;
    QVERIFY(QDir().mkpath(a.letters()));
    // Creates a file in the letters folder whose time of change lies age seconds back. It is
    // closed before utime() is called, because writing out the buffer later would set the time to
    // now again.
    auto make = [&](const QString& name, qint64 age) {
        const QString path = QDir(a.letters()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        const utimbuf t{time(nullptr) - age, time(nullptr) - age};
        utime(QFile::encodeName(path).constData(), &t);
        return path;
    };
    // An hour old and named like a letter with a six-character ending added, so it counts as left
    // behind and goes.
    const QString leftover = make("Brief Müller.docx.Ab3dE9", 3600);
    // The same kind of name but only just written, so the age alone protects it.
    const QString writing = make("Brief Graß.docx.Xy12Zz", 0);      // another program may be writing it now
    // Old too, but a finished letter and a file with a different ending; neither may be touched.
    const QString letter = make("Brief Kühn.docx", 3600);
    const QString other = make("Notiz.docx.bak", 3600);
    OfficeFiles::removeStale();
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(QFileInfo::exists(writing));
    QVERIFY(QFileInfo::exists(letter));
    QVERIFY(QFileInfo::exists(other));
}

void TestLetters::wordFailuresEndTheRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");  // "%1": the document written
    QTest::addColumn<bool>("kept");        // a written document stays in the letters folder
    // Filled in with an error number per row: 1 for the folder, 4 for a template that can't be
    // used.
    const QString word = "Info: Es ist der Fehler %1 beim Wordobjekt aufgetreten!";
    QTest::newRow("letters folder cannot be made") << "folder" << word.arg(1) << false;
    QTest::newRow("desktop cannot open the document")
        << "open" << "Info: Das Word-Dokument wurde gespeichert, kann aber nicht geöffnet werden, weil kein Programm für "
                     "Word-Dokumente (.docx) eingerichtet ist. Sie finden es hier:\r\n%1" << true;
    QTest::newRow("damaged template") << "damaged" << word.arg(4) << false;
    QTest::newRow("zip without a document") << "foreign" << word.arg(4) << false;
}

void TestLetters::wordFailuresEndTheRun()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, kept);
    App a;
    const int key = a.add("KV", {{"VORNAME", "Jörg"}, {"NACHNAME", "Müller"}});
    if (kind == "folder") {
        // a file where the letters folder belongs
        QVERIFY(QDir().mkpath(OfficeFiles::documentsRoot));
        QFile blocker(a.letters());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Set after App has installed its own opener, so this one applies; the next App replaces it
    // again.
    if (kind == "open")
        oApp::opener = [](const QUrl&) { return false; };
    const QString tpl = QDir(a.files.path()).filePath("Vorlage.docx");
    if (kind == "damaged") {
        QFile f(tpl);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Begins like a zip file and then breaks off, so a look at the first bytes alone wouldn't
        // turn it away.
        f.write("PK\x03\x04 abgeschnitten");
    } else if (kind == "foreign") {
        // A readable zip package that simply has no Word document in it.
        docx::Package p;
        p.setPart("xl/workbook.xml", "<workbook/>");
        QVERIFY(p.save(tpl));
    }
    QFile t(tpl);
    // Stays empty for the "folder" and "open" rows, which create no template; the last check is
    // then skipped.
    const QByteArray before = t.open(QIODevice::ReadOnly) ? t.readAll() : QByteArray();
    t.close();
    Opener o("KV");
    cusWord request = letterRequest(LetterFor::Customer);
    request.nID = key;
    frmSerienbrief f(request, &o.session);
    f.show();
    if (kind == "folder" || kind == "open")
        f.chkWord->click();
    else
        f.txtSerienbrief->setText(tpl);
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    // Only the "open" row still has a "%1" here, as the others were filled in with their number.
    // Its message must name the document that was written.
    QCOMPARE(Dialogs::shown(), QStringList{message.contains("%1") ? message.arg(QDir::toNativeSeparators(f.lastDocument)) : message});
    QVERIFY(!f.isVisible());  // a failed run ends it
    QVERIFY(!o.session.isOpen("vSerienbrief"));
    // In the "folder" row the path is a file, so there is nothing to list and the count is 0.
    const QStringList letters = QFileInfo(a.letters()).isDir() ? QDir(a.letters()).entryList(QDir::Files) : QStringList();
    QCOMPARE(letters.size(), kept ? 1 : 0);
    if (kept)
        QVERIFY(readDocx(f.lastDocument).ok);
    if (!before.isEmpty()) {
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), before);  // the template is left as it was
    }
}

void TestLetters::oldWordTemplateNeedsAConverter()
{
    App a;
    const int key = a.add("KV", {{"NACHNAME", "Müller"}});
    const QString doc = QDir(a.files.path()).filePath("alt.doc");
    QFile file(doc);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xD0\xCF\x11\xE0");
    file.close();
    Opener o("KV");
    cusWord request = letterRequest(LetterFor::Customer);
    request.nID = key;
    // Both hooks outlive the test, so their values are kept here and put back below.
    const auto saved = frmSerienbrief::converter;
    const auto office = OfficeFiles::officeProgram;
    OfficeFiles::officeProgram = [] { return QString(); };  // no LibreOffice on this machine
    // The first round keeps the converter but leaves it without LibreOffice, the second has none.
    // The user must get the same message in both, and the form stays open for another choice.
    for (const bool any : {true, false}) {
        if (!any)
            frmSerienbrief::converter = nullptr;  // no converter at all
        Dialogs::clear();
        frmSerienbrief f(request, &o.session);
        f.show();
        f.txtSerienbrief->setText(doc);
        QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
        QCOMPARE(Dialogs::shown().size(), 1);
        QVERIFY(Dialogs::shown().first().contains("nur Word-Dokumente im Format .docx"));
        QVERIFY(Dialogs::shown().first().contains("oder installieren Sie LibreOffice"));
        QVERIFY(f.isVisible());
    }
    OfficeFiles::officeProgram = office;
    // with a converter the converted copy is merged
    Dialogs::clear();
    const QString converted = writeTemplate(QDir(a.files.path()).filePath("konvertiert.docx"),
                                            QStringLiteral("<w:p>") + simpleField(" MERGEFIELD NACHNAME ") + QStringLiteral("</w:p>"));
    // Ignores its arguments and hands back the .docx prepared above, so the test needs no
    // LibreOffice.
    frmSerienbrief::converter = [converted](const QString&, const QString&) { return converted; };
    frmSerienbrief g(request, &o.session);
    g.show();
    g.txtSerienbrief->setText(doc);
    QTest::mouseClick(g.cmdAusfuehren, Qt::LeftButton);
    // Put back before the checks, so that a failing one can't leave this converter in place for
    // later tests.
    frmSerienbrief::converter = saved;
    QCOMPARE(Dialogs::shown(), QStringList());
    QVERIFY(readDocx(g.lastDocument).paragraphs.contains("Müller"));
    // The letter is named after the template the user typed, not after the converted copy.
    QVERIFY(QFileInfo(g.lastDocument).fileName().startsWith("Serienbrief alt"));
}

void TestLetters::newRecordIsStoredForItsLetter()
{
    App a;
    frmKunden f;
    f.show();
    f.Refresh();
    // The button's state is brought up to date by Refresh(), which is why it is called before each
    // look at it.
    QVERIFY(!f.txtNachname->Cmd1->isEnabled());  // no current customer: no letter, never all rows
    f.New();
    f.Refresh();
    QVERIFY(f.txtNachname->Cmd1->isEnabled());
    // The modal step stores the new record first, so its letter has it.
    bool seen = false;
    // Has to be registered before the click, because the letter form is modal and the click
    // doesn't return until it has closed.
    whenLetterForm([](frmSerienbrief*) {}, &seen);
    QTest::mouseClick(f.txtNachname->Cmd1, Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(seen);
    QCOMPARE(Dialogs::shown(), QStringList());
    // The step around the modal form must be completely undone: no net left open, no change
    // pending, and a record number above 0 for the stored customer.
    QCOMPARE(f.netDepth(), 0);
    QVERIFY(!f.session().hasChanges());
    QVERIFY(f.table()->recno() > 0);
}

void TestLetters::wordButtonsOpenTheLetterForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("alias");
    // The request's Name1: set for letters to a firm, empty for letters to a person or installer.
    QTest::addColumn<QString>("name1");
    QTest::newRow("customer page 2") << "frmKunden" << "txtNachname" << "KV" << "";
    QTest::newRow("customer page 3") << "frmKunden" << "txtFirma" << "KV" << "FIRMA";
    QTest::newRow("partner") << "frmPartner" << "txtFirma1" << "KP" << "FIRMA1";
    QTest::newRow("installer") << "frmInst" << "txtName" << "INST" << "";
}

void TestLetters::wordButtonsOpenTheLetterForm()
{
    QFETCH(QString, form);
    QFETCH(QString, button);
    QFETCH(QString, alias);
    QFETCH(QString, name1);
    App a;
    // An empty row is stored first so that the wanted record isn't the first one; a button that
    // sent the first row's key would be noticed.
    a.add(alias, {});
    const int key = a.add(alias, {});
    // The casts give the conditional expression one common type, since the three forms are
    // unrelated pointer types otherwise.
    std::unique_ptr<RecordForm> f(form == "frmKunden" ? static_cast<RecordForm*>(new frmKunden)
                                  : form == "frmPartner" ? static_cast<RecordForm*>(new frmPartner)
                                                         : static_cast<RecordForm*>(new frmInst));
    f->show();
    Cursor* t = f->table();
    // Moves the form's own table to the second row; Refresh() then shows it and enables the
    // button.
    QVERIFY(t->locate([&](const RowRef& r) { return r.value(tableDef(alias)->keyField).toInt() == key; }));
    f->Refresh();
    auto* field = f->findChild<txtlblcmd*>(button);
    QVERIFY(field);
    QVERIFY(field->Cmd1->isEnabled());
    bool seen = false;
    cusWord got;
    int net = 0;
    bool cursorThere = false;
    RecordForm* opener = f.get();
    // The callback runs while the letter form is open, so it copies what it needs and then closes
    // the form. The net depth and the open cursor have to be read here, as both look different
    // once the click has returned.
    whenLetterForm(
        [&](frmSerienbrief* l) {
            got = l->oParam1;
            net = opener->netDepth();
            cursorThere = opener->session().isOpen("vSerienbrief");
            QTest::mouseClick(l->cmdExit, Qt::LeftButton);
        },
        &seen);
    QTest::mouseClick(field->Cmd1, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(got.cAlias, alias);
    QCOMPARE(got.nID, qint64(key));
    QCOMPARE(got.Name1, name1);
    QVERIFY(net > 0);  // within the opener's net
    QVERIFY(!cursorThere);  // the cursor is made by "Ausführen", not by opening
    QCOMPARE(opener->netDepth(), 0);
    QVERIFY(!opener->session().isOpen("vSerienbrief"));
}

void TestLetters::privateFolderIsOwnAndRemovedLater()
{
    App a;
    const QString folder = OfficeFiles::privateFolder();
    QVERIFY(!folder.isEmpty());
    // An empty set of permissions means that neither the group nor others can read, write or enter
    // the folder, which holds addresses.
    QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(folder).absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup), QFile::Permissions());
    // an earlier run's folder whose program has ended goes; this run's stays
    const QString old = QDir(QFileInfo(folder).absolutePath()).filePath("lauf-20200101000000000-1");
    QVERIFY(QDir().mkpath(old));
    QFile data(old + "/Steuerdatei.xlsx");
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();
    QFile own(folder + "/Steuerdatei.xlsx");
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    OfficeFiles::removeStale();
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo::exists(folder + "/Steuerdatei.xlsx"));
    // another running program's folder (held lock) stays as well
    const QString other = QDir(QFileInfo(folder).absolutePath()).filePath("lauf-anderes");
    QVERIFY(QDir().mkpath(other));
    // The lock lies beside the folder under its name plus ".lock". tryLock(0) doesn't wait, so the
    // test fails at once if the lock can't be had.
    QLockFile lock(other + ".lock");
    QVERIFY(lock.tryLock(0));
    // a lock of this process counts as held
    OfficeFiles::removeStale();
    QVERIFY(QFileInfo::exists(other));
}


void TestLetters::oldWordTemplatesAreConvertedByLibreOffice_data()
{
    // The part before the colon is the extension of the file LibreOffice writes, the rest names
    // the filter.
    QTest::addColumn<QString>("filter");  // LibreOffice's export filter for the template
    QTest::addColumn<QString>("ext");
    QTest::newRow("doc") << "doc:MS Word 97" << "doc";
    QTest::newRow("dot") << "dot:MS Word 97 Vorlage" << "dot";
}

void TestLetters::oldWordTemplatesAreConvertedByLibreOffice()
{
    QFETCH(QString, filter);
    QFETCH(QString, ext);
    if (OfficeFiles::officeProgram().isEmpty())
        QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
    CustomerLetter l({{"VORNAME", "Jörg"}, {"NACHNAME", "Müller"}, {"ORT", "Dresden"}});
    const QDir dir(l.a.files.path());
    // The old template is made from a .docx on the spot, so the field codes have to survive the
    // way to the old format and back before the merge can fill them.
    const QString docx = writeTemplate(dir.filePath("Anschreiben.docx"), QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">Sehr geehrte Familie </w:t></w:r>")
                                                                          + simpleField(" MERGEFIELD NACHNAME ") + QStringLiteral("</w:p><w:p>")
                                                                          + simpleField(" MERGEFIELD ORT ") + QStringLiteral("</w:p>"));
    QVERIFY(!docx.isEmpty());
    QVERIFY(QDir().mkpath(dir.filePath("alt")));
    QString why;
    QVERIFY2(convert(docx, filter, dir.filePath("alt"), &why), qPrintable(why));
    const QString old = dir.filePath("alt/Anschreiben." + ext);
    QVERIFY(QFileInfo::exists(old));
    // Checked before the click: without a working converter the form would stop with a message,
    // and the failure would be harder to place.
    QVERIFY(frmSerienbrief::canConvert());
    frmSerienbrief& f = *l.form;
    f.txtSerienbrief->setText(old);
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList());
    const auto doc = readDocx(f.lastDocument);
    QVERIFY2(doc.ok, qPrintable(doc.error));
    const QString text = doc.paragraphs.join('\n');
    // Searches the joined text instead of comparing paragraph by paragraph, as two conversions may
    // add or regroup paragraphs.
    QVERIFY2(text.contains("Sehr geehrte Familie Müller") && text.contains("Dresden"), qPrintable(text));
    QVERIFY(!doc.documentXml.contains("MERGEFIELD"));
    QVERIFY(QFileInfo(f.lastDocument).fileName().startsWith("Serienbrief Anschreiben"));
}

void TestLetters::lettersReadBackInLibreOffice()
{
    if (OfficeFiles::officeProgram().isEmpty())
        QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
    CustomerLetter l({{"VORNAME", "Jörg"}, {"NACHNAME", "Müller"}, {"PLZ_ORT", "01067"}, {"ORT", "Dresden"}, {"GEBURTSTAG", QDate(1980, 5, 17)}});
    frmSerienbrief& f = *l.form;
    f.chkWord->click();
    QTest::mouseClick(f.cmdAusfuehren, Qt::LeftButton);
    const QString out = l.a.files.filePath("pdf");
    QVERIFY(QDir().mkpath(out));
    QString why;
    QVERIFY2(convert(f.lastDocument, "pdf", out, &why), qPrintable(why));
    // completeBaseName() removes only the last extension, so a dot within the addressee's name
    // wouldn't break the path.
    const QString letter = talvika::test::pdfText(QDir(out).filePath(QFileInfo(f.lastDocument).completeBaseName() + ".pdf"));
    QVERIFY2(letter.contains("Jörg Müller") && letter.contains("01067 Dresden"), qPrintable(letter));

    // the sheet as a spreadsheet shows it: every date whole, not "###"
    frmSerienbrief g(letterRequest(LetterFor::Customer), &l.o.session);
    // The key is set on the form's request before the click, since the run builds its cursor from
    // there.
    g.oParam1.nID = l.key;
    g.show();
    const QString sheet = l.a.files.filePath("liste.xlsx");
    g.txtExcel->setText(sheet);
    QTest::mouseClick(g.cmdAusfuehren, Qt::LeftButton);
    QVERIFY2(convert(sheet, "pdf", out, &why), qPrintable(why));
    const QString cells = talvika::test::pdfText(QDir(out).filePath("liste.pdf"));
    // The date as text and its header must both appear in the printed sheet; a column too narrow
    // would print "###" in place of the date.
    QVERIFY2(cells.contains("17.05.1980") && cells.contains("GEBURTSTAG"), qPrintable(cells));
    QVERIFY2(!cells.contains("###"), qPrintable(cells));
}

// Supplies main() with the application object that the widgets need. The moc output is included
// after it because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestLetters)
#include "tst_letters.moc"
