#pragma once
// Frames and sound into an MP4 (H.264 and AAC) through ffmpeg: the frames go down a pipe as raw
// pixels, the sound is read from a WAV file. Writing to the pipe happens on a thread of its own,
// a few frames behind, so that drawing the show and encoding overlap. ffmpeg writes the video
// under a temporary name beside the asked-for one; Finish checks what it wrote and only then
// puts it in place.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capture {
class OutputFile;
}

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();  // a video not finished is abandoned: ffmpeg killed, its file removed
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // `wav` may be empty: a video without sound. False with `error` when the file cannot be
    // made or ffmpeg cannot start.
    bool Start(const std::string& mp4, int width, int height, int fps, const std::string& wav, std::string& error);
    // One frame of the device's 32-bit pixels (B, G, R, X bytes), row 0 at the top. False once
    // ffmpeg has stopped taking frames.
    bool Push(std::vector<std::uint8_t> bgrx);
    // Ends the stream, waits for ffmpeg and checks its video: ffmpeg ended well, the file is not
    // empty, and where ffprobe is installed it reads as a video of every frame pushed (with a
    // sound track when one was given). Then the file is renamed to its name. False with
    // `error` saying what went wrong; nothing then stands under the name.
    bool Finish(std::string& error);
    // Kills ffmpeg and removes its file.
    void Abandon();

private:
    void WriteLoop();
    void StopWriter();
    bool CheckVideo(std::string& error) const;

    std::unique_ptr<capture::OutputFile> file_;
    pid_t pid_ = -1;
    int pipe_ = -1;
    bool withSound_ = false;
    std::size_t pushed_ = 0;
    std::thread writer_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool closing_ = false;
    bool broken_ = false;
};
