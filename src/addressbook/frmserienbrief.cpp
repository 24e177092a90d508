/*
 * Turns one address record, or the undeleted rows of an address table, into a Word letter, a
 * merged Word document or an Excel table. openLetterForm takes the key from the opener's current
 * record and shows the dialog; Ausfuehren then lets choose() settle on one way and runs it. Both
 * Word ways read the cursor kCursor, which CreateCursor has to open first, while the sheet way
 * runs the statement that sheetQuery left in m_sheet. letterQuery builds the SQL for either path,
 * so the letter columns are the same in all three results.
 */
#include "frmserienbrief.h"
#include "dialogs.h"
#include "docx.h"
#include "mailmerge.h"
#include "oapp.h"
#include "officefiles.h"
#include "sheetexport.h"
#include "sqlite.h"
#include "wordfindreplace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace talvika {

namespace {

// CreateCursor opens the cursor under this name, the two Word ways read it, and dropCursor closes
// it when the form goes.
const QString kCursor = QStringLiteral("vSerienbrief");
// The order is fixed: letterQuery pairs these names by index with its list of expressions, and
// addressLines prints the first six as one line each.
const QStringList kPostColumns{QStringLiteral("POSTANREDE"), QStringLiteral("POSTTITEL"), QStringLiteral("POSTZEILE1"),
                               QStringLiteral("POSTZEILE2"), QStringLiteral("POSTZEILE3"), QStringLiteral("POSTSTRASSE"),
                               QStringLiteral("POSTPLZ"), QStringLiteral("POSTORT"), QStringLiteral("POSTLAND")};

// A quote inside the name is not doubled, so pass only names from a table definition or the column
// constants, never user text.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

void info(QWidget* w, QMessageBox::Icon icon, const QString& text) { Dialogs::message(w, icon, QStringLiteral("Info"), text); }

// The merge's text of a value: numbers the German way, the rest as the placeholder filler writes it.
QString mergeText(const FieldDef& f, const QVariant& v)
{
    // Integers get no thousands separator, so a number such as 12345 stays 12345. A null value
    // comes out as 0.
    if (f.type == FieldType::Integer)
        return QString::number(v.toLongLong());
    // With two decimals, 1234.5 becomes 1.234,50.
    if (f.type == FieldType::Numeric)
        return QLocale(QLocale::German, QLocale::Germany).toString(v.toDouble(), 'f', f.decimals);
    return wordfindreplace::valueText(f, v);
}

// The alias of a cursor may differ from the table behind it, and letterQuery needs the table. The
// alias itself serves as the name when no such cursor is open or it has no source.
QString storedTable(DataSession& s, const cusWord& r)
{
    Cursor* c = s.cursor(r.cAlias);
    return c && !c->sourceName().isEmpty() ? c->sourceName() : r.cAlias;
}

const QString kNotStored = QStringLiteral("Die Anschrift ist noch nicht gespeichert. Bitte speichern Sie den Datensatz, "
                                          "bevor Sie einen Brief, einen Serienbrief oder eine Tabelle daraus erstellen.");

// Returns the path of the converted file, or an empty string on any failure. The office program
// names its output after the source, so the path is worked out here: Brief.alt.doc becomes
// Brief.alt.docx in the given folder. The file is looked for as well, since a run that ends well
// does not prove that it wrote something.
QString defaultConvert(const QString& source, const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const OfficeFiles::ProgramRun r = OfficeFiles::office({QStringLiteral("--convert-to"), QStringLiteral("docx"), QStringLiteral("--outdir"), folder, source}, 120000);
    const QString out = QDir(folder).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".docx"));
    return r.ok && QFileInfo(out).isFile() ? out : QString();
}

// The comparison ignores case, so BRIEF.DOT also needs the converter, while .docx is loaded
// directly.
bool wordOnly(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("doc") || ext == QLatin1String("dot");
}

} // namespace

// Takes the source file and a target folder and returns the path of the .docx. An empty result
// makes runMerge stop with error 6. It is static, so a replacement applies to every form of this
// class.
std::function<QString(const QString&, const QString&)> frmSerienbrief::converter = defaultConvert;

