// The configurable adapter, injected failures, the call log, and the device's own checks.
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8devices.h"
#include "tests/platform/d3d8/record/RecordFixture.h"

// The adapter is edited before the interface is created, and the answers are then held against the
// edited lists: a depth format or sample count that isn't listed must be refused.
TEST_F(RecordTest, AdapterAnswersFollowTheConfiguration) {
    RecordAdapter& adapter = RecordConfig().adapters[0];
    adapter.depthFormats = {D3DFMT_D16, D3DFMT_D32};
    adapter.sampleCounts = {4};
    d3d_ = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);

    // The results are computed while the table is being built, so the loop below only compares
    // them and names the case that failed.
    struct Case {
        const char* name;
        HRESULT result;
        HRESULT expected;
    };
    // The two back buffer cases differ in kind: A8R8G8B8 only adds alpha to the display's X8R8G8B8
    // and is accepted, while R5G6B5 has another layout and is refused. An adapter index out of
    // range and an unknown device type give different error codes.
    const Case cases[] = {
        {"D32 listed",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                 D3DFMT_D32),
         D3D_OK},
        {"D24S8 not listed",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                 D3DFMT_D24S8),
         D3DERR_NOTAVAILABLE},
        {"4 samples",
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES), D3D_OK},
        {"2 samples",
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_2_SAMPLES),
         D3DERR_NOTAVAILABLE},
        {"no multisampling",
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, FALSE, D3DMULTISAMPLE_NONE), D3D_OK},
        {"A8R8G8B8 on X8R8G8B8", d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE),
         D3D_OK},
        {"R5G6B5 on X8R8G8B8", d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE),
         D3DERR_NOTAVAILABLE},
        {"no such adapter", d3d_->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
         D3DERR_INVALIDCALL},
        {"device type 0",
         d3d_->CheckDeviceFormat(0, static_cast<D3DDEVTYPE>(0), D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                 D3DRTYPE_SURFACE, D3DFMT_D16),
         D3DERR_INVALIDDEVICE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }

    EXPECT_EQ(d3d_->GetAdapterModeCount(0), 12u);
    D3DDISPLAYMODE mode{};
    // With 12 modes, index 11 is the last valid one, so this also pins the end of the list.
    ASSERT_EQ(d3d_->EnumAdapterModes(0, 11, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(mode.RefreshRate, 85u);
    D3DCAPS8 caps{};
    // Asks for the reference device, to show that the caps report the type requested in the call.
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 4u);
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Record Adapter");
}

TEST_F(RecordTest, CreateDeviceLowersTheBackBufferCountAndFailsOnDemand) {
    RecordConfig().adapters[0].maxBackBufferCount = 1;
    // Lets one CreateDevice through, then fails one. The skipped call is the one that the back
    // buffer count already makes fail, so the fault strikes the second call and the third
    // succeeds.
    RecordConfig().faults.push_back(RecordFault{RecordOp::CreateDevice, 1, 1, D3DERR_OUTOFVIDEOMEMORY});
    d3d_ = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
    // Zero-initialised, so Windowed is FALSE and the size, format and refresh rate below must
    // match a mode of the adapter.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 2;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.FullScreen_RefreshRateInHz = 85;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;

    // Two back buffers are over the limit of 1. The call fails but writes the permitted count into
    // pp, so the same structure can be passed again.
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device_, nullptr);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
    ASSERT_EQ(LastRecordDevice(), device_);
    // The device keeps the lowered count, not the 2 first asked for.
    EXPECT_EQ(LastRecordDevice()->PresentParameters().BackBufferCount, 1u);
    EXPECT_EQ(LastRecordDevice()->AutoDepthStencil()->Format(), D3DFMT_D16);

    // The log keeps each record as it was passed in.
    const auto creates = RecordCalls().Only({RecordOp::CreateDevice});
    ASSERT_EQ(creates.size(), 3u);
    // By now pp holds 1, so a 2 here shows that the log copied the structure before CreateDevice
    // lowered the count. Failed calls are logged too, which makes three entries.
    EXPECT_EQ(creates[0].payload.presentation.BackBufferCount, 2u);
    EXPECT_EQ(creates[1].payload.presentation.BackBufferCount, 1u);
    EXPECT_EQ(creates[2].created, device_);
}

