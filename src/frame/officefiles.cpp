/*
 * Runs LibreOffice as a child process and manages the folders and names for office files. office()
 * finds the program, gets this run's folder from privateFolder() and hands both to runner, which
 * waits for the end and turns a failure into German text. privateFolder() holds a lock file beside
 * the folder, and removeStale() tries the same lock name to tell abandoned folders from used ones.
 * Folder and lock live in one static Run, which endRun() empties. documentsRoot and tempRoot, when
 * set, replace the system's folders.
 */
#include "officefiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QUrl>
#include <QRegularExpression>
#include <QStandardPaths>
#include <memory>

namespace talvika {

QString OfficeFiles::documentsRoot;
QString OfficeFiles::tempRoot;

std::function<OfficeFiles::ProgramRun(const QString&, const QStringList&, int)> OfficeFiles::runner =
    [](const QString& program, const QStringList& args, int timeoutMs) {
        ProgramRun r;
        const QString name = QFileInfo(program).fileName();
        QProcess p;
        // Merging the channels brings stderr into readAll() below, so the program's own complaint
        // can follow the error text.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForStarted(10000)) {
            r.error = QStringLiteral("%1 lässt sich nicht starten.").arg(name);
            return r;
        }
        if (!p.waitForFinished(timeoutMs)) {
            // kill() does not wait for the process, so up to five more seconds are given for it to
            // end before p is destroyed. The message shows whole seconds by integer division:
            // 90500 ms reads as 90.
            p.kill();
            p.waitForFinished(5000);
            r.error = QStringLiteral("%1 ist nicht innerhalb von %2 Sekunden fertig geworden und wurde abgebrochen.").arg(name).arg(timeoutMs / 1000);
            return r;
        }
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed().left(400);
        // A crash counts as a failure whatever exit code is reported with it.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            r.error = QStringLiteral("%1 ist mit dem Fehler %2 beendet worden.").arg(name).arg(p.exitCode())
                + (said.isEmpty() ? QString() : QLatin1Char(' ') + said);
            return r;
        }
        r.ok = true;
        return r;
    };

std::function<QString()> OfficeFiles::officeProgram = [] {
    for (const char* name : {"soffice", "libreoffice"})
        if (const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name)); !p.isEmpty())
            return p;
    return QString();
};

OfficeFiles::ProgramRun OfficeFiles::office(const QStringList& args, int timeoutMs)
{
    const QString program = officeProgram();
    if (program.isEmpty())
        return ProgramRun{false, QStringLiteral("LibreOffice ist nicht installiert.")};
    // The first call creates and locks the run's folder; later calls find the same one, so they
    // share one LibreOffice profile.
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return ProgramRun{false, QStringLiteral("Der private Ordner für die Arbeit von LibreOffice kann nicht angelegt werden.")};
    // The option takes a URL, not a path, so the path is encoded: a blank in it becomes %20.
    const QString profile = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("libreoffice"))).toString(QUrl::FullyEncoded);
    return runner(program, QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--norestore")} + args,
                  timeoutMs);
}

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folder of all private run folders: in the user's own cache, never a shared folder.
QString privateBase()
{
    const QString root = OfficeFiles::tempRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                                         : OfficeFiles::tempRoot;
    return QDir(root).filePath(QStringLiteral("talvika-daten"));
}

// Creates path for the owner alone, or takes over an existing folder and resets its permissions.
// Missing parents are made with default permissions; only the last folder is restricted from its
// creation on.
bool makePrivate(const QString& path)
{
    QFileInfo fi(path);
    if (!fi.exists()) {
        if (!QDir().mkpath(fi.absolutePath()) || !QDir().mkdir(path, kOwnerOnly))
            return false;
        // QFileInfo caches what it read before mkdir(); without the refresh isDir() could still
        // answer for the missing folder.
        fi.refresh();
    }
    // A folder someone else put there (a link elsewhere) is not used.
    if (fi.isSymLink() || !fi.isDir())
        return false;
    return QFile::setPermissions(path, kOwnerOnly);
}

// folder is set only while lock is held. Destroying the QLockFile unlocks it, so assigning an
// empty Run is enough to let go.
struct Run {
    QString folder;
    std::unique_ptr<QLockFile> lock;
};
Run& run()
{
    static Run r;
    return r;
}

} // namespace

QString OfficeFiles::documentsFolder()
{
    const QString root = documentsRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : documentsRoot;
    const QString path = QDir(root).filePath(QStringLiteral("Talvika"));
    if (!QDir().mkpath(path))
        return {};
    return path;
}

