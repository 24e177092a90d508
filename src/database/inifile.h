#pragma once
// INI files as Windows writes them: [SECTION] and KEY=VALUE lines, names compared
// without regard to case, everything else of the file kept as it stands.

#include <QString>
#include <QStringList>

namespace talvika {

class IniFile {
public:
    explicit IniFile(const QString& path);
    bool load();  // a missing file is an empty file
    bool save() const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QString path() const { return m_path; }
    QString error() const { return m_error; }

private:
    int findSection(const QString& section) const;
    QString m_path;
    QStringList m_lines;
    mutable QString m_error;
};

// Reads (mode other than 2) or writes (mode 2) one value. Returns the value read or written.
QString handleIni(const QString& section, const QString& key, const QString& file, int mode, const QString& value = {});

} // namespace talvika
