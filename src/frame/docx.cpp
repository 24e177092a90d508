/*
 * Keeps an unpacked .docx as a list of named byte parts and edits its WordprocessingML as plain
 * text, searching for tags instead of building a tree. Package reads the zip into memory, hands
 * out and replaces parts, and writes the list back; the free functions work on the XML of one
 * part. A replacement runs through load(), part(), replaceInParagraphs(), setPart() and save(). On
 * the way a paragraph's text elements are decoded and joined, the caller's matches are mapped back
 * to the elements they touch, and those are escaped again. Positions are indexes into the string
 * they were found in, so an edit makes them stale.
 */
#include "docx.h"

#include <QFile>
#include <QRegularExpression>

#include <zip.h>

namespace talvika::docx {

namespace {

// A template is small; a part or a package beyond these sizes is no letter but a zip bomb.
constexpr qint64 kMaxPart = 64 * 1024 * 1024;
constexpr qint64 kMaxTotal = 256 * 1024 * 1024;

// Used by newDocument() and makeDocument(), so a package built here and a converted template
// declare their main part with the same type.
const QString kMainType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");

// Takes a whole code point, not a UTF-16 unit. The gap from 0xD800 to 0xDFFF shuts out surrogates,
// so a caller holding UTF-16 must join a pair before asking; 0xFFFE and 0xFFFF are refused too.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Is this "<w:NAME" followed by an end of the tag name?
bool tagAt(const QString& xml, int pos, QLatin1String name)
{
    if (!QStringView(xml).mid(pos).startsWith(name))
        return false;
    const int after = pos + int(name.size());
    if (after >= xml.size())
        return false;
    // The character after the name decides. Searching for "<w:p" at "<w:pPr>" finds a 'P' here and
    // is refused, while "<w:p>" and "<w:p w:rsidR=..." pass. Without this test, paragraph
    // properties would be taken for paragraphs and w:tab for w:t.
    const QChar c = xml.at(after);
    return c == QLatin1Char('>') || c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('\n')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// Returns the first real tag of that name that begins before to, or -1. Only the beginning is
// bounded: the tag itself may run past to.
int findTag(const QString& xml, QLatin1String name, int from, int to)
{
    int pos = from;
    while ((pos = xml.indexOf(name, pos)) >= 0 && pos < to) {
        if (tagAt(xml, pos, name))
            return pos;
        // A false hit is stepped over by its full length. The names searched for begin with '<'
        // and hold no second one, so no other hit can begin inside it.
        pos += int(name.size());
    }
    return -1;
}

// One w:t element of a paragraph. The two positions count from the start of the paragraph string
// given to textNodes(), not from the start of the part, and applyMatches() must get that same
// string.
struct TextNode {
    int elementStart;   // "<w:t"
    int elementEnd;     // after "</w:t>" or "/>"
    QString text;       // decoded
};

// Collects the w:t elements in document order. A tag that is never closed ends the scan, and the
// elements found before it are still returned.
QList<TextNode> textNodes(const QString& p)
{
    QList<TextNode> nodes;
    int pos = 0;
    while ((pos = findTag(p, QLatin1String("<w:t"), pos, int(p.size()))) >= 0) {
        const int close = p.indexOf(QLatin1Char('>'), pos);
        if (close < 0)
            break;
        TextNode n;
        n.elementStart = pos;
        // A self-closing element holds no text but still becomes a node, so that applyMatches()
        // copies it through like the others.
        if (p.at(close - 1) == QLatin1Char('/')) {
            n.elementEnd = close + 1;
        } else {
            const int end = p.indexOf(QLatin1String("</w:t>"), close);
            if (end < 0)
                break;
            n.text = xmlDecode(p.mid(close + 1, end - close - 1));
            // 6 is the length of the closing tag, so elementEnd points just behind it and the next
            // search starts there.
            n.elementEnd = end + 6;
        }
        nodes << n;
        pos = n.elementEnd;
    }
    return nodes;
}

// A paragraph may be dropped only where its container keeps another one and it carries no
// section break, picture or object.
bool droppable(const QString& xml, int start, int end)
{
    const QStringView p = QStringView(xml).mid(start, end - start);
    if (p.contains(QLatin1String("<w:sectPr")) || p.contains(QLatin1String("<w:drawing")) || p.contains(QLatin1String("<w:pict"))
        || p.contains(QLatin1String("<w:object")))
        return false;
    auto skipBlank = [&](int i, int step) {
        while (i >= 0 && i < xml.size() && xml.at(i).isSpace())
            i += step;
        return i;
    };
    // Looks at what follows the paragraph, past any white space. A closing container tag means
    // this is the container's last paragraph, and it is kept even when others stand before it,
    // because Word expects a cell to end with a paragraph.
    const int after = skipBlank(end, 1);
    const QStringView next = QStringView(xml).mid(after);
    if (next.startsWith(QLatin1String("</w:tc>")) || next.startsWith(QLatin1String("</w:txbxContent>"))
        || next.startsWith(QLatin1String("</w:hdr>")) || next.startsWith(QLatin1String("</w:ftr>")))
        return false;  // the last paragraph of a cell, text box or header must stay
    return true;
}

// Applies the matches to the text nodes of one paragraph; returns the new paragraph XML.
QString applyMatches(const QString& p, QList<TextNode>& nodes, const QList<Match>& matches)
{
    // Owner node of each character of the joined text.
    QList<int> owner, offset;
    // Two parallel tables translate an index in the joined text to a node and a position in that
    // node. They describe the text before any replacement and are not updated, which is why the
    // order of the next loop matters.
    for (int i = 0; i < nodes.size(); ++i)
        for (int k = 0; k < nodes[i].text.size(); ++k) {
            owner << i;
            offset << k;
        }
    QList<bool> changed(nodes.size(), false);
    // Works from the last match to the first: a replacement changes text only at or behind its own
    // start, so the table entries of earlier matches stay right. This relies on find() returning
    // matches in ascending order without overlaps.
    for (int m = int(matches.size()) - 1; m >= 0; --m) {
        const Match& mt = matches[m];
        // A match that is empty or reaches outside the joined text is passed over, since owner[]
        // and offset[] have no entry for it.
        if (mt.length <= 0 || mt.start < 0 || mt.start + mt.length > owner.size())
            continue;
        const int first = owner[mt.start], last = owner[mt.start + mt.length - 1];
        const int from = offset[mt.start], to = offset[mt.start + mt.length - 1] + 1;
        if (first == last) {
            nodes[first].text.replace(from, to - from, mt.replacement);
        } else {
            // The replacement goes into the first node and so takes that run's formatting.
            // Example: nodes "Dear {NA", "ME" and "} Smith" with a match at 5 of length 6 give
            // first 0, from 5, last 2 and to 1. The nodes become "Dear " plus the replacement, an
            // empty text, and " Smith".
            nodes[first].text = nodes[first].text.left(from) + mt.replacement;
            for (int i = first + 1; i < last; ++i)
                nodes[i].text.clear();
            nodes[last].text = nodes[last].text.mid(to);
            for (int i = first + 1; i <= last; ++i)
                changed[i] = true;
        }
        changed[first] = true;
    }
    QString out;
    int pos = 0;
    for (int i = 0; i < nodes.size(); ++i) {
        out += QStringView(p).mid(pos, nodes[i].elementStart - pos);
        // Touched elements are written anew and escaped; the others are copied byte for byte with
        // their own attributes. xml:space="preserve" is needed because a split can leave a space
        // at the edge of a piece, which Word would otherwise drop.
        if (changed[i])
            out += QStringLiteral("<w:t xml:space=\"preserve\">") + textContent(nodes[i].text) + QStringLiteral("</w:t>");
        else
            out += QStringView(p).mid(nodes[i].elementStart, nodes[i].elementEnd - nodes[i].elementStart);
        pos = nodes[i].elementEnd;
    }
    out += QStringView(p).mid(pos);
    return out;
}

// A part name that climbs out of the package or starts at a root: such an entry is no part
// of a document, and a program unpacking the result could write it anywhere.
bool unsafeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return true;
    static const QRegularExpression parts(QStringLiteral("[/\\\\]"));
    // Both kinds of slash separate segments, and a segment must be exactly two dots to count:
    // "a/../b" is refused, "a..b" is not.
    for (const QString& segment : name.split(parts))
        if (segment == QLatin1String(".."))
            return true;
    return false;
}

} // namespace

QByteArray zipPath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// Fills the list from the zip. The old parts go first and a failure clears the list again, so
// after false the package is empty. A success leaves the former error text standing, so error()
// has a meaning only after a false result.
bool Package::load(const QString& path)
{
    m_parts.clear();
    int err = 0;
    zip_t* z = zip_open(zipPath(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        m_error = QStringLiteral("Die Datei %1 ist kein Word-Dokument im Format .docx.").arg(path);
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    qint64 total = 0;
    bool ok = true;
    for (zip_int64_t i = 0; i < n && ok; ++i) {
        zip_stat_t st;
        // The valid bits tell which fields libzip filled in. Size and name are both needed below,
        // so an entry without either of them fails the whole load.
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME)) {
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        // Folder entries and refused names are passed over without failing the load; they are
        // missing from the list and therefore also from a later save().
        if (name.endsWith(QLatin1Char('/')) || unsafeName(name))
            continue;
        total += qint64(st.size);
        // The declared sizes are tested before the buffer is allocated. Both limits are inclusive:
        // four parts of 64 MiB reach the total of 256 MiB exactly and pass, and one more byte
        // fails.
        if (qint64(st.size) > kMaxPart || total > kMaxTotal) {
            ok = false;
            break;
        }
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f) {
            ok = false;
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = st.size ? zip_fread(f, data.data(), st.size) : 0;
        zip_fclose(f);
        // A read that fails or comes up short would leave part of the uninitialized buffer
        // unfilled, so anything but the declared size is an error.
        if (got != zip_int64_t(st.size)) {
            ok = false;
            break;
        }
        m_parts.append({name, data});
    }
    // The archive was opened for reading, so it is dropped with zip_discard(); there is nothing to
    // write back. Every way out of the loop passes here.
    zip_discard(z);
    if (!ok) {
        m_parts.clear();
        m_error = QStringLiteral("Die Datei %1 ist kein lesbares Word-Dokument im Format .docx.").arg(path);
        return false;
    }
    return true;
}

// Builds a new archive from the list, in list order. It is const because only the mutable error
// text changes, and that also keeps the part buffers in place while libzip points at them.
bool Package::save(const QString& path) const
{
    int err = 0;
    zip_t* z = zip_open(zipPath(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        m_error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path);
        return false;
    }
    bool ok = true;
    for (const auto& [name, data] : m_parts) {
        // libzip reads the buffer at zip_close, so it must outlive the loop: the list holds it.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        // Once zip_file_add() succeeds, the archive owns the source; if it fails, the source still
        // belongs to this code and must be freed here.
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            ok = false;
            break;
        }
    }
    // After a failed zip_close the handle is still open and must be discarded as well.
    if (!ok || zip_close(z) != 0) {
        zip_discard(z);
        m_error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden, möglicherweise ist sie bereits geöffnet.").arg(path);
        return false;
    }
    return true;
}

// Adds one condition to load(): the main document part must exist. Any other readable zip is
// emptied again, so a caller sees the same state after either kind of failure.
bool Package::loadDocument(const QString& path)
{
    if (!load(path))
        return false;
    if (has(QStringLiteral("word/document.xml")))
        return true;
    m_parts.clear();
    m_error = QStringLiteral("Die Datei %1 ist kein Word-Dokument im Format .docx.").arg(path);
    return false;
}

bool Package::has(const QString& name) const
{
    for (const auto& p : m_parts)
        if (p.first == name)
            return true;
    return false;
}

// A missing part and an empty one both come back as an empty array; has() tells them apart.
QByteArray Package::part(const QString& name) const
{
    for (const auto& p : m_parts)
        if (p.first == name)
            return p.second;
    return {};
}

// Replaces the data at its present position or appends a new part at the end, so an edit keeps the
// stored order.
void Package::setPart(const QString& name, const QByteArray& data)
{
    for (auto& p : m_parts)
        if (p.first == name) {
            p.second = data;
            return;
        }
    m_parts.append({name, data});
}

void Package::removePart(const QString& name)
{
    m_parts.removeIf([&](const QPair<QString, QByteArray>& p) { return p.first == name; });
}

QStringList Package::names() const
{
    QStringList l;
    for (const auto& p : m_parts)
        l << p.first;
    return l;
}

// The main document comes first and is listed without looking whether it exists. The pattern takes
// "word/header.xml" and "word/footer12.xml", but not a name in a deeper folder.
QStringList Package::textParts() const
{
    static const QRegularExpression re(QStringLiteral("^word/(header|footer)\\d*\\.xml$"));
    QStringList l{QStringLiteral("word/document.xml")};
    for (const auto& p : m_parts)
        if (re.match(p.first).hasMatch())
            l << p.first;
    return l;
}

// Writes the three parts a minimal document needs: the content types, the relationship that leads
// to the main part, and that part itself. bodyXml is inserted as it stands, so it must already be
// well-formed and escaped, as paragraph() returns it.
Package newDocument(const QString& bodyXml)
{
    Package p;
    p.setPart(QStringLiteral("[Content_Types].xml"),
              QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                "<Override PartName=\"/word/document.xml\" ContentType=\"")
                  + kMainType.toUtf8() + QByteArrayLiteral("\"/></Types>"));
    p.setPart(QStringLiteral("_rels/.rels"),
              QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                "Target=\"word/document.xml\"/></Relationships>"));
    // The section properties close the body, where findBody() looks for them. Page sizes are in
    // twentieths of a point, so 11906 by 16838 is A4 upright.
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>")
        + bodyXml
        + QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                         "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
                         "</w:sectPr></w:body></w:document>");
    p.setPart(QStringLiteral("word/document.xml"), doc.toUtf8());
    return p;
}

