/*
 * Checks mode filtering, best-mode choice and the conversion between Direct3D 8 formats and bit
 * counts, with tables of cases. The mode constants differ in a field or two, so a case shows which
 * field decided the result. Each mode case builds its own list through ListOf, because FilterModes
 * changes the list it is given. Entry order is part of the contract: filtering keeps it and a tie
 * in PickBestMode is settled by it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "3deng_dx8/3dengine/Formats.h"
#include "3deng_dx8/3dengine/ModeList.h"

namespace {

// Appends in vector order, which stands for the order of enumeration that the tie cases below
// depend on.
ModeList ListOf(const std::vector<DisplayModeInfo>& modes) {
    ModeList list;
    for (const auto& m : modes) list.Append(m);
    return list;
}

std::vector<DisplayModeInfo> Entries(const ModeList& list) { return {list.begin(), list.end()}; }

// Fields run width, height, refresh, bits per pixel, colour bits, alpha bits. The first two
// constants differ only in colour bits (16 against 15), so they tie on everything PickBestMode
// compares.
const DisplayModeInfo k640x16{640, 480, 60, 16, 16, 0};
const DisplayModeInfo k640x15{640, 480, 60, 16, 15, 0};
const DisplayModeInfo k640x32{640, 480, 60, 32, 24, 0};
const DisplayModeInfo k640x32a{640, 480, 60, 32, 24, 8};
const DisplayModeInfo k640x32at85{640, 480, 85, 32, 24, 8};
const DisplayModeInfo k800x32{800, 600, 60, 32, 24, 0};
const DisplayModeInfo k800x16at0{800, 600, 0, 16, 16, 0};

TEST(FilterModes, KeepsOnlyPassingEntriesInOrder) {
    const std::vector<DisplayModeInfo> all{k640x16, k800x32, k640x32a, k800x16at0, k640x32at85};
    // 640 and 600 both occur in the list but in different modes, so the empty result shows that
    // one entry has to match both keys. Refresh 0 is an ordinary value to match, not a wildcard,
    // while alpha key 0 lets everything through.
    const struct {
        const char* label;
        ModeFilter filter;
        std::uint32_t key1, key2;
        std::vector<DisplayModeInfo> expected;
    } cases[] = {
        {"resolution", ModeFilter::Resolution, 800, 600, {k800x32, k800x16at0}},
        {"resolution matches width and height", ModeFilter::Resolution, 640, 600, {}},
        {"bpp", ModeFilter::Bpp, 16, 0, {k640x16, k800x16at0}},
        {"alpha required", ModeFilter::Alpha, 1, 0, {k640x32a, k640x32at85}},
        {"alpha not required passes everything", ModeFilter::Alpha, 0, 0, all},
        {"refresh 0 passes only modes reporting 0", ModeFilter::Refresh, 0, 0, {k800x16at0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModeList list = ListOf(all);
        FilterModes(list, c.filter, c.key1, c.key2);
        EXPECT_EQ(Entries(list), c.expected);
        EXPECT_EQ(list.Size(), c.expected.size());
    }
}

TEST(PickBestMode, PrefersSizeThenAlphaThenBppThenRefreshThenFirst) {
    // 800x600 wins at 16 bits and refresh 0 over 640x480 at 32 bits, so size outranks the rest. In
    // the last case the largest width is 1024 and the largest height 768; no entry is 1024x768, so
    // the result is all zeros, as for an empty list.
    const struct {
        const char* label;
        std::vector<DisplayModeInfo> modes;
        DisplayModeInfo expected;
    } cases[] = {
        {"empty list gives zeros", {}, DisplayModeInfo{}},
        {"largest size", {k640x32, k800x16at0}, k800x16at0},
        {"alpha beats bpp order", {k640x32, k640x32a}, k640x32a},
        {"largest bpp", {k640x16, k640x32}, k640x32},
        {"highest refresh", {k640x32a, k640x32at85}, k640x32at85},
        {"16-bit tie takes the first enumerated", {k640x15, k640x16}, k640x15},
        {"16-bit tie other order", {k640x16, k640x15}, k640x16},
        {"largest width and height in different modes",
         {DisplayModeInfo{1024, 480, 60, 32, 24, 0}, DisplayModeInfo{640, 768, 60, 32, 24, 0}},
         DisplayModeInfo{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PickBestMode(ListOf(c.modes)), c.expected);
    }
}

TEST(Formats, BitsAndBack) {
    // The last column is the format expected when the final argument of FormatFromBits is true:
    // alpha is dropped, so 32/24/8 gives X8R8G8B8 where false gives back A8R8G8B8.
    const struct {
        D3DFORMAT format;
        std::uint32_t bpp, colorBits, alphaBits;
        D3DFORMAT display;
    } rows[] = {
        {D3DFMT_R8G8B8, 24, 24, 0, D3DFMT_R8G8B8},
        {D3DFMT_A8R8G8B8, 32, 24, 8, D3DFMT_X8R8G8B8},
        {D3DFMT_X8R8G8B8, 32, 24, 0, D3DFMT_X8R8G8B8},
        {D3DFMT_R5G6B5, 16, 16, 0, D3DFMT_R5G6B5},
        {D3DFMT_X1R5G5B5, 16, 15, 0, D3DFMT_X1R5G5B5},
        {D3DFMT_A1R5G5B5, 16, 15, 1, D3DFMT_X1R5G5B5},
        {D3DFMT_P8, 8, 8, 0, D3DFMT_P8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.format));
        const FormatBitCounts bits = FormatBits(r.format);
        EXPECT_EQ(bits.bpp, r.bpp);
        EXPECT_EQ(bits.colorBits, r.colorBits);
        EXPECT_EQ(bits.alphaBits, r.alphaBits);
        EXPECT_EQ(FormatFromBits(r.bpp, r.colorBits, r.alphaBits, false), r.format);
        EXPECT_EQ(FormatFromBits(r.bpp, r.colorBits, r.alphaBits, true), r.display);
    }
    // Formats outside the table report 0 bits, and bit counts that fit no format, such as 32
    // colour bits in 32, give D3DFMT_UNKNOWN.
    EXPECT_EQ(FormatBits(D3DFMT_A4R4G4B4).bpp, 0u);
    EXPECT_EQ(FormatFromBits(0, 0, 0, true), D3DFMT_UNKNOWN);
    EXPECT_EQ(FormatFromBits(32, 32, 0, false), D3DFMT_UNKNOWN);
}

TEST(Formats, DepthFormats) {
    // The flag asks for stencil bits. At 16 bits one is taken from depth (D15S1); at 32 the result
    // drops to 24 bits of depth, as Direct3D 8 has no 32-bit depth format with stencil.
    EXPECT_EQ(DepthFormat(16, true), D3DFMT_D15S1);
    EXPECT_EQ(DepthFormat(16, false), D3DFMT_D16);
    EXPECT_EQ(DepthFormat(24, true), D3DFMT_D24S8);
    EXPECT_EQ(DepthFormat(24, false), D3DFMT_D24X8);
    EXPECT_EQ(DepthFormat(32, true), D3DFMT_D24S8);
    EXPECT_EQ(DepthFormat(32, false), D3DFMT_D32);
    EXPECT_EQ(DepthFormat(0, true), D3DFMT_UNKNOWN);
    EXPECT_EQ(DepthFormat(20, false), D3DFMT_UNKNOWN);
}

}  // namespace
