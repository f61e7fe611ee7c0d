#pragma once

#include <QString>

namespace quillane {

// "<type>: <message>" of the exception being handled, for the log and error reports.
// Call it inside a catch block.
QString current_exception_report();

// The exception's own message, or "unknown exception" for one that is no std::exception.
QString current_exception_message();

} // namespace quillane
