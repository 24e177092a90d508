#include "vcard.h"

#include "codepages.h"

#include <QByteArrayView>
#include <QStringView>

#include <algorithm>
#include <array>

namespace talvika {

namespace {

// Field widths of table KV.
constexpr qsizetype kWidthName = 40;
constexpr qsizetype kWidthFirm = 50;
constexpr qsizetype kWidthPhone = 20;
constexpr qsizetype kWidthMail = 50;
constexpr qsizetype kWidthStreet = 40;
constexpr qsizetype kWidthTown = 40;
constexpr qsizetype kWidthPostcode = 5;

constexpr int kNotPreferred = 1000;  // worse than any PREF=1..100

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sameWord(QByteArrayView a, const char* word)
{
    return a.compare(QByteArrayView(word), Qt::CaseInsensitive) == 0;
}

QByteArrayView unquoted(QByteArrayView v)
{
    v = v.trimmed();
    if (v.startsWith('"'))
        v = v.sliced(1);
    if (v.endsWith('"'))
        v.chop(1);
    return v.trimmed();
}

// ---- Lines -------------------------------------------------------------------------------

// Physical lines; CR, LF and CRLF all end a line.
class LineReader {
public:
    explicit LineReader(QByteArrayView data) : m_data(data) {}

    bool next(QByteArrayView& line)
    {
        const qsizetype n = m_data.size();
        if (m_pos >= n)
            return false;
        const char* p = m_data.data();
        qsizetype i = m_pos;
        while (i < n && p[i] != '\r' && p[i] != '\n')
            ++i;
        line = m_data.sliced(m_pos, i - m_pos);
        if (i < n)
            i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        m_pos = i;
        return true;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// Position of the ':' between name/parameters and value: the first one that is neither
// escaped nor inside a quoted parameter value (vCard 4.0 writes GEO="geo:..." into ADR).
// An unclosed quote falls back to the first ':' at all.
qsizetype valueSeparator(QByteArrayView line)
{
    bool quoted = false;
    char prev = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
        } else if (c == '\\') {
            ++i;
        } else if (c == '"' && (prev == '=' || prev == ',')) {
            quoted = true;
        } else if (c == ':') {
            return i;
        }
        prev = c;
    }
    return line.indexOf(':');
}

// Calls f(part) for each part of s between unquoted `sep`; f returns false to stop.
template <typename F>
void forEachPart(QByteArrayView s, char sep, F&& f)
{
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == sep && !quoted) {
            if (!f(s.sliced(start, i - start)))
                return;
            start = i + 1;
        }
    }
    f(s.sliced(start));
}

enum TypeFlag : unsigned {
    Work = 1,
    Home = 2,
    Voice = 4,
    Cell = 8,
    Fax = 16,
    NotCallable = 32,  // pager, modem and the like: no number for the phone field
};

struct Header {
    QByteArrayView name;  // without group prefix ("item1.")
    unsigned types = 0;
    int pref = kNotPreferred;  // lower is more preferred
    bool quotedPrintable = false;
    QByteArrayView charset;
};

void addType(Header& h, QByteArrayView word)
{
    word = unquoted(word);
    if (sameWord(word, "WORK"))
        h.types |= Work;
    else if (sameWord(word, "HOME"))
        h.types |= Home;
    else if (sameWord(word, "VOICE"))
        h.types |= Voice;
    else if (sameWord(word, "CELL") || sameWord(word, "MOBILE"))
        h.types |= Cell;
    else if (sameWord(word, "FAX"))
        h.types |= Fax;
    else if (sameWord(word, "PAGER") || sameWord(word, "MODEM") || sameWord(word, "BBS") || sameWord(word, "VIDEO")
             || sameWord(word, "TEXTPHONE"))
        h.types |= NotCallable;
    else if (sameWord(word, "PREF"))
        h.pref = std::min(h.pref, 1);
}

