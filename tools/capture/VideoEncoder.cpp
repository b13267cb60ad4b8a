/*
 * Feeds pictures to an ffmpeg child process through a pipe and puts the video under its name only
 * after checking it. Push fills a short queue and a writer thread empties it into the pipe; while
 * that thread runs, lock_ guards the queue and the flags closing_ and broken_, and changed_
 * signals in both directions. Start comes first, then Push for each frame, then Finish or Abandon,
 * which both join the thread before they wait for the process.
 */
#include "tools/capture/VideoEncoder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/capture/Cleanup.h"
#include "tools/capture/OutputFile.h"
#include "tools/capture/Process.h"

namespace {

// Frames waiting for the pipe; each is a whole picture, so a few are plenty.
constexpr std::size_t kQueuedFrames = 4;

}  // namespace

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() { Abandon(); }

bool VideoEncoder::Start(const std::string& mp4, int width, int height, int fps, const std::string& wav,
                         std::string& error) {
    // A dead ffmpeg must show up as a failed write, not end the capture.
    signal(SIGPIPE, SIG_IGN);
    file_ = std::make_unique<capture::OutputFile>(mp4);
    if (!file_->Open(error) || !file_->HandOver(error)) {
        file_.reset();
        return false;
    }
    int fds[2];
    // Close-on-exec keeps ffmpeg from inheriting the write end; holding it, ffmpeg would never see
    // its input end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe for ffmpeg (") + std::strerror(errno) + ")";
        file_.reset();
        return false;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Raw video carries no header, so ffmpeg cuts the stream by this size alone: each pushed frame
    // must be exactly width x height x 4 bytes. Standard input carries the frames, hence -nostdin,
    // which keeps ffmpeg from reading it for key commands.
    std::vector<std::string> argv = {"ffmpeg",     "-hide_banner",      "-loglevel", "error", "-nostdin",    "-y",
                                     "-f",         "rawvideo",          "-pix_fmt",  "bgr0",  "-video_size", size,
                                     "-framerate", std::to_string(fps), "-i",        "pipe:0"};
    withSound_ = !wav.empty();
    if (withSound_) {
        argv.insert(argv.end(), {"-i", wav, "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
    }
    // The temporary name does not end in .mp4: the container is named.
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "superfast", "-crf", "18", "-pix_fmt", "yuv420p",
                             "-movflags", "+faststart", "-f", "mp4", file_->TemporaryPath()});
    std::string why;
    const bool started = StartProgram(argv, fds[0], -1, pid_, why);
    // With this copy of the read end closed, ffmpeg holds the reading side, and its death makes
    // the writer's write fail instead of blocking on a full pipe.
    close(fds[0]);
    if (!started) {
        close(fds[1]);
        pid_ = -1;
        file_.reset();
        error = why + "; install Debian's ffmpeg package";
        return false;
    }
    pipe_ = fds[1];
    pushed_ = 0;
    closing_ = broken_ = false;
    writer_ = std::thread([this] { WriteLoop(); });
    return true;
}

// Blocks while four frames wait, which holds the show back to ffmpeg's pace. True means queued,
// not written: a later write can still fail, and then a following Push or Finish reports it.
bool VideoEncoder::Push(std::vector<std::uint8_t> bgrx) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return queue_.size() < kQueuedFrames || broken_; });
    if (broken_) return false;
    queue_.push_back(std::move(bgrx));
    ++pushed_;
    changed_.notify_all();
    return true;
}

void VideoEncoder::WriteLoop() {
    for (;;) {
        std::vector<std::uint8_t> frame;
        {
            std::unique_lock guard(lock_);
            // closing_ alone does not end the loop: frames still queued are written first, and the
            // thread returns once the queue is empty.
            changed_.wait(guard, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            frame = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
        }
        std::size_t done = 0;
        // Written without the lock, so Push can queue more meanwhile. One write may take only part
        // of a picture; done keeps the place.
        while (done < frame.size()) {
            const ssize_t n = write(pipe_, frame.data() + done, frame.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::lock_guard guard(lock_);
                broken_ = true;
                // Nobody will write these any more; the wake-up lets a Push waiting for room see
                // broken_ and return false.
                queue_.clear();
                changed_.notify_all();
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }
}

// Can be called again or without a started thread. The pipe is closed only after the join, since
// the writer uses it until then; the close is what tells ffmpeg that the stream has ended.
void VideoEncoder::StopWriter() {
    {
        std::lock_guard guard(lock_);
        closing_ = true;
        changed_.notify_all();
    }
    if (writer_.joinable()) writer_.join();
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
}

bool VideoEncoder::Finish(std::string& error) {
    if (pid_ <= 0 || !file_) {
        error = "ffmpeg is not running";
        return false;
    }
    const std::string mp4 = file_->Path();
    // Must come before the wait: ffmpeg reads until the pipe closes, so waiting first would never
    // return.
    StopWriter();
    const int status = WaitProgram(pid_);
    // The process is reaped, so its number may be given to another one; Abandon must not kill it.
    pid_ = -1;
    capture::SettleIfInterrupted();
    bool ok = false;
    if (!ExitedWell(status)) {
        error = mp4 + ": ffmpeg failed (" + DescribeStatus(status) + "; its messages are above); no video written";
    } else if (broken_) {
        error = mp4 + ": ffmpeg stopped reading the frames part way and still ended well; no video written";
    } else {
        ok = CheckVideo(error) && file_->Commit(error);
    }
    file_.reset();
    return ok;
}

bool VideoEncoder::CheckVideo(std::string& error) const {
    const std::string& mp4 = file_->Path();
    struct stat written {};
    if (stat(file_->TemporaryPath().c_str(), &written) != 0 || written.st_size == 0) {
        error = mp4 + ": ffmpeg ended well but wrote nothing; no video written";
        return false;
    }
    if (!FindProgram("ffprobe")) return true;
    std::string streams;
    const int status = RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,nb_frames", "-of",
                                   "csv=p=0", file_->TemporaryPath()},
                                  &streams);
    std::istringstream lines(streams);
    std::string line;
    long long frames = -1;
    bool sound = false;
    while (std::getline(lines, line)) {
        // ffprobe prints a line such as "video,250"; the count starts after the 6 characters of
        // "video,". The first video stream counts, and frames stays -1 if there is none.
        if (line.rfind("video,", 0) == 0 && frames < 0) frames = std::atoll(line.c_str() + 6);
        if (line.rfind("audio", 0) == 0) sound = true;
    }
    if (!ExitedWell(status) || frames < 0) {
        error = mp4 + ": ffmpeg's file is not a video ffprobe can read; no video written";
        return false;
    }
    if (static_cast<std::size_t>(frames) != pushed_) {
        error = mp4 + ": ffmpeg's video holds " + std::to_string(frames) + " frames of the " + std::to_string(pushed_) +
                " sent; no video written";
        return false;
    }
    if (withSound_ && !sound) {
        error = mp4 + ": ffmpeg's video has no sound track; no video written";
        return false;
    }
    return true;
}

void VideoEncoder::Abandon() {
    if (pid_ > 0) {
        // Killed before the join: the writer may be stuck in a write to a full pipe, and ffmpeg's
        // end makes that write fail.
        kill(pid_, SIGKILL);
        StopWriter();
        WaitProgram(pid_);
        pid_ = -1;
    } else {
        StopWriter();
    }
    file_.reset();
}