// Only defaultConvert depends on an installed office program. target() gives null when the
// converter holds something other than a plain function pointer, for instance a lambda, and such a
// replacement counts as available at once. An empty converter gives false.
bool frmSerienbrief::canConvert()
{
    using Plain = QString (*)(const QString&, const QString&);
    const Plain* f = converter.target<Plain>();
    return converter && (!f || *f != &defaultConvert || !OfficeFiles::officeProgram().isEmpty());
}

frmSerienbrief::frmSerienbrief(const cusWord& request, DataSession* openerSession, QWidget* parent)
    : frmmain(QStringLiteral("frmSerienbrief"), openerSession, parent)
{
    oParam1 = request;
    cAlias = request.cAlias;
    setHeader(QStringLiteral("MS Word / Excel"), QStringLiteral("word.gif"), 0xE6E6D2);  // RGB(210,230,230)

    auto* g = new QGridLayout;
    edtInfo = new edt(QStringLiteral("edtInfo"), body());
    edtInfo->nEdStatus = 2;
    edtInfo->setReadOnly(true);
    edtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtInfo->setPlainText(QStringLiteral("Word-Dokument:\tÖffnet ein leeres Dokument und fügt die Anschrift ein.\r\n"
                                         "Word-Serienbrief:\tÖffnet einen Serienbrief und verknüpft mit der Anschrift.\r\n"
                                         "Excel-Tabelle:\t\tSpeichert die Anschrift in einer Tabelle."));
    // One tab after the two Word captions and two after the Excel one meet at the same stop.
    {
        // The Word captions must run past the first stop and end before the second, while the
        // Excel caption ends before the first. With widths of 80 for Excel including the space, 95
        // and 110 for Word, the stop is max(80, 56) = 80: one tab takes the Word lines to 160, and
        // two tabs take the Excel line there too. If the stop would exceed the shorter Word
        // caption, this cannot work and the default distance stays.
        const QFontMetrics fm = edtInfo->fontMetrics();
        const int excel = fm.horizontalAdvance(QStringLiteral("Excel-Tabelle:")) + fm.horizontalAdvance(QLatin1Char(' '));
        const int shortest = std::min(fm.horizontalAdvance(QStringLiteral("Word-Dokument:")), fm.horizontalAdvance(QStringLiteral("Word-Serienbrief:")));
        const int longest = std::max(fm.horizontalAdvance(QStringLiteral("Word-Dokument:")), fm.horizontalAdvance(QStringLiteral("Word-Serienbrief:")));
        const int stop = std::max(excel, longest / 2 + 1);
        if (stop <= shortest)
            edtInfo->setTabStopDistance(stop);
    }
    // No scroll bar: the box is always as high as its lines, however they wrap.
    edtInfo->installEventFilter(this);
    // The range changes whenever the text wraps differently, and the signal comes even though the
    // bar itself is hidden.
    connect(edtInfo->verticalScrollBar(), &QScrollBar::rangeChanged, this, &frmSerienbrief::fitHelp);
    g->addWidget(edtInfo, 0, 0, 1, 4);

    // The caption stands in the label column and the box where the other rows' fields begin;
    // a click on the caption ticks it as on the box.
    auto* lblWord = new lbl(QStringLiteral("lblWord"), QStringLiteral("Word-Dokument:"), body());
    chkWord = new chk(QStringLiteral("chkWord"), {}, body());
    chkWord->nEdStatus = 2;
    chkWord->setAccessibleName(QStringLiteral("Word-Dokument:"));
    lblWord->setBuddy(chkWord);
    lblWord->installEventFilter(this);
    g->addWidget(lblWord, 1, 0);
    g->addWidget(chkWord, 1, 1, 1, 2, Qt::AlignLeft);

    // box and c are references to the member pointers, so each call also sets the form's own
    // fields. The name is the common stem: Excel yields lblExcel, txtExcel and cmdExcel.
    auto fileRow = [&](int row, const QString& caption, const QString& name, txt*& box, const QString& button, cmd*& c) {
        auto* l = new lbl(QStringLiteral("lbl") + name, caption, body());
        box = new txt(QStringLiteral("txt") + name, body());
        box->nEdStatus = 2;
        c = new cmd(QStringLiteral("cmd") + name, {}, button, body());
        c->nEdStatus = 2;
        g->addWidget(l, row, 0);
        g->addWidget(box, row, 1, 1, 2);
        g->addWidget(c, row, 3);
    };
    fileRow(2, QStringLiteral("Word-Serienbrief:"), QStringLiteral("Serienbrief"), txtSerienbrief, QStringLiteral("word.gif"), cmdSerienbrief);
    fileRow(3, QStringLiteral("Excel-Tabelle:"), QStringLiteral("Excel"), txtExcel, QStringLiteral("excel.gif"), cmdExcel);
    imgExcel = new img(QStringLiteral("imgExcel"), {}, body());
    imgExcel->setPicture(QStringLiteral("excel.gif"), true);
    imgExcel->setFixedSize(48, 48);
    g->addWidget(imgExcel, 4, 0);
    cmdAusfuehren = new cmd(QStringLiteral("cmdAusfuehren"), QStringLiteral("Ausführen"), QStringLiteral("save.png"), body());
    cmdAusfuehren->nEdStatus = 2;
    g->addWidget(cmdAusfuehren, 4, 3);
    g->setColumnStretch(1, 1);
    bodyLayout()->addLayout(g);
    bodyLayout()->addStretch();

    connect(cmdSerienbrief, &QPushButton::clicked, this, [this] {
        QString file;
        {
            NetGuard net(this);
            file = Dialogs::openFile(this, QStringLiteral("Word-Serienbrief öffnen"), chooserFolder(),
                                     QStringLiteral("Word-Dokumente (*.doc *.dot *.docx)"));
        }
        // An empty result leaves the path already in the box untouched.
        if (!file.isEmpty())
            txtSerienbrief->setText(QDir::toNativeSeparators(file));
    });
    connect(cmdExcel, &QPushButton::clicked, this, [this] {
        QString file;
        {
            NetGuard net(this);
            file = Dialogs::saveFile(this, QStringLiteral("Excel-Tabelle speichern"), chooserFolder(),
                                     QStringLiteral("Excel-Tabellen (*.xls *.xlsx)"));
        }
        // A name chosen without an extension gets the one the file is written in.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".xlsx");
        if (!file.isEmpty())
            txtExcel->setText(QDir::toNativeSeparators(file));
    });
    connect(cmdAusfuehren, &QPushButton::clicked, this, &frmSerienbrief::Ausfuehren);
    // The cursor is closed as soon as the form is released, not only when the object is destroyed.
    connect(this, &frmmain::released, this, &frmSerienbrief::dropCursor);
}

