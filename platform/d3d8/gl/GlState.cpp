// What the front asks of the OpenGL device about its state: the target's size and whether an
// object is its own. The state calls and bindings themselves are the front's (d3d8device.h),
// which marks the groups of derived state each one feeds; the draw path applies the marked
// groups just before the next draw.
#include "platform/d3d8/gl/GlDevice.h"

#include "platform/d3d8/d3d8front.h"

namespace d3d8gl {

namespace front = d3d8front;

void GlDevice::TargetSize(UINT& width, UINT& height) const {
    width = renderTarget_->Width();
    height = renderTarget_->Height();
}

bool GlDevice::OwnsTexture(IDirect3DBaseTexture8* texture, D3DPOOL& pool) const {
    const auto* t = dynamic_cast<const GlTexture*>(texture);
    if (!Owns(t)) return false;
    pool = t->Pool();
    return true;
}

bool GlDevice::OwnsBuffer(IDirect3DVertexBuffer8* buffer) const {
    return Owns(dynamic_cast<const GlVertexBuffer*>(buffer));
}

bool GlDevice::OwnsBuffer(IDirect3DIndexBuffer8* buffer) const {
    return Owns(dynamic_cast<const GlIndexBuffer*>(buffer));
}

}  // namespace d3d8gl
