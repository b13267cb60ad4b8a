// Every file of the show folder broken on purpose, each way a user's folder can break it:
// missing, empty, cut in half, random bytes of the same length, another format under the name,
// an absurd size in a header. Each row runs the real lumare program in a scratch copy of the
// show folder the build made (offscreen, with silent audio) and says what must happen: the
// program stops with a message naming the file and the problem and a failing status, or the
// show goes on (untextured, silent, normals computed) with a given number of lines on standard
// error, each naming the file. No row may crash or hang: start-up and shutdown have time limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "3deng_dx8/SceneLoader/SceneLoader.h"
#include "3deng_dx8/objects/Scene.h"
#include "tests/support/ScratchFolder.h"
#include "tools/inspect3ds/RecordContext.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

enum class Break {
    Missing,
    Empty,
    CutInHalf,
    RandomBytes,
    OtherFormat,
    AbsurdSize,
    // Not a regular file: a reader that opens one blocks (a pipe), reads forever (a device) or
    // fails later (a directory).
    NamedPipe,
    DeviceFile,
    Directory,
    // For the data folder itself.
    FolderMissing,
    FolderIsAFile,
    FolderLoop,
    // For the configuration: settings as a user might mistype them.
    KeyWithoutSpace,
    SizeTooLarge,
};
enum class Outcome { Stops, GoesOn };

const char* BreakName(Break b) {
    switch (b) {
        case Break::Missing: return "missing";
        case Break::Empty: return "empty";
        case Break::CutInHalf: return "cut_in_half";
        case Break::RandomBytes: return "random_bytes";
        case Break::OtherFormat: return "other_format";
        case Break::AbsurdSize: return "absurd_size";
        case Break::NamedPipe: return "named_pipe";
        case Break::DeviceFile: return "device_file";
        case Break::Directory: return "directory";
        case Break::FolderMissing: return "missing";
        case Break::FolderIsAFile: return "a_file";
        case Break::FolderLoop: return "symlink_loop";
        case Break::KeyWithoutSpace: return "key_without_space";
        case Break::SizeTooLarge: return "size_too_large";
    }
    return "?";
}

struct Row {
    std::string file;  // in the show folder
    Break how;
    Outcome outcome;
    // Stops: texts standard error must hold (the file's name is always required as well).
    // GoesOn: texts the one line must hold.
    std::vector<std::string> says;
    int lines = 1;                            // GoesOn: lines on standard error besides start-up's timings
    std::vector<std::string> neverSays = {};  // texts standard error must not hold
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.file << " " << BreakName(row.how); }

const std::vector<std::string> kPictures = {
    "data/loading.jpg", "data/names.png",    "data/scroller.png",  "data/scroller_falloff.png",
    "data/star.jpg",    "data/frosting.jpg", "data/marble.jpg",    "data/meadow.jpg",
    "data/hills.jpg",   "data/env_day.jpg",  "data/env_night.jpg", "data/gold.jpg",
    "data/stars.jpg"};

Row Stops(std::string file, Break how, std::vector<std::string> says) {
    return Row{std::move(file), how, Outcome::Stops, std::move(says), 0};
}
Row GoesOn(std::string file, Break how, std::vector<std::string> says, int lines = 1) {
    return Row{std::move(file), how, Outcome::GoesOn, std::move(says), lines};
}