// Also covers a form that was never released. After a release this second call does no harm,
// because dropCursor checks what is open before closing it.
frmSerienbrief::~frmSerienbrief() { dropCursor(); }

// Sets the height from the wrapped lines, not from the paragraphs. With 4 lines of 16 pixels, a
// document margin of 4 and contents margins of 1 above and below, the box becomes 64 + 8 + 2 + 2 =
// 76 pixels high.
void frmSerienbrief::fitHelp()
{
    int lines = 0;
    // A block that has not been laid out yet reports no lines and is counted as one; the next
    // resize or range change corrects the height.
    for (QTextBlock b = edtInfo->document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    const QMargins m = edtInfo->contentsMargins();
    const int h = lines * edtInfo->fontMetrics().lineSpacing() + int(2 * edtInfo->document()->documentMargin()) + m.top() + m.bottom() + 2;
    // Setting the height causes a resize, which eventFilter answers with another fitHelp. The
    // comparison ends that circle once the height fits.
    if (h != edtInfo->height())
        edtInfo->setFixedHeight(h);
}

bool frmSerienbrief::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtInfo && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &frmSerienbrief::fitHelp);  // after the box has laid out its lines anew
    // The release is consumed here, so the caption does not handle it a second time. The filter
    // finds the caption by its object name, which must stay the same as in the constructor.
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("lblWord")
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        chkWord->click();
        return true;
    }
    return frmmain::eventFilter(watched, event);
}

// The letter cursor lives in the same session as the cursor of the address table, so that one is
// selected again afterwards. Both steps test isOpen, which makes repeated calls harmless.
void frmSerienbrief::dropCursor()
{
    if (session().isOpen(kCursor))
        session().close(kCursor);
    if (session().isOpen(cAlias))
        session().select(cAlias);
}

QString frmSerienbrief::chooserFolder()
{
    // The file choosers start there; the program's own current folder never changes.
    const QDir base(goApp ? goApp->oVar.cProgPfad : QDir::currentPath());
    // Without a Vorlagen folder the choosers start in the program folder itself.
    return base.exists(QStringLiteral("Vorlagen")) ? base.filePath(QStringLiteral("Vorlagen")) : base.path();
}