QString paragraph(const QString& text) { return QStringLiteral("<w:p>") + valueRun(text) + QStringLiteral("</w:p>"); }

QString xmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        // Characters beyond 0xFFFF come as two units. They are copied together, and the extra step
        // of i keeps the second half from being met alone and dropped.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                out += QChar(s[i]);
                out += QChar(s[i + 1]);
                ++i;
            }
            continue;  // a lone surrogate is no character
        }
        if (QChar::isLowSurrogate(c) || !allowedInXml(c))
            continue;
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += QChar(char16_t(c));
        }
    }
    return out;
}

// The first loop is a shortcut that returns ordinary text without a copy. Any surrogate leads to
// the slower way, since a pair can be judged only as one code point.
QString xmlAllowed(const QString& text)
{
    bool clean = true;
    for (QChar c : text)
        if (c.isSurrogate() || !allowedInXml(c.unicode())) {
            clean = false;
            break;
        }
    if (clean)
        return text;
    QString out;
    const QList<uint> codes = text.toUcs4();
    for (uint c : codes)
        if (allowedInXml(c))
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    return out;
}

QString xmlAllowedPart(const QString& xml)
{
    QString out = xmlAllowed(xml);
    if (!out.contains(QLatin1String("&#")))
        return out;
    static const QRegularExpression ref(QStringLiteral("&#(x[0-9A-Fa-f]{1,8}|[0-9]{1,10});"));
    QString kept;
    qsizetype last = 0;
    auto it = ref.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString n = m.captured(1);
        bool ok = false;
        // Parsed in 64 bits and compared before the cast: 4294967361 is ten digits long and would
        // wrap to 65, the letter A, if it were narrowed first.
        const qulonglong code = n.startsWith(QLatin1Char('x')) ? n.mid(1).toULongLong(&ok, 16) : n.toULongLong(&ok, 10);
        if (ok && code <= 0x10FFFF && allowedInXml(char32_t(code)))
            continue;
        // A forbidden reference is cut by copying the text between the last cut and this one.
        // Allowed references skip this and are carried along with the next piece, still in written
        // form.
        kept += QStringView(out).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
    }
    // A cut ends behind at least one character, so last is 0 only when nothing was removed.
    if (last == 0)
        return out;
    kept += QStringView(out).mid(last);
    return kept;
}

