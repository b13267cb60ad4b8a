/*
 * Decodes little-endian fields, strings and chunks from a buffered file, and writes the same
 * primitives back. SceneFile keeps the true offset and the buffer, while the free functions keep
 * the shared ReaderState, so loader code must read and skip through the free functions for
 * filePosition and eof to stay right. The chunk helpers work in pairs: a header is read first,
 * then its contents are read or skipped. OutputFile gathers write failures into one flag that
 * Close reports.
 */
#include "3deng_dx8/SceneLoader/FileIO.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "3deng_dx8/SceneLoader/Chunks.h"

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
ReaderState g_reader;

// Every primitive goes through here: the counter moves by the full size asked for,
// and a short read sets eof with the missing bytes left at zero.
[[gnu::always_inline]] inline void ReadField(SceneFile& file, void* destination, std::size_t count) {
    std::size_t got = file.Read(destination, count);
    if (got < count) {
        std::memset(static_cast<unsigned char*>(destination) + got, 0, count - got);
        g_reader.eof = true;
    }
    g_reader.filePosition += static_cast<std::uint32_t>(count);
}
}  // namespace

ReaderState& LoaderReader() { return g_reader; }

std::unique_ptr<SceneFile> SceneFile::Open(const std::string& path, std::string* problem, bool* absent) {
    std::string why;
    std::unique_ptr<InputFile> input = InputFile::Open(path, kMaxSceneFileBytes, why, absent);
    if (!input) {
        if (problem) *problem = why;
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<SceneFile>(new SceneFile(std::move(input)));
}

// input_ is declared before path_ and size_, so it is initialised first and they can ask it;
// changing the member order would break this.
SceneFile::SceneFile(std::unique_ptr<InputFile> input)
    : input_(std::move(input)), path_(input_->Path()), size_(input_->Size()), buffer_(new unsigned char[kBufferSize]) {}

SceneFile::~SceneFile() = default;

// Overwrites the buffer, so call it only when every buffered byte is used. False means the input
// gave nothing more.
bool SceneFile::Refill() {
    bufferPos_ = 0;
    bufferFill_ = input_->Read(buffer_.get(), kBufferSize);
    return bufferFill_ > 0;
}

// The slow path of Read. With 10 bytes buffered and 30 wanted it copies 10, refills and copies 20;
// it returns fewer than asked only when a refill gives nothing.
std::size_t SceneFile::ReadAcross(void* destination, std::size_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t got = 0;
    while (got < count) {
        if (bufferPos_ == bufferFill_ && !Refill()) break;
        std::size_t take = std::min(count - got, bufferFill_ - bufferPos_);
        std::memcpy(out + got, buffer_.get() + bufferPos_, take);
        bufferPos_ += take;
        got += take;
    }
    offset_ += got;
    return got;
}

void SceneFile::Skip(std::uint64_t count) {
    std::uint64_t buffered = bufferFill_ - bufferPos_;
    if (count <= buffered) {
        bufferPos_ += static_cast<std::size_t>(count);
        offset_ += count;
        return;
    }
    // Past the buffer: reposition the stream; past the end, reads simply get nothing.
    offset_ += count;
    // Equal positions mark the buffer as empty, so the next read refills from the new stream
    // position.
    bufferPos_ = bufferFill_ = 0;
    input_->Seek(std::min(offset_, size_));
}

std::uint8_t ReadByte(SceneFile& file) {
    unsigned char b[1];
    ReadField(file, b, 1);
    return b[0];
}

std::uint16_t ReadWord(SceneFile& file) {
    unsigned char b[2];
    ReadField(file, b, 2);
    // Built from single bytes, so the host's byte order does not matter: 0x34, 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

dword ReadDword(SceneFile& file) {
    unsigned char b[4];
    ReadField(file, b, 4);
    return dword(b[0]) | (dword(b[1]) << 8) | (dword(b[2]) << 16) | (dword(b[3]) << 24);
}

float ReadFloat(SceneFile& file) {
    dword bits = ReadDword(file);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Vector3 ReadVector(SceneFile& file, bool swapYZ) {
    // Three statements, because C++ leaves the order in which function arguments are evaluated
    // open. With swapYZ, 1, 2, 3 in the file becomes (1, 3, 2).
    float f0 = ReadFloat(file);
    float f1 = ReadFloat(file);
    float f2 = ReadFloat(file);
    return swapYZ ? Vector3(f0, f2, f1) : Vector3(f0, f1, f2);
}

void ReadFloats(SceneFile& file, float* out, std::size_t count) {
    // Fills the caller's array directly; only a big-endian host then has to turn each value round.
    ReadField(file, out, 4 * count);
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < count; ++i) {
            dword bits;
            std::memcpy(&bits, out + i, 4);
            bits = __builtin_bswap32(bits);
            std::memcpy(out + i, &bits, 4);
        }
    }
}

void ReadWords(SceneFile& file, std::uint16_t* out, std::size_t count) {
    ReadField(file, out, 2 * count);
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < count; ++i) out[i] = __builtin_bswap16(out[i]);
    }
}