// What must happen, by file and breakage.
std::vector<Row> Table() {
    const std::string engine = "Fatal Error: An error occured while initializing the 3D Engine";
    std::vector<Row> rows = {
        Stops("k3dinit.conf", Break::Missing, {engine, "Could not open configuration file", "No such file"}),
        Stops("k3dinit.conf", Break::Empty, {engine, "asks for resolution 0x0", "sets no usable resolution"}),
        Stops("k3dinit.conf", Break::CutInHalf, {engine, "k3dinit.conf asks for resolution 800x600"}),
        Stops("k3dinit.conf", Break::RandomBytes, {engine, "asks for resolution 0x0", "sets no usable resolution"}),
        Stops("k3dinit.conf", Break::OtherFormat, {engine, "asks for resolution 0x0", "sets no usable resolution"}),
        Stops("k3dinit.conf", Break::AbsurdSize,
              {engine, "Requested video mode parameters not available", "asks for resolution 1000000x1000000"}),
    };
    // What each special file is called in the messages.
    const struct {
        Break how;
        const char* is;
    } specials[] = {{Break::NamedPipe, "is a named pipe (FIFO), not a regular file"},
                    {Break::DeviceFile, "is a character device, not a regular file"},
                    {Break::Directory, "is a directory, not a regular file"}};
    for (const auto& special : specials)
        rows.push_back(Stops("k3dinit.conf", special.how, {engine, "Could not open configuration file", special.is}));
    rows.push_back(Stops("k3dinit.conf", Break::KeyWithoutSpace,
                         {engine, "asks for resolution 0x0, bpp 0",
                          "k3dinit.conf line 2 \"resolution=800x600\" sets nothing: there is no space between the key "
                          "and \"=\"",
                          "k3dinit.conf line 3 \"bpp\\t= 32\" sets nothing: a tab follows the key"}));
    rows.push_back(Stops("k3dinit.conf", Break::SizeTooLarge,
                         {engine, "asks for resolution 4294967296x600 (too large: read as 0x600)"}));
    // The data folder itself: named as what is wrong, not the first file looked for in it.
    const std::string sceneFatal = "Fatal Error: Fatal error in SceneLoader: \"file != NULL\" failed";
    const struct {
        Break how;
        const char* is;
    } folders[] = {{Break::FolderMissing, "its folder data/ does not exist"},
                   {Break::FolderIsAFile, "its folder data/ is not a folder but a file"},
                   {Break::FolderLoop, "its folder data/ is a loop of symbolic links"}};
    for (const auto& folder : folders) {
        Row row = Stops("data", folder.how,
                        {sceneFatal, std::string("data/tourta.3ds: ") + folder.is,
                         std::string("image: data/loading.jpg: ") + folder.is});
        row.neverSays = {"no such file"};
        rows.push_back(row);
    }
    const struct {
        const char* file;
        const char* effect;
    } scenes[] = {{"data/tourta.3ds", "HeartPart"}, {"data/orvennia.3ds", "ScrollerPart"}};
    for (const auto& scene : scenes) {
        const std::string fatal = "Fatal Error: Fatal error in ";
        rows.push_back(Stops(scene.file, Break::Missing, {fatal + "SceneLoader", "\"file != NULL\" failed"}));
        rows.push_back(Stops(scene.file, Break::Empty, {fatal + scene.effect}));
        rows.push_back(Stops(scene.file, Break::CutInHalf, {fatal + "SceneLoader", "\"!eof\" failed"}));
        rows.push_back(Stops(scene.file, Break::RandomBytes, {fatal + scene.effect}));
        rows.push_back(Stops(scene.file, Break::OtherFormat, {fatal + scene.effect}));
        rows.push_back(Stops(scene.file, Break::AbsurdSize, {fatal + "SceneLoader", "chunk fits inside its parent"}));
        for (const auto& special : specials)
            rows.push_back(
                Stops(scene.file, special.how,
                      {fatal + "SceneLoader", "\"file != NULL\" failed", scene.file + std::string(": ") + special.is}));
    }
    // The day scene reads its cache; an unusable one costs a line and the normals are computed.
    // The night scene's objects are loaded one by one, which reads no cache at all.
    const std::string day = "data/tourta.3ds.normals";
    rows.push_back(GoesOn(day, Break::Missing, {}, 0));
    rows.push_back(GoesOn(day, Break::Empty, {"normals: ", "empty file", "the normals are computed"}));
    rows.push_back(GoesOn(day, Break::CutInHalf, {"normals: ", "ends inside", "the normals are computed"}));
    rows.push_back(GoesOn(day, Break::RandomBytes, {"normals: ", "the normals are computed"}));
    rows.push_back(GoesOn(day, Break::OtherFormat, {"normals: ", "objects, the scene has", "computed"}));
    rows.push_back(GoesOn(day, Break::AbsurdSize, {"normals: ", "gives 4294967280 normals", "computed"}));
    for (const auto& special : specials)
        rows.push_back(GoesOn(day, special.how, {"normals: ", special.is, "computed"}));
    for (Break how : {Break::Missing, Break::Empty, Break::CutInHalf, Break::RandomBytes, Break::OtherFormat,
                      Break::AbsurdSize, Break::NamedPipe, Break::DeviceFile, Break::Directory})
        rows.push_back(GoesOn("data/orvennia.3ds.normals", how, {}, 0));

        // Under the sanitizers the program runs several times slower: one picture of each format
        // and the firework sprite (asked for seven times) stand for the rest, whose rows the plain
        // build runs through the same code.
#if defined(__SANITIZE_ADDRESS__)
    const std::vector<std::string> pictures = {"data/loading.jpg", "data/scroller.png", "data/star.jpg"};
#else
    const std::vector<std::string>& pictures = kPictures;
#endif
    for (const std::string& picture : pictures) {
        rows.push_back(GoesOn(picture, Break::Missing, {"image: ", "no such file"}));
        rows.push_back(GoesOn(picture, Break::Empty, {"image: ", "empty"}));
        rows.push_back(GoesOn(picture, Break::CutInHalf, {"image: "}));
        rows.push_back(GoesOn(picture, Break::RandomBytes, {"image: "}));
        rows.push_back(GoesOn(picture, Break::OtherFormat, {"image: "}));
        rows.push_back(GoesOn(picture, Break::AbsurdSize, {"image: ", "too large"}));
        for (const auto& special : specials) rows.push_back(GoesOn(picture, special.how, {"image: ", special.is}));
    }

    const std::string music = "data/ZEP-MOON.XM";
    rows.push_back(GoesOn(music, Break::Missing, {"music: ", "No such file", "the show runs silently"}));
    rows.push_back(GoesOn(music, Break::Empty, {"music: ", "empty file", "the show runs silently"}));
    rows.push_back(GoesOn(music, Break::CutInHalf, {"music: ", "truncated", "the show runs silently"}));
    rows.push_back(GoesOn(music, Break::RandomBytes, {"music: ", "the show runs silently"}));
    rows.push_back(GoesOn(music, Break::OtherFormat, {"music: ", "the show runs silently"}));
    rows.push_back(GoesOn(music, Break::AbsurdSize, {"music: ", "truncated", "the show runs silently"}));
    for (const auto& special : specials)
        rows.push_back(GoesOn(music, special.how, {"music: ", special.is, "the show runs silently"}));
    return rows;
}