// Parameters of both kinds: bare vCard 2.1 words (TEL;WORK;VOICE, QUOTED-PRINTABLE) and
// key=value (TYPE=work,voice, ENCODING=..., CHARSET=..., PREF=1).
Header parseHeader(QByteArrayView head)
{
    Header h;
    bool first = true;
    forEachPart(head, ';', [&](QByteArrayView part) {
        part = part.trimmed();
        if (first) {
            first = false;
            const qsizetype dot = part.lastIndexOf('.');
            h.name = dot >= 0 ? part.sliced(dot + 1) : part;
            return true;
        }
        const qsizetype eq = part.indexOf('=');
        if (eq < 0) {
            if (sameWord(part, "QUOTED-PRINTABLE"))
                h.quotedPrintable = true;
            else
                addType(h, part);
            return true;
        }
        const QByteArrayView key = part.first(eq).trimmed();
        const QByteArrayView value = part.sliced(eq + 1);
        if (sameWord(key, "TYPE")) {
            forEachPart(unquoted(value), ',', [&](QByteArrayView w) {
                addType(h, w);
                return true;
            });
        } else if (sameWord(key, "ENCODING")) {
            if (sameWord(unquoted(value), "QUOTED-PRINTABLE"))
                h.quotedPrintable = true;
        } else if (sameWord(key, "CHARSET")) {
            h.charset = unquoted(value);
        } else if (sameWord(key, "PREF")) {
            bool ok = false;
            const int n = unquoted(value).toInt(&ok);
            h.pref = std::min(h.pref, ok && n >= 1 && n <= 100 ? n : 100);
        }
        return true;
    });
    return h;
}

bool isQuotedPrintableLine(QByteArrayView line)
{
    const qsizetype sep = valueSeparator(line);
    return sep >= 0 && parseHeader(line.first(sep)).quotedPrintable;
}

// Joins physical lines to content lines and calls f(line) for each; f returns false to stop.
// Quoted-printable soft breaks ("=" at the end) join the next line as it is; a line that
// starts with a blank or tab continues the previous one without that blank (RFC 2425/6350).
template <typename F>
void forEachContentLine(QByteArrayView data, F&& f)
{
    LineReader reader(data);
    QByteArrayView phys;
    bool more = reader.next(phys);
    QByteArray line;
    while (more) {
        line.resize(0);
        line.append(phys);
        // vCard 2.1 never folds the parameters, so the first line tells whether it is QP.
        const bool qp = isQuotedPrintableLine(phys);
        qsizetype segment = 0;  // where the last joined physical line starts
        more = reader.next(phys);
        for (;;) {
            if (qp) {
                qsizetype end = line.size();
                while (end > segment && isBlank(line[end - 1]))
                    --end;
                if (end > segment && line[end - 1] == '=') {
                    line.truncate(end - 1);
                    if (!more)
                        break;
                    segment = line.size();
                    line.append(phys);
                    more = reader.next(phys);
                    continue;
                }
            }
            if (more && !phys.isEmpty() && isBlank(phys[0])) {
                segment = line.size();
                line.append(phys.sliced(1));
                more = reader.next(phys);
                continue;
            }
            break;
        }
        if (!f(QByteArrayView(line)))
            return;
    }
}

// ---- Values ------------------------------------------------------------------------------

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A broken escape ("=G1") stays as written, so nothing of the value is lost.
QByteArray decodeQuotedPrintable(QByteArrayView v)
{
    QByteArray out;
    out.reserve(v.size());
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = v[i];
        if (c != '=') {
            out.append(c);
            continue;
        }
        if (i + 2 < n && hexDigit(v[i + 1]) >= 0 && hexDigit(v[i + 2]) >= 0) {
            out.append(char(hexDigit(v[i + 1]) * 16 + hexDigit(v[i + 2])));
            i += 2;
            continue;
        }
        if (i + 1 == n)
            break;  // soft break on the last line of the file
        out.append(c);
    }
    return out;
}

