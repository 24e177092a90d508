#pragma once
// Presence files: every running program keeps one file in the folder "anwesend" beside
// daten.db and touches it every half minute, so that the reorganisation can tell that
// another workstation still works on the data even while it holds no lock. A file that
// was not touched for two minutes belongs to a program that ended without tidying up; so
// does a file of this computer whose process is gone, at once.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace talvika {

class Presence : public QObject {
    Q_OBJECT
public:
    static constexpr int kBeatMs = 30000;
    static constexpr int kStaleMs = 120000;

    // Writes this program's file in dataFolder and keeps it fresh until destroyed.
    explicit Presence(const QString& dataFolder, QObject* parent = nullptr);
    ~Presence() override;

    QString filePath() const { return m_file; }
    bool isValid() const { return !m_file.isEmpty(); }
    void beat();

    // A program that still works on the data, as its file tells.
    struct Other {
        QString who;        // "computer (user)", or the computer alone when the user is unknown
        bool thisComputer = false;
        QDateTime lastBeat;
        // When its file counts no more, should that program have ended without tidying up.
        QDateTime staleAt() const { return lastBeat.addMSecs(kStaleMs); }
    };
    // Every live file other than ownFile.
    static QList<Other> find(const QString& dataFolder, const QString& ownFile = {}, const QDateTime& now = {});
    static QString folderOf(const QString& dataFolder);
    // Whether a process of this computer still runs.
    static bool processRuns(qint64 pid);

private:
    QString m_file;
    QTimer m_timer;
};

} // namespace talvika
