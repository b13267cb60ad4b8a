#pragma once
// Little-endian reading and writing for the scene loader: primitives, zero-terminated
// strings, the 3DS chunk layer and its shared colour and percentage sub-chunks.
//
// The loader reads one file at a time, so the whole loader shares one reader state
// (`LoaderReader()`): `filePosition` counts every byte a read asks for and every byte a
// skip moves over, even past the end of the file; `eof` is set by any read that gets
// fewer bytes than it asked for, and the missing bytes read as zero. Nothing here stops
// the program; callers decide what `eof` means.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "3deng_dx8/math/Color.h"
#include "3deng_dx8/math/Vector.h"
#include "platform/files/InputFile.h"

using dword = std::uint32_t;

struct Chunk {
    std::uint16_t id = 0;
    std::uint32_t length = 0;  // the whole chunk, its 6-byte header included
};

struct Percentage {
    std::int32_t percent = 0;
    float fraction = 0.0f;
};

struct ReaderState {
    std::uint32_t filePosition = 0;
    bool eof = false;
};

// The one reader state of the loader.
ReaderState& LoaderReader();

// Largest scene or normals cache file read. A 3DS mesh counts its vertices and faces in 16-bit
// words, and the scenes modelling tools write for a show are a few megabytes; 64 MiB is already
// some five million vertices, several times what a frame of this engine draws, and the loader
// keeps about eight times a file's bytes in meshes, so the bound also bounds its memory.
inline constexpr std::uint64_t kMaxSceneFileBytes = std::uint64_t{64} << 20;

// A file opened for sequential reading with forward skips, buffered. It reads the file as it
// was when opened: bytes added later are not seen.
class SceneFile {
public:
    // Null when the file cannot be read (missing, not a regular file, larger than
    // kMaxSceneFileBytes); `problem`, when given, then says why, after the file's name, and
    // `absent` whether nothing is there at all.
    static std::unique_ptr<SceneFile> Open(const std::string& path, std::string* problem = nullptr,
                                           bool* absent = nullptr);
    ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;

    // Copies up to `count` bytes; returns how many there were. Inline for the common case of a
    // field that lies wholly in the buffer: the loader reads files a few bytes at a time.
    std::size_t Read(void* destination, std::size_t count) {
        if (count <= bufferFill_ - bufferPos_) {
            std::memcpy(destination, buffer_.get() + bufferPos_, count);
            bufferPos_ += count;
            offset_ += count;
            return count;
        }
        return ReadAcross(destination, count);
    }
    // Moves forward; moving past the end is allowed (later reads then get nothing).
    void Skip(std::uint64_t count);

    std::uint64_t Offset() const { return offset_; }  // bytes from the start of the file
    std::uint64_t Size() const { return size_; }
    std::uint64_t Remaining() const { return offset_ < size_ ? size_ - offset_ : 0; }
    const std::string& Path() const { return path_; }

private:
    explicit SceneFile(std::unique_ptr<InputFile> input);
    bool Refill();
    std::size_t ReadAcross(void* destination, std::size_t count);

    std::unique_ptr<InputFile> input_;
    std::string path_;
    std::uint64_t size_;
    std::uint64_t offset_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t bufferFill_ = 0;
    std::size_t bufferPos_ = 0;
};

std::uint8_t ReadByte(SceneFile& file);
std::uint16_t ReadWord(SceneFile& file);
dword ReadDword(SceneFile& file);
float ReadFloat(SceneFile& file);
// Three floats in file order; with `swapYZ` the file's Z becomes Y and its Y becomes Z.
Vector3 ReadVector(SceneFile& file, bool swapYZ);
// `count` floats or words in one read, as that many ReadFloat or ReadWord calls would give them
// (the counter, eof, zero past the end): long arrays without a call per field.
void ReadFloats(SceneFile& file, float* out, std::size_t count);
void ReadWords(SceneFile& file, std::uint16_t* out, std::size_t count);
// Bytes up to a zero byte or the end of the file; the zero is consumed, not returned.
std::string ReadString(SceneFile& file);
Chunk ReadChunkHeader(SceneFile& file);
// Only right after ReadChunkHeader of the same chunk: leaves the file just past it.
void SkipChunk(SceneFile& file, const Chunk& chunk);
void Skip(SceneFile& file, std::uint32_t count);
// Reads headers, skipping chunks, until one with `id` (true, at its contents) or eof.
bool FindChunk(SceneFile& file, std::uint16_t id);
Color ReadColorChunk(SceneFile& file);
Percentage ReadPercentChunk(SceneFile& file);

// A file written front to back; `Ok()` turns false at the first short write.
class OutputFile {
public:
    static std::unique_ptr<OutputFile> Create(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    void Write(const void* data, std::size_t count);
    bool Ok() const { return ok_; }
    // Flushes and closes; false if anything failed on the way.
    bool Close();

private:
    explicit OutputFile(std::FILE* handle) : handle_(handle) {}
    std::FILE* handle_;
    bool ok_ = true;
};

void WriteDword(OutputFile& file, dword value);
void WriteFloat(OutputFile& file, float value);
void WriteString(OutputFile& file, const std::string& text);
