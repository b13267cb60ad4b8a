/*
 * Formats a failed check into one message, passes it to a replaceable process-wide handler and
 * exits if the handler returns.
 */
#include "3deng_dx8/FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace {
void DefaultHandler(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }
FatalErrorHandler g_handler = DefaultHandler;
}  // namespace

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler) {
    FatalErrorHandler previous = g_handler;
    // Null becomes the default here, so g_handler can be called without a test.
    g_handler = handler ? handler : DefaultHandler;
    return previous;
}

void ThrowingFatalErrorHandler(const std::string& message) { throw FatalErrorException(message); }

std::string FatalErrorMessage(const char* condition, const char* module, const std::string& file) {
    std::string message = std::string("Fatal error in ") + module + ": \"" + condition + "\" failed";
    if (!file.empty()) message += " (file " + file + ")";
    return message;
}

void FatalError(const char* condition, const char* module, const std::string& file) {
    // A handler may leave by throwing; exit is then not reached.
    g_handler(FatalErrorMessage(condition, module, file));
    std::exit(1);
}
