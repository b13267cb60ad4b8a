/*
 * Holds the arithmetic between frames, milliseconds and typed seconds, and the rules by which keys
 * and playback move a Transport. ApplyKey edits the transport in place and returns a KeyAction,
 * leaving redrawing and music to its caller, while NextFrame only computes. Frames set by keys or
 * parsed from text stay within 0 to kLastFrame.
 */
#include "tools/director/Transport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/WinUser.h"

namespace director {

// The division truncates, so frame 1 is 16 ms and frame 2 is 33; the product is 64-bit to keep it
// from overflowing.
std::uint32_t FrameMs(int frame) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(frame) * 1000 / kFps); }

int ClampFrame(int frame) { return std::clamp(frame, 0, kLastFrame); }

int FrameAt(double seconds) { return ClampFrame(static_cast<int>(std::lround(seconds * kFps))); }

namespace {

void MoveBy(Transport& t, int frames) { t.frame = ClampFrame(t.frame + frames); }

void ToggleLoop(Transport& t) {
    if (t.loop) {
        t.loop.reset();
    } else if (t.marks.size() == 2 && t.marks[0] != t.marks[1]) {
        t.loop = Loop{std::min(t.marks[0], t.marks[1]), std::max(t.marks[0], t.marks[1])};
    } else {
        // Without two different marks the loop is the current second: frame 150 gives 120 to 179.
        const int second = t.frame / kFps;
        t.loop = Loop{second * kFps, ClampFrame(second * kFps + kFps - 1)};
    }
}

}  // namespace

KeyAction ApplyKey(Transport& t, WPARAM key, bool shift) {
    switch (key) {
        case VK_SPACE: t.paused = !t.paused; return KeyAction::Paused;
        case VK_LEFT: MoveBy(t, shift ? -1 : -kFps); return KeyAction::Moved;
        case VK_RIGHT: MoveBy(t, shift ? 1 : kFps); return KeyAction::Moved;
        case VK_UP: MoveBy(t, 10 * kFps); return KeyAction::Moved;
        case VK_DOWN: MoveBy(t, -10 * kFps); return KeyAction::Moved;
        case VK_HOME: t.frame = 0; return KeyAction::Moved;
        case 'L': ToggleLoop(t); return KeyAction::Changed;
        case 'M':
            t.marks.push_back(t.frame);
            if (t.marks.size() > 2) t.marks.erase(t.marks.begin());
            return KeyAction::Changed;
        case 'F': t.strip = !t.strip; return KeyAction::Changed;
        case 'R': return KeyAction::Reload;
        case VK_ESCAPE: return KeyAction::Quit;
        default: return KeyAction::None;
    }
}

int NextFrame(const Transport& t, int frame) {
    // A frame before the loop also goes to its start, so playback enters the loop at once.
    if (t.loop && (frame >= t.loop->to || frame < t.loop->from)) return t.loop->from;
    return std::min(frame + 1, kLastFrame);
}

std::string FormatMs(std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u", ms / 1000, ms % 1000);
    return text;
}

bool ParseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text left over after the number, as in 12s, is refused, and so are nan and inf.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    if (value < 0.0 || value > 112.0) return false;
    seconds = value;
    return true;
}

bool ParseLoop(const std::string& text, Loop& loop, std::string& problem) {
    const std::size_t colon = text.find(':');
    double from = 0, to = 0;
    if (colon == std::string::npos || !ParseSeconds(text.substr(0, colon), from) ||
        !ParseSeconds(text.substr(colon + 1), to)) {
        problem = "--loop " + text + ": expected FROM:TO, two times in seconds from 0 to 112";
        return false;
    }
    if (to <= from) {
        problem = "--loop " + text + ": the loop ends before it starts";
        return false;
    }
    loop = Loop{FrameAt(from), FrameAt(to)};
    return true;
}

}  // namespace director
