#include "presence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

namespace talvika {

namespace {
QString userName()
{
    const QString u = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    return u.isEmpty() ? QStringLiteral("?") : u;
}
} // namespace

QString Presence::folderOf(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("anwesend")); }

Presence::Presence(const QString& dataFolder, QObject* parent) : QObject(parent)
{
    const QString folder = folderOf(dataFolder);
    if (!QDir().mkpath(folder))
        return;
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    m_file = QDir(folder).filePath(QStringLiteral("%1_%2_%3.txt")
                                       .arg(host.isEmpty() ? QStringLiteral("pc") : host)
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QRandomGenerator::global()->generate() % 100000));
    beat();
    m_timer.setInterval(kBeatMs);
    connect(&m_timer, &QTimer::timeout, this, &Presence::beat);
    m_timer.start();
}

Presence::~Presence()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

void Presence::beat()
{
    QFile f(m_file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(QStringLiteral("%1 (%2)\n%3\n").arg(QSysInfo::machineHostName(), userName(), QDateTime::currentDateTime().toString(Qt::ISODate)).toUtf8());
}

QStringList Presence::others(const QString& dataFolder, const QString& ownFile, const QDateTime& nowIn)
{
    const QDateTime now = nowIn.isValid() ? nowIn : QDateTime::currentDateTime();
    QStringList l;
    const QFileInfo own(ownFile);
    for (const QFileInfo& fi : QDir(folderOf(dataFolder)).entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
        if (!ownFile.isEmpty() && fi == own)
            continue;
        if (fi.lastModified().msecsTo(now) > kStaleMs)
            continue;
        QFile f(fi.filePath());
        QString who = fi.completeBaseName();
        if (f.open(QIODevice::ReadOnly)) {
            const QString first = QString::fromUtf8(f.readLine()).trimmed();
            if (!first.isEmpty())
                who = first;
        }
        l << who;
    }
    return l;
}

} // namespace talvika
