// The operator forms on paper and in their look: where the pages split, a slot bound twice
// printed at both places, form 35's sums, texts an office keeps in its settings shown on screen
// and on paper alike, the sample PDFs and pictures of scripts/form-pdfs.sh, the first page
// filled to its frame, and form 31's picture in proportion.
#include "formbehaviour.h"

#include "form35.h"
#include "oapp.h"
#include "render.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QUrl>

using namespace talvika;
using namespace talvika::test;

namespace {

const Layout* form(int n) { return &formLayout(n); }

} // namespace

class TestFormPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesSplitWhereThePaperDoes_data();
    void pagesSplitWhereThePaperDoes();
    void aSlotBoundTwiceIsPrintedAtEachPlace_data();
    void aSlotBoundTwiceIsPrintedAtEachPlace();
    void form35PrintsTheSameSums();
    void settingsTextsShowOnScreenAndPaper_data();
    void settingsTextsShowOnScreenAndPaper();
    void form31ShowsTheOperatorsPicture();
    void longCaptionsWrapInTheirBox_data();
    void longCaptionsWrapInTheirBox();
};

void TestFormPrint::pagesSplitWhereThePaperDoes_data()
{
    // shows / lacks: "page:text" read back from the printout; markers: "page:caption", a label
    // of the layout standing on that page (and, with markerOnTop, above all else of that page).
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("pages");  // -1: as many as the layout has
    QTest::addColumn<QStringList>("shows");
    QTest::addColumn<QStringList>("lacks");
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<bool>("markerOnTop");
    // The date and remarks share the first page, not a third page of their own.
    for (int n : {4, 7})
        QTest::addRow("%d remarks on page 1", n) << n << 2 << QStringList{"1:Bemerkungen:"} << QStringList{} << QStringList{} << false;
    QTest::newRow("8 second page apart") << 8 << -1
                                         << QStringList{"1:4 Auszuführende Arbeiten am Netzanschluss", "2:2. Seite",
                                                        "2:5 Angaben zu der/den elektrischen Anlage/n"}
                                         << QStringList{"1:2. Seite"} << QStringList{} << false;
    QTest::newRow("17 Seite 1 and 2") << 17 << 2 << QStringList{"1:Seite 1", "2:Seite 2"} << QStringList{"1:Seite 2"}
                                      << QStringList{"1:Seite 1", "2:Seite 2"} << false;
    QTest::newRow("31 three pages") << 31 << 3 << QStringList{"2:2. Seite", "3:3. Seite"} << QStringList{"1:2. Seite", "1:3. Seite"}
                                    << QStringList{"2:2. Seite", "3:3. Seite"} << false;
    for (int n : {36, 37})
        QTest::addRow("%d second page from its top", n) << n << 2 << QStringList{"2:2. Seite"} << QStringList{"1:2. Seite"}
                                                        << QStringList{"2:2. Seite"} << true;
}

void TestFormPrint::pagesSplitWhereThePaperDoes()
{
    QFETCH(int, n);
    QFETCH(int, pages);
    QFETCH(QStringList, shows);
    QFETCH(QStringList, lacks);
    QFETCH(QStringList, markers);
    QFETCH(bool, markerOnTop);
    const Layout& l = formLayout(n);
    if (pages > 0)
        QCOMPARE(l.pages, pages);
    for (const QString& marker : markers) {
        const int page = marker.section(QLatin1Char(':'), 0, 0).toInt();
        const QString caption = marker.section(QLatin1Char(':'), 1);
        const auto it = std::find_if(l.members.begin(), l.members.end(),
                                     [&](const Member& m) { return m.kind == MemberKind::Lbl && m.caption == caption; });
        QVERIFY2(it != l.members.end(), qPrintable(caption));
        QCOMPARE(it->at.page, page);
        if (markerOnTop)
            for (const Member& m : l.members)
                if (m.at.page == page)
                    QVERIFY2(m.at.rect.top() >= it->at.rect.top(), qPrintable(m.name));
    }
    if (!havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Project p;
    p.form(n, p.inst);
    QTemporaryDir dir;
    PaintResult r;
    const QString pdf = printForm(p, n, dir, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pages, l.pages);
    for (const QString& entry : shows)
        QVERIFY2(pageText(pdf, entry.section(QLatin1Char(':'), 0, 0).toInt()).contains(entry.section(QLatin1Char(':'), 1)), qPrintable(entry));
    for (const QString& entry : lacks)
        QVERIFY2(!pageText(pdf, entry.section(QLatin1Char(':'), 0, 0).toInt()).contains(entry.section(QLatin1Char(':'), 1)), qPrintable(entry));
}

void TestFormPrint::aSlotBoundTwiceIsPrintedAtEachPlace_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("times");
    QTest::newRow("29, billing town twice") << 29 << 2;
    QTest::newRow("13, the same slot once") << 13 << 1;
}

