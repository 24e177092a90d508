#include "datasession.h"
#include "docx.h"
#include "officefiles.h"
#include "officereader.h"
#include "testapp.h"
#include "wordfindreplace.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace talvika;
using talvika::test::readDocx;

namespace {

// A run of plain text.
QString run(const QString& text) { return QStringLiteral("<w:r><w:t xml:space=\"preserve\">") + docx::xmlText(text) + QStringLiteral("</w:t></w:r>"); }
QString para(const QStringList& runs)
{
    QString p = QStringLiteral("<w:p>");
    for (const QString& r : runs)
        p += run(r);
    return p + QStringLiteral("</w:p>");
}

const QString kHeader = QStringLiteral("word/header1.xml");

// A document whose placeholders stand as Word leaves them: split over runs, alone in a line,
// inside a line, at the end of a line, in another case and in the header.
QString writeDocument(const QString& path)
{
    const QString body = para({"Name: @GRUND", "NA", "ME@ und @GRUNDNAME@"}) + para({"@GRUNDORT@"}) + para({"Ort: @GRUNDORT@ Ende"})
        + para({"Zeile @GRUNDORT@"}) + para({"Folgezeile"}) + para({"@anmerkung@"}) + para({"@ERLEDIGT@ / @TERMIN@ / @RECNO@ / @TERMINTEXT@"})
        + para({"Datum: @TagesDatum@"}) + para({"Muster MUSTER Mustermann muster"});
    docx::Package p = docx::newDocument(body);
    p.setPart(kHeader, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                       "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">")
                        + para({"Bauherr @GRUNDNAME@"}) + QStringLiteral("</w:hdr>"))
                           .toUtf8());
    return p.save(path) ? path : QString();
}

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Fixture : talvika::test::TestApp {
    QTemporaryDir files;
    DataSession session{goApp->database(), CompareMode::Exact};
    QString memo = QString("Erste Zeile\nzweite Zeile mit äöü ").repeated(70).left(2000);
    int key = 0;
    QStringList started;
    OfficeFiles::ProgramRun outcome{true, {}};  // what every program run gives
    const decltype(OfficeFiles::runner) runner = OfficeFiles::runner;
    const decltype(OfficeFiles::officeProgram) officeProgram = OfficeFiles::officeProgram;
    Fixture()
    {
        OfficeFiles::documentsRoot = files.filePath(QStringLiteral("dokumente"));
        add("PJ", {{"GRUNDNAME", "Müller & <Söhne>"}});  // a row before the current one
        key = add("PJ", {{"GRUNDNAME", "  Kühn & \"Partner\" <GbR>  "}, {"ANMERKUNG", memo}, {"ERLEDIGT", true},
                         {"TERMIN", QDate(2024, 3, 9)}});
        Cursor* c = session.openTable(QStringLiteral("PJ"));
        session.select(QStringLiteral("PJ"));
        c->locate([this](const RowRef& r) { return r.value(QStringLiteral("RECNO")).toInt() == key; });
        OfficeFiles::runner = [this](const QString& program, const QStringList& args, int) {
            started << program + QLatin1Char('|') + args.join(QLatin1Char('|'));
            return outcome;
        };
    }
    ~Fixture()
    {
        OfficeFiles::documentsRoot.clear();
        OfficeFiles::runner = runner;
        OfficeFiles::officeProgram = officeProgram;
    }
    QString path(const QString& name) const { return files.filePath(name); }
};

} // namespace

class TestWordFindReplace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::clear(); }
    void fillsEveryPlaceholderOfTheCurrentRecord();
    void unsavedFillNeverOverwritesTheDocument();
    void printsThroughTheConfiguredCommand();
    void printFailuresAreReported_data();
    void printFailuresAreReported();
    void printsThroughRealLibreOffice();
    void matchCaseAndWholeWord();
    void failuresSayWhyAndLoseNothing_data();
    void failuresSayWhyAndLoseNothing();
};

