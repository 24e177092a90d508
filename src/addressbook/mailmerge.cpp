#include "mailmerge.h"

#include <QHash>
#include <QRegularExpression>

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

constexpr QChar kMark = QChar(0x1);  // never in XML text, so it cannot clash with the template

Compiled compile(QString xml, const QHash<QString, int>& columns)
{
    QList<MergeField> found;  // in order of their marks
    auto mark = [&](const MergeField& f) {
        found << f;
        return QString(kMark);
    };

    // Simple fields.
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
            out += mark(field);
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

    // Marks of simple fields and cuts of complex ones, merged in document order.
    Compiled c;
    QString lit;
    int pos = 0, simpleIndex = 0;
    auto flushTo = [&](int to) {
        for (int i = pos; i < to; ++i) {
            if (xml.at(i) == kMark) {
                c.literals << lit;
                lit.clear();
                c.fields << found[simpleIndex++];
            } else {
                lit += xml.at(i);
            }
        }
        pos = to;
    };
    lit.reserve(xml.size());
    for (const Cut& cut : cuts) {
        flushTo(cut.from);
        c.literals << lit;
        lit.clear();
        c.fields << cut.field;
        simpleIndex += int(QStringView(xml).mid(cut.from, cut.to - cut.from).count(kMark));
        pos = cut.to;
    }
    flushTo(int(xml.size()));
    c.literals << lit;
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

} // namespace

MergeResult mergeDocument(docx::Package& package, const MergeData& data)
{
    MergeResult r;
    QHash<QString, int> columns;
    for (int i = 0; i < data.columns.size(); ++i)
        columns.insert(data.columns[i].toUpper(), i);
    const QString docName = QStringLiteral("word/document.xml");
    const QString doc = QString::fromUtf8(package.part(docName));
    const docx::Body body = docx::findBody(doc);
    if (!body.valid()) {
        r.error = QStringLiteral("Die Vorlage enthält keinen Dokumenttext.");
        return r;
    }
    const Compiled c = compile(doc.mid(body.start, body.end - body.start), columns);
    r.fields = int(c.fields.size());

    // Pictures need ids of their own in every copy.
    static const QRegularExpression docPr(QStringLiteral("(<wp:docPr\\b[^>]*\\bid=\")(\\d+)\""));
    const bool pictures = doc.contains(QLatin1String("<wp:docPr"));
    const QString sectionBreak = QStringLiteral("<w:p><w:pPr>") + body.sectPr + QStringLiteral("</w:pPr></w:p>");
    QString out;
    out.reserve(doc.size() + qsizetype(data.rows.size()) * (body.end - body.start + 256));
    out += QStringView(doc).left(body.start);
    for (int i = 0; i < data.rows.size(); ++i) {
        if (i > 0)
            out += body.sectPr.isEmpty() ? QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>") : sectionBreak;
        if (!pictures || i == 0) {
            fillCopy(out, c, data.rows[i]);
            continue;
        }
        QString copy;
        fillCopy(copy, c, data.rows[i]);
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
        out += renumbered;
    }
    out += QStringView(doc).mid(body.end);
    package.setPart(docName, out.toUtf8());

    const QStringList first = data.rows.isEmpty() ? QStringList() : data.rows.first();
    for (const QString& part : package.textParts()) {
        if (part == docName)
            continue;
        const Compiled h = compile(QString::fromUtf8(package.part(part)), columns);
        if (h.fields.isEmpty())
            continue;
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
