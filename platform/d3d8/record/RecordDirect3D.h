#pragma once
// The recording IDirect3D8: answers from RecordConfig() (the adapters, their modes, caps,
// depth formats and sample counts) and creates RecordDevices. Direct3DCreate8 returns one
// when the device named is "record" (d3d8devices.h).
//
// Built-in answers (a RecordAdapter's optional functions replace the first two):
// - CheckDeviceType: D3D_OK when the display format is X8R8G8B8, R5G6B5 or X1R5G5B5 and the
//   back-buffer format equals it or is its alpha variant (A8R8G8B8, A1R5G5B5); otherwise
//   D3DERR_NOTAVAILABLE.
// - CheckDeviceFormat: with D3DUSAGE_DEPTHSTENCIL, D3D_OK for the adapter's depthFormats; other
//   usages accept every format with pixels that is not a depth format.
// - CheckDeviceMultiSampleType: NONE and the adapter's sampleCounts.
// - CreateDevice: full screen needs an adapter mode of the back buffer's size and format (or the
//   format whose alpha variant it is) and, unless 0, its refresh rate; the sample count and the
//   automatic depth format must pass the checks above; more back buffers than the adapter's
//   maxBackBufferCount lower the count in the caller's record and fail.
// A bad adapter index is D3DERR_INVALIDCALL everywhere; a device type other than HAL or REF is
// D3DERR_INVALIDDEVICE.
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordDevice.h"

class RecordDirect3D final : public IDirect3D8 {
public:
    RecordDirect3D();
    ~RecordDirect3D() override;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentation, IDirect3DDevice8** device) override;

    ULONG RefCount() const { return refs_; }

private:
    ULONG refs_ = 1;
};

// The most recent recording IDirect3D8 still alive (null once released).
RecordDirect3D* LastRecordDirect3D();