void TestWordFindReplace::fillsEveryPlaceholderOfTheCurrentRecord()
{
    Fixture a;
    const QString original = writeDocument(a.path("vorlage.docx"));
    QVERIFY(!original.isEmpty());
    const QByteArray before = bytes(original);
    wordfindreplace w(&a.session);
    w.cWordName = original;
    w.cWordNameNeu = a.path("brief.docx");
    w.lDrucken = false;
    QVERIFY(w.DoIt());
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(w.resultPath(), a.path("brief.docx"));
    QCOMPARE(bytes(original), before);  // the copy was filled

    const auto doc = readDocx(w.resultPath());
    QVERIFY2(doc.ok, qPrintable(doc.error));
    const QString name = "Kühn & \"Partner\" <GbR>";
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const QStringList want{"Name: " + name + " und " + name,
                           // the line of the empty placeholder is gone; inside a line it becomes nothing
                           "Ort:  Ende",
                           // a line ending in the empty placeholder is not joined with the next
                           "Zeile ", "Folgezeile",
                           // memo whole, line breaks kept; case of the placeholder does not matter
                           a.memo.trimmed(), "Ja / 09.03.2024 / " + QString::number(a.key) + ".00 / ", "Datum: " + today,
                           "Muster MUSTER Mustermann muster"};
    QCOMPARE(doc.paragraphs, want);
    docx::Package p;
    QVERIFY(p.load(w.resultPath()));
    QVERIFY(test::wellFormed(p.part(kHeader)));
    QCOMPARE(test::paragraphsOf(p.part(kHeader)), QStringList{"Bauherr " + name});

    QStringList status = w.statusTexts();
    QCOMPARE(status.mid(0, 2), (QStringList{"Starte MS-Word", "Öffne Dokument"}));
    QVERIFY(status.contains("Suche nach Feld: GRUNDNAME"));
    QCOMPARE(status.mid(status.size() - 2), (QStringList{"Speichere Dokument", "Schließe MS-Word"}));
    QVERIFY(a.started.isEmpty());  // nothing printed
}

void TestWordFindReplace::unsavedFillNeverOverwritesTheDocument()
{
    Fixture a;
    const QString original = writeDocument(a.path("vorlage.docx"));
    const QByteArray before = bytes(original);
    QStringList opened;
    oApp::opener = [&opened](const QUrl& u) {
        opened << u.toLocalFile();
        return true;
    };
    for (int i = 0; i < 2; ++i) {
        wordfindreplace w(&a.session);
        w.cWordName = original;
        w.lSpeichern = false;
        w.lDrucken = false;
        QVERIFY(w.DoIt());
        QVERIFY(w.resultPath().startsWith(QDir(OfficeFiles::documentsRoot).filePath("Talvika")));
        QVERIFY(readDocx(w.resultPath()).paragraphs.first().startsWith("Name: Kühn"));
        QVERIFY(!w.statusTexts().contains("Speichere Dokument"));
        QVERIFY(!w.statusTexts().contains("Schließe MS-Word"));
    }
    QCOMPARE(bytes(original), before);
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0] != opened[1]);  // the second fill keeps the first
    QCOMPARE(Dialogs::shown(), QStringList());
}

void TestWordFindReplace::printsThroughTheConfiguredCommand()
{
    Fixture a;
    // A folder name holding "%2" must not pick up the printer's name.
    QVERIFY(QDir().mkpath(a.path("Brief %2")));
    const QString original = writeDocument(a.path("Brief %2/vorlage.docx"));
    wordfindreplace w(&a.session);
    w.cWordName = original;
    w.cDruckBefehl = "drucker --datei=%1 --an %2";
    w.cDruckerName = "Büro; rm -rf /";
    w.nKopien = 2;
    QVERIFY(w.DoIt());
    const QString one = "drucker|--datei=" + original + "|--an|Büro; rm -rf /";
    QCOMPARE(a.started, (QStringList{one, one}));
    QVERIFY(w.statusTexts().contains("Drucke Dokument"));

}

void TestWordFindReplace::printFailuresAreReported_data()
{
    QTest::addColumn<QString>("office");   // LibreOffice's program, "" not installed
    QTest::addColumn<QString>("command");  // WORDDRUCK
    QTest::addColumn<bool>("fails");       // the print program fails
    QTest::addColumn<QString>("message");  // "" none
    QTest::newRow("LibreOffice prints") << "/opt/lo/soffice" << "" << false << "";
    QTest::newRow("LibreOffice fails") << "/opt/lo/soffice" << "" << true << "kann nicht gedruckt werden: soffice ist mit dem Fehler 1 beendet worden.";
    QTest::newRow("command fails") << "" << "drucker %1" << true << "kann nicht gedruckt werden: soffice ist mit dem Fehler 1 beendet worden.";
    QTest::newRow("neither command nor LibreOffice") << "" << "" << false << "Es ist kein Programm zum Drucken eingerichtet (Einstellung WORDDRUCK) und LibreOffice ist nicht installiert.";
}