bool isSingleByteCharset(QByteArrayView charset)
{
    for (const char* name : {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1", "LATIN-1", "WINDOWS-1252", "CP1252"})
        if (sameWord(charset, name))
            return true;
    return false;
}

// ISO-8859-1 is read as Windows-1252, as browsers do: programs that label their text Latin-1
// write the Euro sign and the typographic quotes at 0x80-0x9F, never the C1 controls.
// A UTF-8 label on bytes that are not UTF-8 is wrong, so those get Windows-1252 as well.
QString decodeText(QByteArrayView bytes, QByteArrayView charset)
{
    if (!isSingleByteCharset(charset) && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return decodeSingleByte(bytes, 1252);
}

// Calls f(piece) for the pieces of a value with its escapes undone. With `structured` the
// value is split at unescaped ';' and the pieces keep their position, empty ones included;
// f returns false to stop.
template <typename F>
void forEachComponent(QStringView v, bool structured, F&& f)
{
    QString piece;
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = v[i];
        if (c == u'\\' && i + 1 < n) {
            const QChar d = v[++i];
            if (d == u',' || d == u';' || d == u':' || d == u'\\')
                piece.append(d);
            else if (d == u'n' || d == u'N')
                piece.append(u'\n');
            else
                piece.append(c).append(d);  // not an escape: a path or a typo, kept as written
        } else if (structured && c == u';') {
            if (!f(std::move(piece)))
                return;
            piece = QString();
        } else {
            piece.append(c);
        }
    }
    f(std::move(piece));
}

QString unescaped(QStringView v)
{
    QString out;
    forEachComponent(v, false, [&](QString&& piece) {
        out = std::move(piece);
        return true;
    });
    return out;
}

// First `count` pieces of a structured value; missing ones are empty.
template <std::size_t count>
std::array<QString, count> components(QStringView v)
{
    std::array<QString, count> out;
    std::size_t i = 0;
    forEachComponent(v, true, [&](QString&& piece) {
        out[i++] = std::move(piece);
        return i < count;
    });
    return out;
}

// One line for a fixed-width field: line breaks (with the blanks around them) become one
// blank, other control characters a blank; composed Unicode form (macOS writes "u" + "¨");
// trimmed. Long values are cut early so that normalising stays cheap.
QString oneLine(const QString& raw, qsizetype width)
{
    QString out;
    out.reserve(std::min(raw.size(), width * 4 + 16));
    bool lineBreak = false;
    for (const QChar ch : raw) {
        const char16_t u = ch.unicode();
        if (u == u'\r' || u == u'\n') {
            lineBreak = true;
            continue;
        }
        const QChar c = (u < 0x20 || u == 0x7F) ? QChar(u' ') : ch;
        if (lineBreak) {
            if (c.isSpace())
                continue;
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            if (!out.isEmpty())
                out.append(u' ');
            lineBreak = false;
        }
        if (out.isEmpty() && c.isSpace())
            continue;
        out.append(c);
        if (out.size() > width * 4 + 8)
            break;
    }
    return out.normalized(QString::NormalizationForm_C).trimmed();
}

// Cut to the field width without splitting a surrogate pair; the cut loses trailing blanks.
QString cutTo(QString s, qsizetype width)
{
    if (s.size() > width) {
        qsizetype n = width;
        if (n > 0 && s.at(n - 1).isHighSurrogate())
            --n;
        s.truncate(n);
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
    }
    return s;
}

QString fieldValue(const QString& raw, qsizetype width)
{
    return cutTo(oneLine(raw, width), width);
}

// German addresses often carry the old country mark: "D-89073".
QString postcode(const QString& raw)
{
    QString s = oneLine(raw, kWidthPostcode);
    if (s.size() > 2 && (s.startsWith(u"D-", Qt::CaseInsensitive) || s.startsWith(u"D ", Qt::CaseInsensitive))) {
        const QString rest = s.mid(2).trimmed();
        if (!rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); }))
            s = rest;
    }
    return cutTo(s, kWidthPostcode);
}

