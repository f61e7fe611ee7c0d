#pragma once

#include "core/errors.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quillane {

class SqliteError : public QuillaneError {
public:
    SqliteError(const QString& message, int code, const QString& reason = QString())
        : QuillaneError(message), _code(code), _reason(reason) {}
    // SQLite's primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
    int code() const { return _code; }
    // SQLite's own words, without the file and the operation ("database or disk is full").
    const QString& reason() const { return _reason; }

private:
    int _code;
    QString _reason;
};

class SqliteStatement;

// One connection to a database file (created when missing), closed on destruction. Waits up to
// busy_timeout_ms for a lock another connection holds. Throws SqliteError on every failure.
class SqliteConnection {
public:
    explicit SqliteConnection(const QString& path, int busy_timeout_ms = 5000);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const char* sql);
    SqliteStatement prepare(const char* sql);

    [[noreturn]] void fail(int code, const char* what) const;

private:
    sqlite3* _db = nullptr;
    QString _path;
};

// A prepared statement with bound parameters (1-based, as in SQLite).
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement)
        : _connection(connection), _statement(statement) {}
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, const QString& text);
    void bind(int index, const std::string& text);
    void bind(int index, const std::optional<QString>& text); // NULL when absent
    void bind(int index, const std::optional<std::string>& text);
    void bind(int index, int number);
    void bind_null(int index);

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again; bindings stay until rebound.
    void reset();

    int column_count() const;
    QString column_name(int column) const;
    bool is_null(int column) const;
    // The column's text as UTF-8 bytes (valid until the next step); absent for NULL.
    std::optional<std::string_view> text(int column) const;
    qint64 integer(int column) const;

private:
    SqliteConnection& _connection;
    sqlite3_stmt* _statement;
};

// BEGIN IMMEDIATE on construction (so a writer waits for the lock at the start instead of failing
// half-way); rolls back on destruction unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteConnection& _connection;
    bool _open = true;
};

} // namespace quillane
