/*
 * Wraps SQLite's C handles in objects that release them in their destructors and turn failed calls
 * into SqliteError. A connection prepares statements; a statement takes its bindings, step() moves
 * it from row to row for the column readers, and reset() readies it for another run. Statements
 * and transactions report errors or run SQL through their connection, so it has to outlive them. A
 * transaction rolls back on destruction unless commit() succeeded.
 */
#include "core/storage/sqlite_connection.h"

#include <sqlite3.h>

namespace quillane {

SqliteConnection::SqliteConnection(const QString& path, int busy_timeout_ms) : _path(path) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_NOMUTEX, // one thread per connection
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite hands out a handle even when the open fails, and it must be closed; the
        // destructor never runs for a constructor that throws.
        const QString reason =
            _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // The reason is copied into a QString before this, as SQLite's message belongs to the
        // handle.
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw SqliteError(QStringLiteral("Queue database open (%1): %2").arg(_path, reason),
                          rc & 0xff, reason);
    }
    sqlite3_busy_timeout(_db, busy_timeout_ms);
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(_db);
}

void SqliteConnection::fail(int code, const char* what) const {
    const QString detail =
        _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(code));
    // The low byte is the primary result code: an extended code such as 517 (busy, snapshot)
    // becomes 5 (busy).
    throw SqliteError(
        QStringLiteral("Queue database %1 (%2): %3").arg(QString::fromLatin1(what), _path, detail),
        code & 0xff, detail);
}

void SqliteConnection::exec(const char* sql) {
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "statement");
}

SqliteStatement SqliteConnection::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "statement");
    // The returned object takes over the handle and finalizes it. Only the first statement in sql
    // is compiled, whereas exec() runs them all.
    return SqliteStatement(*this, statement);
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(_statement);
}

void SqliteStatement::bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the temporary string of the
    // QString overload may die right after. Parameter indexes start at 1, column indexes at 0.
    const int rc = sqlite3_bind_text(_statement, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        _connection.fail(rc, "bind");
}

void SqliteStatement::bind(int index, const QString& text) {
    bind(index, text.toStdString());
}

void SqliteStatement::bind(int index, const std::optional<QString>& text) {
    if (text)
        bind(index, *text);
    else
        bind_null(index);
}

void SqliteStatement::bind(int index, const std::optional<std::string>& text) {
    if (text)
        bind(index, *text);
    else
        bind_null(index);
}

void SqliteStatement::bind(int index, int number) {
    const int rc = sqlite3_bind_int(_statement, index, number);
    if (rc != SQLITE_OK)
        _connection.fail(rc, "bind");
}

void SqliteStatement::bind_null(int index) {
    const int rc = sqlite3_bind_null(_statement, index);
    if (rc != SQLITE_OK)
        _connection.fail(rc, "bind");
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    _connection.fail(rc, "statement");
}

void SqliteStatement::run() {
    while (step()) {
    }
}

// The result is ignored because it repeats the error of the last step(), which has already been
// thrown. Bindings survive a reset.
void SqliteStatement::reset() {
    sqlite3_reset(_statement);
}

int SqliteStatement::column_count() const {
    return sqlite3_column_count(_statement);
}

QString SqliteStatement::column_name(int column) const {
    return QString::fromUtf8(sqlite3_column_name(_statement, column));
}

bool SqliteStatement::is_null(int column) const {
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

std::optional<std::string_view> SqliteStatement::text(int column) const {
    // The text is fetched before its length, since this call may convert the value and change its
    // byte count. The view holds only until the next step(), reset() or finalize.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    if (!data)
        return std::nullopt;
    return std::string_view(data,
                            static_cast<std::size_t>(sqlite3_column_bytes(_statement, column)));
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(_statement, column);
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : _connection(connection) {
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not at
    // the first write inside the transaction.
    _connection.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (!_open)
        return;
    try {
        _connection.exec("ROLLBACK");
    } catch (...) {
        // SQLite has rolled back already when a statement failed hard; nothing is left to undo.
    }
}

void SqliteTransaction::commit() {
    _connection.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, _open stays true and the destructor rolls
    // back.
    _open = false;
}

} // namespace quillane
