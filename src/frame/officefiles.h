#pragma once
// Where the program's office files go: letters and merged documents into the "Talvika" folder
// of the user's documents under names that never overwrite; data files with personal data into
// a private temporary folder of this run (owner only), which the next start removes.

#include <QString>
#include <QStringList>
#include <functional>

namespace talvika {

class OfficeFiles {
public:
    // The user's "Talvika" documents folder, made when missing; empty when it cannot be made.
    static QString documentsFolder();
    // A path in folder named base + ext, or base + " (2)" + ext ..., that does not exist yet.
    static QString uniquePath(const QString& folder, const QString& base, const QString& ext);
    // This run's private folder for data files (mode 0700); empty when it cannot be made.
    static QString privateFolder();
    // Gives up this run's hold on its private folder; its files stay until the next start.
    static void endRun();
    // Removes the private folders of earlier runs that no running program holds, and the
    // leftovers of killed runs (removeLeftovers).
    static void removeStale();
    // Removes the zip writer's scratch files in the letters folder and the map-page folders
    // of earlier releases in the temporary folder, once no write can still be going on.
    static void removeLeftovers();
    static constexpr int kLeftoverAgeSeconds = 600;
    // A file name part made from a text: no path separators or characters Windows forbids.
    static QString safeName(const QString& text);

    // A program run to its end within a time limit; message() says in German why it failed.
    struct ProgramRun {
        bool ok = false;
        QString error;
        QString message() const { return error; }
    };
    // Runs program with args (never through a shell) and waits for it, at most timeoutMs;
    // replaceable for tests.
    static std::function<ProgramRun(const QString& program, const QStringList& args, int timeoutMs)> runner;
    // LibreOffice's program, empty when it is not installed; replaceable for tests.
    static std::function<QString()> officeProgram;
    // LibreOffice headless on a profile of this run's own, so a LibreOffice the user has open
    // neither takes the job over nor blocks it.
    static ProgramRun office(const QStringList& args, int timeoutMs);

    // For tests: the folders below which both are made (default: the user's documents and
    // the system's temporary folder).
    static QString documentsRoot;
    static QString tempRoot;
};

} // namespace talvika