void TestFormPrint::aSlotBoundTwiceIsPrintedAtEachPlace()
{
    if (!havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(int, n);
    QFETCH(int, times);
    Project p;
    p.form(n, p.inst);
    QVERIFY(p.s.cursor("INDI")->replace("MITTEL020", "W-MITTEL020"));
    QTemporaryDir dir;
    const QString pdf = printForm(p, n, dir);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdfText(pdf).count(QStringLiteral("W-MITTEL020")), times);
}

void TestFormPrint::form35PrintsTheSameSums()
{
    // The printout computes as the window does, also from a record whose stored total is stale.
    Project p;
    p.form(35);
    p.s.cursor("INDI")->replaceAll({{"KURZ001", "2"}, {"KURZ006", "1"}, {"KURZ012", "3 Stück"}, {"NUM001", 12.34},
                                    {"NUM002", 1.0}, {"LANG002", "Einbau PV-Anlage"}});
    QTemporaryDir out;
    const QString pdf = out.filePath("INDIVIDUAL_35.pdf");
    const PaintResult r = writeLayoutPdf(*form(35), p.s, pdf);
    QVERIFY2(r.ok, qPrintable(r.message()));
    const QString text = pdfText(pdf);
    for (const QString amount : {"233,24", "355,81", "14,68", "44,05", "633,10", "116,62", "12,34"})
        QVERIFY2(text.contains(amount), qPrintable(amount));
    QVERIFY(text.contains("Einbau PV-Anlage"));
    QVERIFY(text.contains(QStringLiteral("✓")));
    QVERIFY(!text.contains("1,00"));
}



void TestFormPrint::settingsTextsShowOnScreenAndPaper_data()
{
    // The operator's own numbers are not ours to invent: empty until an office enters them in the
    // form's INI section, then shown after their captions on screen and on paper. Form 35's
    // contact link is a setting too, and a click hands it to the desktop.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("section");  // empty: the LINKS section under the label's own key
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("opens");
    QTest::newRow("16 Telefon") << 16 << "Lbl6" << "INDIVIDUAL_16" << "Telefon" << "" << "0621 505-16" << "0621 505-16" << false;
    QTest::newRow("16 Anschrift") << 16 << "Lbl3" << "INDIVIDUAL_16" << "Strasse" << "" << "0621 505-16" << "0621 505-16" << false;
    QTest::newRow("24 fon") << 24 << "Lbl10" << "INDIVIDUAL_24" << "Telefon" << "fon " << "0621 505-24" << "fon 0621 505-24" << false;
    QTest::newRow("24 email") << 24 << "Lbl12" << "INDIVIDUAL_24" << "EMail" << "email: " << "0621 505-24" << "email: 0621 505-24"
                              << false;
    QTest::newRow("35 contact link") << 35 << "Lbl7" << "" << "" << "https://www.netze-bw.de/kontakt" << "https://example.de/region"
                                     << "https://example.de/region" << true;
}

