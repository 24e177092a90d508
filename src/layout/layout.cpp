#include "layout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace talvika {

namespace {

struct KindName {
    MemberKind kind;
    const char* name;
};
constexpr KindName kKinds[] = {
    {MemberKind::Lbl, "lbl"},       {MemberKind::Shp, "shp"},       {MemberKind::Shape, "shape"},
    {MemberKind::Line, "line"},     {MemberKind::Txtlbl, "txtlbl"}, {MemberKind::Txt, "txt"},
    {MemberKind::Chklbl, "chklbl"}, {MemberKind::Chk, "chk"},       {MemberKind::Chkmitstring, "chkmitstring"},
    {MemberKind::Cbolbl, "cbolbl"}, {MemberKind::Cbo, "cbo"},       {MemberKind::Edt, "edt"},
    {MemberKind::Opg, "opg"},       {MemberKind::Img, "img"},       {MemberKind::Cmd, "cmd"},
};

struct PickerName {
    PickerRole role;
    const char* name;
};
constexpr PickerName kPickers[] = {
    {PickerRole::Customer, "customer"},   {PickerRole::GridOperator, "gridOperator"},
    {PickerRole::Installer, "installer"}, {PickerRole::InstallerMain, "installerMain"},
    {PickerRole::Landowner, "landowner"},
};

QString quoted(const QString& s) { return QStringLiteral("„") + s + QStringLiteral("“"); }

// Reads typed values of one JSON object and notes every misfit.
class Reader {
public:
    Reader(const QJsonObject& o, QString where, QList<LayoutError>& errors, int r = 0, int c = 0)
        : m_o(o), m_where(std::move(where)), m_errors(errors), m_r(r), m_c(c)
    {
    }

    void error(const QString& message) { m_errors << LayoutError{m_where, message}; }

    void allow(const QStringList& keys)
    {
        for (auto it = m_o.begin(); it != m_o.end(); ++it)
            if (!keys.contains(it.key()))
                error(QStringLiteral("unbekannter Schlüssel ") + quoted(it.key()));
    }

    bool has(const QString& key) const { return m_o.contains(key); }

    QString text(const QString& key, bool required = false, bool expand = false)
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined()) {
            if (required)
                error(quoted(key) + QStringLiteral(" fehlt"));
            return {};
        }
        if (!v.isString()) {
            error(quoted(key) + QStringLiteral(" muss ein Text sein"));
            return {};
        }
        if (!expand || m_r == 0)
            return v.toString();
        const std::optional<QString> e = expandTemplate(v.toString(), m_r, m_c);
        if (!e) {
            error(quoted(key) + QStringLiteral(": Formel nicht lesbar: ") + v.toString());
            return {};
        }
        return *e;
    }

    std::optional<int> integer(const QString& key, int lo, int hi)
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return std::nullopt;
        // The range first: a double beyond int does not convert.
        const double d = v.toDouble();
        if (!v.isDouble() || !(d >= lo && d <= hi) || d != std::floor(d)) {
            error(quoted(key) + QStringLiteral(" muss eine ganze Zahl von %1 bis %2 sein").arg(lo).arg(hi));
            return std::nullopt;
        }
        return static_cast<int>(d);
    }

    std::optional<double> number(const QString& key, double lo, double hi)
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isDouble() || v.toDouble() < lo || v.toDouble() > hi) {
            error(quoted(key) + QStringLiteral(" muss eine Zahl von %1 bis %2 sein").arg(lo).arg(hi));
            return std::nullopt;
        }
        return v.toDouble();
    }

    bool boolean(const QString& key, bool fallback)
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool()) {
            error(quoted(key) + QStringLiteral(" muss true oder false sein"));
            return fallback;
        }
        return v.toBool();
    }

    std::optional<QColor> color(const QString& key)
    {
        if (!has(key))
            return std::nullopt;
        const QString t = text(key);
        static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!rgb.match(t).hasMatch()) {
            error(quoted(key) + QStringLiteral(" muss eine Farbe #RRGGBB sein"));
            return std::nullopt;
        }
        return QColor(t);
    }

    QStringList texts(const QString& key)
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return {};
        QStringList out;
        if (!v.isArray()) {
            error(quoted(key) + QStringLiteral(" muss eine Liste von Texten sein"));
            return out;
        }
        for (const QJsonValue& e : v.toArray()) {
            if (!e.isString()) {
                error(quoted(key) + QStringLiteral(" muss eine Liste von Texten sein"));
                return {};
            }
            out << e.toString();
        }
        return out;
    }

    QList<double> numbers(const QString& key)
    {
        const QJsonValue v = m_o.value(key);
        QList<double> out;
        if (v.isUndefined())
            return out;
        if (!v.isArray()) {
            error(quoted(key) + QStringLiteral(" muss eine Liste von Zahlen sein"));
            return out;
        }
        for (const QJsonValue& e : v.toArray()) {
            if (!e.isDouble()) {
                error(quoted(key) + QStringLiteral(" muss eine Liste von Zahlen sein"));
                return {};
            }
            out << e.toDouble();
        }
        return out;
    }

    const QJsonObject& object() const { return m_o; }

