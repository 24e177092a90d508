#include "mailmerge.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace talvika {

namespace {

struct MergeField {
    int column = -1;
    QString rPr;
    QString before;  // \b: text before a value that is not empty
    QString after;   // \f: text after it
    QString format;  // \*: Upper, Lower, Caps, FirstCap
};

// Splits a field code into words; quoted words keep their blanks.
QStringList codeWords(const QString& code)
{
    QStringList words;
    QString w;
    bool quoted = false, any = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char('\\') && quoted && i + 1 < code.size()) {
            w += code.at(++i);
        } else if (c.isSpace() && !quoted) {
            if (any || !w.isEmpty())
                words << w;
            w.clear();
            any = false;
        } else {
            w += c;
        }
    }
    if (any || !w.isEmpty())
        words << w;
    return words;
}

// Reads a MERGEFIELD's code into field; false for any other field.
bool parseMergeField(const QString& code, const QHash<QString, int>& columns, MergeField& field)
{
    const QStringList w = codeWords(code);
    if (w.size() < 2 || w[0].compare(QLatin1String("MERGEFIELD"), Qt::CaseInsensitive) != 0)
        return false;
    field.column = columns.value(w[1].toUpper(), -1);
    for (int i = 2; i + 1 < w.size(); ++i) {
        const QString sw = w[i].toLower();
        if (sw == QLatin1String("\\b"))
            field.before = w[++i];
        else if (sw == QLatin1String("\\f"))
            field.after = w[++i];
        else if (sw == QLatin1String("\\*"))
            field.format = w[++i].toLower();
    }
    return true;
}

QString firstRPr(const QString& xml, int from, int to)
{
    const int s = xml.indexOf(QLatin1String("<w:rPr>"), from);
    if (s < 0 || s >= to)
        return {};
    const int e = xml.indexOf(QLatin1String("</w:rPr>"), s);
    if (e < 0 || e >= to)
        return {};
    return xml.mid(s, e + 8 - s);
}

bool isTagAt(const QString& xml, int pos, QLatin1String name)
{
    if (!QStringView(xml).mid(pos).startsWith(name) || pos + name.size() >= xml.size())
        return false;
    const QChar c = xml.at(pos + name.size());
    return c == QLatin1Char('>') || c == QLatin1Char(' ');
}

int runStart(const QString& xml, int pos)
{
    while (pos > 0) {
        pos = xml.lastIndexOf(QLatin1String("<w:r"), pos - 1);
        if (pos < 0)
            return -1;
        if (isTagAt(xml, pos, QLatin1String("<w:r")))
            return pos;
    }
    return -1;
}

// Compiles a part: its text with the merge fields cut out, and the fields in order.
struct Compiled {
    QStringList literals;  // literals.size() == fields.size() + 1
    QList<MergeField> fields;
};

