#pragma once
// Reads back what the program wrote into .docx and .xlsx files, with an XML parser of its own
// (not the program's text edits), so a test sees what a word processor or spreadsheet would.

#include "docx.h"

#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

namespace talvika::test {

struct DocxText {
    bool ok = false;          // package read and every part well-formed
    QString error;
    QStringList paragraphs;   // texts of the main document's paragraphs, w:br as "\n"
    int sections = 0;         // sectPr elements in the main document
    QString documentXml;
};

inline bool wellFormed(const QByteArray& xml, QString* error = nullptr)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    if (r.hasError() && error)
        *error = r.errorString();
    return !r.hasError();
}

inline QStringList paragraphsOf(const QByteArray& xml, int* sections = nullptr)
{
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    bool inText = false;
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto n = r.qualifiedName();
            if (n == QLatin1String("w:p") && depth++ == 0)
                current.clear();
            else if (n == QLatin1String("w:t"))
                inText = true;
            else if (n == QLatin1String("w:br"))
                current += QLatin1Char('\n');
            else if (n == QLatin1String("w:tab"))
                current += QLatin1Char('\t');
            else if (n == QLatin1String("w:sectPr") && sections)
                ++*sections;
        } else if (r.isEndElement()) {
            const auto n = r.qualifiedName();
            if (n == QLatin1String("w:t"))
                inText = false;
            else if (n == QLatin1String("w:p") && --depth == 0)
                out << current;
        } else if (r.isCharacters() && inText) {
            current += r.text();
        }
    }
    return out;
}

inline DocxText readDocx(const QString& path)
{
    DocxText d;
    docx::Package p;
    if (!p.loadDocument(path)) {
        d.error = p.error();
        return d;
    }
    for (const QString& name : p.names())
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels")))
            if (!wellFormed(p.part(name), &d.error)) {
                d.error = name + QStringLiteral(": ") + d.error;
                return d;
            }
    d.documentXml = QString::fromUtf8(p.part(QStringLiteral("word/document.xml")));
    d.paragraphs = paragraphsOf(p.part(QStringLiteral("word/document.xml")), &d.sections);
    d.ok = true;
    return d;
}

struct Cell {
    QString type;   // t attribute: "inlineStr", "s", "b", "" (number)
    QString text;   // the string, or the number as written
    int style = 0;
};

struct Sheet {
    bool ok = false;
    QString name;
    QMap<QString, Cell> cells;  // by reference ("A1")
    int rows = 0;
    QString numberFormats;      // xl/styles.xml, for checking date formats
    QMap<int, double> widths;   // column widths by column number (1 = A), where set
    int frozenRows = 0;         // rows frozen at the top
    QList<bool> boldStyles;     // per cell style (the s attribute): its font is bold
    bool bold(const QString& ref) const { return boldStyles.value(cells.value(ref).style); }
};

inline Sheet readXlsx(const QString& path)
{
    Sheet s;
    docx::Package p;
    if (!p.load(path) || !p.has(QStringLiteral("xl/worksheets/sheet1.xml")))
        return s;
    {
        QXmlStreamReader r(p.part(QStringLiteral("xl/workbook.xml")));
        while (!r.atEnd() && s.name.isEmpty()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("sheet"))
                s.name = r.attributes().value(QStringLiteral("name")).toString();
        }
    }
    QStringList shared;
    if (p.has(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader r(p.part(QStringLiteral("xl/sharedStrings.xml")));
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("t"))
                shared << r.readElementText();
        }
    }
    s.numberFormats = QString::fromUtf8(p.part(QStringLiteral("xl/styles.xml")));
    {
        QList<bool> boldFonts;
        QXmlStreamReader r(p.part(QStringLiteral("xl/styles.xml")));
        QString section;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                const auto n = r.name();
                if (n == QLatin1String("fonts") || n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs"))
                    section = n.toString();
                else if (n == QLatin1String("font") && section == QLatin1String("fonts"))
                    boldFonts << false;
                else if (n == QLatin1String("b") && section == QLatin1String("fonts") && !boldFonts.isEmpty())
                    boldFonts.last() = true;
                else if (n == QLatin1String("xf") && section == QLatin1String("cellXfs"))
                    s.boldStyles << boldFonts.value(r.attributes().value(QStringLiteral("fontId")).toInt());
            } else if (r.isEndElement() && r.name() == section) {
                section.clear();
            }
        }
    }
    QXmlStreamReader r(p.part(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    Cell cell;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("row")) {
                ++s.rows;
            } else if (r.name() == QLatin1String("col")) {
                const auto a = r.attributes();
                for (int c = a.value(QStringLiteral("min")).toInt(); c <= a.value(QStringLiteral("max")).toInt(); ++c)
                    s.widths.insert(c, a.value(QStringLiteral("width")).toDouble());
            } else if (r.name() == QLatin1String("pane") && r.attributes().value(QStringLiteral("state")) == QLatin1String("frozen")) {
                s.frozenRows = r.attributes().value(QStringLiteral("ySplit")).toInt();
            } else if (r.name() == QLatin1String("c")) {
                ref = r.attributes().value(QStringLiteral("r")).toString();
                cell = Cell{r.attributes().value(QStringLiteral("t")).toString(), {}, r.attributes().value(QStringLiteral("s")).toInt()};
            } else if (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")) {
                cell.text += r.readElementText();
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
            if (cell.type == QLatin1String("s"))
                cell.text = shared.value(cell.text.toInt());
            s.cells.insert(ref, cell);
        }
    }
    s.ok = !r.hasError();
    return s;
}

} // namespace talvika::test