void TestWordFindReplace::printFailuresAreReported()
{
    QFETCH(QString, office);
    QFETCH(QString, command);
    QFETCH(bool, fails);
    QFETCH(QString, message);
    Fixture a;
    OfficeFiles::officeProgram = [office] { return office; };
    if (fails)
        a.outcome = OfficeFiles::ProgramRun{false, "soffice ist mit dem Fehler 1 beendet worden."};
    const QString original = writeDocument(a.path("vorlage.docx"));
    wordfindreplace w(&a.session);
    w.cWordName = original;
    w.cDruckBefehl = command;
    w.cDruckerName = "Büro 2";
    QCOMPARE(w.DoIt(), message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(Dialogs::shown(), QStringList());
        // on a profile of its own, headless, the printer named, waited for
        QCOMPARE(a.started.size(), 1);
        const QStringList args = a.started.first().split('|');
        QCOMPARE(args.first(), office);
        QVERIFY(args[1].startsWith("-env:UserInstallation=file://" + OfficeFiles::privateFolder()));
        QCOMPARE(args.mid(2), (QStringList{"--headless", "--norestore", "--pt", "Büro 2", original}));
    } else {
        QCOMPARE(Dialogs::shown().size(), 1);
        QVERIFY2(Dialogs::shown().first().contains(message), qPrintable(Dialogs::shown().first()));
        QCOMPARE(a.started.size(), fails ? 1 : 0);  // no second copy after a failure
    }
    QVERIFY(readDocx(original).ok);  // the filled document is kept
}

void TestWordFindReplace::printsThroughRealLibreOffice()
{
    if (OfficeFiles::officeProgram().isEmpty())
        QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
    Fixture a;
    OfficeFiles::runner = a.runner;  // the real program
    const QString original = writeDocument(a.path("vorlage.docx"));
    wordfindreplace w(&a.session);
    w.cWordName = original;
    w.cDruckerName = "Gibt es nicht";
    const bool printed = w.DoIt();
    // Either the job went out, or the failure is said; it is never a silent success.
    QCOMPARE(printed, Dialogs::shown().isEmpty());
    if (!printed)
        QVERIFY2(Dialogs::shown().first().contains("kann nicht gedruckt werden"), qPrintable(Dialogs::shown().first()));
}

void TestWordFindReplace::matchCaseAndWholeWord()
{
    Fixture a;
    wordfindreplace w(&a.session);
    w.cWordName = writeDocument(a.path("vorlage.docx"));
    w.cWordNameNeu = a.path("kopie.docx");
    w.lDrucken = false;
    QVERIFY(w.DoIt());
    w.cFindText = "muster";
    w.cReplaceWith = "X";
    QCOMPARE(w.ReplaceIt(), 3);  // Muster, MUSTER, muster; never inside Mustermann
    w.cFindText = "Mustermann";
    w.lMatchCase = true;
    QCOMPARE(w.ReplaceIt(), 1);
    w.cFindText = "x";
    QCOMPARE(w.ReplaceIt(), 0);
    w.lMatchCase = false;
    w.cFindText = "olgezeil";
    QCOMPARE(w.ReplaceIt(), 0);  // whole words by default
    w.lMatchWholeWord = false;
    QCOMPARE(w.ReplaceIt(), 1);  // inside "Folgezeile"
}

void TestWordFindReplace::failuresSayWhyAndLoseNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");  // "%1" the document's path
    QTest::newRow("missing document") << "missing" << "Info: Word-Dokument %1 ist nicht vorhanden!";
    QTest::newRow("no records") << "empty" << "Info: Keine Tabelle geöffnet oder keine Datensätze vorhanden!";
    QTest::newRow("damaged document") << "damaged" << "Info: Die Datei %1 ist kein Word-Dokument im Format .docx.";
    QTest::newRow("zip without a document") << "foreign" << "Info: Die Datei %1 ist kein Word-Dokument im Format .docx.";
    QTest::newRow("copy not writable") << "copy" << "Info: Das Word-Dokument kann nicht nach %2 kopiert werden.";
}

void TestWordFindReplace::failuresSayWhyAndLoseNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Fixture a;
    QString path = a.path("vorlage.docx");
    const QString copy = a.path("fehlt/ordner/kopie.docx");
    if (kind == "damaged") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 kein echtes Archiv");
    } else if (kind == "foreign") {
        docx::Package p;
        p.setPart("xl/workbook.xml", "<workbook/>");
        QVERIFY(p.save(path));
    } else if (kind != "missing") {
        writeDocument(path);
    }
    const QByteArray before = bytes(path);
    wordfindreplace w(&a.session);
    if (kind == "empty") {
        a.session.cursor("PJ")->goBottom();
        a.session.cursor("PJ")->skip(1);
    }
    w.cWordName = path;
    if (kind == "copy")
        w.cWordNameNeu = copy;
    w.lDrucken = false;
    QVERIFY(!w.DoIt());
    QCOMPARE(Dialogs::shown(), QStringList{QString(message).replace("%1", path).replace("%2", copy)});
    QCOMPARE(bytes(path), before);
    QVERIFY(w.resultPath().isEmpty());
    QVERIFY(!QFileInfo::exists(copy));
}

QTEST_MAIN(TestWordFindReplace)
#include "tst_wordfindreplace.moc"
