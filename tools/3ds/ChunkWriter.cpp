/*
 * Builds a stream of nested, length-prefixed chunks in memory and saves it in one go. `Begin`
 * writes an id with a zero length and remembers where it started; `End` fills in the length of the
 * innermost chunk still open, so the two must be paired. Everything between them is appended, with
 * numbers stored lowest byte first.
 */
#include "tools/3ds/ChunkWriter.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

void ChunkWriter::Begin(std::uint16_t id) {
    open_.push_back(bytes_.size());
    Word(id);
    Dword(0);
}

void ChunkWriter::End() {
    if (open_.empty()) throw std::logic_error("ChunkWriter::End without Begin");
    std::size_t start = open_.back();
    open_.pop_back();
    auto length = static_cast<std::uint32_t>(bytes_.size() - start);
    // The length includes the 6-byte header: a chunk holding one `Word` gets 8, written at `start`
    // + 2, just after the id.
    for (int i = 0; i < 4; ++i) bytes_[start + 2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

// Writes the length as given and opens nothing, so no `End` belongs to it.
void ChunkWriter::RawHeader(std::uint16_t id, std::uint32_t length) {
    Word(id);
    Dword(length);
}

void ChunkWriter::Byte(std::uint8_t value) { bytes_.push_back(value); }

void ChunkWriter::Word(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ChunkWriter::Dword(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void ChunkWriter::Float(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Dword(bits);
}

void ChunkWriter::Vector(float x, float y, float z) {
    Float(x);
    Float(y);
    Float(z);
}

void ChunkWriter::String(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
}

void ChunkWriter::Raw(const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

void ChunkWriter::Truncate(std::size_t count) {
    // Lengths already written stay as they are.
    if (count < bytes_.size()) bytes_.resize(count);
}

bool ChunkWriter::Save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
    // Closes even after a short write, and counts a failed close too, since buffered bytes may
    // only be written then.
    return std::fclose(f) == 0 && ok;
}