// The part must hold no character XML forbids (docx::xmlAllowedPart): as no word processor
// writes them, they are dropped before any position is taken.
Compiled compile(QString xml, const QHash<QString, int>& columns)
{

    // Simple fields are cut out at once; where each stood is kept as a position in the rest.
    struct Spot {
        int pos;
        MergeField field;
    };
    QList<Spot> spots;
    static const QRegularExpression simple(QStringLiteral("<w:fldSimple\\b([^>]*?)(?:/>|>(.*?)</w:fldSimple>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression instrAttr(QStringLiteral("w:instr=\"([^\"]*)\""));
    {
        QString out;
        int last = 0;
        auto it = simple.globalMatch(xml);
        while (it.hasNext()) {
            const auto m = it.next();
            MergeField field;
            const auto a = instrAttr.match(m.captured(1));
            if (!a.hasMatch() || !parseMergeField(docx::xmlDecode(a.captured(1)), columns, field))
                continue;
            field.rPr = firstRPr(m.captured(2), 0, int(m.captured(2).size()));
            out += QStringView(xml).mid(last, m.capturedStart() - last);
            spots << Spot{int(out.size()), field};
            last = int(m.capturedEnd());
        }
        if (last > 0) {
            out += QStringView(xml).mid(last);
            xml = out;
        }
    }

    // Complex fields: begin, the code (maybe over several runs), separate, the shown result, end.
    static const QRegularExpression token(
        QStringLiteral("<w:fldChar\\b[^>]*w:fldCharType=\"(begin|separate|end)\"[^>]*>|<w:instrText\\b[^>]*>(.*?)</w:instrText>"),
        QRegularExpression::DotMatchesEverythingOption);
    struct Open {
        int begin;
        int separate = -1;
        QString code;
        bool nested = false;
    };
    struct Cut {
        int from, to;
        MergeField field;
    };
    QList<Open> stack;
    QList<Cut> cuts;
    auto it = token.globalMatch(xml);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString kind = m.captured(1);
        if (kind == QLatin1String("begin")) {
            if (!stack.isEmpty())
                stack.last().nested = true;
            stack.append(Open{int(m.capturedStart())});
        } else if (stack.isEmpty()) {
            continue;
        } else if (kind == QLatin1String("separate")) {
            stack.last().separate = int(m.capturedEnd());
        } else if (kind == QLatin1String("end")) {
            const Open o = stack.takeLast();
            if (o.nested || !stack.isEmpty())
                continue;  // a merge field inside another field's code stays as Word wrote it
            MergeField field;
            if (!parseMergeField(o.code, columns, field))
                continue;
            const int from = runStart(xml, o.begin);
            const int endRun = xml.indexOf(QLatin1String("</w:r>"), int(m.capturedEnd()));
            if (from < 0 || endRun < 0)
                continue;
            const int to = endRun + 6;
            if (QStringView(xml).mid(from, to - from).contains(QLatin1String("</w:p>")))
                continue;  // a field over several paragraphs is left alone
            field.rPr = o.separate >= 0 ? firstRPr(xml, o.separate, to) : QString();
            if (field.rPr.isEmpty())
                field.rPr = firstRPr(xml, from, o.begin);
            cuts << Cut{from, to, field};
        } else {
            if (stack.last().separate < 0)
                stack.last().code += docx::xmlDecode(m.captured(2));
        }
    }

    // Simple fields and complex ones, merged in document order.
    Compiled c;
    int pos = 0;
    qsizetype s = 0;
    auto field = [&](int at, const MergeField& f) {
        c.literals << xml.mid(pos, at - pos);
        c.fields << f;
    };
    for (const Cut& cut : cuts) {
        if (cut.from < pos)
            continue;  // shares a run with the field before it: left as written
        for (; s < spots.size() && spots[s].pos <= cut.from; ++s) {
            field(spots[s].pos, spots[s].field);
            pos = spots[s].pos;
        }
        while (s < spots.size() && spots[s].pos < cut.to)
            ++s;  // inside the shown result of the complex field: goes with it
        field(cut.from, cut.field);
        pos = cut.to;
    }
    for (; s < spots.size(); ++s) {
        field(spots[s].pos, spots[s].field);
        pos = spots[s].pos;
    }
    c.literals << xml.mid(pos);
    return c;
}

QString applyFormat(const QString& v, const QString& format)
{
    if (format == QLatin1String("upper"))
        return v.toUpper();
    if (format == QLatin1String("lower"))
        return v.toLower();
    if (format == QLatin1String("firstcap") && !v.isEmpty())
        return v.left(1).toUpper() + v.mid(1);
    if (format == QLatin1String("caps")) {
        QString s = v;
        bool start = true;
        for (QChar& ch : s) {
            if (start && ch.isLetter())
                ch = ch.toUpper();
            start = ch.isSpace();
        }
        return s;
    }
    return v;
}

void fillCopy(QString& out, const Compiled& c, const QStringList& row)
{
    for (int i = 0; i < c.fields.size(); ++i) {
        out += c.literals[i];
        const MergeField& f = c.fields[i];
        QString v = f.column >= 0 ? row.value(f.column) : QString();
        if (!v.isEmpty())
            v = f.before + applyFormat(v, f.format) + f.after;
        out += docx::valueRun(v, f.rPr);
    }
    out += c.literals.last();
}


