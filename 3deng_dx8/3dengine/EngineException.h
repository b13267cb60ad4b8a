#pragma once
// Failures of engine start-up. They are thrown by value and caught once, by reference, by
// start-up, which shows `Message` in the "Fatal Error" box; every later failure of the
// engine is a result, not an exception.
#include <string>

class EngineException {
public:
    virtual ~EngineException() = default;
    virtual std::string Message() const = 0;

protected:
    EngineException() = default;
    EngineException(const EngineException&) = default;
    EngineException& operator=(const EngineException&) = default;
};

class EngineInitException : public EngineException {
public:
    // `detail` is optional extra context (for instance which file could not be opened and
    // why); it is not part of `Message`, whose text the user sees unchanged.
    explicit EngineInitException(std::string reason, std::string detail = {})
        : reason(std::move(reason)), detail(std::move(detail)) {}

    std::string Message() const override {
        return "An error occured while initializing the 3D Engine\nReason: " + reason;
    }
    const std::string& Reason() const { return reason; }
    const std::string& Detail() const { return detail; }

private:
    std::string reason;
    std::string detail;
};