QString xmlDecode(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        const int semi = text.indexOf(QLatin1Char(';'), i);
        // An ampersand with no semicolon within ten characters is taken as plain text. The longest
        // reference needed, such as "&#x10FFFF;", has its semicolon nine places on.
        if (semi < 0 || semi - i > 10) {
            out += text.at(i);
            continue;
        }
        const QStringView e = QStringView(text).mid(i + 1, semi - i - 1);
        if (e == QLatin1String("amp")) out += QLatin1Char('&');
        else if (e == QLatin1String("lt")) out += QLatin1Char('<');
        else if (e == QLatin1String("gt")) out += QLatin1Char('>');
        else if (e == QLatin1String("quot")) out += QLatin1Char('"');
        else if (e == QLatin1String("apos")) out += QLatin1Char('\'');
        else if (e.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = e.startsWith(QLatin1String("#x")) ? e.mid(2).toUInt(&ok, 16) : e.mid(1).toUInt(&ok, 10);
            // A number that is malformed or stands for a forbidden character gives no output,
            // while an unknown named entity is copied as written.
            if (ok && allowedInXml(code))
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            out += QStringView(text).mid(i, semi - i + 1);
        }
        i = semi;
    }
    return out;
}

QString textContent(const QString& value)
{
    QString v = value;
    // Pairs are reduced before single carriage returns. In the other order "\r\n" would become two
    // line feeds and so two breaks.
    v.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\t')))
        return xmlText(v);
    QString out;
    QString piece;
    for (QChar c : v) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            // Closes the text element, puts the break or tab beside it and opens a new one. The
            // result therefore fits only between an opening and a closing w:t, which valueRun()
            // and applyMatches() supply.
            out += xmlText(piece) + QStringLiteral("</w:t>") + (c == QLatin1Char('\n') ? QStringLiteral("<w:br/>") : QStringLiteral("<w:tab/>"))
                + QStringLiteral("<w:t xml:space=\"preserve\">");
            piece.clear();
        } else {
            piece += c;
        }
    }
    return out + xmlText(piece);
}

