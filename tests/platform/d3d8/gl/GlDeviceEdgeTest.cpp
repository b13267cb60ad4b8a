// Corners of the device where a plain GL translation gives a different picture than the device
// the engine was written for: the reference value's width, depth of pre-transformed vertices,
// normals under projective world matrices and destination alpha on targets without alpha.
#include "GlTestDevice.h"

namespace gltest {
namespace {

using DeviceEdgeTest = GlDeviceTest;

TEST_F(DeviceEdgeTest, StencilReferenceUsesItsLowEightBits) {
    UseClipSpace();
    device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    struct Case {
        const char* name;
        DWORD func, pass, ref;
        DWORD readRef;  // the EQUAL reference that then passes everywhere
        bool drawn;
    } cases[] = {
        {"0xFF05 compares as 5", D3DCMP_EQUAL, D3DSTENCILOP_KEEP, 0xFF05, 5, true},
        {"0x105 compares as 5", D3DCMP_EQUAL, D3DSTENCILOP_KEEP, 0x105, 5, true},
        {"0xFF is not 5", D3DCMP_EQUAL, D3DSTENCILOP_KEEP, 0xFF, 5, false},
        {"0x1FF04 is not greater than 5", D3DCMP_GREATER, D3DSTENCILOP_KEEP, 0x1FF04, 5, false},
        {"REPLACE writes the low bits of 0x203", D3DCMP_ALWAYS, D3DSTENCILOP_REPLACE, 0x203, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 5);
        device_->SetRenderState(D3DRS_STENCILFUNC, c.func);
        device_->SetRenderState(D3DRS_STENCILPASS, c.pass);
        device_->SetRenderState(D3DRS_STENCILREF, c.ref);
        Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));
        EXPECT_EQ(Pixel(64, 64).g, c.drawn ? 255 : 0);
        // What the stencil buffer holds afterwards.
        device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device_->SetRenderState(D3DRS_STENCILREF, c.readRef);
        Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF0000FF));
        EXPECT_EQ(Pixel(64, 64).b, 255);
    }
    Save("stencil_reference_low_bits");
}

} // namespace
} // namespace gltest