private:
    QJsonObject m_o;
    QString m_where;
    QList<LayoutError>& m_errors;
    int m_r, m_c;
};

const QStringList kMemberKeys = {
    QStringLiteral("name"),       QStringLiteral("kind"),          QStringLiteral("caption"),
    QStringLiteral("bind"),       QStringLiteral("edStatus"),      QStringLiteral("displayOnly"),
    QStringLiteral("group"),      QStringLiteral("values"),        QStringLiteral("displayCount"),
    QStringLiteral("options"),    QStringLiteral("rotation"),      QStringLiteral("wordWrap"),
    QStringLiteral("border"),     QStringLiteral("labelCaption"),  QStringLiteral("labelBackColor"),
    QStringLiteral("fillStyle"),  QStringLiteral("fillColor"),     QStringLiteral("curvature"),
    QStringLiteral("picture"),    QStringLiteral("stretch"),       QStringLiteral("inputMask"),
    QStringLiteral("value"),      QStringLiteral("urlSetting"),    QStringLiteral("picturePosition"),
    QStringLiteral("mirror"),     QStringLiteral("label"),         QStringLiteral("labelWidth"),
    QStringLiteral("fontSize"),   QStringLiteral("bold"),          QStringLiteral("align"),
    QStringLiteral("picker"),     QStringLiteral("tabStop"),       QStringLiteral("twice"),
    QStringLiteral("hook"),       QStringLiteral("note"),          QStringLiteral("at"),
    QStringLiteral("ours"),       QStringLiteral("setting"),
};