TEST_F(RecordTest, CreateDeviceChecksTheRequestAgainstTheAdapter) {
    // Clearing the capability bits takes hardware vertex processing away, so the cases below start
    // from software processing and one of them asks for the hardware kind.
    RecordConfig().adapters[0].caps.DevCaps = 0;
    d3d_ = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
    struct Case {
        const char* name;
        // Edits a fresh windowed request and its creation flags. The lambdas capture nothing,
        // which lets them convert to a plain function pointer.
        void (*change)(D3DPRESENT_PARAMETERS&, DWORD&);
        HRESULT expected;
    };
    // The first case changes nothing and proves that the base request is valid, so a refusal
    // further down comes from the edit. Switching only Windowed leaves 320x240, which is not a
    // full-screen mode here, while the complete 640x480 request is accepted.
    const Case cases[] = {
        {"software vertex processing", [](D3DPRESENT_PARAMETERS&, DWORD&) {}, D3D_OK},
        {"hardware vertex processing without it",
         [](D3DPRESENT_PARAMETERS&, DWORD& flags) { flags = D3DCREATE_HARDWARE_VERTEXPROCESSING; }, D3DERR_INVALIDCALL},
        {"full screen in a mode the adapter lacks", [](D3DPRESENT_PARAMETERS& pp, DWORD&) { pp.Windowed = FALSE; },
         D3DERR_INVALIDCALL},
        {"full screen 640x480 at 60 Hz",
         [](D3DPRESENT_PARAMETERS& pp, DWORD&) {
             pp.Windowed = FALSE;
             pp.BackBufferWidth = 640;
             pp.BackBufferHeight = 480;
             pp.BackBufferFormat = D3DFMT_R5G6B5;
             pp.FullScreen_RefreshRateInHz = 60;
         },
         D3D_OK},
        {"8 samples", [](D3DPRESENT_PARAMETERS& pp, DWORD&) { pp.MultiSampleType = D3DMULTISAMPLE_8_SAMPLES; },
         D3DERR_INVALIDCALL},
        {"depth format not offered", [](D3DPRESENT_PARAMETERS& pp, DWORD&) { pp.AutoDepthStencilFormat = D3DFMT_D32; },
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DPRESENT_PARAMETERS pp = Windowed();
        DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        c.change(pp, flags);
        IDirect3DDevice8* device = nullptr;
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, flags, &pp, &device), c.expected);
        // This device is a local and not the fixture's device_, so teardown won't release it. Left
        // alive, it would also trip the leak check.
        if (device) {
            device->Release();
        }
    }
}

TEST_F(RecordTest, Direct3DCreate8NeedsTheSdkVersionAndARuntime) {
    EXPECT_EQ(Direct3DCreate8ByName("record", 120), nullptr);
    // The version is right this time, so the null result comes from this setting alone. Teardown
    // resets the configuration before the next test.
    RecordConfig().createFails = true;
    EXPECT_EQ(Direct3DCreate8ByName("record", D3D_SDK_VERSION), nullptr);
}

TEST_F(RecordTest, FaultsSkipThenFailTheNamedCall) {
    IDirect3DDevice8* device = MakeDevice();
    // Skip one matching call, then fail two: calls 1 and 4 succeed, 2 and 3 return the given
    // error.
    RecordConfig().faults.push_back(RecordFault{RecordOp::CreateTexture, 1, 2, D3DERR_OUTOFVIDEOMEMORY});
    std::vector<HRESULT> results;
    for (int i = 0; i < 4; ++i) {
        // Starts as a non-null dummy that is never dereferenced. If a failing call left it alone,
        // the pointer would still be non-null and the next check would catch it.
        IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
        results.push_back(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture));
        EXPECT_EQ(texture == nullptr, FAILED(results.back()));
        if (texture) {
            texture->Release();
        }
    }
    EXPECT_EQ(results, (std::vector<HRESULT>{D3D_OK, D3DERR_OUTOFVIDEOMEMORY, D3DERR_OUTOFVIDEOMEMORY, D3D_OK}));
    // Calls that a fault makes fail are logged like the others.
    EXPECT_EQ(RecordCalls().Count(RecordOp::CreateTexture), 4u);
}