// ---- Cards -------------------------------------------------------------------------------

// The line chosen for one kind of value within a card: the one marked preferred (PREF,
// TYPE=pref; PREF=1 before PREF=2) wins, then the higher rank, then the later line, as a
// later line sets a field again.
struct Pick {
    bool set = false;
    int rank = 0;
    int pref = kNotPreferred;
    QString a, b, c;

    bool takes(int r, int p) const { return !set || p < pref || (p == pref && r >= rank); }
    void take(int r, int p, QString va, QString vb = {}, QString vc = {})
    {
        set = true;
        rank = r;
        pref = p;
        a = std::move(va);
        b = std::move(vb);
        c = std::move(vc);
    }
};

struct Card {
    Pick name, org, tel, mobil, fax, mail, adr;
};

void readProperty(Card& card, const Header& h, QByteArrayView rawValue)
{
    const QByteArrayView n = h.name;
    const bool isN = sameWord(n, "N"), isOrg = sameWord(n, "ORG"), isAdr = sameWord(n, "ADR"),
               isTel = sameWord(n, "TEL"), isMail = sameWord(n, "EMAIL");
    if (!isN && !isOrg && !isAdr && !isTel && !isMail)
        return;  // PHOTO and the like are not even decoded

    const QString text = h.quotedPrintable ? decodeText(decodeQuotedPrintable(rawValue), h.charset)
                                           : decodeText(rawValue, h.charset);
    if (isN) {
        // family; given; additional; prefix; suffix
        const auto c = components<2>(text);
        QString family = fieldValue(c[0], kWidthName), given = fieldValue(c[1], kWidthName);
        if ((!family.isEmpty() || !given.isEmpty()) && card.name.takes(1, kNotPreferred))
            card.name.take(1, kNotPreferred, std::move(family), std::move(given));
    } else if (isOrg) {
        // organisation; unit; unit ... - empty units (a trailing ";" is common) are left out
        QString joined;
        forEachComponent(text, true, [&](QString&& unit) {
            const QString u = oneLine(unit, kWidthFirm);
            if (!u.isEmpty()) {
                if (!joined.isEmpty())
                    joined.append(u", ");
                joined.append(u);
            }
            return joined.size() <= kWidthFirm;
        });
        QString firm = cutTo(joined, kWidthFirm);
        if (!firm.isEmpty() && card.org.takes(1, kNotPreferred))
            card.org.take(1, kNotPreferred, std::move(firm));
    } else if (isAdr) {
        // post-office box; extended; street; locality; region; postal code; country
        const auto c = components<6>(text);
        QString street = fieldValue(c[2], kWidthStreet), town = fieldValue(c[3], kWidthTown), code = postcode(c[5]);
        if (street.isEmpty() && town.isEmpty() && code.isEmpty())
            return;
        // The firm's address is the one for the customer; a home address only if there is none.
        const int rank = (h.types & Work) || !(h.types & Home) ? 2 : 1;
        if (card.adr.takes(rank, h.pref))
            card.adr.take(rank, h.pref, std::move(street), std::move(town), std::move(code));
    } else if (isTel) {
        QString number = oneLine(unescaped(text), kWidthPhone);
        if (number.startsWith(u"tel:", Qt::CaseInsensitive))  // vCard 4.0 VALUE=uri
            number = number.mid(4).trimmed();
        number = cutTo(number, kWidthPhone);
        if (number.isEmpty())
            return;
        const unsigned t = h.types;
        Pick* pick = nullptr;
        int rank = 1;
        if (t & Cell) {
            pick = &card.mobil;
        } else if (t & Fax) {
            pick = &card.fax;
        } else if (!(t & NotCallable)) {
            pick = &card.tel;
            // Work and home voice numbers alike; an untyped or plain HOME/VOICE one only without them.
            rank = (t & Work) || ((t & Home) && (t & Voice)) ? 2 : 1;
        }
        if (pick && pick->takes(rank, h.pref))
            pick->take(rank, h.pref, std::move(number));
    } else if (isMail) {
        QString mail = fieldValue(unescaped(text), kWidthMail);
        if (!mail.isEmpty() && card.mail.takes(1, h.pref))
            card.mail.take(1, h.pref, std::move(mail));
    }
}

