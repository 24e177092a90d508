#include "sheetexport.h"
#include "cursor.h"
#include "docx.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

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

SheetResult writeSheet(const Cursor& cursor, const QString& path, const QString& tmpDir, const QString& name)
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
    const QList<FieldDef>& fields = cursor.fields();
    QList<lxw_format*> numberFormats;
    for (const FieldDef& f : fields) {
        lxw_format* nf = nullptr;
        if (f.type == FieldType::Numeric && f.decimals > 0) {
            nf = workbook_add_format(wb);
            format_set_num_format(nf, (QStringLiteral("0.") + QString(f.decimals, QLatin1Char('0'))).toUtf8().constData());
        }
        numberFormats << nf;
    }
    bool ok = ws != nullptr;
    for (int c = 0; ok && c < fields.size(); ++c)
        ok = worksheet_write_string(ws, 0, lxw_col_t(c), cellText(fields[c].name).constData(), nullptr) == LXW_NO_ERROR;
    const int rows = cursor.rowCount();
    const QDate epoch(1899, 12, 30);
    for (int row = 0; ok && row < rows; ++row) {
        const lxw_row_t xr = lxw_row_t(row + 1);
        for (int c = 0; c < fields.size(); ++c) {
            const FieldDef& f = fields[c];
            const QVariant v = cursor.valueAt(row, c);
            const lxw_col_t xc = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            switch (f.type) {
            case FieldType::Integer:
                if (codeField(f))
                    e = worksheet_write_string(ws, xr, xc, QByteArray::number(v.toLongLong()).constData(), textFormat);
                else
                    e = worksheet_write_number(ws, xr, xc, v.toDouble(), nullptr);
                break;
            case FieldType::Numeric:
                e = worksheet_write_number(ws, xr, xc, v.toDouble(), numberFormats[c]);
                break;
            case FieldType::Date:
                if (v.toDate().isValid())
                    e = worksheet_write_number(ws, xr, xc, double(epoch.daysTo(v.toDate())), dateFormat);
                break;
            case FieldType::Logical:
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
                e = worksheet_write_string(ws, xr, xc, cellText(s).constData(), textFormat);
                break;
            }
            }
            if (e != LXW_NO_ERROR) {
                ok = false;
                break;
            }
        }
    }
    const lxw_error closed = workbook_close(wb);
    if (!ok || closed != LXW_NO_ERROR) {
        r.error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path);
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace talvika
