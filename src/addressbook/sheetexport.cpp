#include "sheetexport.h"
#include "cursor.h"
#include "docx.h"
#include "sqlite.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>

namespace talvika {

namespace {

// Whole numbers that are codes, not amounts: keys and record numbers.
bool codeField(const FieldDef& f)
{
    const QString n = f.name.toUpper();
    return n == QLatin1String("RECNO") || n.endsWith(QLatin1String("KNUEPF")) || n.endsWith(QLatin1String("_ID"))
        || n.endsWith(QLatin1String("NR"));
}

QByteArray cellText(const QString& s) { return docx::xmlAllowed(s).toUtf8(); }

} // namespace

QString sheetName(const QString& path)
{
    QString name = QFileInfo(path).completeBaseName();
    name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    name = docx::xmlAllowed(name);
    // Excel refuses an apostrophe at either end of a sheet name.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    name = name.left(31);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.trimmed().isEmpty() ? QStringLiteral("Tabelle1") : name;
}

namespace {

class CursorRows : public SheetRows {
public:
    explicit CursorRows(const Cursor& c) : m_c(c) {}
    const QList<FieldDef>& fields() const override { return m_c.fields(); }
    bool next() override { return ++m_row < m_c.rowCount(); }
    QVariant value(int column) const override { return m_c.valueAt(m_row, column); }

private:
    const Cursor& m_c;
    int m_row = -1;
};

class StatementRows : public SheetRows {
public:
    StatementRows(Statement& st, const QList<FieldDef>& fields) : m_st(st), m_fields(fields) {}
    const QList<FieldDef>& fields() const override { return m_fields; }
    bool next() override { return m_st.step(); }
    QVariant value(int column) const override { return m_st.value(column); }
    QString error() const override { return m_st.error(); }

private:
    Statement& m_st;
    const QList<FieldDef>& m_fields;
};

// Column widths in characters: room for the longest value, but no column wider than a
// screen's third, so a memo does not push the rest out of sight.
constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 60;

} // namespace

SheetResult writeSheet(const Cursor& cursor, const QString& path, const QString& tmpDir, const QString& name)
{
    CursorRows rows(cursor);
    return writeSheet(rows, path, tmpDir, name);
}

SheetResult writeSheet(Statement& statement, const QList<FieldDef>& fields, const QString& path, const QString& tmpDir, const QString& name)
{
    StatementRows rows(statement, fields);
    return writeSheet(rows, path, tmpDir, name);
}

SheetResult writeSheet(SheetRows& rows, const QString& path, const QString& tmpDir, const QString& name)
{
    SheetResult r;
    const QByteArray file = docx::zipPath(path);
    const QByteArray tmp = docx::zipPath(tmpDir);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go out in order: memory stays flat for any size
    options.tmpdir = tmpDir.isEmpty() ? nullptr : const_cast<char*>(tmp.constData());
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb) {
        r.error = QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(path);
        return r;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, (name.isEmpty() ? sheetName(path) : name).toUtf8().constData());
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format* textFormat = workbook_add_format(wb);
    format_set_num_format(textFormat, "@");
    lxw_format* headerFormat = workbook_add_format(wb);
    format_set_bold(headerFormat);
    const QList<FieldDef>& fields = rows.fields();
    QList<lxw_format*> numberFormats;
    QList<int> widths;  // longest text per column, in characters
    for (const FieldDef& f : fields) {
        lxw_format* nf = nullptr;
        if (f.type == FieldType::Numeric && f.decimals > 0) {
            nf = workbook_add_format(wb);
            format_set_num_format(nf, (QStringLiteral("0.") + QString(f.decimals, QLatin1Char('0'))).toUtf8().constData());
        }
        numberFormats << nf;
        widths << int(f.name.size()) + 2;  // the header's bold letters and the filter arrow's room
    }
    bool ok = ws != nullptr;
    if (ok)
        worksheet_freeze_panes(ws, 1, 0);
    for (int c = 0; ok && c < fields.size(); ++c)
        ok = worksheet_write_string(ws, 0, lxw_col_t(c), cellText(fields[c].name).constData(), headerFormat) == LXW_NO_ERROR;
    const QDate epoch(1899, 12, 30);
    lxw_row_t xr = 0;
    while (ok && rows.next()) {
        ++xr;
        for (int c = 0; c < fields.size(); ++c) {
            const FieldDef& f = fields[c];
            const QVariant v = rows.value(c);
            const lxw_col_t xc = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            int shown = 0;
            switch (f.type) {
            case FieldType::Integer: {
                const QByteArray n = QByteArray::number(v.toLongLong());
                shown = int(n.size());
                if (codeField(f))
                    e = worksheet_write_string(ws, xr, xc, n.constData(), textFormat);
                else
                    e = worksheet_write_number(ws, xr, xc, v.toDouble(), nullptr);
                break;
            }
            case FieldType::Numeric:
                shown = f.width > 0 ? f.width + 1 : 12;
                e = worksheet_write_number(ws, xr, xc, v.toDouble(), numberFormats[c]);
                break;
            case FieldType::Date: {
                const QDate d = v.toDate();
                if (d.isValid()) {
                    shown = 10;
                    e = worksheet_write_number(ws, xr, xc, double(epoch.daysTo(d)), dateFormat);
                }
                break;
            }
            case FieldType::Logical:
                shown = 6;  // "FALSCH"
                e = worksheet_write_boolean(ws, xr, xc, v.toBool() ? 1 : 0, nullptr);
                break;
            case FieldType::Text:
            case FieldType::Memo: {
                QString s = v.toString();
                if (s.isEmpty())
                    break;
                if (s.size() > kCellLimit) {
                    s = s.left(kCellLimit);
                    if (s.back().isHighSurrogate())
                        s.chop(1);
                    ++r.cutMemos;
                }
                shown = int(std::min<qsizetype>(s.size(), qsizetype(kMaxWidth)));
                e = worksheet_write_string(ws, xr, xc, cellText(s).constData(), textFormat);
                break;
            }
            }
            widths[c] = std::max(widths[c], shown);
            if (e != LXW_NO_ERROR) {
                ok = false;
                break;
            }
        }
    }
    if (ok && !rows.error().isEmpty())
        ok = false;
    // Column widths are kept apart from the streamed rows, so they may come last.
    for (int c = 0; ok && c < fields.size(); ++c)
        ok = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(double(widths[c]) + 1, kMinWidth, kMaxWidth), nullptr)
            == LXW_NO_ERROR;
    const lxw_error closed = workbook_close(wb);
    if (!ok || closed != LXW_NO_ERROR) {
        r.error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path);
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace talvika
