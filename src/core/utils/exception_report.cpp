#include "core/utils/exception_report.h"

#include <cstdlib>
#include <exception>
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
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled)
        return QString::fromLatin1(demangled.get());
#endif
    return QString::fromLatin1(type.name());
}
} // namespace

QString current_exception_report() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("(no exception is being handled)");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return QStringLiteral("%1: %2").arg(type_name(typeid(e)), QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

QString current_exception_message() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("(no exception is being handled)");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace quillane
