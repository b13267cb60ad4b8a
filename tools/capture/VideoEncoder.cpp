/*
 * Feeds raw pictures to an ffmpeg child process through a pipe. Start launches the child and the
 * writer thread, Push queues pictures, WriteLoop moves them into the pipe, and Finish drains the
 * queue and collects the exit status. lock_ guards queue_, closing_ and broken_ while the thread
 * runs, and both sides wait on changed_. The two flags are not reset, so one object makes one
 * video.
 */
#include "tools/capture/VideoEncoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// Frames waiting for the pipe; each is a whole picture, so a few are plenty.
constexpr std::size_t kQueuedFrames = 4;

}  // namespace

// Destroying a std::thread that is still joinable ends the program, so an encoder dropped without
// Finish is finished here.
VideoEncoder::~VideoEncoder() {
    std::string ignored;
    if (pid_ > 0) Finish(ignored);
}

bool VideoEncoder::Start(const std::string& mp4, int width, int height, int fps, const std::string& wav,
                         std::string& error) {
    // A dead ffmpeg must show up as a failed write, not end the capture.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot make a pipe for ffmpeg (") + std::strerror(errno) + ")";
        return false;
    }
    // Keeps the write end out of ffmpeg. If the child held a copy, its input would never reach an
    // end and the wait in Finish would not return.
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", size,
                                     "-framerate", std::to_string(fps), "-i", "pipe:0"};
    if (!wav.empty()) {
        argv.insert(argv.end(), {"-i", wav, "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
    }
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "superfast", "-crf", "18", "-pix_fmt", "yuv420p",
                             "-movflags", "+faststart", mp4});
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end becomes the child's standard input, which the "pipe:0" argument names.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the read end closed, ffmpeg is the only reader, so its death makes write
    // fail instead of leaving it blocked on a full pipe.
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        pid_ = -1;
        error = std::string("cannot start ffmpeg (") + std::strerror(spawned) + "); install Debian's ffmpeg package";
        return false;
    }
    pipe_ = fds[1];
    writer_ = std::thread([this] { WriteLoop(); });
    return true;
}

bool VideoEncoder::Push(std::vector<std::uint8_t> bgrx) {
    std::unique_lock guard(lock_);
    // Holds the caller back while four pictures wait, which bounds the memory: at 640x480 a
    // picture is 1,228,800 bytes. Testing broken_ too lets a waiting caller go when the writer has
    // given up.
    changed_.wait(guard, [this] { return queue_.size() < kQueuedFrames || broken_; });
    if (broken_) return false;
    queue_.push_back(std::move(bgrx));
    changed_.notify_all();
    return true;
}

void VideoEncoder::WriteLoop() {
    for (;;) {
        std::vector<std::uint8_t> frame;
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [this] { return !queue_.empty() || closing_; });
            // Closing alone does not end the loop; pictures queued before Finish are written
            // first.
            if (queue_.empty()) return;
            frame = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
        }
        // The lock is released by now, so Push can go on during a slow write. A pipe may take only
        // part of a picture, and done marks where the next write resumes.
        std::size_t done = 0;
        while (done < frame.size()) {
            const ssize_t n = write(pipe_, frame.data() + done, frame.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::lock_guard guard(lock_);
                broken_ = true;
                queue_.clear();
                changed_.notify_all();
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }
}

bool VideoEncoder::Finish(std::string& error) {
    if (pid_ <= 0) {
        error = "ffmpeg is not running";
        return false;
    }
    {
        std::lock_guard guard(lock_);
        closing_ = true;
        changed_.notify_all();
    }
    // The order matters: the join lets the last pictures out before the pipe closes, and the close
    // gives ffmpeg the end of input it needs before it can exit and be waited for.
    if (writer_.joinable()) writer_.join();
    close(pipe_);
    pipe_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // The writer has been joined, so broken_ can be read without the lock.
    if (broken_ || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "ffmpeg failed (its messages are above)";
        return false;
    }
    return true;
}
