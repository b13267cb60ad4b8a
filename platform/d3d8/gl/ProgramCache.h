#pragma once
// Linked GL programs by fixed-function key. A program is generated and compiled the first time
// its key is drawn with, or earlier through Warm, so that a show can compile what its scenes
// need before its first frame (a new combination costs tens of milliseconds on a software
// rasteriser).
#include "platform/d3d8/gl/FixedFunctionKey.h"
#include "platform/d3d8/gl/GlDialect.h"

#include <cstdint>
#include <unordered_map>

namespace d3d8gl {

class ProgramCache {
public:
    ProgramCache(const GlDialect& dialect, bool clipControl) : dialect_(dialect), clipControl_(clipControl) {}
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program for the key, built on first use; 0 if it fails to build (reported once).
    unsigned Get(const FixedFunctionKey& key);
    // Builds the key's program now if it is not cached yet; returns whether it is usable.
    bool Warm(const FixedFunctionKey& key) { return Get(key) != 0; }

    std::size_t Size() const { return programs_.size(); }
    std::uint64_t Compiles() const { return compiles_; }
    double CompileMilliseconds() const { return compileMs_; }

private:
    unsigned Build(const FixedFunctionKey& key);

    GlDialect dialect_;
    bool clipControl_;
    std::unordered_map<FixedFunctionKey, unsigned, FixedFunctionKeyHash> programs_;
    std::uint64_t compiles_ = 0;
    double compileMs_ = 0.0;
};

}  // namespace d3d8gl
