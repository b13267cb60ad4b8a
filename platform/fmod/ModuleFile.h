#pragma once
// Loading a music module with libopenmpt: the file read whole (bounded), the loader's own log
// kept beside the module instead of on standard error, and a failure explained in one line.
// Only the sound layer and offline rendering include this; it names no libopenmpt type.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct openmpt_module;

namespace lumare::sound {

// Modules larger than this are refused before anything is allocated for them. Modules of the
// trackers that write XM hold 8- or 16-bit samples and are rarely over a few megabytes (the
// show's is 1.3 MB); libopenmpt keeps a few times the file in memory once it is loaded.
inline constexpr std::size_t kMaxModuleBytes = 64u * 1024u * 1024u;

struct ModuleDeleter {
    void operator()(openmpt_module* module) const;
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

struct LoadedModule {
    ModulePtr module;              // null when loading failed
    std::string error;             // why it failed, one line without the file name
    std::vector<std::string> log;  // what the loader said while reading (warnings, notes)
};

// Reads the whole file (at most kMaxModuleBytes) into bytes; false with the reason in error.
bool ReadModuleFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

// A module from bytes already in memory; the bytes may be released afterwards.
LoadedModule LoadModule(const void* data, std::size_t size);

// ReadModuleFile followed by LoadModule.
LoadedModule LoadModuleFile(const std::string& path);

// The sound layers' song loading: the module of the file named, or null after a line on
// standard error that names the file and says why (the show then runs silently).
ModulePtr LoadSongModule(const char* name);

}  // namespace lumare::sound