// A later card's value replaces an earlier one, field by field; empty values change nothing.
void mergeCard(const Card& card, QMap<QString, QString>& fields)
{
    const auto put = [&](const char* field, const QString& value) {
        if (!value.isEmpty())
            fields.insert(QString::fromLatin1(field), value);
    };
    put("NACHNAME", card.name.a);
    put("VORNAME", card.name.b);
    put("NAMEFIRMA", card.org.a);
    put("TEL", card.tel.a);
    put("MOBIL", card.mobil.a);
    put("FAX", card.fax.a);
    put("MAIL", card.mail.a);
    put("STRASSE", card.adr.a);
    put("ORT", card.adr.b);
    put("PLZ_ORT", card.adr.c);
}

bool isBlankLine(QByteArrayView line)
{
    return line.trimmed().isEmpty();
}

} // namespace

VCardResult readVCard(const QByteArray& bytes)
{
    static constexpr QByteArrayView kBom("\xEF\xBB\xBF");

    VCardResult result;
    QByteArrayView data(bytes);
    if (data.startsWith(kBom))
        data = data.sliced(kBom.size());

    bool started = false;     // the first line was BEGIN:VCARD
    bool refused = false;
    bool inCard = false;
    bool afterAgent = false;  // vCard 2.1 may nest the agent's card right after "AGENT:"
    qsizetype nested = 0;
    Card card;

    forEachContentLine(data, [&](QByteArrayView line) {
        // Files joined with "copy /b" or cat keep the byte order mark of each part.
        if (line.startsWith(kBom))
            line = line.sliced(kBom.size());
        // Blank lines before BEGIN:VCARD are accepted: some programs write one at the top.
        if (!started && isBlankLine(line))
            return true;
        const qsizetype sep = valueSeparator(line);
        if (sep < 0) {
            if (!started) {
                refused = true;
                return false;
            }
            afterAgent = false;
            return true;  // no content line; base64 data of old writers looks like this
        }
        const Header h = parseHeader(line.first(sep));
        const QByteArrayView value = line.sliced(sep + 1).trimmed();
        const bool begin = sameWord(h.name, "BEGIN") && sameWord(value, "VCARD");
        if (!started) {
            if (!begin) {
                refused = true;
                return false;
            }
            started = true;
            inCard = true;
            return true;
        }
        if (begin) {
            if (nested > 0 || (inCard && afterAgent)) {
                ++nested;
            } else {
                // A card without END:VCARD ends where the next one begins.
                if (inCard)
                    mergeCard(card, result.customer.fields);
                card = Card();
                inCard = true;
            }
        } else if (sameWord(h.name, "END") && sameWord(value, "VCARD")) {
            if (nested > 0) {
                --nested;
            } else if (inCard) {
                mergeCard(card, result.customer.fields);
                card = Card();
                inCard = false;
            }
        } else if (inCard && nested == 0) {
            readProperty(card, h, line.sliced(sep + 1));
        }
        afterAgent = sameWord(h.name, "AGENT") && value.isEmpty();
        return true;
    });

    if (!started || refused) {
        result.message = QStringLiteral("Kein Vistenkartenformat");
        result.customer.fields.clear();
        return result;
    }
    if (inCard)
        mergeCard(card, result.customer.fields);
    result.ok = true;
    return result;
}

} // namespace talvika