// With "Brief.docx" present the result is "Brief (2).docx", then "Brief (3).docx". Nothing is
// created or reserved, so a second call before the file is written returns the same path.
QString OfficeFiles::uniquePath(const QString& folder, const QString& base, const QString& ext)
{
    const QDir dir(folder);
    QString path = dir.filePath(base + ext);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext);  // a "%" in a name stays
    return path;
}

QString OfficeFiles::privateFolder()
{
    Run& r = run();
    // The folder is reused only while it still exists and lies below the current base; a changed
    // tempRoot therefore leads to a new one.
    if (!r.folder.isEmpty() && QFileInfo(r.folder).isDir() && r.folder.startsWith(privateBase()))
        return r.folder;
    r = Run{};
    const QString base = privateBase();
    if (!makePrivate(base))
        return {};
    const QString name = QStringLiteral("lauf-%1-%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")))
                             .arg(QCoreApplication::applicationPid());
    const QString folder = QDir(base).filePath(name);
    // The lock lies beside the folder, not in it, so deleting the folder leaves the lock alone. It
    // is taken before the folder is made, so another process's removeStale() cannot find the new
    // folder unlocked.
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);  // only a lock whose program has ended is stale
    if (!lock->tryLock(0) || !makePrivate(folder))
        return {};
    // Stored only after both steps succeeded; after a failure the Run stays empty and the next
    // call tries again.
    r.folder = folder;
    r.lock = std::move(lock);
    return folder;
}

void OfficeFiles::endRun() { run() = Run{}; }

void OfficeFiles::removeStale()
{
    removeLeftovers();
    const QDir base(privateBase());
    if (!base.exists())
        return;
    const QString own = run().folder;
    for (const QFileInfo& fi : base.entryInfoList({QStringLiteral("lauf-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isSymLink() || fi.absoluteFilePath() == own)
            continue;
        // A folder whose program still runs keeps its files: a word processor may hold them.
        QLockFile lock(fi.absoluteFilePath() + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        // Getting the lock shows that no running program holds the folder. It is kept during the
        // deletion and released afterwards.
        if (!lock.tryLock(0))
            continue;
        QDir(fi.absoluteFilePath()).removeRecursively();
        lock.unlock();
    }
}

void OfficeFiles::removeLeftovers()
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-kLeftoverAgeSeconds);
    // Links are left out, and the age limit of 600 seconds spares whatever may still be being
    // written.
    auto old = [&](const QFileInfo& fi) { return !fi.isSymLink() && fi.lastModified() < before; };
    // A letter killed while it was saved leaves the zip writer's scratch file beside it.
    const QString root = documentsRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : documentsRoot;
    // The path is built here rather than through documentsFolder(), which would create the folder.
    const QDir letters(QDir(root).filePath(QStringLiteral("Talvika")));
    // Exactly six letters or digits must follow: "Brief.docx.aB3dE9" matches, "Brief.docx.pdf"
    // does not.
    static const QRegularExpression scratch(QStringLiteral("\\.docx\\.[A-Za-z0-9]{6}$"));
    if (letters.exists())
        for (const QFileInfo& fi : letters.entryInfoList({QStringLiteral("*.docx.*")}, QDir::Files | QDir::Hidden))
            if (scratch.match(fi.fileName()).hasMatch() && old(fi))
                QFile::remove(fi.absoluteFilePath());
    // Map pages of earlier releases, one folder per run in the system's temporary folder.
    const QDir temp(tempRoot.isEmpty() ? QDir::tempPath() : tempRoot);
    // The temporary folder may be shared between users, so only folders with the same owner as the
    // home folder are deleted.
    const uint me = QFileInfo(QDir::homePath()).ownerId();
    for (const QFileInfo& fi : temp.entryInfoList({QStringLiteral("talvika-karte-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (fi.ownerId() == me && old(fi))
            QDir(fi.absoluteFilePath()).removeRecursively();
}

QString OfficeFiles::safeName(const QString& text)
{
    QString s;
    // simplified() turns tabs and line breaks into single blanks before control characters are
    // dropped, so words stay apart. Forbidden characters vanish without a substitute: "5/7"
    // becomes "57".
    for (QChar c : text.simplified()) {
        if (c.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(c))
            continue;
        s += c;
    }
    s = s.trimmed();
    while (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    // Cut before the trailing characters are stripped, because the cut itself can leave a dot or
    // blank at the end.
    s = s.left(60);
    // Windows drops a trailing dot or blank and keeps device names for itself, with any extension.
    while (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // "nul.txt" becomes "_nul.txt", while "Console" passes unchanged. A text such as "..." ends up
    // empty, which the caller has to handle.
    if (device.match(s).hasMatch())
        s.prepend(QLatin1Char('_'));
    return s;
}

} // namespace talvika