// The first filled choice wins, in the order tick box, merge template, Excel file; the others are
// then ignored. path is set for the last two only. Way::None means the user has been told or has
// declined, and the dialog stays open. For the two Word ways the wait message is already showing
// on return, and the caller has to end it.
frmSerienbrief::Way frmSerienbrief::choose(QString& path)
{
    if (chkWord->isChecked()) {
        ShowWait(QStringLiteral("Erstelle neues Word-Dokument! Bitte warten..."));
        return Way::Document;
    }
    if (!txtSerienbrief->text().trimmed().isEmpty()) {
        path = txtSerienbrief->text().trimmed();
        if (!QFileInfo(path).isFile()) {
            info(this, QMessageBox::Warning, path + QStringLiteral(" ist nicht vorhanden!"));
            return Way::None;
        }
        // Checked before any data is read, so a .doc or .dot without a converter is refused while
        // the user can still pick another file.
        if (wordOnly(path) && !canConvert()) {
            info(this, QMessageBox::Warning,
                 QStringLiteral("%1 ist ein Dokument im alten Word-Format. Hier können nur Word-Dokumente im Format .docx als "
                                "Serienbrief verbunden werden. Speichern Sie die Vorlage in Ihrer Textverarbeitung als .docx "
                                "oder installieren Sie LibreOffice.")
                     .arg(path));
            return Way::None;
        }
        ShowWait(QStringLiteral("Öffne Word-Dokument und erstelle Verknüpfung zur Steuerdatei! Bitte warten..."));
        return Way::Merge;
    }
    if (!txtExcel->text().trimmed().isEmpty()) {
        path = txtExcel->text().trimmed();
        const QString ext = QFileInfo(path).suffix().toUpper();
        if (ext != QLatin1String("XLS") && ext != QLatin1String("XLSX")) {
            info(this, QMessageBox::Warning, path + QStringLiteral(" hat eine ungültige Dateinamenserweiterung!"));
            return Way::None;
        }
        // No retry can ever write into a folder that is not there: named, and the dialog stays.
        if (const QFileInfo folder(QFileInfo(path).absolutePath()); !folder.isDir()) {
            info(this, QMessageBox::Warning,
                 QStringLiteral("Der Ordner %1 ist nicht vorhanden. Bitte wählen Sie einen vorhandenen Ordner für die Excel-Tabelle.")
                     .arg(QDir::toNativeSeparators(folder.filePath())));
            return Way::None;
        }
        // Liste.xls becomes Liste.xlsx. This has to come before the check for an existing file, so
        // that the question names the file that would really be replaced. The text box keeps the
        // typed name, which runSheet looks at later.
        if (ext == QLatin1String("XLS"))
            path += QLatin1Char('x');  // the file is written in the format of today's Excel
        if (QFileInfo::exists(path)
            && Dialogs::message(this, QMessageBox::Question, QStringLiteral("Frage"), path + QStringLiteral(" ist bereits vorhanden! Überschreiben?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return Way::None;
        return Way::Sheet;
    }
    info(this, QMessageBox::Information, QStringLiteral("Sie haben nichts ausgewählt!"));
    return Way::None;
}

void frmSerienbrief::Ausfuehren()
{
    // The results of an earlier run are cleared first, so after a failure they do not point to an
    // old file.
    lastDocument.clear();
    lastDataFile.clear();
    QString path;
    const Way way = choose(path);
    if (way == Way::None)
        return;
    // Ends the wait message that choose() started, on every way out of this method including the
    // early return below. The sheet way started none, so the flag is off for it.
    struct WaitEnd {
        frmmain* f;
        bool on;
        ~WaitEnd()
        {
            if (on)
                f->HideWait();
        }
    } waitEnd{this, way != Way::Sheet};
    // The sheet streams the stored rows straight into the file; the Word ways work on the cursor.
    if (way == Way::Sheet ? !sheetQuery() : !CreateCursor())
        return;  // said why; the dialog stays
    // The Word ways report their own errors and their result is not used here: the dialog closes
    // after them in either case.
    switch (way) {
    case Way::Document: runDocument(); break;
    case Way::Merge: runMerge(path); break;
    case Way::Sheet:
        // Each retry writes the file from the start. The break under the question leaves this loop
        // only, so answering No also goes on to Release.
        while (!runSheet(path))
            if (Dialogs::message(this, QMessageBox::Question, QStringLiteral("Frage"),
                                  QStringLiteral("Die Steuerdatei konnte nicht erstellt werden, möglicherweise ist sie bereits geöffnet!\r\n"
                                                 "Nochmal versuchen?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                != QMessageBox::Yes)
                break;
        break;
    case Way::None: break;
    }
    Release();
}

// Opens kCursor on the first row. On false the user has already been told the reason: an unusable
// request, a failed query or no matching address.
bool frmSerienbrief::CreateCursor()
{
    ShowWait(QStringLiteral("Bitte warten..."));
    struct End {
        frmmain* f;
        ~End() { f->HideWait(); }
    } end{this};
    LetterQuery q;
    if (!letterQuery(q))
        return false;
    Cursor* c = session().query(kCursor, q.sql, q.params);
    if (!c) {
        info(this, QMessageBox::Warning, session().lastError());
        return false;
    }
    if (c->rowCount() == 0) {
        noAddress();
        return false;
    }
    // addressLines and runDocument read the current row, so the cursor must stand on the first
    // one.
    c->goTop();
    return true;
}

// A key above 0 asked for one record, so no row means that it is not stored. Without a key the
// whole table was asked for and is empty.
void frmSerienbrief::noAddress()
{
    info(this, QMessageBox::Information, oParam1.nID > 0 ? kNotStored : QStringLiteral("Die Tabelle enthält keine Anschrift."));
}

// Fills q with the SQL, its parameters and one field definition per selected column. select and
// q.fields must grow together and in the same order, because the sheet is written from the raw
// rows and q.fields.
bool frmSerienbrief::letterQuery(LetterQuery& q)
{
    const cusWord& r = oParam1;
    const TableDef* t = tableDef(storedTable(session(), r));
    if (!t) {
        info(this, QMessageBox::Warning, QStringLiteral("Die Tabelle %1 ist unbekannt.").arg(r.cAlias));
        return false;
    }
    // Only names of the table's own fields reach the SQL; anything else counts as not named.
    auto named = [t](const QString& f) { return !f.isEmpty() && t->field(f); };
    // NULL becomes an empty text, because in SQL one NULL would turn a whole concatenation into
    // NULL. A field that is not named yields the literal '', so the column still exists.
    auto value = [&](const QString& f) {
        return named(f) ? QStringLiteral("trim(coalesce(CAST(%1 AS TEXT), ''))").arg(quoted(t->field(f)->name)) : QStringLiteral("''");
    };
    // The limit of 80 characters matches the width given to these columns in q.fields below.
    auto cut = [](const QString& e) { return QStringLiteral("substr(%1, 1, 80)").arg(e); };
    QStringList select;
    q.fields = t->fields;
    for (const FieldDef& f : t->fields)
        select << quoted(f.name);
    QString zeile1 = QStringLiteral("''");
    // Both name fields must be given, otherwise the line stays empty. Anna and Berg give "Anna
    // Berg"; with an empty surname the CASE drops the space and leaves "Anna".
    if (!r.Vorname.isEmpty() && !r.Nachname.isEmpty())
        zeile1 = QStringLiteral("%1 || CASE WHEN %2 <> '' THEN ' ' ELSE '' END || %2").arg(value(r.Vorname), value(r.Nachname));
    const QString land = value(r.Land);
    // Same order as kPostColumns. A country whose first 11 letters are Deutschland, in any case,
    // becomes empty, so addressLines prints no country line for it; Frankreich stays.
    const QStringList post{value(r.Anrede), value(r.Titel), zeile1, value(r.Name1), value(r.Name2), value(r.Strasse), value(r.Plz),
                           value(r.Ort),
                           QStringLiteral("CASE WHEN upper(substr(%1, 1, 11)) = 'DEUTSCHLAND' THEN '' ELSE %1 END").arg(land)};
    for (int i = 0; i < kPostColumns.size(); ++i) {
        select << cut(post[i]) + QStringLiteral(" AS ") + kPostColumns[i];
        q.fields << FieldDef{kPostColumns[i], FieldType::Text, 80};
    }
    // This column exists only if the request names a valid field, which is why addressLines checks
    // for its index first.
    if (named(r.BriefAnrede)) {
        select << value(r.BriefAnrede) + QStringLiteral(" AS BRIEFANREDE");
        q.fields << FieldDef{QStringLiteral("BRIEFANREDE"), FieldType::Text, t->field(r.BriefAnrede)->width};
    }
    // Reads the stored table, not the opener's cursor, and leaves out rows marked as deleted.
    q.sql = QStringLiteral("SELECT %1 FROM main.%2 WHERE %3 = 0").arg(select.join(QStringLiteral(", ")), quoted(t->name), quoted(kDeletedColumn));
    // m_sheet is used again when the user presses the button a second time. A leftover value would
    // give two parameters for one placeholder.
    q.params.clear();
    // A key of 0 means no filter, so all rows that are not deleted are selected.
    if (r.nID > 0) {
        if (!named(r.cID)) {
            info(this, QMessageBox::Warning, QStringLiteral("Das Schlüsselfeld %1 gibt es in der Tabelle %2 nicht.").arg(r.cID, t->name));
            return false;
        }
        q.sql += QStringLiteral(" AND %1 = ?").arg(quoted(t->field(r.cID)->name));
        q.params << r.nID;
    }
    q.sql += QStringLiteral(" ORDER BY %1").arg(quoted(kRecnoColumn));
    return true;
}

// Builds the address block from the current row of kCursor and leaves out empty parts, so no blank
// lines appear. Without a cursor or a row the list is empty.
QStringList frmSerienbrief::addressLines() const
{
    QStringList lines;
    Cursor* c = session().cursor(kCursor);
    if (!c || c->eof())
        return lines;
    auto v = [c](const QString& f) { return c->value(f).toString().trimmed(); };
    for (const QString& f : kPostColumns.mid(0, 6))
        if (!v(f).isEmpty())
            lines << v(f);
    // Postcode and town share one line, as in "10115 Berlin"; one of them is enough for the line
    // to appear.
    if (!v(QStringLiteral("POSTPLZ")).isEmpty() || !v(QStringLiteral("POSTORT")).isEmpty())
        lines << v(QStringLiteral("POSTPLZ")) + QLatin1Char(' ') + v(QStringLiteral("POSTORT"));
    if (!v(QStringLiteral("POSTLAND")).isEmpty())
        lines << v(QStringLiteral("POSTLAND")).toUpper();
    // Without a salutation column the block ends after the country, as for every table here.
    if (c->fieldIndex(QStringLiteral("BRIEFANREDE")) >= 0 && !v(QStringLiteral("BRIEFANREDE")).isEmpty())
        lines << v(QStringLiteral("BRIEFANREDE"));
    return lines;
}

void frmSerienbrief::wordError(int number)
{
    info(this, QMessageBox::Warning, QStringLiteral("Es ist der Fehler ") + QString::number(number) + QStringLiteral(" beim Wordobjekt aufgetreten!"));
}

// Error numbers of the two Word ways: 1 no letters folder, 2 document not written, 4 template
// unreadable, 5 data file not written, 6 template not converted, 7 no private folder for the data file.
bool frmSerienbrief::runDocument()
{
    // Only the current row is used, so a request for a whole table gives a letter to its first
    // address.
    const QStringList lines = addressLines();
    QString body;
    for (const QString& l : lines)
        body += docx::paragraph(l);
    body += QStringLiteral("<w:p/>");
    Cursor* c = session().cursor(kCursor);
    // POSTZEILE2 holds the first name line, such as a firm, and POSTZEILE1 the personal name. The
    // file is called "Brief Muster GmbH", or "Brief Anna Berg" without a firm, or just "Brief"
    // when both are empty.
    QString name = OfficeFiles::safeName(c->value(QStringLiteral("POSTZEILE2")).toString());
    if (name.isEmpty())
        name = OfficeFiles::safeName(c->value(QStringLiteral("POSTZEILE1")).toString());
    return saveAndOpen(docx::newDocument(body), name.isEmpty() ? QStringLiteral("Brief") : QStringLiteral("Brief ") + name);
}

// Saves under a free name in the documents folder and opens the file. False can also mean that it
// was saved but could not be opened; lastDocument tells the two apart, as it is set only after a
// successful save.
bool frmSerienbrief::saveAndOpen(const docx::Package& package, const QString& base)
{
    const QString folder = OfficeFiles::documentsFolder();
    if (folder.isEmpty()) {
        wordError(1);
        return false;
    }
    const QString path = OfficeFiles::uniquePath(folder, base, QStringLiteral(".docx"));
    if (!package.save(path)) {
        wordError(2);
        return false;
    }
    lastDocument = oWord = path;
    if (!goApp->ShellExecFile(path)) {
        // The document is whole; the user needs to know where it is.
        info(this, QMessageBox::Warning,
             QStringLiteral("Das Word-Dokument wurde gespeichert, kann aber nicht geöffnet werden, weil kein Programm für "
                            "Word-Dokumente (.docx) eingerichtet ist. Sie finden es hier:\r\n%1")
                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

// Writes the data file, loads the template, merges the rows into it in memory and saves the result
// as a new document. The template is never the target of the save.
bool frmSerienbrief::runMerge(const QString& templatePath)
{
    const QString priv = OfficeFiles::privateFolder();
    if (priv.isEmpty()) {
        wordError(7);
        return false;
    }
    Cursor* c = session().cursor(kCursor);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString dataFile = OfficeFiles::uniquePath(priv, QStringLiteral("Steuerdatei ") + stamp, QStringLiteral(".xlsx"));
    // The data file comes first, so it exists even if the template then proves unreadable. The
    // letters themselves are filled from the MergeData below, not from this file.
    if (!writeSheet(*c, dataFile, priv).ok) {
        wordError(5);
        return false;
    }
    lastDataFile = dataFile;
    QString source = templatePath;
    if (wordOnly(source)) {
        // The converted copy goes into the private folder, not beside the user's template.
        source = converter(templatePath, priv);
        if (source.isEmpty()) {
            wordError(6);
            return false;
        }
    }
    docx::Package package;
    if (!package.loadDocument(source)) {
        wordError(4);
        return false;
    }
    MergeData data;
    // Column names and the cells of each row follow the same field order, so a name and its value
    // share one index.
    for (const FieldDef& f : c->fields())
        data.columns << f.name;
    const int rows = c->rowCount();
    data.rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QStringList r;
        r.reserve(c->fields().size());
        for (int i = 0; i < c->fields().size(); ++i)
            r << mergeText(c->fields()[i], c->valueAt(row, i));
        data.rows << r;
    }
    if (!mergeDocument(package, data).ok) {
        wordError(4);
        return false;
    }
    return saveAndOpen(package, QStringLiteral("Serienbrief ") + OfficeFiles::safeName(QFileInfo(templatePath).completeBaseName()));
}

// Prepares m_sheet for runSheet and makes sure there is something to write before a file is
// touched.
bool frmSerienbrief::sheetQuery()
{
    if (!letterQuery(m_sheet))
        return false;
    // EXISTS needs only one matching row, so a large table is not read here. An invalid result
    // means the query failed, while a valid 0 means no address was found.
    const QVariant any = session().database().connection().scalar(QStringLiteral("SELECT EXISTS (%1)").arg(m_sheet.sql), m_sheet.params);
    if (!any.isValid()) {
        info(this, QMessageBox::Warning, session().database().connection().lastError());
        return false;
    }
    if (!any.toBool()) {
        noAddress();
        return false;
    }
    return true;
}

bool frmSerienbrief::runSheet(const QString& path)
{
    const QString priv = OfficeFiles::privateFolder();
    // Written beside the target first, so a failed write never leaves half a file in its place.
    const QFileInfo target(path);
    // Liste.xlsx is first written as .~Liste.xlsx. It lies in the same folder, so the final step
    // is a rename and not a copy to another drive.
    const QString part = OfficeFiles::uniquePath(target.absolutePath(), QStringLiteral(".~") + target.completeBaseName(), QStringLiteral(".xlsx"));
    // A new statement for every call, so a retry starts again at the first row.
    Statement rows(session().database().connection(), m_sheet.sql);
    rows.bindAll(m_sheet.params);
    SheetResult r = rows.isValid() ? writeSheet(rows, m_sheet.fields, part, priv, sheetName(path)) : SheetResult{};
    // QFile::rename does not replace an existing file, so the old one has to go first. If it
    // cannot be removed, for example because it is open in Excel on Windows, the run counts as
    // failed and the caller offers a retry.
    if (r.ok && QFileInfo::exists(path) && !QFile::remove(path))
        r.ok = false;
    if (r.ok && !QFile::rename(part, path))
        r.ok = false;
    if (!r.ok) {
        QFile::remove(part);
        return false;
    }
    lastDocument = path;
    QString text = path + QStringLiteral(" wurde erstellt!");
    const QString typed = txtExcel->text().trimmed();
    // choose() changed only its own path, so the box still shows the .xls the user typed, and the
    // new ending is explained.
    if (QFileInfo(typed).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        text += QStringLiteral("\r\nDie Tabelle ist im heutigen Excel-Format gespeichert, darum endet ihr Name auf .xlsx statt auf .xls.");
    if (r.cutMemos > 0)
        text += QStringLiteral("\r\n%1 Bemerkungen waren länger als %2 Zeichen, die eine Zelle fasst, und wurden gekürzt.")
                    .arg(r.cutMemos)
                    .arg(QLocale(QLocale::German, QLocale::Germany).toString(kCellLimit));
    info(this, QMessageBox::Information, text);
    return true;
}

// Names the table and its columns for each kind of address; an empty name gives an empty column in
// letterQuery. Salutation, title and letter greeting are not set here, and nID is left to
// openLetterForm.
cusWord letterRequest(LetterFor who)
{
    // alias, key, first name, surname, name 1, name 2, street, postcode, town, country
    static const QList<QStringList> requests{
        {"KV", "RECNO", "VORNAME", "NACHNAME", "", "", "STRASSE", "PLZ_ORT", "ORT", "LAND"},
        {"KV", "RECNO", "", "", "FIRMA", "FA_ABTEILUNG", "FA_STRASSE", "FA_PLZ_ORT", "FA_ORT", "FA_LAND"},
        {"KP", "RECNO", "", "", "FIRMA1", "ABTEILUNG", "STRASSE", "PLZ_ORT", "ORT", "LAND"},
        {"INST", "IN_KNUEPF", "VORNAME", "NAME", "", "", "STRASSE", "PLZ_ORT", "ORT", ""},
        {"PJ", "RECNO", "", "", "GRUNDNAME", "", "GRUNDSTRASSE", "GRUNDPLZ", "GRUNDORT", "GRUNDLAND"},
    };
    // The enumerators of LetterFor must stand in the same order as the rows above, and a new one
    // needs its own row. The alias could not serve as the key, since KV appears twice with
    // different columns.
    const QStringList& f = requests[int(who)];
    cusWord r;
    r.cAlias = f[0];
    r.cID = f[1];
    r.Vorname = f[2];
    r.Nachname = f[3];
    r.Name1 = f[4];
    r.Name2 = f[5];
    r.Strasse = f[6];
    r.Plz = f[7];
    r.Ort = f[8];
    r.Land = f[9];
    return r;
}

// Opens the dialog for the opener's current record only. request is a copy, so setting its key
// does not change the caller's object.
void openLetterForm(frmmain* opener, cusWord request)
{
    if (!opener)
        return;
    DataSession& s = opener->session();
    Cursor* c = s.cursor(request.cAlias);
    if (!c || c->eof())
        return;  // no current record: never all rows
    request.nID = c->value(request.cID).toLongLong();
    const TableDef* t = tableDef(c->sourceName());
    const FieldDef* key = t ? t->field(request.cID) : nullptr;
    NetGuard net(opener);
    // A key of 0 has to be refused here, because letterQuery would take it as a request for the
    // whole table. The count also turns away a record that is new and unsaved or marked as
    // deleted. The test of key comes first, as it guards the use of t and key in the query.
    const bool stored = key && request.nID > 0
        && s.database()
                   .connection()
                   .scalar(QStringLiteral("SELECT count(*) FROM main.%1 WHERE %2 = 0 AND %3 = ?").arg(quoted(t->name), quoted(kDeletedColumn), quoted(key->name)),
                           {request.nID})
                   .toInt()
            > 0;
    if (!stored) {
        info(opener, QMessageBox::Information, kNotStored);
        return;
    }
    // The form works on the opener's session, so the opener must outlive it. It has no parent to
    // destroy it and is therefore deleted below, once exec has returned.
    auto* form = new frmSerienbrief(request, &s);
    form->exec(opener->hostWindow() ? opener->hostWindow() : opener);
    delete form;
}

} // namespace talvika
