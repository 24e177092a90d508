#pragma once
// The 100,000 customers the benchmarks work on: the same rows on every run, so that
// figures from different runs compare; German names with umlauts and ß.

#include "database.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace talvika::bench {

constexpr int kRows = 100000;

inline const QStringList kFields = {
    QStringLiteral("RECNO"), QStringLiteral("KV_KNUEPF"), QStringLiteral("NACHNAME"), QStringLiteral("VORNAME"),
    QStringLiteral("NAMEFIRMA"), QStringLiteral("STRASSE"), QStringLiteral("PLZ_ORT"), QStringLiteral("ORT"),
    QStringLiteral("TEL"), QStringLiteral("FAX"), QStringLiteral("MOBIL"), QStringLiteral("GEBURTSTAG")};


inline QList<QVariantList> makeCustomerRows()
{
    static const std::array lastNames = {
        u"Müller", u"Schmidt", u"Schneider", u"Fischer", u"Weber", u"Meyer", u"Wagner", u"Becker",
        u"Schulz", u"Hoffmann", u"Schäfer", u"Koch", u"Bauer", u"Richter", u"Klein", u"Wolf",
        u"Schröder", u"Neumann", u"Schwarz", u"Zimmermann", u"Braun", u"Krüger", u"Hofmann", u"Hartmann",
        u"Lange", u"Schmitt", u"Werner", u"Weiß", u"Groß", u"Köhler", u"Jäger", u"Böhm", u"Brandt", u"Möller"};
    static const std::array firstNames = {
        u"Anna", u"Jürgen", u"Jörg", u"Björn", u"Käthe", u"Günter", u"Maria", u"Peter", u"Sören",
        u"Hans", u"Ursula", u"Klaus", u"Renée", u"Thomas", u"Gisela", u"Jens", u"Helga", u"Michael"};
    static const std::array streets = {
        u"Hauptstraße", u"Schulstraße", u"Gartenweg", u"Bahnhofstraße", u"Am Mühlbach", u"Lindenallee",
        u"Große Straße", u"Kirchplatz", u"Bergstraße", u"Rosenweg"};
    static const std::array towns = {
        u"München", u"Köln", u"Düsseldorf", u"Nürnberg", u"Göttingen", u"Lübeck", u"Würzburg",
        u"Saarbrücken", u"Gießen", u"Osnabrück", u"Fürth", u"Neuß"};
    std::mt19937 rng(20240501);
    auto pick = [&rng](const auto& list) {
        return QString::fromUtf16(list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(rng)]);
    };
    std::uniform_int_distribution<int> number(1, 199), plz(1067, 99998), tel(100000, 9999999), day(0, 25000);
    const QDate epoch(1930, 1, 1);
    QList<QVariantList> out;
    out.reserve(kRows);
    for (int i = 1; i <= kRows; ++i) {
        const QString last = pick(lastNames);
        const QString first = pick(firstNames);
        const QString town = pick(towns);
        // Every fifth customer is a firm, so the name column is not just the other two.
        const QString shown = i % 5 == 0 ? QStringLiteral("Elektro %1 GmbH").arg(last) : last + QStringLiteral(", ") + first;
        const QString area = QString::number(number(rng) + 200);
        out.append(QVariantList{i, i, last, first, shown,
                                QString(pick(streets) + QLatin1Char(' ') + QString::number(number(rng))),
                                QStringLiteral("%1").arg(plz(rng), 5, 10, QLatin1Char('0')), town,
                                QStringLiteral("0%1/%2").arg(area).arg(tel(rng)),
                                QStringLiteral("0%1/%2").arg(area).arg(tel(rng)),
                                QStringLiteral("01%1/%2").arg(number(rng) % 80 + 510).arg(tel(rng)),
                                epoch.addDays(day(rng))});
    }
    return out;
}


inline const QList<QVariantList>& customerRows()
{
    static const QList<QVariantList> rows = [] {
        return makeCustomerRows();
    }();
    return rows;
}

// Appends the first count customers to KV in one go; the error, or empty.
inline QString appendCustomers(Database& db, int count = kRows)
{
    BulkAppender appender(db, *tableDef(QStringLiteral("KV")), kFields);
    if (!appender.isValid())
        return appender.error();
    for (const auto& row : customerRows().mid(0, count))
        if (!appender.append(row))
            return appender.error();
    return appender.commit() ? QString() : appender.error();
}

// A benchmark cannot go on without its fixture.
[[noreturn]] inline void fail(const char* program, const QString& what)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(what));
    std::exit(1);
}

inline void fillCustomers(const char* program, Database& db, int count = kRows)
{
    const QString error = appendCustomers(db, count);
    if (!error.isEmpty())
        fail(program, error);
}

} // namespace talvika::bench
