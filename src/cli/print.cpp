#include "cli/commands.h"

#include <cstdio>

namespace quillane::cli {

void print_out(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void print_err(const QString& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace quillane::cli