// ---- Making the breakages ----

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

// A 2 x 2 Windows bitmap: a picture format the image layer does not read.
Bytes Bitmap() {
    Bytes b(54 + 16, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b, 2, static_cast<std::uint32_t>(b.size()));
    PutLe32(b, 10, 54);
    PutLe32(b, 14, 40);
    PutLe32(b, 18, 2);
    PutLe32(b, 22, 2);
    b[26] = 1;
    b[28] = 24;
    return b;
}

// The first object chunk of a 3DS file claims two gigabytes.
void AbsurdObjectLength(Bytes& b) {
    std::size_t at = 6;  // inside the main chunk
    while (at + 6 <= b.size()) {
        const std::uint16_t id = static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
        if (id == 0x4000) {
            PutLe32(b, at + 2, 0x7FFFFFF0u);
            return;
        }
        if (id == 0x3D3D) {
            at += 6;  // enter the editor chunk
            continue;
        }
        at += Le32(b, at + 2);
    }
    FAIL() << "no object chunk";
}

// The vertex count of the cache's first record.
void AbsurdVertexCount(Bytes& b) {
    std::size_t at = 4;
    while (at < b.size() && b[at] != 0) ++at;
    ASSERT_LE(at + 5, b.size());
    PutLe32(b, at + 1, 0xFFFFFFF0u);
}

