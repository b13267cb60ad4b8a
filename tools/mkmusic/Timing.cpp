#include "tools/mkmusic/Timing.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace lumare::music {

namespace {

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
struct ExtDeleter {
    void operator()(openmpt_module_ext* m) const { openmpt_module_ext_destroy(m); }
};

void Quiet(const char*, void*) {}

// The frame on which each row starts, in the order played, and one more: where the song ends.
// One frame at a time, so each start is exact: libopenmpt works out a whole tick (and a row)
// before the first frame of it.
std::vector<long> RowStarts(openmpt_module* module, int rate) {
    std::vector<long> starts;
    float frame[2];
    int order = -1, row = -1;
    for (long at = 0;; ++at) {
        const std::size_t got = openmpt_module_read_interleaved_float_stereo(module, rate, 1, frame);
        if (got == 0) break;
        const int o = openmpt_module_get_current_order(module), r = openmpt_module_get_current_row(module);
        if (o != order || r != row) {
            // The song ending shows as a jump back to its first row.
            if (!starts.empty() && o == 0 && r == 0) {
                starts.push_back(at);
                break;
            }
            starts.push_back(at);
            order = o, row = r;
        }
    }
    return starts;
}

// The channel alone, as one track of absolute sample values (the louder side of each frame).
std::vector<float> Solo(const void* data, std::size_t size, int rate, int channel) {
    std::unique_ptr<openmpt_module_ext, ExtDeleter> ext(
        openmpt_module_ext_create_from_memory(data, size, Quiet, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    std::vector<float> track;
    if (!ext) return track;
    openmpt_module_ext_interface_interactive interactive{};
    if (!openmpt_module_ext_get_interface(ext.get(), LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive,
                                          sizeof interactive))
        return track;
    openmpt_module* module = openmpt_module_ext_get_module(ext.get());
    const int channels = openmpt_module_get_num_channels(module);
    for (int ch = 0; ch < channels; ++ch) interactive.set_channel_mute_status(ext.get(), ch, ch == channel ? 0 : 1);
    std::vector<float> block(4096 * 2);
    for (;;) {
        const std::size_t got = openmpt_module_read_interleaved_float_stereo(module, rate, 4096, block.data());
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i)
            track.push_back(std::max(std::abs(block[2 * i]), std::abs(block[2 * i + 1])));
    }
    return track;
}

// The first frame reaching a tenth of the loudest moment from 200 ms before the expected
// moment to 300 ms after it: an onset, as long as the channel was quiet before.
bool Onset(const std::vector<float>& track, int rate, int ms, double& seconds) {
    const long from = std::max(0L, static_cast<long>(ms - 200) * rate / 1000);
    const long to = std::min(static_cast<long>(track.size()), static_cast<long>(ms + 300) * rate / 1000);
    float peak = 0.0f;
    for (long i = from; i < to; ++i) peak = std::max(peak, track[static_cast<std::size_t>(i)]);
    if (peak < 1e-4f) return false;
    for (long i = from; i < to; ++i)
        if (track[static_cast<std::size_t>(i)] >= 0.1f * peak) {
            if (i == from) return false;  // already sounding: no onset to be found here
            seconds = static_cast<double>(i) / rate;
            return true;
        }
    return false;
}

}  // namespace

TimingHeard HearTiming(const void* data, std::size_t size, int rate, const std::vector<Landmark>& marks) {
    TimingHeard heard;
    heard.rate = rate;
    std::unique_ptr<openmpt_module, ModuleDeleter> module(
        openmpt_module_create_from_memory2(data, size, Quiet, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!module) {
        heard.error = "libopenmpt cannot read it as a module";
        return heard;
    }
    heard.ok = true;
    const std::vector<long> starts = RowStarts(module.get(), rate);
    heard.rowsPlayed = starts.empty() ? 0 : static_cast<int>(starts.size()) - 1;
    std::vector<std::pair<int, std::vector<float>>> solos;
    for (const Landmark& mark : marks) {
        LandmarkHeard h{mark, false, 0.0};
        if (mark.channel < 0) {
            if (mark.row >= 0 && static_cast<std::size_t>(mark.row) < starts.size()) {
                h.found = true;
                h.seconds = static_cast<double>(starts[static_cast<std::size_t>(mark.row)]) / rate;
            }
        } else {
            auto solo =
                std::find_if(solos.begin(), solos.end(), [&](const auto& s) { return s.first == mark.channel; });
            if (solo == solos.end())
                solo = solos.insert(solos.end(), {mark.channel, Solo(data, size, rate, mark.channel)});
            h.found = Onset(solo->second, rate, mark.ms, h.seconds);
        }
        heard.marks.push_back(h);
    }
    return heard;
}

std::string DescribeTiming(const TimingHeard& heard) {
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "on the clock at %d Hz (%d rows played):\n", heard.rate, heard.rowsPlayed);
    text += line;
    for (const LandmarkHeard& h : heard.marks) {
        if (h.found)
            std::snprintf(line, sizeof line, "  %-14s %8.3f s  heard %8.3f s  %+7.1f ms\n", h.mark.name.c_str(),
                          h.mark.ms / 1000.0, h.seconds, h.OffsetMs());
        else
            std::snprintf(line, sizeof line, "  %-14s %8.3f s  not heard\n", h.mark.name.c_str(), h.mark.ms / 1000.0);
        text += line;
    }
    return text;
}

}  // namespace lumare::music
