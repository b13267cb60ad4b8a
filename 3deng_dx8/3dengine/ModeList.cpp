/*
 * Narrows lists of display modes, either in place by one criterion or on a private copy until one
 * mode is returned. The choice is a chain of eliminations, each judging only the survivors of the
 * one before, so the order of the steps sets their priority.
 */
#include "3deng_dx8/3dengine/ModeList.h"

#include <algorithm>
#include <vector>

namespace {

// key2 matters only for Resolution; a filter value outside the enum fails every mode.
bool Passes(const DisplayModeInfo& mode, ModeFilter filter, std::uint32_t key1, std::uint32_t key2) {
    switch (filter) {
        case ModeFilter::Resolution: return mode.width == key1 && mode.height == key2;
        case ModeFilter::Bpp: return mode.bpp == key1;
        case ModeFilter::Alpha: return mode.alphaBits != 0 || key1 == 0;
        case ModeFilter::Refresh: return mode.refresh == key1;
    }
    return false;
}

template <typename Keep>
void KeepOnly(std::vector<DisplayModeInfo>& modes, Keep keep) {
    std::erase_if(modes, [&](const DisplayModeInfo& m) { return !keep(m); });
}

}  // namespace

void FilterModes(ModeList& list, ModeFilter filter, std::uint32_t key1, std::uint32_t key2) {
    for (auto it = list.begin(); it != list.end();) {
        it = Passes(*it, filter, key1, key2) ? std::next(it) : list.Erase(it);
    }
}

DisplayModeInfo PickBestMode(const ModeList& list) {
    std::vector<DisplayModeInfo> modes(list.begin(), list.end());
    if (modes.empty()) return {};

    // The maxima are taken separately: 1600x900 and 1280x1024 give 1600x1024, which neither mode
    // has, so none survives.
    std::uint32_t width = 0, height = 0;
    for (const auto& m : modes) {
        width = std::max(width, m.width);
        height = std::max(height, m.height);
    }
    KeepOnly(modes, [&](const DisplayModeInfo& m) { return m.width == width && m.height == height; });

    // Without this check, a list with no alpha modes would be emptied.
    if (std::any_of(modes.begin(), modes.end(), [](const DisplayModeInfo& m) { return m.alphaBits != 0; })) {
        KeepOnly(modes, [](const DisplayModeInfo& m) { return m.alphaBits != 0; });
    }

    // Measured after the alpha step, so a 16-bit mode with alpha bits beats a 32-bit one without.
    std::uint32_t bpp = 0;
    for (const auto& m : modes) bpp = std::max(bpp, m.bpp);
    KeepOnly(modes, [&](const DisplayModeInfo& m) { return m.bpp == bpp; });

    std::uint32_t refresh = 0;
    for (const auto& m : modes) refresh = std::max(refresh, m.refresh);
    KeepOnly(modes, [&](const DisplayModeInfo& m) { return m.refresh == refresh; });

    // Modes that still tie differ only in their format (R5G6B5 and X1R5G5B5 at 16 bits).
    return modes.empty() ? DisplayModeInfo{} : modes.front();
}