// A JPEG's frame header claims 40000 x 40000 pixels (within what the format allows).
void AbsurdJpegSize(Bytes& b) {
    for (std::size_t at = 2; at + 9 < b.size(); ++at) {
        if (b[at] == 0xFF && (b[at + 1] == 0xC0 || b[at + 1] == 0xC1 || b[at + 1] == 0xC2)) {
            b[at + 5] = b[at + 7] = 40000 >> 8;
            b[at + 6] = b[at + 8] = 40000 & 0xFF;
            return;
        }
    }
    FAIL() << "no frame header";
}

// A PNG's header claims 40000 x 40000 pixels (within what the format allows), its checksum
// made to match.
void AbsurdPngSize(Bytes& b) {
    ASSERT_GE(b.size(), 33u);
    PutBe32(b, 16, 40000);
    PutBe32(b, 20, 40000);
    PutBe32(b, 29, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), b.data() + 12, 17)));
}

// An extended module's header claims a size that runs far past the file.
void AbsurdModuleHeader(Bytes& b) {
    ASSERT_GE(b.size(), 64u);
    PutLe32(b, 60, 0xFFFFFF00u);
}

void BreakFile(const fs::path& folder, const Row& row) {
    const fs::path path = folder / row.file;
    const std::string ext = fs::path(row.file).extension().string();
    ASSERT_TRUE(row.how == Break::Missing || fs::exists(path)) << path;
    switch (row.how) {
        case Break::Missing: fs::remove(path); return;
        case Break::NamedPipe:
            fs::remove(path);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
            return;
        case Break::DeviceFile:
            fs::remove(path);
            fs::create_symlink("/dev/zero", path);
            return;
        case Break::Directory:
            fs::remove(path);
            fs::create_directory(path);
            return;
        case Break::FolderMissing: fs::remove_all(path); return;
        case Break::FolderIsAFile:
            fs::remove_all(path);
            WriteBytes(path, {'d', 'a', 't', 'a'});
            return;
        case Break::FolderLoop:
            fs::remove_all(path);
            fs::create_symlink(row.file, path);
            return;
        default: break;
    }
    Bytes bytes = ReadBytes(path);
    switch (row.how) {
        case Break::Empty: bytes.clear(); break;
        case Break::CutInHalf: bytes.resize(bytes.size() / 2); break;
        case Break::RandomBytes: {
            std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>{}(row.file)));
            for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
            break;
        }
        case Break::OtherFormat:
            if (ext == ".conf")  // a small picture: a large one is refused by its size alone
                bytes = ReadBytes(folder / "data/star.jpg");
            else if (ext == ".XM")
                bytes = ReadBytes(folder / "data/names.png");
            else if (ext == ".3ds")
                bytes = ReadBytes(folder / "data/loading.jpg");
            else if (ext == ".normals")
                bytes = ReadBytes(folder / "data/tourta.3ds");
            else
                bytes = Bitmap();
            break;
        case Break::AbsurdSize:
            if (ext == ".conf") {
                std::string text(bytes.begin(), bytes.end());
                const std::size_t at = text.find("resolution = ");
                ASSERT_NE(at, std::string::npos);
                text.replace(at, text.find('\n', at) - at, "resolution = 1000000x1000000");
                bytes.assign(text.begin(), text.end());
            } else if (ext == ".3ds") {
                AbsurdObjectLength(bytes);
            } else if (ext == ".normals") {
                AbsurdVertexCount(bytes);
            } else if (ext == ".jpg") {
                AbsurdJpegSize(bytes);
            } else if (ext == ".png") {
                AbsurdPngSize(bytes);
            } else {
                AbsurdModuleHeader(bytes);
            }
            break;
        case Break::KeyWithoutSpace:
        case Break::SizeTooLarge: {
            std::string text(bytes.begin(), bytes.end());
            const std::size_t at = text.find("resolution = 800x600\n");
            ASSERT_NE(at, std::string::npos);
            if (row.how == Break::KeyWithoutSpace)
                text = "; written by hand\nresolution=800x600\nbpp\t= 32\n";
            else
                text.replace(at, 20, "resolution = 4294967296x600");
            bytes.assign(text.begin(), text.end());
            break;
        }
        default: break;
    }
    WriteBytes(path, bytes);
}

