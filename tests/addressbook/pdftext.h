#pragma once
// A printed PDF read back as text (poppler's pdftotext, layout kept): the whole file, or one page.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace talvika::test {

inline QString pdfText(const QString& pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000))
        return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Whether a printed text shows a value: whole on one line, or wrapped over the lines that
// follow, or (where its box was too small even at the smallest size) its beginning ended
// with the mark "…".
inline bool pdfShowsFrom(const QStringList& lines, const QString& value, int from, int depth)
{
    for (int i = from; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.contains(value))
            return true;
        for (qsizetype n = value.size() - 1; n >= 1; --n) {
            if (!line.contains(value.left(n)))
                continue;
            if (n >= 3 && line.contains(value.left(n) + QStringLiteral("…")))
                return true;
            if (depth > 0 && pdfShowsFrom(lines, value.mid(n).trimmed(), i + 1, depth - 1))
                return true;
        }
        if (from > 0 && i >= from + 3)
            break;  // a wrapped value goes on within a few lines
    }
    return false;
}

inline bool pdfShows(const QString& text, const QString& value)
{
    return pdfShowsFrom(text.split(QLatin1Char('\n')), value, 0, 2);
}

} // namespace talvika::test