// One member; in a block r and c (1-based) expand the templates of name, caption, bind and note.
Member readMember(Reader& in, int r, int c, const std::optional<Placement>& blockAt)
{
    Member m;
    m.name = in.text(QStringLiteral("name"), !r, true);
    const QString kind = in.text(QStringLiteral("kind"), true);
    if (const auto k = kindFromName(kind))
        m.kind = *k;
    else if (!kind.isEmpty())
        in.error(QStringLiteral("unbekannte Art ") + quoted(kind));
    m.caption = in.text(QStringLiteral("caption"), false, true);
    m.binding = in.text(QStringLiteral("bind"), false, true);
    m.edStatus = in.integer(QStringLiteral("edStatus"), -1, 2);
    if (in.boolean(QStringLiteral("displayOnly"), false)) {
        if (m.edStatus && *m.edStatus != -1)
            in.error(QStringLiteral("„displayOnly“ widerspricht „edStatus“"));
        m.edStatus = -1;
    }
    m.group = in.integer(QStringLiteral("group"), 0, 999).value_or(0);
    m.values = in.text(QStringLiteral("values"));
    m.displayCount = in.integer(QStringLiteral("displayCount"), 1, 100).value_or(0);
    m.options = in.texts(QStringLiteral("options"));
    m.rotation = in.integer(QStringLiteral("rotation"), 0, 270).value_or(0);
    if (m.rotation != 0 && m.rotation != 90 && m.rotation != 270)
        in.error(QStringLiteral("„rotation“ muss 0, 90 oder 270 sein"));
    m.wordWrap = in.boolean(QStringLiteral("wordWrap"), false);
    m.border = in.integer(QStringLiteral("border"), 0, 10);
    m.labelCaption = in.text(QStringLiteral("labelCaption"));
    m.labelBackColor = in.color(QStringLiteral("labelBackColor"));
    m.fillStyle = in.integer(QStringLiteral("fillStyle"), 0, 1);
    m.fillColor = in.color(QStringLiteral("fillColor"));
    m.curvature = in.integer(QStringLiteral("curvature"), 0, 99).value_or(0);
    m.picture = in.text(QStringLiteral("picture"));
    m.stretch = in.boolean(QStringLiteral("stretch"), false);
    m.inputMask = in.text(QStringLiteral("inputMask"));
    m.fixedValue = in.text(QStringLiteral("value"));
    m.urlSetting = in.text(QStringLiteral("urlSetting"));
    m.setting = in.text(QStringLiteral("setting"));
    m.picturePosition = in.integer(QStringLiteral("picturePosition"), 0, 13).value_or(0);
    m.mirrorField = in.text(QStringLiteral("mirror"), false, true);
    if (in.has(QStringLiteral("label"))) {
        const QString l = in.text(QStringLiteral("label"));
        if (l == QLatin1String("above"))
            m.labelAbove = true;
        else if (l != QLatin1String("beside"))
            in.error(QStringLiteral("„label“ muss „beside“ oder „above“ sein"));
    }
    m.labelWidth = in.number(QStringLiteral("labelWidth"), 0, kPageWidthMm).value_or(-1);
    m.fontSize = in.number(QStringLiteral("fontSize"), 4, 48).value_or(0);
    m.bold = in.boolean(QStringLiteral("bold"), false);
    if (in.has(QStringLiteral("align"))) {
        const QString a = in.text(QStringLiteral("align"));
        m.align = a == QLatin1String("right") ? 1 : a == QLatin1String("center") ? 2 : 0;
        if (m.align == 0 && a != QLatin1String("left"))
            in.error(QStringLiteral("„align“ muss „left“, „right“ oder „center“ sein"));
    }
    if (in.has(QStringLiteral("picker"))) {
        const QString p = in.text(QStringLiteral("picker"));
        if (const auto role = pickerFromName(p))
            m.picker = *role;
        else
            in.error(QStringLiteral("unbekannte Auswahl ") + quoted(p));
    }
    m.tabStop = in.boolean(QStringLiteral("tabStop"), true);
    m.boundTwice = in.boolean(QStringLiteral("twice"), false);
    m.ours = in.boolean(QStringLiteral("ours"), false);
    m.hook = in.text(QStringLiteral("hook"));
    m.note = in.text(QStringLiteral("note"), false, true);
    if (blockAt) {
        m.at = *blockAt;
        if (in.has(QStringLiteral("at")))
            in.error(QStringLiteral("„at“ steht im Block, nicht im Muster"));
    } else {
        const QList<double> at = in.numbers(QStringLiteral("at"));
        if (at.size() != 5 || !(at[0] >= 1 && at[0] <= 99) || at[0] != std::floor(at[0]))
            in.error(QStringLiteral("„at“ muss [Seite, x, y, Breite, Höhe] in Millimetern sein"));
        else
            m.at = Placement{static_cast<int>(at[0]), QRectF(at[1], at[2], at[3], at[4])};
    }
    return m;
}

