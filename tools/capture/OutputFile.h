#pragma once
// A file the capture writes, made under a temporary name in the folder it belongs in
// ("NAME.XXXXXX.partial") and renamed to NAME only once it is complete and on the disk, so
// that a full disk, a failed write or an interruption never leaves a partial file under the
// name asked for. Until then the temporary file is registered with the cleanup (Cleanup.h).
#include <cstddef>
#include <cstdio>
#include <string>

namespace capture {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();  // removes the temporary file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file, empty and open for writing. False with `error` naming the file
    // and the reason; an existing NAME that is not a regular file (a folder, a device, a pipe)
    // is refused, so that the rename never replaces one.
    bool Open(std::string& error);
    // A stream on the open file; null unless Open succeeded.
    std::FILE* Stream() { return stream_; }
    // For another program that writes the file itself (ffmpeg, gnuplot): the empty temporary
    // file is closed here, and the program writes it under TemporaryPath().
    bool HandOver(std::string& error);
    const std::string& TemporaryPath() const { return temporary_; }
    const std::string& Path() const { return path_; }

    // Writes all of `size` bytes; false with `error` (the file and the reason) otherwise.
    bool Write(const void* data, std::size_t size, std::string& error);
    // Flushes, syncs and closes the file, then renames it to its name. False with `error`.
    bool Commit(std::string& error);
    // The temporary file closed and removed.
    void Discard();

    // "<NAME>: cannot write (<the reason for errno>)".
    std::string WriteError(int errnoValue) const;

private:
    bool Close(std::string& error);

    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool handedOver_ = false;
};

// The whole of `bytes` into the file `path` through an OutputFile.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace capture
