#pragma once
// Display modes of an adapter and the filters that pick one of them.
#include <cstdint>
#include <list>

struct DisplayModeInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh = 0;  // hertz
    std::uint32_t bpp = 0;
    std::uint32_t colorBits = 0;
    std::uint32_t alphaBits = 0;

    bool operator==(const DisplayModeInfo&) const = default;
};

// A doubly linked list of modes in enumeration order.
class ModeList {
public:
    using iterator = std::list<DisplayModeInfo>::iterator;
    using const_iterator = std::list<DisplayModeInfo>::const_iterator;

    void Append(const DisplayModeInfo& mode) { modes.push_back(mode); }
    // Returns the entry after the erased one.
    iterator Erase(iterator it) { return modes.erase(it); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(modes.size()); }

    iterator begin() { return modes.begin(); }
    iterator end() { return modes.end(); }
    const_iterator begin() const { return modes.begin(); }
    const_iterator end() const { return modes.end(); }

private:
    std::list<DisplayModeInfo> modes;
};

enum class ModeFilter {
    Resolution,  // width == key1 and height == key2
    Bpp,         // bpp == key1
    Alpha,       // a mode with alpha bits always passes; one without only when key1 is 0
    Refresh,     // refresh == key1
};

// Removes every entry that fails the filter.
void FilterModes(ModeList& list, ModeFilter filter, std::uint32_t key1, std::uint32_t key2 = 0);

// The largest size, then (if any has them) a mode with alpha bits, then the largest bpp, then
// the highest refresh; among modes still equal the first enumerated. All zeros for an empty
// list, and also when no mode has both the largest width and the largest height.
DisplayModeInfo PickBestMode(const ModeList& list);