// Copies of the header and footer parts that hold merge fields, one set per addressee after
// the first, so that each section shows its own addressee's header and footer.
class SectionParts {
public:
    SectionParts(docx::Package& package, const QHash<QString, int>& columns, const MergeData& data)
    {
        const QString relsName = QStringLiteral("word/_rels/document.xml.rels");
        QString rels = QString::fromUtf8(package.part(relsName));
        static const QRegularExpression rel(QStringLiteral("<Relationship\\b[^>]*>"));
        static const QRegularExpression attr(QStringLiteral("\\b(Id|Type|Target)=\"([^\"]*)\""));
        struct Part {
            QString id, target;
            Compiled compiled;
        };
        QList<Part> parts;
        QSet<QString> ids;  // the relationships' ids, the template's and the copies'
        for (auto it = rel.globalMatch(rels); it.hasNext();) {
            const QString element = it.next().captured();
            QHash<QString, QString> a;
            for (auto at = attr.globalMatch(element); at.hasNext();) {
                const auto m = at.next();
                a.insert(m.captured(1), m.captured(2));
            }
            ids.insert(a.value(QStringLiteral("Id")));
            if (!a.value(QStringLiteral("Type")).endsWith(QLatin1String("/header")) && !a.value(QStringLiteral("Type")).endsWith(QLatin1String("/footer")))
                continue;
            const QString target = a.value(QStringLiteral("Target"));
            if (target.contains(QLatin1Char('/')) || !package.has(QStringLiteral("word/") + target))
                continue;  // only parts beside the document, as word processors write them
            const QString xml = docx::xmlAllowedPart(QString::fromUtf8(package.part(QStringLiteral("word/") + target)));
            Compiled c = compile(xml, columns);
            if (!c.fields.isEmpty())
                parts << Part{a.value(QStringLiteral("Id")), target, c};
        }
        const QString typesName = QStringLiteral("[Content_Types].xml");
        QString types = QString::fromUtf8(package.part(typesName));
        // The copies' entries, put in once at the end: one insertion per addressee would move
        // both texts again for every addressee.
        QString addedRels, addedTypes;
        const QStringList first = data.rows.isEmpty() ? QStringList() : data.rows.first();
        m_ids.resize(std::max<qsizetype>(1, data.rows.size()));
        for (const Part& part : parts) {
            auto fill = [&](const QStringList& row) {
                QString filled;
                fillCopy(filled, part.compiled, row);
                return filled.toUtf8();
            };
            package.setPart(QStringLiteral("word/") + part.target, fill(first));
            m_done << QStringLiteral("word/") + part.target;
            const QString base = part.target.chopped(4);  // without ".xml"
            const QRegularExpression own(QStringLiteral("<Override\\b[^>]*PartName=\"/word/%1\"[^>]*/>").arg(QRegularExpression::escape(part.target)));
            const QString typeEntry = own.match(types).captured();
            const QString partRels = QStringLiteral("word/_rels/") + part.target + QStringLiteral(".rels");
            for (int i = 1; i < data.rows.size(); ++i) {
                // Names and ids of their own, even where the template happens to use such a name.
                QString suffix = QLatin1Char('_') + QString::number(i + 1);
                while (package.has(QStringLiteral("word/") + base + suffix + QStringLiteral(".xml"))
                       || ids.contains(part.id + suffix))
                    suffix += QLatin1Char('_');
                const QString target = base + suffix + QStringLiteral(".xml");
                const QString id = part.id + suffix;
                ids.insert(id);
                package.setPart(QStringLiteral("word/") + target, fill(data.rows[i]));
                m_done << QStringLiteral("word/") + target;
                if (package.has(partRels))
                    package.setPart(QStringLiteral("word/_rels/") + target + QStringLiteral(".rels"), package.part(partRels));
                addedRels += QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" Target=\"%3\"/>")
                                 .arg(id, base.startsWith(QLatin1String("footer")) ? QStringLiteral("footer") : QStringLiteral("header"), target);
                if (!typeEntry.isEmpty())
                    addedTypes += QString(typeEntry).replace(QLatin1String("/word/") + part.target, QLatin1String("/word/") + target);
                m_ids[i].insert(part.id, id);
            }
        }
        if (!parts.isEmpty() && data.rows.size() > 1) {
            rels.replace(QLatin1String("</Relationships>"), addedRels + QLatin1String("</Relationships>"));
            types.replace(QLatin1String("</Types>"), addedTypes + QLatin1String("</Types>"));
            package.setPart(relsName, rels.toUtf8());
            package.setPart(typesName, types.toUtf8());
        }
    }

    // The XML of one addressee's section with its own header and footer references.
    QString forRow(int row, const QString& xml) const
    {
        if (row <= 0 || row >= m_ids.size() || m_ids[row].isEmpty())
            return xml;
        static const QRegularExpression ref(QStringLiteral("(<w:(?:header|footer)Reference\\b[^>]*?:id=\")([^\"]*)\""));
        QString out;
        qsizetype last = 0;
        for (auto it = ref.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            out += QStringView(xml).mid(last, m.capturedStart(2) - last);
            out += m_ids[row].value(m.captured(2), m.captured(2));
            last = m.capturedEnd(2);
        }
        out += QStringView(xml).mid(last);
        return out;
    }
    // The parts filled here.
    const QSet<QString>& done() const { return m_done; }

