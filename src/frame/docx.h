#pragma once
// Word documents (.docx) without Word: the zip package read and written with libzip, and the
// few edits of WordprocessingML the program needs, done on the XML text of a part.
// Rule for callers: every value goes into a part through xmlText() or valueRuns(), never raw.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace talvika::docx {

// The parts of a package by name, in their stored order.
class Package {
public:
    // Reads every part; false with error() for a file that is no readable zip or too large.
    bool load(const QString& path);
    // As load(), for a package that must be a Word document.
    bool loadDocument(const QString& path);
    // Writes all parts to path (replacing it as a whole, never half-written).
    bool save(const QString& path) const;

    bool has(const QString& name) const;
    QByteArray part(const QString& name) const;
    void setPart(const QString& name, const QByteArray& data);
    void removePart(const QString& name);
    QStringList names() const;
    // The header and footer parts and the main document.
    QStringList textParts() const;
    QString error() const { return m_error; }

private:
    QList<QPair<QString, QByteArray>> m_parts;
    mutable QString m_error;
};

// A new package holding one document part with these body paragraphs (XML of w:p elements).
Package newDocument(const QString& bodyXml);
// A paragraph of one run holding text (line breaks and tabs kept).
QString paragraph(const QString& text);

// Text for element content or an attribute: escaped, characters XML 1.0 forbids dropped.
QString xmlText(const QString& text);
// The text without the characters XML 1.0 forbids (control characters, lone surrogates).
QString xmlAllowed(const QString& text);
// A part's XML without the characters XML 1.0 forbids, raw or written as character references.
QString xmlAllowedPart(const QString& xml);
// Decodes the entities of element content.
QString xmlDecode(const QString& text);
// The content of a w:t element for a value: line breaks and tabs become w:br and w:tab
// between text pieces of the same run.
QString textContent(const QString& value);
// A run with rPr (may be empty) holding a value.
QString valueRun(const QString& value, const QString& rPr = {});

// Find and replace inside paragraphs over their joined run texts, so that a text Word split
// across runs is found. For each paragraph, find() gets its joined text and returns the
// matches (start, length, replacement); removeIfEmpty() may ask to drop the paragraph when
// its text is just the match. Returns the number of replacements.
struct Match {
    int start = 0;
    int length = 0;
    QString replacement;
    bool dropParagraphWhenAlone = false;
};
int replaceInParagraphs(QString& xml, const std::function<QList<Match>(const QString& text)>& find);

// Start and end (exclusive) of the body content before the body's own sectPr, and that sectPr.
struct Body {
    int start = -1;
    int end = -1;
    QString sectPr;
    bool valid() const { return start >= 0 && end >= start; }
};
Body findBody(const QString& documentXml);

// Drops the mail-merge settings of a template (its data source), so the word processor opens
// the result as a plain document.
void removeMailMerge(Package& package);
// A template's package opened as a document (.dotx content type made a document's).
void makeDocument(Package& package);

// The file name for the zip library: the local encoding's bytes, UTF-8 on Windows.
QByteArray zipPath(const QString& path);

} // namespace talvika::docx