// rPr is inserted as XML without escaping and stands before the text, because run properties must
// be a run's first child.
QString valueRun(const QString& value, const QString& rPr)
{
    return QStringLiteral("<w:r>") + rPr + QStringLiteral("<w:t xml:space=\"preserve\">") + textContent(value) + QStringLiteral("</w:t></w:r>");
}

// Walks the original string and builds the result in out; xml is replaced only at the end, so all
// positions stay valid during the walk. find() is not called for a paragraph without text.
int replaceInParagraphs(QString& xml, const std::function<QList<Match>(const QString& text)>& find)
{
    int count = 0;
    QString out;
    out.reserve(xml.size());
    int copied = 0;
    int pos = 0;
    while ((pos = findTag(xml, QLatin1String("<w:p"), pos, int(xml.size()))) >= 0) {
        const int open = xml.indexOf(QLatin1Char('>'), pos);
        if (open < 0)
            break;
        if (xml.at(open - 1) == QLatin1Char('/')) {  // an empty paragraph
            pos = open + 1;
            continue;
        }
        const int end = xml.indexOf(QLatin1String("</w:p>"), open);
        if (end < 0)
            break;
        // A paragraph inside a text box: the inner one is handled on its own.
        const int inner = findTag(xml, QLatin1String("<w:p"), open, end);
        // The first closing tag found belongs to the inner paragraph. Cutting from the outer start
        // to it would tear both apart, so the walk goes on from the inner one.
        if (inner >= 0) {
            pos = inner;
            continue;
        }
        const int stop = end + 6;
        const QString p = xml.mid(pos, stop - pos);
        QList<TextNode> nodes = textNodes(p);
        QString joined;
        for (const TextNode& n : nodes)
            joined += n.text;
        const QList<Match> matches = joined.isEmpty() ? QList<Match>() : find(joined);
        if (!matches.isEmpty()) {
            // Everything since the last changed paragraph is copied untouched, then this one is
            // rewritten or left out. For text "  {X} " and an empty replacement for "{X}", both
            // remainders trim to nothing, so the paragraph may go if droppable() agrees.
            out += QStringView(xml).mid(copied, pos - copied);
            count += int(matches.size());
            const bool alone = matches.size() == 1 && matches[0].dropParagraphWhenAlone && matches[0].replacement.isEmpty()
                && joined.left(matches[0].start).trimmed().isEmpty() && joined.mid(matches[0].start + matches[0].length).trimmed().isEmpty();
            if (!(alone && droppable(xml, pos, stop)))
                out += applyMatches(p, nodes, matches);
            copied = stop;
        }
        pos = stop;
    }
    // copied moves only when a paragraph had matches; at 0 the caller's string is left as it is.
    if (copied == 0)
        return count;
    out += QStringView(xml).mid(copied);
    xml = out;
    return count;
}

