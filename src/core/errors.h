#pragma once

#include <QString>

#include <stdexcept>

namespace quillane {

// Base of every error the project throws; what() is UTF-8 text meant for users and the log.
class QuillaneError : public std::runtime_error {
public:
    explicit QuillaneError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit QuillaneError(const std::string& message) : std::runtime_error(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace quillane
