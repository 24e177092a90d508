/*
 * Announces this process to others that share the data folder, and lists those others, by way of
 * small text files whose modification time is the sign of life. The constructor settles on a file
 * name, and beat() rewrites that file at every timer tick until the destructor removes it. find()
 * reads the same folder from the other side: age decides first, then, for files of this machine,
 * whether the noted process still runs. Both sides must agree on the line format, which kHost and
 * kPid hold.
 */
#include "presence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace talvika {

namespace {

QString userName() { return qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER")); }

// The lines after the first two (who, last beat) name the process: "host=" and "pid=".
constexpr QLatin1StringView kHost("host=");
constexpr QLatin1StringView kPid("pid=");

} // namespace

QString Presence::folderOf(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("anwesend")); }

bool Presence::processRuns(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, not as one process. find() passes 0
    // when a file has no usable pid line.
    if (pid <= 0)
        return false;
    // Signal 0 only asks; EPERM means the process runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

Presence::Presence(const QString& dataFolder, QObject* parent) : QObject(parent)
{
    const QString folder = folderOf(dataFolder);
    // Without the folder m_file stays empty: isValid() is false, no timer starts and the
    // destructor has nothing to remove.
    if (!QDir().mkpath(folder))
        return;
    QString host = QSysInfo::machineHostName();
    // Only the file name is cleaned ("pc.local" becomes "pc_local"); beat() writes the real host
    // name, which find() compares.
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    m_file = QDir(folder).filePath(QStringLiteral("%1_%2_%3.txt")
                                       .arg(host.isEmpty() ? QStringLiteral("pc") : host)
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QRandomGenerator::global()->generate() % 100000));
    // The timer's first tick comes only after kBeatMs, so the file is written once right away.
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
    const QString host = QSysInfo::machineHostName();
    const QString user = userName();
    const QString who = user.isEmpty() ? host : QStringLiteral("%1 (%2)").arg(host, user);
    f.write(QStringLiteral("%1\n%2\n%3%4\n%5%6\n")
                .arg(who, QDateTime::currentDateTime().toString(Qt::ISODate), kHost, host, kPid)
                .arg(QCoreApplication::applicationPid())
                .toUtf8());
}

QList<Presence::Other> Presence::find(const QString& dataFolder, const QString& ownFile, const QDateTime& nowIn)
{
    const QDateTime now = nowIn.isValid() ? nowIn : QDateTime::currentDateTime();
    const QString thisHost = QSysInfo::machineHostName();
    QList<Other> l;
    const QFileInfo own(ownFile);
    for (const QFileInfo& fi : QDir(folderOf(dataFolder)).entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
        if (!ownFile.isEmpty() && fi == own)
            continue;
        // A file aged exactly kStaleMs still counts, and so does one dated in the future, whose
        // age is negative.
        if (fi.lastModified().msecsTo(now) > kStaleMs)
            continue;
        Other o;
        // The file's name stands in when the file cannot be read or its first line is empty. Such
        // an unreadable file still counts as a running program.
        o.who = fi.completeBaseName();
        o.lastBeat = fi.lastModified();
        QString host;
        qint64 pid = 0;
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            if (!lines.value(0).trimmed().isEmpty())
                o.who = lines.value(0).trimmed();
            for (const QString& line : lines) {
                if (line.startsWith(kHost))
                    host = line.mid(kHost.size()).trimmed();
                else if (line.startsWith(kPid))
                    pid = line.mid(kPid.size()).trimmed().toLongLong();
            }
        }
        o.thisComputer = !host.isEmpty() && host.compare(thisHost, Qt::CaseInsensitive) == 0;
        // A program of this computer that no longer runs cannot beat again.
        if (o.thisComputer && !processRuns(pid))
            continue;
        l << o;
    }
    return l;
}

} // namespace talvika
