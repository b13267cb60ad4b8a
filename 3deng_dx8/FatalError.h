#pragma once
// The one way the program stops on broken data or a broken internal contract.
//
// `condition` is the failed check as the code states it (for instance "!eof"), `module` the
// engine source that checked it (for instance "SceneLoader"), `file` the data file involved,
// if any. The installed handler reports the message; if it returns, the process exits with
// status 1. Tests install a handler that throws FatalErrorException instead.
#include <stdexcept>
#include <string>

struct FatalErrorException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using FatalErrorHandler = void (*)(const std::string& message);

// Returns the previous handler. A null handler restores the default (standard error only).
FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler);

// Handler for tests: throws FatalErrorException carrying the message.
void ThrowingFatalErrorHandler(const std::string& message);

// The message text, e.g. `Fatal error in SceneLoader: "!eof" failed (file data/a.3ds)`.
std::string FatalErrorMessage(const char* condition, const char* module, const std::string& file);

[[noreturn]] void FatalError(const char* condition, const char* module, const std::string& file = {});
