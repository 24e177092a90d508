#pragma once
// The raw floors beside the program's paths: the same work on the same file through the
// SQLite C API alone, no code of the program, so a ratio is read from one run.

#include <sqlite3.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace talvika::bench {

class RawDb {
public:
    explicit RawDb(const QString& file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("open");
        sqlite3_busy_timeout(m_db, 5000);
        // The program's page cache, so both read the same pages from memory.
        exec("PRAGMA cache_size=-7813");
    }
    ~RawDb()
    {
        for (sqlite3_stmt* s : m_stmts)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    sqlite3* handle() const { return m_db; }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            die(sql);
    }
    // Prepared once, finalized with the connection.
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            die(sql.c_str());
        m_stmts.push_back(s);
        return s;
    }
    // Steps a statement to its end; the first column of its first row (0 when none).
    sqlite3_int64 run(sqlite3_stmt* s)
    {
        sqlite3_int64 first = 0;
        bool any = false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            if (!any) {
                any = true;
                first = sqlite3_column_int64(s, 0);
            }
        if (rc != SQLITE_DONE)
            die(sqlite3_sql(s));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return first;
    }
    [[noreturn]] void die(const char* what) const
    {
        std::fprintf(stderr, "raw sqlite: %s: %s\n", what, sqlite3_errmsg(m_db));
        std::exit(1);
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_stmts;
};

} // namespace talvika::bench