// ---- The show folder ----

// A scratch copy of the show folder the build made, gone with the returned object. The show reads
// no normals cache the build makes; rows about caches get ones written by the loader itself.
std::unique_ptr<ScratchFolder> CopyShowFolder(bool withCaches) {
    const fs::path show = fs::path(LUMARE_BUILD_DIR) / "show";
    auto scratch = std::make_unique<ScratchFolder>("showfiles");
    const fs::path& folder = scratch->Path();
    fs::create_directories(folder / "data");
    fs::copy_file(show / "k3dinit.conf", folder / "k3dinit.conf");
    fs::copy(show / "data", folder / "data", fs::copy_options::recursive);
    if (withCaches) {
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        RecordContext context(false);
        SetLoaderContext(context.Get());
        SetDataFolder("data/");
        SetWriteNormalsCache(true);
        for (const char* scene : {"data/tourta.3ds", "data/orvennia.3ds"}) {
            std::unique_ptr<Scene> loaded;
            EXPECT_TRUE(LoadScene(scene, loaded)) << scene;
        }
        SetWriteNormalsCache(false);
        SetLoaderContext(nullptr);
        fs::current_path(previous);
    }
    return scratch;
}

// ---- Running the program ----

struct ShowRun {
    double seconds = 0;    // from the start to the end of the program
    bool started = false;  // start-up ran to its end
    bool hung = false;
    bool signalled = false;
    int signal = 0;
    int status = -1;
    std::string err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs lumare in `folder` with LUMARE_TIMINGS=timings: lets it start, draw for a moment and then
// asks it to close, as the terminal's interrupt does (unless askToClose is false: then it is to
// end by itself, within the same time).
ShowRun RunShow(const fs::path& folder, const std::string& timings = "1", bool askToClose = true) {
    using Clock = std::chrono::steady_clock;
    const std::string program = std::string(LUMARE_BUILD_DIR) + "/app/lumare";
    const fs::path errPath = folder / "stderr.txt";
    const fs::path outPath = folder / "stdout.txt";

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            entry.rfind("LUMARE_TIMINGS=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("LUMARE_TIMINGS=" + timings);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    std::vector<char> programArg(program.begin(), program.end());
    programArg.push_back('\0');
    char* argv[] = {programArg.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    ShowRun run;
    if (spawned != 0) {
        run.err = "cannot start " + program + ": " + std::strerror(spawned);
        return run;
    }

    // Generous: the sanitizer build starts several times slower, on a busy machine.
    const auto startLimit = std::chrono::seconds(240);
    const auto closeLimit = std::chrono::seconds(60);
    const auto begin = Clock::now();
    auto closeAsked = Clock::time_point::max();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const auto now = Clock::now();
        if (closeAsked == Clock::time_point::max()) {
            if (ReadText(errPath).find("lumare: start-up total") != std::string::npos) {
                run.started = true;
                if (askToClose) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few frames
                    kill(pid, SIGTERM);
                }
                closeAsked = Clock::now();
            } else if (now - begin > startLimit) {
                run.hung = true;
            }
        } else if (now - closeAsked > closeLimit) {
            run.hung = true;
        }
        if (run.hung) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    run.signalled = WIFSIGNALED(status);
    run.signal = run.signalled ? WTERMSIG(status) : 0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadText(errPath);
    return run;
}

// Standard error without the timing report the rows ask for (LUMARE_TIMINGS).
std::vector<std::string> Said(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("lumare: ", 0) != 0) lines.push_back(line);
    return lines;
}

class BrokenShowFile : public testing::TestWithParam<Row> {};

TEST_P(BrokenShowFile, SaysWhatIsWrongAndNeverCrashesOrHangs) {
    const Row& row = GetParam();
    const bool caches = row.file.find(".normals") != std::string::npos;
    const std::unique_ptr<ScratchFolder> scratch = CopyShowFolder(caches);
    const fs::path& folder = scratch->Path();
    BreakFile(folder, row);
    if (HasFatalFailure()) return;

    const ShowRun run = RunShow(folder);
    const std::vector<std::string> said = Said(run.err);
    // What the user sees, for the log.
    for (const std::string& line : said) std::printf("[ says     ] %s\n", line.c_str());
    std::printf("[ status   ] %d%s after %.1f s\n", run.status,
                run.started ? " (the show ran until asked to close)" : "", run.seconds);
    ASSERT_FALSE(run.hung) << "no end within the time limit\n" << run.err;
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.signal << "\n" << run.err;
    // A process of the program's own (the box's, say) that crashes says so here in the sanitizer
    // build, even when the program itself ends as it should.
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    if (row.outcome == Outcome::Stops) {
        EXPECT_FALSE(run.started) << run.err;
        EXPECT_NE(run.status, 0) << run.err;
        const std::string shown = fs::path(row.file).filename().string();
        EXPECT_NE(run.err.find(shown), std::string::npos) << "the message does not name " << shown << "\n" << run.err;
        for (const std::string& text : row.says)
            EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
        for (const std::string& text : row.neverSays)
            EXPECT_EQ(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    } else {
        EXPECT_TRUE(run.started) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(static_cast<int>(said.size()), row.lines) << run.err;
        for (const std::string& line : said) {
            EXPECT_NE(line.find(row.file), std::string::npos) << line;
            for (const std::string& text : row.says)
                EXPECT_NE(line.find(text), std::string::npos) << text << "\n" << line;
        }
    }
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
    std::string name = info.param.file + "_" + BreakName(info.param.how);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenShowFile, testing::ValuesIn(Table()), RowName);

// LUMARE_TIMINGS=start-up: the start-up's report, then the show closes by itself before a frame.
TEST(ShowTimings, StartUpOnlyEndsTheShowAsItsClockStarts) {
    const std::unique_ptr<ScratchFolder> scratch = CopyShowFolder(false);
    const ShowRun run = RunShow(scratch->Path(), "start-up", false);
    ASSERT_FALSE(run.hung) << "no end of its own\n" << run.err;
    EXPECT_TRUE(run.started) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find(" frames, median "), std::string::npos) << "it drew frames\n" << run.err;
    EXPECT_NE(run.err.find("during it"), std::string::npos) << run.err;
}

// The table covers every file of the show folder the build makes.
TEST(BrokenShowFiles, TheTableCoversEveryFileOfTheShowFolder) {
    const fs::path show = fs::path(LUMARE_BUILD_DIR) / "show";
    std::vector<std::string> covered = kPictures;
    for (const Row& row : Table()) covered.push_back(row.file);
    for (const auto& entry : fs::recursive_directory_iterator(show)) {
        if (!entry.is_regular_file() || entry.path().filename() == "lumare") continue;
        const std::string file = fs::relative(entry.path(), show).string();
        EXPECT_NE(std::find(covered.begin(), covered.end(), file), covered.end()) << file << " has no rows";
    }
}

}  // namespace