// Calls SceneFile::Read itself, so it keeps the counter and eof on its own: "ab" moves the counter
// by 3. If the file ends first, the text so far is returned with eof set.
std::string ReadString(SceneFile& file) {
    std::string text;
    for (;;) {
        unsigned char c = 0;
        std::size_t got = file.Read(&c, 1);
        g_reader.filePosition += 1;  // a failed read still counts, like every short read
        if (got == 0) {
            g_reader.eof = true;
            break;
        }
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

Chunk ReadChunkHeader(SceneFile& file) {
    Chunk chunk;
    chunk.id = ReadWord(file);
    chunk.length = ReadDword(file);
    return chunk;
}

// The length includes the 6-byte header already read: a chunk of 20 skips 14. It must be at least
// 6, as the subtraction is unsigned.
void SkipChunk(SceneFile& file, const Chunk& chunk) { Skip(file, chunk.length - 6); }

void Skip(SceneFile& file, std::uint32_t count) {
    file.Skip(count);
    g_reader.filePosition += count;
}

bool FindChunk(SceneFile& file, std::uint16_t id) {
    for (;;) {
        Chunk chunk = ReadChunkHeader(file);
        // Tested before the id, since a header cut short is filled with zeros and is no real
        // chunk.
        if (g_reader.eof) return false;
        if (chunk.id == id) return true;
        SkipChunk(file, chunk);
    }
}

Color ReadColorChunk(SceneFile& file) {
    Chunk chunk = ReadChunkHeader(file);
    switch (chunk.id) {
        case Chunk_Color_Float:
        case Chunk_Color_FloatGamma: {
            // Float colours are taken as they are, unclamped.
            Color c(0.0f, 0.0f, 0.0f, 1.0f);
            c.r = ReadFloat(file);
            c.g = ReadFloat(file);
            c.b = ReadFloat(file);
            c.a = 1.0f;
            return c;
        }
        case Chunk_Color_Byte:
        case Chunk_Color_ByteGamma: {
            int r = ReadByte(file);
            int g = ReadByte(file);
            int b = ReadByte(file);
            // Whole numbers from 0 to 255 here, unlike the float case above.
            return Color(r, g, b, 255);
        }
        // Negative components mark an unknown sub-chunk; only its header has been consumed.
        default: return Color(-1.0f, -1.0f, -1.0f, 1.0f);
    }
}

Percentage ReadPercentChunk(SceneFile& file) {
    Chunk chunk = ReadChunkHeader(file);
    Percentage p;
    switch (chunk.id) {
        case Chunk_Percent_Int: {
            // A word of 50 gives percent 50 and fraction 0.5; the float form stores 0.5 and gives
            // the same pair.
            std::uint16_t v = ReadWord(file);
            p.percent = v;
            p.fraction = static_cast<float>(v) * 0.01f;
            break;
        }
        case Chunk_Percent_Float: {
            float f = ReadFloat(file);
            p.fraction = f;
            // Truncated toward zero; a value no 32-bit integer holds saturates (not a number
            // gives 0), as converting it would be undefined.
            float scaled = f * 100.0f;
            // Only a NaN differs from itself. The upper bound is 2^31, which a float holds
            // exactly, while INT32_MAX would be rounded.
            if (scaled != scaled)
                p.percent = 0;
            else if (scaled >= 2147483648.0f)
                p.percent = INT32_MAX;
            else if (scaled < -2147483648.0f)
                p.percent = INT32_MIN;
            else
                p.percent = static_cast<std::int32_t>(scaled);
            break;
        }
        default: break;
    }
    return p;
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path) {
    std::FILE* handle = std::fopen(path.c_str(), "wb");
    if (!handle) return nullptr;
    return std::unique_ptr<OutputFile>(new OutputFile(handle));
}

// Closes a file abandoned without Close; a failure here goes unreported.
OutputFile::~OutputFile() {
    if (handle_) std::fclose(handle_);
}

void OutputFile::Write(const void* data, std::size_t count) {
    // The flag is never set back, so callers can write everything and ask once at the end.
    if (!handle_ || std::fwrite(data, 1, count, handle_) != count) ok_ = false;
}

bool OutputFile::Close() {
    if (handle_) {
        // fclose writes out what stdio still buffers, so a full disk may show only here. Clearing
        // the handle keeps the destructor from closing it twice.
        if (std::fclose(handle_) != 0) ok_ = false;
        handle_ = nullptr;
    }
    return ok_;
}

void WriteDword(OutputFile& file, dword value) {
    unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    file.Write(b, 4);
}

void WriteFloat(OutputFile& file, float value) {
    dword bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteDword(file, bits);
}

void WriteString(OutputFile& file, const std::string& text) {
    for (char c : text) file.Write(&c, 1);
    const char zero = 0;
    file.Write(&zero, 1);
}
