#pragma once
// Builds a 3DS file in memory: nested chunks whose lengths are filled in when they close.
// Also writes deliberately broken headers, for tests of how readers cope with them.
#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter {
public:
    // Opens a chunk; its length is patched by the matching End().
    void Begin(std::uint16_t id);
    void End();
    // A header with a length of our choosing, closed by nothing.
    void RawHeader(std::uint16_t id, std::uint32_t length);

    void Byte(std::uint8_t value);
    void Word(std::uint16_t value);
    void Dword(std::uint32_t value);
    void Float(float value);
    // Three floats in file order (3DS files are Z-up).
    void Vector(float x, float y, float z);
    // The characters and one zero byte.
    void String(const std::string& text);
    void Raw(const void* data, std::size_t count);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Drops everything after the first `count` bytes (a file cut short).
    void Truncate(std::size_t count);
    bool Save(const std::string& path) const;

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
};