void TestFormPrint::settingsTextsShowOnScreenAndPaper()
{
    QFETCH(int, n);
    QFETCH(QString, member);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, value);
    QFETCH(QString, after);
    QFETCH(bool, opens);
    const Member* label = formLayout(n).member(member);
    QVERIFY(label);
    if (section.isEmpty()) {
        QVERIFY(!label->urlSetting.isEmpty());
        QVERIFY(label->caption.startsWith("https://"));
        section = QStringLiteral("LINKS");
        key = label->urlSetting;
    }
    Project p;
    p.form(n);
    {
        const auto w = openForm(p, n);
        auto* shown = w->layoutView->findChild<QLabel*>(member);
        QVERIFY(shown);
        QCOMPARE(shown->text(), before);
    }
    p.app->HandleIni(section, key, {}, 2, value);
    const auto w = openForm(p, n);
    auto* shown = w->layoutView->findChild<QLabel*>(member);
    QVERIFY(shown);
    QCOMPARE(shown->text(), after);
    if (havePdfToText()) {
        QTemporaryDir out;
        const QString pdf = printForm(p, n, out);
        QVERIFY(!pdf.isEmpty());
        QVERIFY2(pdfText(pdf).contains(after), qPrintable(pdfText(pdf).left(400)));  // the paper shows what the screen shows
    }
    if (!opens)
        return;
    // A click hands the shown address to the desktop, through the frame's check of addresses.
    QList<QUrl> opened;
    const auto saved = oApp::opener;
    oApp::opener = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    QTest::mouseClick(shown, Qt::LeftButton);
    oApp::opener = saved;
    QCOMPARE(opened, QList<QUrl>{QUrl(after)});
}

void TestFormPrint::form31ShowsTheOperatorsPicture()
{
    const Layout* l = form(31);
    QVERIFY(l);
    const Member* img = l->member(QStringLiteral("Img1"));
    QVERIFY(img);
    QCOMPARE(img->kind, MemberKind::Img);
    QCOMPARE(img->picture, QStringLiteral("wolfenbüttellogo.png"));
    QVERIFY(img->stretch);
    const QPixmap pix = picturePixmap(img->picture);
    QVERIFY(!pix.isNull());
    // Scaled into its box, the picture keeps its proportions.
    QImage sheet(840, 1188, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    const double mm = sheet.width() / kPageWidthMm;
    {
        QPainter painter(&sheet);
        paintStatic(painter, *img, *l, QRectF(img->at.rect.left() * mm, img->at.rect.top() * mm, img->at.rect.width() * mm,
                                              img->at.rect.height() * mm), mm, {});
    }
    QRect inked;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (sheet.pixel(x, y) != qRgb(255, 255, 255))
                inked |= QRect(x, y, 1, 1);
    QVERIFY(!inked.isEmpty());
    QVERIFY(qAbs(double(inked.width()) / inked.height() - double(pix.width()) / pix.height()) < 0.1);
}

void TestFormPrint::longCaptionsWrapInTheirBox_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("picturePosition");  // a button's picture beside its caption; -1: a label
    // Form 16's customer button and form 25's owner button wrap their captions, the picture right of or above it.
    QTest::newRow("16 customer button") << 16 << "cmdFilter" << 7;
    QTest::newRow("25 owner button") << 25 << "Cmd3" << 1;
    // Form 32's long section titles wrap where their cell ends.
    for (const char* name : {"Lbl19", "Lbl16", "Lbl43", "Lbl39"})
        QTest::addRow("32 %s", name) << 32 << QString::fromLatin1(name) << -1;
}

void TestFormPrint::longCaptionsWrapInTheirBox()
{
    QFETCH(int, n);
    QFETCH(QString, member);
    QFETCH(int, picturePosition);
    const Member* m = formLayout(n).member(member);
    QVERIFY(m);
    QVERIFY(m->wordWrap);
    QCOMPARE(m->kind, picturePosition < 0 ? MemberKind::Lbl : MemberKind::Cmd);
    if (picturePosition >= 0)
        QCOMPARE(m->picturePosition, picturePosition);
}

QTEST_MAIN(TestFormPrint)
#include "tst_formprint.moc"
