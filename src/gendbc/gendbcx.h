#pragma once
// GenDBCX: creates the database DATEN in a folder and takes over the data of
// the earlier data folder beside it. Each step is a method; the program runs
// them all, or exactly one named on its command line.

#include "database.h"
#include "takeover.h"

#include <QString>
#include <QStringList>

namespace talvika {

// What the steps need of the user: the overwrite question, printed lines and
// the progress window with its Esc key. The program shows real windows; tests answer.
class GenDbcUi {
public:
    virtual ~GenDbcUi() = default;
    virtual bool askOverwrite(const QString& text, const QString& title) = 0;
    virtual void print(const QString& line) = 0;
    virtual void showProgress() = 0;
    virtual void setProgress(const QString& text) = 0;
    virtual bool escapePressed() = 0;  // after each table, at most 10 ms of waiting
    virtual void hideProgress() = 0;
    virtual void report(const QString& text, bool failed) = 0;
};

class GenDBCX {
public:
    GenDBCX(GenDbcUi& ui, const QString& folder);

    // Preparation and the overwrite warning; false: declined, nothing was changed.
    bool Init();

    bool GenerateAll();
    bool CreateDBC();
    bool CreateTables();
    void CustomProcess() {}
    bool RulesTriggersProperties();
    bool CreateViews();
    bool TableStep(const QString& table, int pass);
    bool ViewStep(const QString& view);
    bool RemoveTable(const QString& table, const QString& file = {});
    bool APPEND_DATA();

    // Performs the method named by the parameter ("tbKV(1)", "vwVKVWERT()", "CreateViews",
    // "APPEND_DATA()" ...); only names of the fixed list are accepted, nothing is evaluated.
    // An empty parameter is the full run. Returns false on a refused name or a failed step.
    bool run(const QString& method);
    static QStringList methodNames();

    QString error() const { return m_error; }
    const TakeoverReport& takeoverReport() const { return m_report; }
    Database& database() { return m_db; }

private:
    bool ensureOpen();
    bool fail(const QString& message);
    GenDbcUi& m_ui;
    QString m_folder;
    Database m_db;
    QString m_error;
    TakeoverReport m_report;
};

} // namespace talvika