// A table block: rows × columns of one member pattern, expanded in its stored place.
void readBlock(const QJsonObject& o, const QString& where, QList<LayoutError>& errors, QList<Member>& out)
{
    Reader in(o, where, errors);
    in.allow({QStringLiteral("rows"), QStringLiteral("cols"), QStringLiteral("order"), QStringLiteral("names"),
              QStringLiteral("group"), QStringLiteral("groupByCol"), QStringLiteral("page"), QStringLiteral("x"),
              QStringLiteral("y"), QStringLiteral("dx"), QStringLiteral("dy"), QStringLiteral("xs"),
              QStringLiteral("ys"), QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("member")});
    const int rows = in.integer(QStringLiteral("rows"), 1, 100).value_or(0);
    const int cols = in.integer(QStringLiteral("cols"), 1, 100).value_or(0);
    if (!rows || !cols) {
        in.error(QStringLiteral("„rows“ und „cols“ fehlen"));
        return;
    }
    const QString order = in.has(QStringLiteral("order")) ? in.text(QStringLiteral("order")) : QStringLiteral("rows");
    if (order != QLatin1String("rows") && order != QLatin1String("cols"))
        in.error(QStringLiteral("„order“ muss „rows“ oder „cols“ sein"));
    const QStringList names = in.texts(QStringLiteral("names"));
    if (!names.isEmpty() && names.size() != rows * cols)
        in.error(QStringLiteral("„names“ hat %1 Namen statt %2").arg(names.size()).arg(rows * cols));
    const QString group = in.text(QStringLiteral("group"));
    const QStringList groupByCol = in.texts(QStringLiteral("groupByCol"));
    if (!groupByCol.isEmpty() && groupByCol.size() != cols)
        in.error(QStringLiteral("„groupByCol“ braucht %1 Formeln").arg(cols));
    const int page = in.integer(QStringLiteral("page"), 1, 99).value_or(1);
    QList<double> xs = in.numbers(QStringLiteral("xs"));
    QList<double> ys = in.numbers(QStringLiteral("ys"));
    const double x = in.number(QStringLiteral("x"), 0, kPageWidthMm).value_or(0);
    const double y = in.number(QStringLiteral("y"), 0, kPageHeightMm).value_or(0);
    const double dx = in.number(QStringLiteral("dx"), 0, kPageWidthMm).value_or(0);
    const double dy = in.number(QStringLiteral("dy"), 0, kPageHeightMm).value_or(0);
    const double w = in.number(QStringLiteral("w"), 0, kPageWidthMm).value_or(0);
    const double h = in.number(QStringLiteral("h"), 0, kPageHeightMm).value_or(0);
    if (xs.isEmpty())
        for (int c = 0; c < cols; ++c)
            xs << x + c * dx;
    if (ys.isEmpty())
        for (int r = 0; r < rows; ++r)
            ys << y + r * dy;
    if (xs.size() != cols || ys.size() != rows) {
        in.error(QStringLiteral("„xs“/„ys“ passen nicht zu „cols“/„rows“"));
        return;
    }
    const QJsonValue pattern = o.value(QStringLiteral("member"));
    if (!pattern.isObject()) {
        in.error(QStringLiteral("„member“ fehlt"));
        return;
    }
    const int outerN = order == QLatin1String("cols") ? cols : rows;
    const int innerN = order == QLatin1String("cols") ? rows : cols;
    int index = 0;
    for (int outer = 1; outer <= outerN; ++outer)
        for (int inner = 1; inner <= innerN; ++inner, ++index) {
            const int r = order == QLatin1String("cols") ? inner : outer;
            const int c = order == QLatin1String("cols") ? outer : inner;
            Reader cell(pattern.toObject(), where + QStringLiteral(" Zeile %1 Spalte %2").arg(r).arg(c), errors, r, c);
            if (index == 0)
                cell.allow(kMemberKeys);
            Member m = readMember(cell, r, c, Placement{page, QRectF(xs[c - 1], ys[r - 1], w, h)});
            if (index < names.size())
                m.name = names[index];
            if (m.name.isEmpty())
                cell.error(QStringLiteral("kein Name: „names“ oder ein Namensmuster fehlt"));
            const QString g = groupByCol.isEmpty() ? group : groupByCol.value(c - 1);
            if (!g.isEmpty()) {
                if (const auto n = evalFormula(g, r, c))
                    m.group = *n;
                else
                    cell.error(QStringLiteral("Gruppenformel nicht lesbar: ") + g);
            }
            out << m;
        }
}

