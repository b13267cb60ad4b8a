// The director in a real window on a private X server, its R key sent from outside as a keyboard
// would send it: a picture changed on disk is on screen after the reload, a broken scene leaves
// the last good show running and says so in the title and on standard error, and putting the
// files back brings back the first frame.
#include "tests/app/display/XServerFixture.h"

#include <X11/keysym.h>

#include "tests/support/ScratchFolder.h"

namespace {

using namespace xtest;
using namespace std::chrono_literals;

struct Top {
    Window id = 0;
    std::string title;
};

// The director's window (its title starts with the time) and what it holds, each look on a
// connection of its own, as XServer::Windows does.
class Looker {
public:
    explicit Looker(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ != nullptr) previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Looker() {
        if (display_ == nullptr) return;
        XSync(display_, False);
        XCloseDisplay(display_);
        XSetErrorHandler(previous_);
    }
    Looker(const Looker&) = delete;
    Looker& operator=(const Looker&) = delete;

    std::optional<Top> Director() const {
        if (display_ == nullptr) return std::nullopt;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<Top> found;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes;
                char* name = nullptr;
                if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable ||
                    !XFetchName(display_, children[i], &name) || name == nullptr)
                    continue;
                const std::string title = name;
                XFree(name);
                if (title.find(" s  ") != std::string::npos) found = Top{children[i], title};
            }
            if (children != nullptr) XFree(children);
        }
        return found;
    }

    // The window's pixels as the server holds them; empty when it is gone.
    std::vector<std::uint8_t> Pixels(Window window) const {
        std::vector<std::uint8_t> pixels;
        XWindowAttributes attributes;
        if (display_ == nullptr || !XGetWindowAttributes(display_, window, &attributes)) return pixels;
        XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr) return pixels;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                             static_cast<std::uint8_t>(p)});
            }
        XDestroyImage(image);
        return pixels;
    }

    void Press(Window window, KeySym key) const {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
        XEvent event{};
        event.xkey.display = display_;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display_);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display_, key);
        event.xkey.type = KeyPress;
        XSendEvent(display_, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent(display_, window, True, KeyReleaseMask, &event);
        XSync(display_, False);
    }

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

// Waits for the director's window that `wanted` accepts.
template <typename Wanted>
std::optional<Top> AwaitDirector(const XServer& server, Wanted wanted, Clock::duration limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (std::optional<Top> top = Looker(server.Name()).Director(); top && wanted(*top)) return top;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// A reload replaces the process's image: the window goes (or keeps only the plain name it has
// while the show starts) and comes back from the new start-up. Its X id may well be the same.
template <typename Wanted>
std::optional<Top> AwaitRestart(const XServer& server, Wanted wanted, Clock::duration limit) {
    const auto until = Clock::now() + limit;
    while (Looker(server.Name()).Director()) {
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
    return AwaitDirector(server, wanted, until - Clock::now());
}

// The window's frame once two looks a moment apart agree (a frame being presented is not read).
std::vector<std::uint8_t> SettledFrame(const XServer& server, Window window) {
    std::vector<std::uint8_t> last = Looker(server.Name()).Pixels(window);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(200ms);
        std::vector<std::uint8_t> now = Looker(server.Name()).Pixels(window);
        if (!now.empty() && now == last) return now;
        last = std::move(now);
    }
    return {};
}

TEST(DirectorWindowTest, ReloadShowsTheChangedDataOrKeepsTheShowWhenItIsBroken) {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no " << kXvfb << " (the xvfb package)";
    const fs::path show = fs::path(LUMARE_BUILD_DIR) / "show";
    ASSERT_TRUE(fs::exists(show / "data/tourta.3ds")) << "the build makes the show folder " << show;
    ScratchFolder scratch("director-window");
    const fs::path copy = scratch.Path() / "show";
    fs::create_directories(copy);
    fs::copy(show / "k3dinit.conf", copy / "k3dinit.conf");
    fs::copy(show / "data", copy / "data", fs::copy_options::recursive);
    const fs::path data = copy / "data";
    const fs::path log = scratch.Path() / "director.txt";

    XServer server;
    ASSERT_TRUE(server.Start(1024, 768, scratch.Path() / "xvfb.txt")) << ReadText(scratch.Path() / "xvfb.txt");
    Child director;
    ASSERT_TRUE(director.Start({LUMARE_DIRECTOR_EXE, "--at", "10", "--paused"}, ShowEnvironment(server.Name(), "dummy"),
                               copy, log));
    // Generous: the sanitizer build starts several times slower, on a busy machine.
    const auto atTen = [](const Top& top) { return top.title.rfind("10.000 s  HeartPart", 0) == 0; };
    const std::optional<Top> first = AwaitDirector(server, atTen, 180s);
    ASSERT_TRUE(first) << ReadText(log);
    EXPECT_NE(first->title.find("paused"), std::string::npos) << first->title;
    const std::vector<std::uint8_t> before = SettledFrame(server, first->id);
    ASSERT_FALSE(before.empty());

    // The meadow the day's scene stands on, replaced by another picture of the same size.
    fs::copy_file(data / "meadow.jpg", scratch.Path() / "meadow.jpg");
    fs::copy_file(data / "marble.jpg", data / "meadow.jpg", fs::copy_options::overwrite_existing);
    Looker(server.Name()).Press(first->id, XK_r);
    // The director starts again in its own process, in a new window.
    const std::optional<Top> changed = AwaitRestart(server, atTen, 180s);
    ASSERT_TRUE(changed) << ReadText(log);
    EXPECT_NE(changed->title.find("paused"), std::string::npos) << "the pause comes along: " << changed->title;
    const std::vector<std::uint8_t> after = SettledFrame(server, changed->id);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_FALSE(after == before) << "the new picture is on screen";

    // A scene cut short: the check fails, the same window goes on with the same frame.
    fs::copy_file(data / "tourta.3ds", scratch.Path() / "tourta.3ds");
    fs::resize_file(data / "tourta.3ds", 500);
    Looker(server.Name()).Press(changed->id, XK_r);
    const std::optional<Top> failed = AwaitDirector(
        server, [&](const Top& top) { return top.title.find("RELOAD FAILED") != std::string::npos; }, 180s);
    ASSERT_TRUE(failed) << ReadText(log);
    EXPECT_NE(failed->title.find("tourta.3ds"), std::string::npos) << failed->title << ReadText(log);
    EXPECT_TRUE(AwaitText(log, "reload failed", 5s)) << ReadText(log);
    EXPECT_NE(ReadText(log).find("tourta.3ds"), std::string::npos) << ReadText(log);
    EXPECT_FALSE(director.Wait(0s)) << "the director goes on";
    EXPECT_TRUE(SettledFrame(server, failed->id) == after);

    // The files put back: the first frame again.
    fs::copy_file(scratch.Path() / "tourta.3ds", data / "tourta.3ds", fs::copy_options::overwrite_existing);
    fs::copy_file(scratch.Path() / "meadow.jpg", data / "meadow.jpg", fs::copy_options::overwrite_existing);
    Looker(server.Name()).Press(failed->id, XK_r);
    const std::optional<Top> restored = AwaitRestart(
        server, [&](const Top& top) { return atTen(top) && top.title.find("RELOAD") == std::string::npos; }, 180s);
    ASSERT_TRUE(restored) << ReadText(log);
    EXPECT_TRUE(SettledFrame(server, restored->id) == before);

    Looker(server.Name()).Press(restored->id, XK_Escape);
    const std::optional<int> status = director.Wait(60s);
    ASSERT_TRUE(status) << "Escape ends the director";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << ReadText(log);
}

}  // namespace
