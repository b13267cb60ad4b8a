// What the front asks of the OpenGL device about its objects: what it checks of them. The state calls and bindings
// themselves are the front's (d3d8device.h), which marks the groups of derived state each one feeds; the draw path
// applies the marked groups just before the next draw.
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8front.h"

namespace d3d8gl {

namespace front = d3d8front;

front::TextureFacts GlDevice::FactsOf(IDirect3DBaseTexture8* texture) const {
    // Every base texture this device makes is a GlTexture.
    auto* t = static_cast<GlTexture*>(texture);
    return {{t->Pool(), t->Format(), t->LevelWidth(0), t->LevelHeight(0), t->GetLevelCount()}, t->AnyLevelLocked()};
}

front::SurfaceFacts GlDevice::FactsOf(IDirect3DSurface8* surface) const {
    auto* s = static_cast<GlSurface*>(surface);
    front::SurfaceFacts facts;
    s->GetDesc(&facts.desc);
    facts.locked = s->IsLocked();
    facts.deviceOwned = s->deviceOwned_;
    return facts;
}

}  // namespace d3d8gl