// A tiny recursive-descent reader of integer formulas.
class Formula {
public:
    Formula(const QString& s, int r, int c) : m_s(s), m_r(r), m_c(c) {}
    std::optional<int> run()
    {
        const auto v = sum();
        skipBlanks();
        if (!v || m_pos != m_s.size())
            return std::nullopt;
        return v;
    }

private:
    // Results beyond int are refused, never wrapped.
    static std::optional<int> fit(qint64 v)
    {
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(v);
    }
    void skipBlanks()
    {
        while (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char(' '))
            ++m_pos;
    }
    bool eat(QChar ch)
    {
        skipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == ch) {
            ++m_pos;
            return true;
        }
        return false;
    }
    std::optional<int> sum()
    {
        auto v = product();
        while (v) {
            if (eat(QLatin1Char('+'))) {
                const auto w = product();
                v = w ? fit(qint64(*v) + *w) : std::nullopt;
            } else if (eat(QLatin1Char('-'))) {
                const auto w = product();
                v = w ? fit(qint64(*v) - *w) : std::nullopt;
            } else {
                break;
            }
        }
        return v;
    }
    std::optional<int> product()
    {
        auto v = atom();
        while (v) {
            if (eat(QLatin1Char('*'))) {
                const auto w = atom();
                v = w ? fit(qint64(*v) * *w) : std::nullopt;
            } else if (eat(QLatin1Char('/'))) {
                const auto w = atom();
                v = w && *w != 0 ? fit(qint64(*v) / *w) : std::nullopt;
            } else {
                break;
            }
        }
        return v;
    }
    std::optional<int> atom()
    {
        skipBlanks();
        if (m_pos >= m_s.size())
            return std::nullopt;
        const QChar ch = m_s[m_pos];
        if (ch == QLatin1Char('(')) {
            ++m_pos;
            const auto v = sum();
            return v && eat(QLatin1Char(')')) ? v : std::nullopt;
        }
        if (ch == QLatin1Char('-')) {
            ++m_pos;
            const auto v = atom();
            return v ? fit(-qint64(*v)) : std::nullopt;
        }
        if (ch == QLatin1Char('r') || ch == QLatin1Char('c')) {
            ++m_pos;
            return ch == QLatin1Char('r') ? m_r : m_c;
        }
        int start = m_pos;
        while (m_pos < m_s.size() && m_s[m_pos].isDigit())
            ++m_pos;
        if (start == m_pos || m_pos - start > 6)
            return std::nullopt;
        return m_s.mid(start, m_pos - start).toInt();
    }

    const QString& m_s;
    int m_r, m_c;
    int m_pos = 0;
};

} // namespace

QString kindName(MemberKind k)
{
    for (const auto& e : kKinds)
        if (e.kind == k)
            return QString::fromLatin1(e.name);
    return {};
}

std::optional<MemberKind> kindFromName(const QString& name)
{
    for (const auto& e : kKinds)
        if (name == QLatin1String(e.name))
            return e.kind;
    return std::nullopt;
}

QString pickerName(PickerRole r)
{
    for (const auto& e : kPickers)
        if (e.role == r)
            return QString::fromLatin1(e.name);
    return {};
}

std::optional<PickerRole> pickerFromName(const QString& name)
{
    for (const auto& e : kPickers)
        if (name == QLatin1String(e.name))
            return e.role;
    return std::nullopt;
}

