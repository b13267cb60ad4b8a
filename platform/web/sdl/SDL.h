#pragma once
// What the OpenGL device asks of SDL2, for the browser build, where there is no SDL. The page
// has no displays to enumerate and no SDL windows: every query answers "nothing here", so the
// device takes its offscreen adapter and draws through the WebGL context on the page's canvas
// (platform/d3d8/gl/WebGlContext.cpp), which shows the frames itself. Only the device sees this
// header; the rest of the browser build never includes SDL.
#include <cstdint>

using Uint8 = std::uint8_t;
using Uint32 = std::uint32_t;

struct SDL_Window;

struct SDL_Rect {
    int x, y, w, h;
};

struct SDL_Surface {
    int w, h;
};

struct SDL_DisplayMode {
    Uint32 format;
    int w, h;
    int refresh_rate;
    void* driverdata;
};

inline constexpr Uint32 SDL_INIT_VIDEO = 0x20;
inline constexpr Uint32 SDL_WINDOW_FULLSCREEN_DESKTOP = 0x1001;
inline constexpr Uint32 SDL_WINDOW_OPENGL = 0x2;
inline constexpr Uint32 SDL_PIXELFORMAT_ARGB8888 = 0x16362004;
inline constexpr int SDL_BLENDMODE_NONE = 0;
#define SDL_HINT_FRAMEBUFFER_ACCELERATION "SDL_FRAMEBUFFER_ACCELERATION"

inline constexpr int SDL_BITSPERPIXEL(Uint32 format) { return static_cast<int>((format >> 8) & 0xFF); }

inline Uint32 SDL_WasInit(Uint32) { return 0; }
inline const char* SDL_GetError() { return "there is no SDL in the browser build"; }
inline bool SDL_SetHint(const char*, const char*) { return false; }

inline int SDL_GetNumVideoDisplays() { return 0; }
inline const char* SDL_GetDisplayName(int) { return nullptr; }
inline int SDL_GetDesktopDisplayMode(int, SDL_DisplayMode*) { return -1; }
inline int SDL_GetNumDisplayModes(int) { return 0; }
inline int SDL_GetDisplayMode(int, int, SDL_DisplayMode*) { return -1; }

inline Uint32 SDL_GetWindowFlags(SDL_Window*) { return 0; }
inline void SDL_GetWindowSize(SDL_Window*, int* w, int* h) {
    if (w != nullptr) *w = 0;
    if (h != nullptr) *h = 0;
}
inline int SDL_SetWindowFullscreen(SDL_Window*, Uint32) { return -1; }

inline SDL_Surface* SDL_GetWindowSurface(SDL_Window*) { return nullptr; }
inline SDL_Surface* SDL_CreateRGBSurfaceWithFormatFrom(void*, int, int, int, int, Uint32) { return nullptr; }
inline void SDL_FreeSurface(SDL_Surface*) {}
inline int SDL_SetSurfaceBlendMode(SDL_Surface*, int) { return -1; }
inline int SDL_BlitSurface(SDL_Surface*, const SDL_Rect*, SDL_Surface*, SDL_Rect*) { return -1; }
inline int SDL_BlitScaled(SDL_Surface*, const SDL_Rect*, SDL_Surface*, SDL_Rect*) { return -1; }
inline int SDL_UpdateWindowSurface(SDL_Window*) { return -1; }
