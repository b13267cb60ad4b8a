/*
 * Loads tracker music through libopenmpt, from a path or from bytes in memory. A file is read
 * whole within a size limit, its declared lengths are walked if it carries the extended-module
 * signature, and only then does the library parse it. A failure leaves the module null and a
 * reason in the error text. The song loader on top prints that reason to stderr and returns null,
 * so its caller must cope with having no module.
 */
#include "platform/fmod/ModuleFile.h"

#include <libopenmpt/libopenmpt.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/files/InputFile.h"

namespace lumare::sound {

void ModuleDeleter::operator()(openmpt_module* module) const { openmpt_module_destroy(module); }

namespace {

// The user pointer must be the address of a vector of strings. LoadModule passes its result's own
// log and replaces this callback before returning, so the module does not go on writing to that
// vector.
void KeepLogLine(const char* message, void* user) {
    if (message != nullptr) static_cast<std::vector<std::string>*>(user)->emplace_back(message);
}

// Little-endian, from the last byte down: 34 12 (hex) gives 0x12, then 0x1234. At most 4 bytes
// fit, and the caller must have checked that they are there.
std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// libopenmpt plays an extended module cut short as far as it goes, without a word. A cut file
// is a broken file here: the walk over its declared sizes says where it ends too soon.
std::string CheckExtendedModuleLength(const unsigned char* data, std::size_t size) {
    static const char kMagic[] = "Extended Module: ";
    // Other formats pass unchecked: an empty result means no cut was found, not that the file is
    // valid.
    if (size < 17 || std::memcmp(data, kMagic, 17) != 0) return {};
    std::uint64_t at = 60;
    auto need = [&](std::uint64_t end) { return end <= size; };
    if (!need(at + 16)) return "truncated inside its header";
    const std::uint32_t patterns = Le(data + 70, 2);
    const std::uint32_t instruments = Le(data + 72, 2);
    // The stored header size counts from offset 60, so a value of 276 puts the first pattern at
    // 336.
    at += Le(data + 60, 4);
    for (std::uint32_t p = 0; p < patterns; ++p) {
        // Nine bytes cover both fields read here: the header length at 0 and the packed size at 7.
        // A header of 9 with 100 packed bytes moves the walk on by 109.
        if (!need(at + 9)) return "truncated in pattern " + std::to_string(p);
        const std::uint32_t headerLength = Le(data + at, 4);
        if (headerLength < 9) return "pattern " + std::to_string(p) + " has a broken header";
        const std::uint32_t packed = Le(data + at + 7, 2);
        at += headerLength + packed;
        if (!need(at)) return "truncated in pattern " + std::to_string(p);
    }
    for (std::uint32_t i = 0; i < instruments; ++i) {
        // The sample count ends at byte 29; the sample header size after it is required only when
        // there are samples.
        if (!need(at + 29)) return "truncated in instrument " + std::to_string(i + 1);
        const std::uint32_t headerSize = Le(data + at, 4);
        const std::uint32_t samples = Le(data + at + 27, 2);
        std::uint32_t sampleHeaderSize = 40;
        if (samples > 0) {
            if (!need(at + 33)) return "truncated in instrument " + std::to_string(i + 1);
            sampleHeaderSize = Le(data + at + 29, 4);
            // Each sample header starts with the sample's length: a smaller one is broken, and one
            // of no size would keep this walk in place.
            if (sampleHeaderSize < 4) return "instrument " + std::to_string(i + 1) + " has a broken sample header";
        }
        at += headerSize;
        // All of an instrument's sample headers come before its sample data, so the lengths are
        // summed first. Two samples of 1000 and 500 bytes with 40-byte headers advance the walk by
        // 80, then by 1500.
        std::uint64_t sampleBytes = 0;
        for (std::uint32_t s = 0; s < samples; ++s) {
            if (!need(at + 4)) return "truncated in instrument " + std::to_string(i + 1);
            sampleBytes += Le(data + at, 4);
            at += sampleHeaderSize;
        }
        at += sampleBytes;
        if (!need(at)) return "truncated in the samples of instrument " + std::to_string(i + 1);
    }
    return {};
}

}  // namespace

bool ReadModuleFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    return ReadInputFile(path, kMaxModuleBytes, bytes, error);
}

LoadedModule LoadModule(const void* data, std::size_t size) {
    LoadedModule loaded;
    if (size == 0) {
        loaded.error = "empty file";
        return loaded;
    }
    const std::string cut = CheckExtendedModuleLength(static_cast<const unsigned char*>(data), size);
    if (!cut.empty()) {
        loaded.error = cut + " (" + std::to_string(size) + " bytes)";
        return loaded;
    }
    int errorCode = OPENMPT_ERROR_OK;
    const char* errorMessage = nullptr;
    loaded.module.reset(openmpt_module_create_from_memory2(
        data, size, KeepLogLine, &loaded.log, openmpt_error_func_store, nullptr, &errorCode, &errorMessage, nullptr));
    if (!loaded.module) {
        if (errorMessage != nullptr && errorMessage[0] != '\0') {
            loaded.error = errorMessage;
        } else {
            // The library allocated this text, so it is copied into the error before being freed.
            const char* text = openmpt_error_string(errorCode);
            loaded.error = text != nullptr ? text : "not a module libopenmpt can read";
            openmpt_free_string(text);
        }
        // libopenmpt's generic answer for a file of unknown format says little; name the cause.
        if (errorCode == OPENMPT_ERROR_OK || errorCode == OPENMPT_ERROR_GENERAL || errorCode == OPENMPT_ERROR_EXCEPTION)
            loaded.error = "not a music module libopenmpt can read (" + loaded.error + ")";
    } else {
        // Later messages (while playing) are dropped: the player has nowhere useful to put them.
        openmpt_module_set_log_func(loaded.module.get(), openmpt_log_func_silent, nullptr);
    }
    openmpt_free_string(errorMessage);
    return loaded;
}

LoadedModule LoadModuleFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    LoadedModule loaded;
    if (!ReadModuleFile(path, bytes, loaded.error)) return loaded;
    // The bytes are gone once this returns; libopenmpt does not need its input after the module is
    // constructed.
    return LoadModule(bytes.data(), bytes.size());
}

ModulePtr LoadSongModule(const char* name) {
    if (name == nullptr) {
        std::fprintf(stderr, "music: no file name given\n");
        return nullptr;
    }
    LoadedModule loaded = LoadModuleFile(name);
    if (!loaded.module) std::fprintf(stderr, "music: %s: %s; the show runs silently\n", name, loaded.error.c_str());
    // A member of a local is not moved implicitly on return, so ownership is handed over
    // explicitly; the collected log is dropped here.
    return std::move(loaded.module);
}

}  // namespace lumare::sound