bool Member::isInput() const
{
    switch (kind) {
    case MemberKind::Txtlbl:
    case MemberKind::Txt:
    case MemberKind::Chklbl:
    case MemberKind::Chk:
    case MemberKind::Chkmitstring:
    case MemberKind::Cbolbl:
    case MemberKind::Cbo:
    case MemberKind::Edt:
    case MemberKind::Opg:
        return true;
    default:
        return false;
    }
}

bool mirrorTicked(const QVariant& text)
{
    QString t = text.toString();
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t == QLatin1String(".T.");
}

bool Member::isKonstant() const { return binding.startsWith(QLatin1String("goApp.oKonstant."), Qt::CaseInsensitive); }

QString Member::bindingTable() const
{
    if (isComputed() || binding.startsWith(QLatin1String("goApp."), Qt::CaseInsensitive))
        return {};
    return binding.section(QLatin1Char('.'), 0, 0).toUpper();
}

QString Member::bindingField() const
{
    if (isComputed())
        return {};
    return binding.section(QLatin1Char('.'), -1).toUpper();
}

const Member* Layout::member(const QString& name) const
{
    for (const Member& m : members)
        if (m.name == name)
            return &m;
    return nullptr;
}

QList<const Member*> Layout::tabSequence() const
{
    QList<const Member*> seq;
    for (const Member& m : members)
        if ((m.isInput() && m.edStatus.value_or(1) >= 0) || (m.kind == MemberKind::Cmd && m.tabStop))
            seq << &m;
    if (tabByPlacement) {
        std::stable_sort(seq.begin(), seq.end(), [](const Member* a, const Member* b) {
            if (a->at.page != b->at.page)
                return a->at.page < b->at.page;
            // Top to bottom, then left to right; tops compared to a tenth of a millimetre.
            const qint64 ta = qRound64(a->at.rect.top() * 10), tb = qRound64(b->at.rect.top() * 10);
            if (ta != tb)
                return ta < tb;
            return a->at.rect.left() < b->at.rect.left();
        });
    } else if (!tabOrder.isEmpty()) {
        QList<const Member*> ordered;
        for (const QString& n : tabOrder)
            for (const Member* m : seq)
                if (m->name == n)
                    ordered << m;
        for (const Member* m : seq)
            if (!ordered.contains(m))
                ordered << m;
        seq = ordered;
    }
    return seq;
}

QString LayoutError::text() const { return where.isEmpty() ? message : where + QStringLiteral(": ") + message; }

QString ParseResult::message() const
{
    QStringList lines;
    for (const LayoutError& e : errors)
        lines << e.text();
    return lines.join(QLatin1Char('\n'));
}

