/*
 * Describes the exception being handled by rethrowing it locally and catching it by type. Both
 * public functions build on that one step and differ in whether the type name is included. An
 * empty type marks an exception that is not a std::exception.
 */
#include "core/utils/exception_report.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#include <memory>
#endif

namespace quillane {

namespace {
QString type_name(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so the pointer must release it with std::free
    // and not with delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled)
        return QString::fromLatin1(demangled.get());
#endif
    return QString::fromLatin1(type.name());
}
} // namespace

namespace {
// Type and message of the exception being handled; absent when none is.
struct CurrentException {
    QString type;
    QString message;
};

std::optional<CurrentException> current_exception() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return std::nullopt;
    // An exception_ptr cannot be looked into directly; rethrowing is the way to reach the object.
    // Both handlers return, so nothing escapes from here.
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        // typeid on the reference gives the thrown class and not std::exception. The texts are
        // copied into QStrings, so they outlast the exception.
        return CurrentException{type_name(typeid(e)), QString::fromUtf8(e.what())};
    } catch (...) {
        return CurrentException{};
    }
}

const QString kNoException = QStringLiteral("(no exception is being handled)");
const QString kUnknown = QStringLiteral("unknown exception");
} // namespace

QString current_exception_report() {
    const auto e = current_exception();
    if (!e)
        return kNoException;
    return e->type.isEmpty() ? kUnknown : QStringLiteral("%1: %2").arg(e->type, e->message);
}

QString current_exception_message() {
    const auto e = current_exception();
    if (!e)
        return kNoException;
    return e->type.isEmpty() ? kUnknown : e->message;
}

} // namespace quillane