TEST_F(RecordTest, LogKeepsEveryCallInOrderWithItsArguments) {
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 2.0f;
    D3DMATERIAL8 material{};
    material.Power = 5.0f;
    // Marks the log's end, so that creating the device and the texture stays out of the
    // comparison.
    const std::size_t mark = RecordCalls().Size();

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, texture);
    device->SetTransform(D3DTS_WORLDMATRIX(3), &world);
    device->SetMaterial(&material);
    device->SetVertexShader(0x1458);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    // Unbinding also drops the device's reference, so the Release at the end of the test is the
    // last one.
    device->SetTexture(0, nullptr);
    device->Present(nullptr, nullptr, nullptr, nullptr);

    // Built from the same arguments as the calls above and in the same order. A call that is
    // missing, extra or swapped makes the lists differ.
    const RecordLog::List expected = {
        rec::RenderState(D3DRS_CULLMODE, D3DCULL_CW),
        rec::StageState(1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR),
        rec::Texture(0, texture),
        rec::Transform(D3DTS_WORLDMATRIX(3), world),
        rec::Material(material),
        rec::VertexShader(0x1458),
        rec::Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0),
        rec::Texture(0, nullptr),
        rec::Present(),
    };
    EXPECT_EQ(RecordCalls().Since(mark), expected) << RecordCalls().Describe(mark);
    // Entry 3 is the SetTransform call. Compared with the same call carrying a zero matrix it must
    // differ, so equality covers the matrix contents and not just the state it is set for.
    EXPECT_NE(RecordCalls().Since(mark)[3], rec::Transform(D3DTS_WORLDMATRIX(3), D3DMATRIX{}))
        << "the matrix is part of the call";
    // The state is printed by name without its D3DRS_ prefix, the value as a plain number:
    // D3DCULL_CW is 2.
    EXPECT_EQ(Describe(expected[0]), "SetRenderState(CULLMODE, 2)");
    EXPECT_EQ(LastRecordDevice()->RenderStateValue(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));

    // Switching the log off stops the recording only. The size stays at mark plus nine, yet the
    // device still takes the new state.
    RecordConfig().logging = false;
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(RecordCalls().Size(), mark + expected.size());
    EXPECT_EQ(LastRecordDevice()->RenderStateValue(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    texture->Release();
}

TEST_F(RecordTest, DrawsStayInsideTheBoundBuffersAndUserDrawsUnbind) {
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    // Room for four vertices of 68 bytes, and below for six 16-bit indices. The limits tested
    // further down follow from these sizes.
    ASSERT_EQ(device->CreateVertexBuffer(4 * 68, 0, 0x1458, D3DPOOL_DEFAULT, &vertices), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const WORD quad[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(indices->Unlock(), D3D_OK);

    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL) << "nothing bound";
    ASSERT_EQ(device->SetStreamSource(0, vertices, 68), D3D_OK);
    ASSERT_EQ(device->SetIndices(indices, 0), D3D_OK);
    // Two triangles use all six indices, and the declared range of four vertices covers indices 0
    // to 3, so this draw fits exactly.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    // Three triangles need nine indices and the buffer has six.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 3), D3DERR_INVALIDCALL) << "past the indices";
    // The declared range now ends at index 2 while the quad also uses 3. Refusing this takes a
    // look at the index values themselves, not just at the buffer sizes.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3DERR_INVALIDCALL) << "index 3 unused";
    // Five vertices would take 340 bytes and the buffer has 272.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 5, 0, 2), D3DERR_INVALIDCALL) << "past the vertices";
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3D_OK) << "nothing to draw";

    BYTE user[3 * 68];
    // All 204 bytes get different values, so a copy that is shifted or cut short can't compare
    // equal.
    for (std::size_t i = 0; i < sizeof user; ++i) {
        user[i] = static_cast<BYTE>(i);
    }
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, user, 68), D3D_OK);
    // A draw from user memory unbinds stream 0 but leaves the index buffer bound. The indexed
    // variant below drops the indices as well.
    EXPECT_EQ(LastRecordDevice()->BoundStream(0), nullptr);
    EXPECT_EQ(LastRecordDevice()->BoundIndices(), indices);
    const RecordedCall* draw = RecordCalls().Last(RecordOp::DrawPrimitiveUP);
    ASSERT_NE(draw, nullptr);
    // The log holds the vertex bytes the draw used, here one triangle of three 68-byte vertices.
    EXPECT_EQ(draw->vertices, std::vector<BYTE>(user, user + sizeof user));

    // One triangle reads only the first three entries of quad, which are 0, 1 and 2, so three
    // vertices are enough.
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, quad, D3DFMT_INDEX16, user, 68), D3D_OK);
    EXPECT_EQ(LastRecordDevice()->BoundIndices(), nullptr);
    // Counts the indexed draw and the two user-memory draws. The refused draws and the one with
    // zero primitives are left out.
    EXPECT_EQ(LastRecordDevice()->DrawCount(), 3u);
    vertices->Release();
    indices->Release();
}

