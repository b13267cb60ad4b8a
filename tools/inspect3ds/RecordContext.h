#pragma once
// A graphics context on the recording device: for programs and tests that load scenes without a
// display (the inspector, the fuzzer, benchmarks). Needs the program to link d3d8_record.
#include <memory>

class Engine;
class GraphicsContext;

class RecordContext {
public:
    // With `logging` off the device keeps no call log (a null device). Raises
    // EngineInitException when the context cannot be made.
    explicit RecordContext(bool logging);
    ~RecordContext();
    RecordContext(const RecordContext&) = delete;
    RecordContext& operator=(const RecordContext&) = delete;

    GraphicsContext* Get() const { return context_.get(); }

private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GraphicsContext> context_;
};