// Returns positions in documentXml, with end exclusive. If the body tags are missing or out of
// order, both stay -1 and valid() is false.
Body findBody(const QString& documentXml)
{
    Body b;
    const int open = documentXml.indexOf(QLatin1String("<w:body"));
    if (open < 0)
        return b;
    const int start = documentXml.indexOf(QLatin1Char('>'), open);
    const int close = documentXml.lastIndexOf(QLatin1String("</w:body>"));
    if (start < 0 || close < start)
        return b;
    b.start = start + 1;
    b.end = close;
    // The body's own section properties are its last child.
    const int sect = documentXml.lastIndexOf(QLatin1String("<w:sectPr"), close);
    if (sect > b.start) {
        const int lastPara = documentXml.lastIndexOf(QLatin1String("</w:p>"), close);
        const int lastTable = documentXml.lastIndexOf(QLatin1String("</w:tbl>"), close);
        // A section break inside the document sits in a paragraph's properties, so a closing
        // paragraph or table tag follows it. Only a sectPr behind the last of both belongs to the
        // body, and then the content ends where it begins.
        if (sect > lastPara && sect > lastTable) {
            b.sectPr = documentXml.mid(sect, close - sect).trimmed();
            b.end = sect;
        }
    }
    return b;
}

void removeMailMerge(Package& package)
{
    // The match is lazy and crosses line breaks, so it stops at the first closing tag and leaves
    // the settings behind it alone.
    static const QRegularExpression mm(QStringLiteral("<w:mailMerge>.*?</w:mailMerge>|<w:mailMerge/>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QString settings = QStringLiteral("word/settings.xml");
    if (package.has(settings)) {
        QString s = QString::fromUtf8(package.part(settings));
        s.remove(mm);
        package.setPart(settings, s.toUtf8());
    }
    // The relationships to the data source go along with the setting that refers to them. The word
    // boundary keeps the enclosing Relationships element from matching.
    static const QRegularExpression rel(QStringLiteral("<Relationship\\b[^>]*Type=\"[^\"]*/(mailMergeSource|mailMergeHeaderSource)\"[^>]*/>"));
    const QString rels = QStringLiteral("word/_rels/settings.xml.rels");
    if (package.has(rels)) {
        QString s = QString::fromUtf8(package.part(rels));
        s.remove(rel);
        package.setPart(rels, s.toUtf8());
    }
}

void makeDocument(Package& package)
{
    const QString types = QStringLiteral("[Content_Types].xml");
    QString s = QString::fromUtf8(package.part(types));
    // Only the declared type changes. A package that is a document already does not contain the
    // template type and keeps its text.
    s.replace(QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"), kMainType);
    package.setPart(types, s.toUtf8());
}

} // namespace talvika::docx