private:
    QList<QHash<QString, QString>> m_ids;  // per row: id of the template's part -> id of the row's copy
    QSet<QString> m_done;
};

} // namespace

MergeResult mergeDocument(docx::Package& package, const MergeData& data)
{
    MergeResult r;
    QHash<QString, int> columns;
    for (int i = 0; i < data.columns.size(); ++i)
        columns.insert(data.columns[i].toUpper(), i);
    const QString docName = QStringLiteral("word/document.xml");
    const QString doc = docx::xmlAllowedPart(QString::fromUtf8(package.part(docName)));
    const docx::Body body = docx::findBody(doc);
    if (!body.valid()) {
        r.error = QStringLiteral("Die Vorlage enthält keinen Dokumenttext.");
        return r;
    }
    const Compiled c = compile(doc.mid(body.start, body.end - body.start), columns);
    r.fields = int(c.fields.size());
    const SectionParts sections(package, columns, data);

    // Pictures need ids of their own in every copy.
    static const QRegularExpression docPr(QStringLiteral("(<wp:docPr\\b[^>]*\\bid=\")(\\d+)\""));
    const bool pictures = doc.contains(QLatin1String("<wp:docPr"));
    const QString sectionBreak = body.sectPr.isEmpty() ? QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>")
                                                       : QStringLiteral("<w:p><w:pPr>") + body.sectPr + QStringLiteral("</w:pPr></w:p>");
    const int rows = int(data.rows.size());
    QString out;
    out.reserve(doc.size() + qsizetype(rows) * (body.end - body.start + 256));
    out += QStringView(doc).left(body.start);
    for (int i = 0; i < rows; ++i) {
        QString copy;
        fillCopy(copy, c, data.rows[i]);
        if (i + 1 < rows)
            copy += sectionBreak;  // ends this addressee's section
        if (pictures && i > 0) {
            QString renumbered;
            qsizetype last = 0;
            auto it = docPr.globalMatch(copy);
            while (it.hasNext()) {
                const auto m = it.next();
                renumbered += QStringView(copy).mid(last, m.capturedStart(2) - last);
                renumbered += QString::number(m.captured(2).toLongLong() + qint64(i) * 100000);
                last = m.capturedEnd(2);
            }
            renumbered += QStringView(copy).mid(last);
            copy = renumbered;
        }
        out += sections.forRow(i, copy);
    }
    out += sections.forRow(rows - 1, doc.mid(body.end));  // the body's own section is the last addressee's
    package.setPart(docName, out.toUtf8());

    // Other header and footer parts (not linked as usual) get the first addressee.
    const QStringList first = data.rows.isEmpty() ? QStringList() : data.rows.first();
    for (const QString& part : package.textParts()) {
        if (part == docName || sections.done().contains(part))
            continue;
        const QString xml = QString::fromUtf8(package.part(part));
        const QString clean = docx::xmlAllowedPart(xml);
        const Compiled h = compile(clean, columns);
        if (h.fields.isEmpty()) {
            if (clean != xml)
                package.setPart(part, clean.toUtf8());
            continue;
        }
        QString filled;
        fillCopy(filled, h, first);
        package.setPart(part, filled.toUtf8());
    }
    docx::removeMailMerge(package);
    docx::makeDocument(package);
    r.ok = true;
    return r;
}

} // namespace talvika
