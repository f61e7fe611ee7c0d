#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quillane {

using DotenvEntries = QList<std::pair<QString, QString>>;

// The nearest ".env" file: in start_dir or the closest of its parents.
std::optional<QString> find_dotenv(const QString& start_dir);

// Reads .env text: one NAME=value a line (an "export " before the name is allowed), blank lines
// and # comments ignored. Single-quoted values are taken literally; double-quoted values know
// the escapes \n \t \" \\ ; an unquoted value ends at " #" and is trimmed. Outside single
// quotes ${NAME} (or ${NAME:-fallback}) is replaced by the variable's value: the process
// environment (through `environment`) wins over the names defined earlier in the file, since
// those never replace a set variable.
DotenvEntries
parse_dotenv(const QString& text,
             const std::function<std::optional<QString>(const QString&)>& environment);

// Finds the nearest .env from start_dir and adds each of its variables that is not already
// set to the process environment. Returns the file's path, or absent when there is none.
std::optional<QString> load_nearest_dotenv(const QString& start_dir);

} // namespace quillane
