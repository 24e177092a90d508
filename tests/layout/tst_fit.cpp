// Whether every layout fits its paper and its screen: each caption within its rectangle and a
// millimetre short of any box beside it, measured on the devices the program prints with; each
// caption widget within its place at the window zooms; typical values of the shared records and
// every combo item within their boxes at no smaller than 6 pt. And how a value that does not fit
// is shown: smaller, wrapped, then ended with "…" on paper and marked on screen.
#include "pdftext.h"

#include "controls.h"
#include "engine.h"
#include "layout.h"
#include "painter.h"
#include "render.h"

#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace talvika;

namespace {

// Slack for rounding between device units and millimetres. At 300 dpi 0.1 mm is about 1.2 pixels,
// so a caption one pixel over its edge does not count. intoBox also uses it as the least vertical
// overlap that makes two things neighbours.
constexpr double kToleranceMm = 0.1;
// The zooms a form window shows its layout at: as designed, and the smallest it ever fits to.
constexpr int kScreenZooms[] = {100, 85};

// One decimal suits the tolerance: an excess just above 0.1 mm prints as "0.1" and not as "0.0".
QString mm(double v) { return QString::number(v, 'f', 1); }

// A caption as the painter draws it: its text, font, flags and rectangle in millimetres.
struct Caption {
    // Points into the members of the layout given to captionsOf, so a Caption must not outlive
    // that layout.
    const Member* member = nullptr;
    QString text;
    QRectF rect;
    int flags = 0;
    QFont font;
    // Set only for a label rotated by 90 or 270 degrees, whose text runs along the height of its
    // rectangle. paperFindings then swaps width and height before it measures.
    bool turned = false;
};

// Each member starts from the label part that memberParts gives, and the switch then corrects the
// rectangle, text or font for kinds that differ. A "continue" inside the switch drops the member
// or, for option groups, ends it after its captions have been added. Kinds without a case yield
// nothing.
QList<Caption> captionsOf(const Layout& l)
{
    QList<Caption> out;
    for (const Member& m : l.members) {
        const MemberParts parts = memberParts(m);
        Caption c{&m, m.caption, parts.label, labelFlags(m), memberFont(m, l)};
        switch (m.kind) {
        case MemberKind::Lbl:
            if (m.isBound() || !m.urlSetting.isEmpty())
                continue;  // shows a value or an address, not its caption
            // A plain label has its whole rectangle for the text, so this replaces the label part
            // set above.
            c.rect = m.at.rect;
            c.turned = m.rotation == 90 || m.rotation == 270;
            break;
        case MemberKind::Txtlbl:
        case MemberKind::Cbolbl:
        case MemberKind::Chklbl:
        case MemberKind::Chk:
        case MemberKind::Chkmitstring:
            break;
        case MemberKind::Opg:
            // An option group gives one caption for each option rectangle. The index also reads
            // m.options, so there must be a text for every rectangle.
            for (int i = 0; i < optionRects(m).size(); ++i)
                out << Caption{&m, m.options[i], optionCaptionRect(optionRects(m)[i]), labelFlags(m), memberFont(m, l)};
            continue;
        case MemberKind::Shp:
            if (m.labelCaption.isEmpty())
                continue;
            // The title begins 2 mm in and has 1 mm on either side of its text.
            c.text = m.labelCaption;
            // Bold text runs wider than regular, so measuring the title in the member's own font
            // would let one pass that is too long.
            c.font.setBold(true);
            // 2 mm of indent and 1 mm of space make 3 mm on each side: a frame 60 mm wide leaves
            // 54 mm for its title.
            c.rect = QRectF(m.at.rect.left() + 3, m.at.rect.top(), m.at.rect.width() - 6, m.at.rect.height());
            c.flags = Qt::AlignLeft | Qt::AlignTop;
            break;
        default:
            continue;
        }
        if (!c.text.isEmpty() && !c.rect.isEmpty())
            out << c;
    }
    return out;
}

// The boxes of a page that a caption must keep clear of, in millimetres.
QList<QPair<const Member*, QRectF>> boxesOf(const Layout& l, int page)
{
    // Positions are relative to their page, so a box of another page with the same coordinates
    // would look like a neighbour. The pointers refer to the layout's members and let intoBox
    // recognise a caption's own box.
    QList<QPair<const Member*, QRectF>> out;
    for (const Member& m : l.members) {
        if (m.at.page != page)
            continue;
        switch (m.kind) {
        case MemberKind::Txtlbl:
        case MemberKind::Cbolbl:
        case MemberKind::Chklbl:
        case MemberKind::Chk:
        case MemberKind::Chkmitstring:
        case MemberKind::Txt:
        case MemberKind::Cbo:
        case MemberKind::Edt:
            out << qMakePair(&m, memberParts(m).box);
            break;
        case MemberKind::Opg:
            // The dot of each option counts as a box of its own, so an option's caption is also
            // held clear of the dots of the other options in its group.
            for (const QRectF& r : optionRects(m))
                out << qMakePair(&m, optionDot(r));
            break;
        default:
            break;
        }
    }
    return out;
}

// How far a text (mm) lies closer than gap to a box beside it; the worst box, by name.
QString intoBox(const QRectF& text, const Member* own, const QList<QPair<const Member*, QRectF>>& boxes, double gap)
{
    // Stays empty when nothing is closer than allowed. Starting the worst distance at the
    // tolerance means that a smaller intrusion is never reported.
    QString worst;
    double worstMm = kToleranceMm;
    for (const auto& [m, b] : boxes) {
        // The height the two share, negative when one lies wholly above the other. A text from 10
        // to 14 mm and a box from 13.95 mm share 0.05 mm, which counts as separate rows.
        const double vertical = std::min(text.bottom(), b.bottom()) - std::max(text.top(), b.top());
        if (vertical <= kToleranceMm)
            continue;
        const bool right = b.center().x() >= text.center().x();
        // The centres decide which side the box is on. With a gap of 1 mm, a text ending at 41.5
        // mm before a box that begins at 40 mm misses 41.5 + 1 - 40 = 2.5 mm. A negative result
        // means there is room to spare.
        const double missing = right ? text.right() + gap - b.left() : b.right() + gap - text.left();
        const bool beside = right ? b.right() > text.left() : b.left() < text.right();
        // A caption's own box lies a gap away by construction; a long caption runs into it.
        if (beside && missing > worstMm && !(m == own && !right && m->kind != MemberKind::Opg)) {
            worstMm = missing;
            worst = QStringLiteral("runs %1 mm into the gap before %2").arg(mm(missing), m == own ? QStringLiteral("its box") : m->name);
        }
    }
    return worst;
}

// The order of the members matters: the writer's initialiser takes its path from dir, so dir has
// to be built first. Destruction runs the other way, so both devices are gone before the directory
// is removed.
struct PaperDevices {
    QTemporaryDir dir;
    QPdfWriter pdf{dir.filePath(QStringLiteral("fit.pdf"))};
    QPrinter printer{QPrinter::HighResolution};
    PaperDevices()
    {
        pdf.setResolution(300);  // what writeLayoutPdf writes at
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printer.pdf")));
    }
    // The pointers lead into this object and stay valid only as long as it lives.
    QList<QPair<QString, QPaintDevice*>> all() { return {{QStringLiteral("PDF"), &pdf}, {QStringLiteral("printer"), &printer}}; }
};

PaperDevices& paper()
{
    // Built on the first call, when the application object exists; a global would be built before
    // main, too early for a printer. All tests share the one pair of devices and use it for
    // measuring.
    static PaperDevices d;
    return d;
}

// Captions are never smaller than a value may get; the indices of formulas (short labels such
// as "el" or "A Gen" beside their letter) a little smaller.
double minimumCaptionPt(const Caption& c)
{
    // Length alone decides: any label of up to six characters, blanks at its ends not counted, may
    // go down to 5 pt. Longer labels and captions of other kinds are held to kMinValuePt.
    const bool formulaIndex = c.member->kind == MemberKind::Lbl && c.text.trimmed().size() <= 6;
    return formulaIndex ? 5.0 : kMinValuePt;
}

QStringList paperFindings(const Layout& l)
{
    // Measures each caption on both devices, because their resolutions round font metrics
    // differently. On each device the first test that fails gives the problem, in the order font
    // size, width, height, neighbours, and a caption's problems are joined into one finding.
    QStringList out;
    for (const Caption& c : captionsOf(l)) {
        QStringList problems;
        for (const auto& [device, d] : paper().all()) {
            // Device units per millimetre, about 11.8 at 300 dpi.
            const double unit = d->logicalDpiX() / 25.4;
            // A turned label of 4 x 15 mm is measured as 15 x 4 mm, so text that is too long shows
            // up as "too wide". Its rectangle moves to the origin and loses its place on the page,
            // which is why turned captions are not compared with boxes below.
            const QRectF rect = c.turned ? QRectF(0, 0, c.rect.height(), c.rect.width()) : c.rect;
            const QRectF devRect(rect.left() * unit, rect.top() * unit, rect.width() * unit, rect.height() * unit);
            // The result may be larger than the rectangle passed in, and this is how an overflow
            // shows: unwrapped text grows in width, wrapped text in height.
            const QRectF b = QFontMetricsF(c.font, d).boundingRect(devRect, c.flags, c.text);
            // Back in millimetres and still at its place on the page, so that intoBox can compare
            // it with the boxes.
            const QRectF text(b.left() / unit, b.top() / unit, b.width() / unit, b.height() / unit);
            QString p;
            if (c.font.pointSizeF() < minimumCaptionPt(c))
                p = QStringLiteral("%1 pt is smaller than %2 pt").arg(c.font.pointSizeF()).arg(minimumCaptionPt(c));
            else if (text.width() > rect.width() + kToleranceMm)
                p = QStringLiteral("%1 mm too wide").arg(mm(text.width() - rect.width()));
            else if (text.height() > rect.height() + kToleranceMm)
                p = QStringLiteral("%1 mm too tall").arg(mm(text.height() - rect.height()));
            else if (!c.turned)
                p = intoBox(text, c.member, boxesOf(l, c.member->at.page), kCaptionGapMm);
            if (!p.isEmpty())
                problems << p + QStringLiteral(" (") + device + QLatin1Char(')');
        }
        if (!problems.isEmpty())
            out << QStringLiteral("%1: %2 \"%3\": %4").arg(l.name, c.member->name, c.text, problems.join(QStringLiteral(", ")));
    }
    return out;
}

// A typical value of the shared records' fields by what they hold; empty for the others.
QString typicalValue(const QString& binding)
{
    // The part before the first dot is the table and all the rest is the field, both compared in
    // capitals. "pj.termin" gives PJ and TERMIN and so a date; a binding without a dot has an
    // empty field and finds no value.
    const QString table = binding.section(QLatin1Char('.'), 0, 0).toUpper();
    const QString field = binding.section(QLatin1Char('.'), 1).toUpper();
    if (!QStringList{QStringLiteral("PJ"), QStringLiteral("KV"), QStringLiteral("KP"), QStringLiteral("INST")}.contains(table))
        return {};
    // Filled once, on the first call that gets past the table check. The names and streets are
    // long on purpose, so that a box which holds them has room for ordinary entries.
    static const QHash<QString, QString> byField = [] {
        QHash<QString, QString> h;
        for (const char* f : {"PLZ_ORT", "OBJEKTPLZ", "GRUNDPLZ"})
            h.insert(QLatin1String(f), QStringLiteral("70173"));
        for (const char* f : {"GEBURTSTAG", "TERMIN"})
            h.insert(QLatin1String(f), QStringLiteral("31.12.2024"));
        for (const char* f : {"TEL", "FAX", "MOBIL", "FA_TEL", "GRUNDTEL", "GRUNDFAX"})
            h.insert(QLatin1String(f), QStringLiteral("0711 1234567"));
        for (const char* f : {"NACHNAME", "VORNAME", "NAME", "GRUNDNAME", "ANSCHLUSSNUTZER"})
            h.insert(QLatin1String(f), QStringLiteral("Maximilian Müller-Lüdenscheidt"));
        for (const char* f : {"NAMEFIRMA", "FIRMA1", "ABTEILUNG"})
            h.insert(QLatin1String(f), QStringLiteral("Stadtwerke Musterstadt GmbH KG"));
        for (const char* f : {"STRASSE", "OBJEKTSTRASSE", "GRUNDSTRASSE"})
            h.insert(QLatin1String(f), QStringLiteral("Friedrich-Ebert-Straße 123 a-c"));
        for (const char* f : {"ORT", "OBJEKTORT", "GRUNDORT"})
            h.insert(QLatin1String(f), QStringLiteral("Villingen-Schwenningen (Baden)"));
        return h;
    }();
    return byField.value(field);
}

QStringList valueFindings(const Layout& l)
{
    QStringList out;
    for (const Member& m : l.members) {
        QString value = typicalValue(m.binding);
        // A combo is tested with its longest item by number of characters, if that is longer than
        // the typical value. The list ",Zählerschrank mit Hauptsicherung" splits into an empty
        // item, which never wins, and one of 32 characters.
        if (m.kind == MemberKind::Cbo || m.kind == MemberKind::Cbolbl)
            for (const QString& item : m.values.split(QLatin1Char(',')))
                if (item.size() > value.size())
                    value = item;
        if (value.isEmpty() || !(m.kind == MemberKind::Txtlbl || m.kind == MemberKind::Txt || m.kind == MemberKind::Cbo ||
                                 m.kind == MemberKind::Cbolbl))
            continue;
        for (const auto& [device, d] : paper().all()) {
            const double unit = d->logicalDpiX() / 25.4;
            const QRectF a = valueArea(memberParts(m).box);
            const ValueFit fit = fitValue(value, memberFont(m, l), QRectF(a.left() * unit, a.top() * unit, a.width() * unit, a.height() * unit), d);
            // Only a value that had to be cut is a finding. One that fits after shrinking or
            // wrapping passes.
            if (fit.cut) {
                out << QStringLiteral("%1: %2 (%3): \"%4\" does not fit at %5 pt (%6)")
                           .arg(l.name, m.name, m.binding, value, QString::number(kMinValuePt), device);
                // One finding per member is enough, so the message names the first device on which
                // the value was cut.
                break;
            }
        }
    }
    return out;
}

// What a caption widget needs beyond its place, or an empty text.
QString widgetNeeds(const QWidget* w, const QString& text, bool wrap, bool turned)
{
    // Wrapped text can only run out of height and unwrapped text out of width, so just one of the
    // two is checked. The label pointer is null for widgets that are not a QLabel, such as option
    // buttons.
    const auto* label = qobject_cast<const QLabel*>(w);
    const QSize hint = w->sizeHint();
    // An upright label draws its text along its height, so the two sides change places before the
    // comparison.
    const int width = turned ? w->height() : w->width();
    const int height = turned ? w->width() : w->height();
    if (wrap) {
        // A wrapping QLabel works out its own height, margins included. For other widgets the text
        // is wrapped at the given width in a rectangle 10000 px high, tall enough not to limit the
        // result.
        const int needed = label && label->wordWrap()
                               ? label->heightForWidth(width)
                               : w->fontMetrics().boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
        return needed > height ? QStringLiteral("%1 px too tall").arg(needed - height) : QString();
    }
    if (hint.width() > width)
        return QStringLiteral("%1 px too wide").arg(hint.width() - width);
    return {};
}

// A button's caption and picture beside each other, as the style places them.
QString buttonNeeds(const QPushButton* b)
{
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
    const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    // A button without an icon needs no room for one; otherwise 4 px are added to the icon's
    // width.
    const int picture = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    const int needed = b->fontMetrics().horizontalAdvance(b->text()) + picture + margin + 2 * frame;
    return needed > b->width() ? QStringLiteral("%1 px too wide").arg(needed - b->width()) : QString();
}

QString comboNeeds(QComboBox* c)
{
    // initFrom copies what every widget has, such as its rectangle and state, but knows nothing of
    // combo boxes. Whether the box is editable has to be set by hand, as a style may place the
    // text field differently for it.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    // The part of the box left for the text, without the arrow and frame. Comparing with the full
    // width would pass items that run under the arrow.
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    int widest = 0;
    QString item;
    // Compares drawn widths, unlike valueFindings, which picks by length. An empty list leaves the
    // widest at 0 and gives no finding.
    for (int i = 0; i < c->count(); ++i)
        if (const int w = c->fontMetrics().horizontalAdvance(c->itemText(i)); w > widest) {
            widest = w;
            item = c->itemText(i);
        }
    return widest > field.width() ? QStringLiteral("item \"%1\" %2 px too wide").arg(item).arg(widest - field.width()) : QString();
}

QStringList screenFindings(const Layout& l, int zoom)
{
    // Builds the real widgets in a host that is never shown and measures them by the geometry they
    // get from the build and the zoom.
    QStringList out;
    QWidget host;
    LayoutView* view = LayoutEngine::build(l, &host);
    view->setZoom(zoom);
    // Read after setZoom, since overlap uses it to turn pixels measured at this zoom into
    // millimetres.
    const double ppm = view->pixelsPerMm();
    // Takes the result of any check and drops it when empty, so callers need not test it. Name,
    // text and problem are filled in by one arg call, so a "%1" inside a caption is not taken for
    // a placeholder.
    auto report = [&](const Member& m, const QString& what, const QString& problem) {
        if (!problem.isEmpty())
            out << QStringLiteral("%1 at %2 %: %3 %4: %5").arg(l.name).arg(zoom).arg(m.name, what, problem);
    };
    // The text a caption widget shows, in millimetres on its page, clear of every box.
    auto overlap = [&](const Member& m, const QWidget* w, const QRectF& placeMm, const QString& text, int flags) {
        // Measured in pixels from the widget's own corner with the font it has at this zoom, then
        // converted and moved to the widget's place on the page.
        const QRectF b = QFontMetricsF(w->font()).boundingRect(QRectF(0, 0, w->width(), w->height()), flags, text);
        const QRectF onPage(placeMm.left() + b.left() / ppm, placeMm.top() + b.top() / ppm, b.width() / ppm, b.height() / ppm);
        // The gap is 0 here, while paper asks for kCaptionGapMm: on screen a caption may come
        // right up to a box but not run into it.
        report(m, QStringLiteral("\"%1\"").arg(text), intoBox(onPage, &m, boxesOf(l, m.at.page), 0.0));
    };
    for (const Member& m : l.members) {
        // A member for which the view has no widget is passed over.
        QWidget* w = view->control(m.name);
        if (!w)
            continue;
        const MemberParts parts = memberParts(m);
        const QString quoted = QStringLiteral("\"%1\"").arg(m.caption);
        if (auto* t = qobject_cast<txtlbl*>(w); t && !m.caption.isEmpty()) {
            report(m, quoted, widgetNeeds(t->Lbl1, m.caption, m.wordWrap, false));
            overlap(m, t->Lbl1, parts.label, m.caption, labelFlags(m));
        } else if (auto* c = qobject_cast<chklbl*>(w); c && !m.caption.isEmpty()) {
            report(m, quoted, widgetNeeds(c->Lbl1, m.caption, m.wordWrap, false));
            overlap(m, c->Lbl1, parts.label, m.caption, labelFlags(m));
        } else if (auto* c = qobject_cast<cbolbl*>(w)) {
            // The caption may be empty, but the list below is checked either way. That is why this
            // branch, unlike the two before it, does not ask for a caption in its condition.
            if (!m.caption.isEmpty()) {
                report(m, quoted, widgetNeeds(c->Lbl1, m.caption, m.wordWrap, false));
                overlap(m, c->Lbl1, parts.label, m.caption, labelFlags(m));
            }
            report(m, QStringLiteral("list"), comboNeeds(c->Cbo1));
        } else if (auto* c = qobject_cast<cbo*>(w)) {
            report(m, QStringLiteral("list"), comboNeeds(c));
        } else if (auto* o = qobject_cast<opg*>(w)) {
            // Each option is measured by its own button's size hint, without wrapping.
            for (MyOption* b : o->buttons())
                report(m, QStringLiteral("\"%1\"").arg(b->text()), widgetNeeds(b, b->text(), false, false));
        } else if (auto* b = qobject_cast<cmd*>(w); b && !m.caption.isEmpty()) {
            report(m, quoted, buttonNeeds(b));
        } else if (m.kind == MemberKind::Lbl && !m.isBound() && m.urlSetting.isEmpty() && !m.caption.isEmpty()) {
            // The text of a turned label is measured lying flat, so its extent would say nothing
            // about the boxes around it; only its length is checked.
            const bool turned = m.rotation == 90 || m.rotation == 270;
            report(m, quoted, widgetNeeds(w, m.caption, m.wordWrap, turned));
            if (!turned)
                overlap(m, w, m.at.rect, m.caption, labelFlags(m));
        }
    }
    return out;
}

// A failed QVERIFY2 returns from this function only and not from the test that called it, so the
// tests call it as their last step. The findings are also logged with noquote, which keeps line
// breaks and umlauts readable.
void expectFit(const QString& layout, const QStringList& findings)
{
    if (!findings.isEmpty())
        qInfo().noquote() << findings.join(QLatin1Char('\n'));
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

// Takes one member or several separated by commas and puts them into a one-page layout with 8 pt
// type. Only the layout is passed on, not the rest of the parse result, so a test has to notice by
// itself when a member is absent.
Layout fixture(const QString& members)
{
    const ParseResult r = parseLayout(
        QStringLiteral(R"({"format": 1, "name": "conindividual_99", "formName": "frmIndividual_99", "record": "INDI", "pages": 1,
  "fontSize": 8, "members": [%1]})")
            .arg(members)
            .toUtf8(),
        QStringLiteral("fixture"));
    return r.layout;
}

} // namespace

class TestFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The data function shared by three tests, which forward to it below. Names ending in _data
    // are not run as tests of their own.
    void layouts_data();
    void captionsFitPaper_data() { layouts_data(); }
    void captionsFitPaper();
    void captionsFitScreen_data() { layouts_data(); }
    void captionsFitScreen();
    void typicalValuesFitPaper_data() { layouts_data(); }
    void typicalValuesFitPaper();
    void measuredWithThePrintedFont();
    void captionsEndAGapBeforeTheirBox();
    void theCheckFindsWhatIsCut_data();
    void theCheckFindsWhatIsCut();
    void valuesShrinkWrapThenEnd_data();
    void valuesShrinkWrapThenEnd();
    void aLongValuePrintsItsBeginningAndTheMark();
    void aCutValueIsMarkedOnScreen();
};

void TestFit::layouts_data()
{
    QTest::addColumn<QString>("layout");
    // Without a lower bound, an empty or shortened list of layouts would give few rows or none and
    // the tests would seem to pass. Further layouts do not disturb it.
    QVERIFY(layoutNames().size() >= 46);
    for (const QString& name : layoutNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestFit::captionsFitPaper()
{
    QFETCH(QString, layout);
    expectFit(layout, paperFindings(*layoutByName(layout)));
}

void TestFit::captionsFitScreen()
{
    QFETCH(QString, layout);
    // Gathers the findings of both zooms before judging, so one run shows all of them.
    QStringList findings;
    for (int zoom : kScreenZooms)
        findings << screenFindings(*layoutByName(layout), zoom);
    expectFit(layout, findings);
}

void TestFit::typicalValuesFitPaper()
{
    QFETCH(QString, layout);
    expectFit(layout, valueFindings(*layoutByName(layout)));
}

void TestFit::measuredWithThePrintedFont()
{
    // The check measures with the painter's font: it must be the one installed, not a stand-in,
    // and the one a printed PDF embeds.
    QSet<QString> families;
    for (const QString& name : layoutNames())
        for (const Member& m : layoutByName(name)->members)
            families << QFontInfo(memberFont(m, *layoutByName(name))).family();
    // QFontInfo names the font that is really used, not the one asked for, so a substitute shows
    // up here as a second or different family. An empty set fails as well.
    QCOMPARE(families, QSet<QString>{QStringLiteral("DejaVu Sans")});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.pdf"));
    {
        // The block ends the painter and then the writer before the file is read; until then the
        // PDF is not complete.
        QPdfWriter writer(path);
        writer.setResolution(300);
        QPainter p(&writer);
        const Layout l = fixture(QStringLiteral(R"({"name": "Lbl1", "kind": "lbl", "caption": "Zähleranschlusssäule", "at": [1, 10, 10, 60, 5]})"));
        QVERIFY(paintLayoutPages(l, LayoutValues{}, p, writer.logicalDpiX() / 25.4, [] { return false; }).ok);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Looks for the font's name in the raw bytes of the file, where it is written without the
    // blank.
    QVERIFY2(f.readAll().contains("DejaVuSans"), "the PDF does not embed DejaVu Sans");
}

void TestFit::captionsEndAGapBeforeTheirBox()
{
    const Layout l = fixture(QStringLiteral(
        R"({"name": "Txtlbl1", "kind": "txtlbl", "caption": "Ort", "bind": "INDI.MITTEL001", "labelWidth": 30, "at": [1, 10, 10, 80, 5.5]})"));
    // value(0) gives a default member if the fixture had none, so the comparisons fail instead of
    // the test crashing.
    const MemberParts parts = memberParts(l.members.value(0));
    // The member begins at 10 mm and its labelWidth is 30 mm, so the box begins at 40 mm. The gap
    // is taken from the label's side and does not move the box.
    QCOMPARE(parts.box.left(), 40.0);
    QCOMPARE(parts.label.right(), 40.0 - kCaptionGapMm);
}

void TestFit::theCheckFindsWhatIsCut_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("paper");  // what the paper check says, empty when it fits
    QTest::addColumn<bool>("screen");    // whether the screen check objects
    QTest::newRow("fits") << R"({"name": "A", "kind": "txtlbl", "caption": "Ort", "bind": "INDI.MITTEL001", "labelWidth": 30, "at": [1, 10, 10, 80, 5.5]})"
                          << "" << false;
    QTest::newRow("caption wider than its label")
        << R"({"name": "A", "kind": "txtlbl", "caption": "Zähleranschlusssäule", "bind": "INDI.MITTEL001", "labelWidth": 20, "at": [1, 10, 10, 80, 5.5]})"
        << "too wide" << true;
    // Two lines of 8 pt type are at least 16 pt or 5.64 mm high, more with the font's line
    // spacing, which exceeds 5.5 mm plus the tolerance.
    QTest::newRow("two lines in a low box")
        << R"({"name": "A", "kind": "lbl", "caption": "und Antrag auf Versorgung gemäß den Bedingungen", "wordWrap": true, "at": [1, 10, 10, 40, 5.5]})"
        << "too tall" << true;
    // The caption has 60 mm of its own, from 10 to 70 mm, and fits there. Only the comparison with
    // B, which begins at 40 mm, can find the fault.
    QTest::newRow("label running into a box")
        << R"({"name": "A", "kind": "lbl", "caption": "Wirkleistung steuerbar?", "at": [1, 10, 10, 60, 5]}, {"name": "B", "kind": "txt", "bind": "INDI.MITTEL001", "at": [1, 40, 10, 20, 5]})"
        << "into the gap before B" << true;
    // captionsOf does not cover plain combos, so the paper check stays silent. The item is found
    // by comboNeeds on screen and by valueFindings on paper.
    QTest::newRow("combo item wider than its field")
        << R"({"name": "A", "kind": "cbo", "bind": "INDI.MITTEL001", "values": ",Zählerschrank mit Hauptsicherung", "at": [1, 10, 10, 20, 5]})"
        << "" << true;
    // Rotated by 90 degrees, the text has the 15 mm of height as its length, hence "too wide" for
    // a label that is too short.
    QTest::newRow("upright head longer than its column")
        << R"({"name": "A", "kind": "lbl", "caption": "Zweirichtungszähler", "rotation": 90, "at": [1, 10, 10, 4, 15]})"
        << "too wide" << true;
}

void TestFit::theCheckFindsWhatIsCut()
{
    QFETCH(QString, member);
    QFETCH(QString, paper);
    QFETCH(bool, screen);
    const Layout l = fixture(member);
    // Without members every check would come back empty, and the "fits" row would pass without
    // testing anything.
    QVERIFY(!l.members.isEmpty());
    const QString p = paperFindings(l).join(QLatin1Char('\n'));
    if (paper.isEmpty())
        QVERIFY2(p.isEmpty(), qPrintable(p));
    else
        QVERIFY2(p.contains(QStringLiteral("A ")) && p.contains(paper), qPrintable(p));
    const QStringList s = screenFindings(l, 100);
    QCOMPARE(!s.isEmpty(), screen);
    const QStringList v = valueFindings(l);
    // Only the combo row has a value to test: the other rows are labels or are bound to INDI, a
    // table for which typicalValue has no values.
    QCOMPARE(!v.isEmpty(), member.contains(QStringLiteral("Zählerschrank")));
}

void TestFit::valuesShrinkWrapThenEnd_data()
{
    QTest::addColumn<double>("width");   // mm
    QTest::addColumn<double>("height");  // mm
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits as it is") << 40.0 << 5.5 << "70173" << 1 << false << false;
    QTest::newRow("one line, smaller") << 17.0 << 4.5 << "3 x 63 A NH00" << 1 << true << false;
    // Wrapping comes before shrinking when the height allows it: two lines at the full 8 pt are
    // expected in 7 mm.
    QTest::newRow("wrapped in a tall box") << 30.0 << 7.0 << "Maximilian Müller-Lüdenscheidt" << 2 << false << false;
    QTest::newRow("ends with the mark in a low box") << 12.0 << 4.5 << "3 x 63 A NH00 Sicherungslasttrennschalter" << 1 << true << true;
    // One word without a blank to break at, so it has to be split within the word. Its length also
    // shows that fitting does not lay out the whole value.
    QTest::newRow("a very long value") << 30.0 << 9.0 << QString(100000, QLatin1Char('x')) << 3 << true << true;
}

void TestFit::valuesShrinkWrapThenEnd()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, value);
    QFETCH(int, lines);
    QFETCH(bool, smaller);
    QFETCH(bool, cut);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    for (const auto& [device, d] : paper().all()) {
        const double unit = d->logicalDpiX() / 25.4;
        const ValueFit fit = fitValue(value, font, QRectF(0, 0, width * unit, height * unit), d);
        // Compared first because every row expects at least one line, so last() and first() below
        // always have an entry.
        QCOMPARE(fit.lines.size(), lines);
        QCOMPARE(fit.font.pointSizeF() < 8, smaller);
        QVERIFY(fit.font.pointSizeF() >= kMinValuePt);
        QCOMPARE(fit.cut, cut);
        QCOMPARE(fit.lines.last().endsWith(QStringLiteral("…")), cut);
        // Uses the font the fit chose and the same device; metrics for another resolution could
        // round to a different width.
        const QFontMetricsF fm(fit.font, d);
        for (const QString& line : fit.lines)
            QVERIFY2(fm.horizontalAdvance(line) <= width * unit, qPrintable(line));
        // Only the beginning is laid out, however long the value.
        QVERIFY(fit.lines.join(QString()).size() <= 200);
        QVERIFY(value.startsWith(fit.lines.first().left(3)));
    }
}

