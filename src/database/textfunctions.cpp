#include "textfunctions.h"

#include <algorithm>

#include <QRegularExpression>
#include <sqlite3.h>

namespace talvika {

QString strNoDigit(const QString& street)
{
    static const QRegularExpression number(QStringLiteral("[\\s,]*\\d+\\s*[a-zA-Z]?(\\s*[-/]\\s*\\d+\\s*[a-zA-Z]?)?\\s*$"));
    QString s = street;
    s.remove(number);
    return s.trimmed();
}

QString displayText(const QString& text)
{
    auto dropped = [](QChar c) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t')
            return false;
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    };
    if (std::none_of(text.cbegin(), text.cend(), dropped))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!dropped(c))
            out += c;
    return out;
}

QString upperKeepSharpS(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out += c == QChar(0xDF) ? c : c.toUpper();
    return out;
}

namespace {
void textFunction(sqlite3_context* ctx, sqlite3_value* v, QString (*f)(const QString&))
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!p) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    const QByteArray r = f(QString::fromUtf8(p, sqlite3_value_bytes(v))).toUtf8();
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}
void sqlStrNoDigit(sqlite3_context* ctx, int, sqlite3_value** argv) { textFunction(ctx, argv[0], strNoDigit); }
void sqlUpperDe(sqlite3_context* ctx, int, sqlite3_value** argv) { textFunction(ctx, argv[0], upperKeepSharpS); }
} // namespace

bool registerSqlFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(db, "STRNODIGIT", 1, flags, nullptr, sqlStrNoDigit, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(db, "UPPERDE", 1, flags, nullptr, sqlUpperDe, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace talvika