ParseResult parseLayout(const QByteArray& json, const QString& fileName)
{
    ParseResult result;
    result.layout.file = fileName;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        result.errors << LayoutError{fileName, QStringLiteral("keine gültige JSON-Datei (Zeichen %1: %2)")
                                                  .arg(pe.offset)
                                                  .arg(pe.errorString())};
        return result;
    }
    Layout& l = result.layout;
    Reader in(doc.object(), fileName, result.errors);
    in.allow({QStringLiteral("format"), QStringLiteral("name"), QStringLiteral("catalogue"), QStringLiteral("formName"),
              QStringLiteral("noResize"), QStringLiteral("record"), QStringLiteral("fmType"), QStringLiteral("header"),
              QStringLiteral("pages"), QStringLiteral("fontSize"), QStringLiteral("tabOrder"),
              QStringLiteral("note"), QStringLiteral("members")});
    if (in.integer(QStringLiteral("format"), 1, 1) != 1)
        in.error(QStringLiteral("„format“ muss 1 sein"));
    l.name = in.text(QStringLiteral("name"), true);
    l.catalogue = in.integer(QStringLiteral("catalogue"), 0, 99).value_or(0);
    l.formName = in.text(QStringLiteral("formName"), true);
    l.noResize = in.boolean(QStringLiteral("noResize"), false);
    l.record.table = in.text(QStringLiteral("record"), true);
    if (l.record.table != QLatin1String("INDI") && l.record.table != QLatin1String("FM"))
        in.error(QStringLiteral("„record“ muss „INDI“ oder „FM“ sein"));
    l.record.fmType = in.integer(QStringLiteral("fmType"), 1, 18).value_or(0);
    if ((l.record.table == QLatin1String("FM")) != (l.record.fmType != 0))
        in.error(QStringLiteral("„fmType“ gehört zu „record“ FM und nur dorthin"));
    l.header = in.text(QStringLiteral("header"));
    l.note = in.text(QStringLiteral("note"));
    l.pages = in.integer(QStringLiteral("pages"), 1, 20).value_or(1);
    l.fontSize = in.number(QStringLiteral("fontSize"), 4, 24).value_or(8.0);
    const QJsonValue tab = doc.object().value(QStringLiteral("tabOrder"));
    if (tab.isString()) {
        if (tab.toString() == QLatin1String("placement"))
            l.tabByPlacement = true;
        else
            in.error(QStringLiteral("„tabOrder“ ist „placement“ oder eine Liste von Namen"));
    } else {
        l.tabOrder = in.texts(QStringLiteral("tabOrder"));
    }
    const QJsonValue members = doc.object().value(QStringLiteral("members"));
    if (!members.isArray()) {
        in.error(QStringLiteral("„members“ fehlt"));
        return result;
    }
    const QJsonArray arr = members.toArray();
    for (int i = 0; i < arr.size(); ++i) {
        const QString where = QStringLiteral("members[%1]").arg(i);
        if (!arr[i].isObject()) {
            result.errors << LayoutError{where, QStringLiteral("muss ein Objekt sein")};
            continue;
        }
        const QJsonObject o = arr[i].toObject();
        if (o.contains(QStringLiteral("block"))) {
            if (o.size() != 1 || !o.value(QStringLiteral("block")).isObject())
                result.errors << LayoutError{where, QStringLiteral("ein Block steht allein: {\"block\": {…}}")};
            else
                readBlock(o.value(QStringLiteral("block")).toObject(), where + QStringLiteral(" (Block)"), result.errors,
                          l.members);
            continue;
        }
        Reader m(o, where + QStringLiteral(" (") + o.value(QStringLiteral("name")).toString() + QLatin1Char(')'),
                 result.errors);
        m.allow(kMemberKeys);
        l.members << readMember(m, 0, 0, std::nullopt);
    }
    return result;
}

ParseResult loadLayoutFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ParseResult r;
        r.layout.file = path;
        r.errors << LayoutError{path, QStringLiteral("Datei nicht lesbar")};
        return r;
    }
    return parseLayout(f.readAll(), path);
}

std::optional<int> evalFormula(const QString& formula, int r, int c) { return Formula(formula, r, c).run(); }

std::optional<QString> expandTemplate(const QString& text, int r, int c)
{
    QString out;
    int pos = 0;
    while (true) {
        const int open = text.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            return std::nullopt;
        out += text.mid(pos, open - pos);
        QString expr = text.mid(open + 1, close - open - 1);
        int pad = 0;
        if (const int colon = expr.indexOf(QLatin1Char(':')); colon >= 0) {
            bool ok = false;
            pad = expr.mid(colon + 1).toInt(&ok);
            if (!ok || pad < 0 || pad > 9)
                return std::nullopt;
            expr = expr.left(colon);
        }
        const auto v = evalFormula(expr, r, c);
        if (!v)
            return std::nullopt;
        out += QString::number(*v).rightJustified(pad, QLatin1Char('0'));
        pos = close + 1;
    }
    out += text.mid(pos);
    return out;
}

} // namespace talvika
