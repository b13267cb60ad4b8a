#pragma once
// The engine settings the tools make their contexts with: any 640x480 mode the adapter lists
// will do, since a tool draws into its own target (or records) rather than a display.
#include "3deng_dx8/3dengine/EngineSettings.h"

inline EngineSettings ToolEngineSettings() {
    EngineSettings settings;
    settings.width = 640;
    settings.height = 480;
    settings.bpp = 32;
    settings.device = D3DDEVTYPE_HAL;
    settings.tnl = true;
    settings.zbufferdepth = 24;
    settings.flipchain = 1;
    settings.dontcareabout = DontCareRefresh | DontCareZBufferDepth;
    return settings;
}
