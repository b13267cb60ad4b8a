#pragma once
// GL programs by fixed-function key. A program is generated and compiled the first time its
// key is drawn with, or earlier through Warm, so that a show can compile what its scenes need
// before its first frame (a new combination costs tens of milliseconds on a software
// rasteriser).
//
// Where the context has separate shader objects, a key's vertex and fragment stages are
// programs of their own, shared by every key that generates the same text for them, and a
// draw binds a pipeline of the two. A software rasteriser compiles its vertex code per vertex
// program: keys that differ only in their texture stages then share it, which halves what a
// first launch compiles.
#include "platform/d3d8/gl/FixedFunctionKey.h"
#include "platform/d3d8/gl/GlDialect.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace d3d8gl {

// What a draw binds: a program holding every stage, or a pipeline of stage programs.
struct ProgramHandle {
    unsigned program = 0;
    unsigned pipeline = 0;
    bool Usable() const { return program != 0 || pipeline != 0; }
    bool operator==(const ProgramHandle&) const = default;
};

class ProgramCache {
public:
    ProgramCache(const GlDialect& dialect, bool clipControl, bool separateStages)
        : dialect_(dialect), clipControl_(clipControl), separateStages_(separateStages) {}
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program for the key, built on first use; unusable if it fails to build (reported once).
    ProgramHandle Get(const FixedFunctionKey& key);
    // Builds the key's program now if it is not cached yet; returns whether it is usable.
    bool Warm(const FixedFunctionKey& key) { return Get(key).Usable(); }

    std::size_t Size() const { return programs_.size(); }
    std::uint64_t Compiles() const { return compiles_; }
    std::uint64_t VertexStages() const { return vertexCompiles_; }
    double CompileMilliseconds() const { return compileMs_; }

private:
    ProgramHandle Build(const FixedFunctionKey& key);
    unsigned Stage(std::unordered_map<std::string, unsigned>& stages, unsigned type, const std::string& source);

    GlDialect dialect_;
    bool clipControl_;
    bool separateStages_;
    std::unordered_map<FixedFunctionKey, ProgramHandle, FixedFunctionKeyHash> programs_;
    // Stage programs by their text, and the pipelines made of them.
    std::unordered_map<std::string, unsigned> vertexStages_, fragmentStages_;
    std::uint64_t compiles_ = 0, vertexCompiles_ = 0;
    double compileMs_ = 0.0;
};

}  // namespace d3d8gl
