// Decoding a 1024 x 1024 texture and building its mip chain, in milliseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/support/BenchmarkMain.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3dx/BoxFilter.h"
#include "platform/d3dx/D3DXTexture.h"
#include "platform/d3dx/ImageDecode.h"
#include "tests/platform/d3dx/ImageEncode.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr std::uint32_t kSize = 1024;

// Smooth shapes with some grain, so both codecs see something like a real texture.
std::vector<std::uint8_t> TextureSamples() {
    // Three bytes per pixel without row padding: 1024 * 1024 * 3 = 3145728 bytes.
    std::vector<std::uint8_t> samples(std::size_t{kSize} * kSize * 3);
    // A fixed seed gives the same picture on every run, so results can be compared.
    std::uint32_t seed = 7;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            // The generator relies on unsigned arithmetic wrapping at 32 bits.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain is -8 to 7.
            const int grain = static_cast<int>(seed >> 28) - 8;
            const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
            const int base[3] = {static_cast<int>(128 + 100 * std::sin(fx * 9.0f + fy * 3.0f)),
                                 static_cast<int>(128 + 100 * std::cos(fy * 7.0f - fx * 2.0f)),
                                 static_cast<int>(255 * fx * fy)};
            for (int c = 0; c < 3; ++c) {
                // The two wave channels stay within 20 to 235, but the third runs from 0 to 254
                // before grain and can reach -8 or 261, hence the clamp.
                const int v = base[c] + grain;
                samples[(std::size_t{y} * kSize + x) * 3 + c] = static_cast<std::uint8_t>(v < 0     ? 0
                                                                                          : v > 255 ? 255
                                                                                                    : v);
            }
        }
    }
    return samples;
}

// The whole chain below level 0, in one buffer, as the texture creation fills it.
void BuildMips(const DecodedImage& image, std::vector<std::uint32_t>& chain) {
    // For a 1024 x 1024 image this reserves 524288 pixels, while the levels below the first need
    // 349525. Later calls with the same vector find it already at size and allocate nothing.
    chain.resize(std::size_t{image.width} * image.height / 2);
    const std::uint32_t* src = image.pixels.data();
    std::uint32_t* dst = chain.data();
    std::uint32_t w = image.width, h = image.height;
    // Goes on until both sides are 1, so an image that is not square continues after its shorter
    // side has got there.
    while (w > 1 || h > 1) {
        BoxFilterLevel(reinterpret_cast<const std::uint8_t*>(src), w, h, std::size_t{w} * 4,
                       reinterpret_cast<std::uint8_t*>(dst), std::size_t{NextMipSize(w)} * 4);
        // The order matters: the level just written becomes the next source before dst moves past
        // it, and dst moves by the size worked out from the old w and h.
        src = dst;
        dst += std::size_t{NextMipSize(w)} * NextMipSize(h);
        w = NextMipSize(w);
        h = NextMipSize(h);
    }
}

// Times the decoding, with the chain if mips is set. The image and the chain live outside the
// loop, so their storage can be reused between iterations.
void Run(benchmark::State& state, const std::vector<std::uint8_t>& file, bool mips) {
    DecodedImage image;
    std::vector<std::uint32_t> chain;
    std::string error;
    for (auto _ : state) {
        if (!DecodeImage(file, image, error)) {
            // A failed decode ends the benchmark with the decoder's message instead of a time.
            state.SkipWithError(error.c_str());
            return;
        }
        if (mips) {
            BuildMips(image, chain);
        }
        // Keeps the compiler from dropping work whose result is never read.
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::DoNotOptimize(chain.data());
    }
    state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
}

const std::vector<std::uint8_t>& Jpeg() {
    // Encoded on first use and kept. The callers fetch the file before their timed loop starts, so
    // encoding is never measured.
    static const std::vector<std::uint8_t> file = EncodeJpeg(kSize, kSize, 3, TextureSamples(), 90, false);
    return file;
}

const std::vector<std::uint8_t>& Png() {
    static const std::vector<std::uint8_t> file = [] {
        PngPicture p;
        p.width = kSize;
        p.height = kSize;
        p.colorType = PNG_COLOR_TYPE_RGB;
        p.rows = TextureSamples();
        return EncodePng(p);
    }();
    return file;
}

void BM_Jpeg1024DecodeAndMips(benchmark::State& state) { Run(state, Jpeg(), true); }
void BM_Png1024DecodeAndMips(benchmark::State& state) { Run(state, Png(), true); }
void BM_Jpeg1024DecodeOnly(benchmark::State& state) { Run(state, Jpeg(), false); }
void BM_Png1024DecodeOnly(benchmark::State& state) { Run(state, Png(), false); }

void BM_MipChain1024(benchmark::State& state) {
    DecodedImage image;
    image.width = image.height = kSize;
    // Filters a plain filled image, so the chain is measured without any decoder.
    image.pixels.assign(std::size_t{kSize} * kSize, 0x80402010);
    std::vector<std::uint32_t> chain;
    for (auto _ : state) {
        BuildMips(image, chain);
        benchmark::DoNotOptimize(chain.data());
    }
}

// The whole path a texture file takes: reading, decoding, the managed texture and its chain, on
// the recording device used as a null device.
void RunFromFile(benchmark::State& state, const std::vector<std::uint8_t>& file, const char* name) {
    ResetRecordConfig();
    RecordConfig().logging = false;
    // One scratch folder for the program's life, gone with it also when it is interrupted.
    static const ScratchFolder scratch("bench");
    const std::filesystem::path path = scratch.Path() / name;
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the first load.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    IDirect3D8* direct3d = Direct3DCreate8ByName("record", D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS presentation{};
    presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation.Windowed = TRUE;
    // Nothing is presented or drawn, so a tiny back buffer is enough.
    presentation.BackBufferWidth = presentation.BackBufferHeight = 16;
    IDirect3DDevice8* device = nullptr;
    if (direct3d == nullptr || direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                      &presentation, &device) != D3D_OK) {
        state.SkipWithError("no recording device");
    } else {
        for (auto _ : state) {
            IDirect3DTexture8* texture = nullptr;
            if (D3DXCreateTextureFromFileA(device, path.c_str(), &texture) != D3D_OK) {
                state.SkipWithError("texture from file failed");
                // Leaves the loop instead of returning, so the device and the file are still
                // cleaned up below.
                break;
            }
            // Released inside the timed loop, so the figure includes letting the texture go and
            // textures do not pile up.
            texture->Release();
        }
        device->Release();
    }
    // Also reached when device creation failed, where the Direct3D object may or may not exist.
    if (direct3d != nullptr) direct3d->Release();
    std::filesystem::remove(path);
}

void BM_Jpeg1024TextureFromFile(benchmark::State& state) { RunFromFile(state, Jpeg(), "1024.jpg"); }
void BM_Png1024TextureFromFile(benchmark::State& state) { RunFromFile(state, Png(), "1024.png"); }

}  // namespace

// One iteration handles a million pixels, so the times are shown in milliseconds instead of the
// library's default nanoseconds.
BENCHMARK(BM_Jpeg1024TextureFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png1024TextureFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg1024DecodeAndMips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png1024DecodeAndMips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg1024DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png1024DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChain1024)->Unit(benchmark::kMillisecond);
LUMARE_BENCHMARK_MAIN("bench_platform_d3dx", "  Decoding a 1024 x 1024 texture and building its mip chain.\n")