void TestFit::aLongValuePrintsItsBeginningAndTheMark()
{
    // Before, a value too long for its cell printed at 4 pt, cut at the border without a sign.
    const Layout l = fixture(QStringLiteral(
        R"({"name": "A", "kind": "txt", "bind": "INDI.MITTEL001", "at": [1, 20, 20, 14, 4.5]}, {"name": "B", "kind": "txt", "bind": "INDI.MITTEL002", "at": [1, 20, 40, 60, 4.5]})"));
    LayoutValues values;
    // This value is too long for its 14 mm cell, while the other has 60 mm and must print whole,
    // without loss.
    values.byBinding.insert(QStringLiteral("INDI.MITTEL001"), QStringLiteral("3 x 63 A NH00 Trennschalter"));
    values.byBinding.insert(QStringLiteral("INDI.MITTEL002"), QStringLiteral("Hausanschlusskasten"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        QPainter p(&writer);
        QVERIFY(paintLayoutPages(l, values, p, writer.logicalDpiX() / 25.4, [] { return false; }).ok);
    }
    // Text taken from a PDF may be broken up by line ends and runs of blanks; simplified turns
    // each run into one blank before the search.
    const QString text = talvika::test::pdfText(path).simplified();
    QVERIFY2(text.contains(QStringLiteral("Hausanschlusskasten")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("3 x") ) && text.contains(QStringLiteral("…")), qPrintable(text));
    // The rest must be absent from the PDF's text. If it were merely clipped at the border, the
    // word would still be found here.
    QVERIFY2(!text.contains(QStringLiteral("Trennschalter")), qPrintable(text));
}

void TestFit::aCutValueIsMarkedOnScreen()
{
    const Layout l = fixture(QStringLiteral(
        R"({"name": "A", "kind": "txt", "value": "3 x 63 A NH00 Sicherungslasttrennschalter", "at": [1, 20, 20, 14, 4.5]}, {"name": "B", "kind": "txt", "value": "70173", "at": [1, 20, 40, 60, 4.5]})"));
    QWidget host;
    LayoutView* view = LayoutEngine::build(l, &host);
    // isVisible is true only when all parents are shown too, so without this the checks of the
    // mark would fail.
    host.show();
    auto* a = qobject_cast<QLineEdit*>(view->control(QStringLiteral("A")));
    auto* b = qobject_cast<QLineEdit*>(view->control(QStringLiteral("B")));
    QVERIFY(a && b);
    QVERIFY(a->property("valueCut").toBool());
    // The tooltip carries the full value, so the part that is cut off can still be read.
    QCOMPARE(a->toolTip(), QStringLiteral("3 x 63 A NH00 Sicherungslasttrennschalter"));
    auto* mark = a->findChild<QWidget*>(QStringLiteral("cutMark"));
    QVERIFY(mark && mark->isVisible() && mark->geometry() == a->rect());
    QVERIFY(!b->property("valueCut").toBool());
    QVERIFY(b->toolTip().isEmpty());
    // Once the value fits, the mark goes; a longer one brings it to the other box.
    a->setText(QStringLiteral("3 x 63"));
    // No events are processed between setText and this check, so the mark has to be updated at
    // once and not by a later event.
    QVERIFY(!a->property("valueCut").toBool());
    // The mark is hidden and not deleted: the same pointer is used again further down, when the
    // value is once more too long.
    QVERIFY(!mark->isVisible());
    b->setText(QString(100000, QLatin1Char('9')));
    QVERIFY(b->property("valueCut").toBool());
    // A note the box itself shows (its width hint) keeps the tooltip; the border still warns.
    a->setToolTip(QStringLiteral("höchstens 30 Zeichen"));
    a->setText(QStringLiteral("3 x 63 A NH00 Sicherungslasttrennschalter"));
    QVERIFY(a->property("valueCut").toBool() && mark->isVisible());
    QCOMPARE(a->toolTip(), QStringLiteral("höchstens 30 Zeichen"));
    // The mark follows its box through a zoom.
    view->setZoom(150);
    // Fetched only now, after b has received its long value, since b had nothing to mark at the
    // start.
    auto* longMark = b->findChild<QWidget*>(QStringLiteral("cutMark"));
    QVERIFY(longMark && longMark->isVisible());
    QCOMPARE(longMark->geometry(), b->rect());
}

// Creates the application object that the widgets and fonts need and runs the private slots. The
// moc include follows because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestFit)
#include "tst_fit.moc"
