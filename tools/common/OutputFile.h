#pragma once
// A file written under a temporary name in the folder of its final name (".NAME.XXXXXX") and
// renamed over it only once complete: a reader never finds half a file under the final name,
// and a failed write leaves nothing behind: not on an error, not on std::exit, not on SIGINT,
// SIGTERM or SIGHUP (the temporary file is removed and the signal then ends the program as it
// would have).
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace lumare::output {

struct Sink;

class OutputFile {
public:
    // Creates the temporary file. Stream() is null and Problem() says why when it cannot,
    // including when `path` names a folder.
    explicit OutputFile(std::string path);
    ~OutputFile();  // removes the temporary file unless Commit() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* Stream() const { return stream_; }
    const std::string& Path() const { return path_; }
    // Why the file could not be written ("No space left on device"); empty while all is well.
    const std::string& Problem() const { return problem_; }

    // Why a write through Stream() failed so far ("" when none did): for a caller whose library
    // gave up on a short write without saying why.
    std::string WriteProblem() const;

    // Flushes, closes and renames over the final name. False (Problem() set, nothing left behind)
    // when any write, the close or the rename failed.
    bool Commit();
    // Gives the file up: the temporary file is removed.
    void Discard();

private:
    void Fail(const std::string& problem);

    std::string path_;
    std::string temporary_;
    std::unique_ptr<Sink> sink_;
    std::FILE* stream_ = nullptr;
    int slot_ = -1;
    std::string problem_;
};

// The bytes as the whole file at `path`. Returns "" when written, or why it was not.
std::string WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace lumare::output
