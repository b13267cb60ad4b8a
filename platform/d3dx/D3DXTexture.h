#pragma once
// The two texture helpers the engine takes from the platform's utility library: a texture made
// from an image file, and mip levels rebuilt from the level above with a box filter.
#include <cstddef>
#include <string>

#include "platform/d3d8/d3d8.h"

inline constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;

// Filter kinds (low bits) and flags; only the box filter is offered.
inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;
inline constexpr DWORD D3DX_FILTER_LINEAR = 3;
inline constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
inline constexpr DWORD D3DX_FILTER_BOX = 5;
inline constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

// The file's contents are not an image this library reads.
inline constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DError(2905);

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// Makes a texture from a PNG or JPEG file with every default: the image's own width and height
// (sizes that are not powers of two are kept), format A8R8G8B8, the full mip chain with level 0
// holding the image and every level below it the box reduction of the level above, no usage,
// D3DPOOL_MANAGED. The path is relative to the working directory; when it does not exist as
// written, its components are matched ignoring case (see FindFileIgnoringCase).
//
// On success *texture holds a texture with one reference for the caller. On failure *texture
// is null, the result is D3DERR_NOTFOUND for a missing or unreadable file, D3DXERR_INVALIDDATA
// for one that is not a readable image or whose size is refused, or the device's own error when
// it refuses the texture; a one-line message naming the file and the problem is written to
// standard error.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture);

// The same, handing the message to the caller instead of writing it.
HRESULT CreateTextureFromImageFile(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture,
                                   std::string& error);

// Rebuilds every level below srcLevel (D3DX_DEFAULT: 0) of an A8R8G8B8 or X8R8G8B8 texture,
// each from the one above it, with the 2x2 box filter of BoxFilterLevel. filter is
// D3DX_FILTER_BOX or D3DX_DEFAULT (box), either optionally with D3DX_FILTER_DITHER, which
// changes nothing at 8 bits per channel; D3DX_FILTER_NONE leaves the levels alone. Other filters
// are D3DERR_NOTAVAILABLE, other formats D3DERR_WRONGTEXTUREFORMAT. The palette is not used.
// The levels are written through LockRect, so the texture's pool must allow locking.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, UINT srcLevel, DWORD filter);

// Like D3DXCreateTextureFromFileA, for a picture that is needed later than now. A large PNG's
// texture is made at once, at the size its header declares, blank; its levels are decoded and
// filtered beside this thread, and D3DXCompleteTextures() waits for them and fills the texture.
// Anything else (a small or JPEG picture, a header that cannot be read, no thread to be had)
// is made at once, exactly as D3DXCreateTextureFromFileA makes it. A file that turns out broken
// while decoding leaves its texture blank and is reported, as ever, by one line at completion.
HRESULT D3DXCreateTextureFromFileLater(IDirect3DDevice8* device, const char* srcFile, IDirect3DTexture8** texture);

// Fills every texture made later; returns how many of them could not be filled.
std::size_t D3DXCompleteTextures();