TEST_F(RecordTest, RenderTargetsClearAndRestore) {
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    // The getters hand out references. They keep the original pair at hand for the restore below
    // and must be released at the end.
    ASSERT_EQ(device->GetRenderTarget(&backBuffer), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8* level0 = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level0), D3D_OK);

    // Changing the target also resets the viewport to the whole of the new surface, 64 by 32 here.
    // The null argument leaves no depth buffer bound.
    ASSERT_EQ(device->SetRenderTarget(level0, nullptr), D3D_OK);
    D3DVIEWPORT8 viewport{};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 32u);
    // Asking for a depth clear with no depth buffer refuses the whole call, the colour part
    // included, as the untouched pixel shows.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(static_cast<RecordSurface*>(level0)->Pixel32(10, 10), 0u) << "nothing cleared";
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010, 1.0f, 0), D3D_OK);
    // Checks the last pixel of the 64x32 surface, so the clear has to reach the far corner.
    EXPECT_EQ(static_cast<RecordSurface*>(level0)->Pixel32(63, 31), 0x80402010u);

    ASSERT_EQ(device->SetRenderTarget(backBuffer, depth), D3D_OK);
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 320u);
    EXPECT_EQ(LastRecordDevice()->CurrentDepthStencil(), depth);
    IDirect3DSurface8* smallDepth = nullptr;
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &smallDepth), D3D_OK);
    ASSERT_EQ(device->CreateImageSurface(64, 32, D3DFMT_A8R8G8B8, &image), D3D_OK);
    // 64x32 can't cover the 320x240 back buffer.
    EXPECT_EQ(device->SetRenderTarget(backBuffer, smallDepth), D3DERR_INVALIDCALL) << "depth smaller than the target";
    EXPECT_EQ(device->SetRenderTarget(image, nullptr), D3DERR_INVALIDCALL) << "not a render target";
    // Neither refused call has disturbed the current target.
    EXPECT_EQ(LastRecordDevice()->CurrentRenderTarget(), backBuffer);
    smallDepth->Release();
    image->Release();

    // The back buffer is bound again by now, so these releases are the last references to the
    // texture and its surface.
    level0->Release();
    target->Release();
    backBuffer->Release();
    depth->Release();
}

// The op list names each call once: names follow the ops, and every payload, named or not,
// takes part in the comparison.
TEST(RecordLogTable, NamesFollowTheOpsAndEveryPayloadIsCompared) {
    // Names from different places in the list, so a table that had slipped by an entry would show.
    // Count is the end marker and not a call, so it gets the fallback.
    EXPECT_STREQ(RecordOpName(RecordOp::Direct3DCreate8), "Direct3DCreate8");
    EXPECT_STREQ(RecordOpName(RecordOp::SetRenderState), "SetRenderState");
    EXPECT_STREQ(RecordOpName(RecordOp::Unlock), "Unlock");
    EXPECT_STREQ(RecordOpName(RecordOp::Count), "?");
    for (unsigned i = 1; i < static_cast<unsigned>(RecordOp::Count); ++i) {
        const auto op = static_cast<RecordOp>(i);
        SCOPED_TRACE(RecordOpName(op));
        RecordedCall a(op), b(op);
        EXPECT_EQ(a, b);
        // Written through rect whatever the op is, so the comparison has to look at the payload
        // even for calls that have nothing to do with rectangles.
        b.payload.rect.left = 1;  // the first bytes of every payload record
        EXPECT_NE(a, b) << "a payload the call carries tells calls apart";
    }
    // State names are resolved for both kinds of state. The stage is printed first and the value
    // stays a number.
    EXPECT_EQ(Describe(rec::RenderState(D3DRS_AMBIENTMATERIALSOURCE, 0)), "SetRenderState(AMBIENTMATERIALSOURCE, 0)");
    EXPECT_EQ(Describe(rec::StageState(1, D3DTSS_ADDRESSW, 3)), "SetTextureStageState(1, ADDRESSW, 3)");
}
