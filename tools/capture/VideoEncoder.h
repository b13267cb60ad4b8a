#pragma once
// Frames and sound into an MP4 (H.264 and AAC) through ffmpeg: the frames go down a pipe as raw
// pixels, the sound is read from a WAV file. Writing to the pipe happens on a thread of its own,
// a few frames behind, so that drawing the show and encoding overlap.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // `wav` may be empty: a video without sound. False with `error` when ffmpeg cannot start.
    bool Start(const std::string& mp4, int width, int height, int fps, const std::string& wav, std::string& error);
    // One frame of the device's 32-bit pixels (B, G, R, X bytes), row 0 at the top. False once
    // ffmpeg has stopped taking frames.
    bool Push(std::vector<std::uint8_t> bgrx);
    // Ends the stream and waits for ffmpeg. False with `error` when it failed.
    bool Finish(std::string& error);

private:
    void WriteLoop();

    pid_t pid_ = -1;
    int pipe_ = -1;
    std::thread writer_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool closing_ = false;
    bool broken_ = false;
};
