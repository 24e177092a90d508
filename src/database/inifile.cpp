#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace talvika {

IniFile::IniFile(const QString& path) : m_path(path) {}

bool IniFile::load()
{
    m_lines.clear();
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Die Einstellungsdatei %1 kann nicht gelesen werden.").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    m_lines = text.split(QLatin1Char('\n'));
    for (auto& l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

bool IniFile::save() const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Die Einstellungsdatei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    for (const auto& l : m_lines) {
        f.write(l.toUtf8());
        f.write("\r\n");
    }
    if (!f.commit()) {
        m_error = QStringLiteral("Die Einstellungsdatei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    return true;
}

int IniFile::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString l = m_lines[i].trimmed();
        if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))
            && l.mid(1, l.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const int s = findSection(section);
    if (s < 0)
        return fallback;
    for (int i = s + 1; i < m_lines.size(); ++i) {
        const QString l = m_lines[i].trimmed();
        if (l.startsWith(QLatin1Char('[')))
            break;
        if (l.startsWith(QLatin1Char(';')))
            continue;
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1).trimmed();
    }
    return fallback;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + clean;
    int s = findSection(section);
    if (s < 0) {
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    int last = s;
    for (int i = s + 1; i < m_lines.size(); ++i) {
        const QString l = m_lines[i].trimmed();
        if (l.startsWith(QLatin1Char('[')))
            break;
        if (!l.isEmpty())
            last = i;
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && !l.startsWith(QLatin1Char(';')) && l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            m_lines[i] = l.left(eq).trimmed() + QLatin1Char('=') + clean;  // keeps the key's spelling
            return;
        }
    }
    m_lines.insert(last + 1, line);
}

QString handleIni(const QString& section, const QString& key, const QString& file, int mode, const QString& value)
{
    IniFile ini(file);
    ini.load();
    if (mode == 2) {
        ini.setValue(section, key, value);
        ini.save();
        return value;
    }
    return ini.value(section, key, value);
}

} // namespace talvika
