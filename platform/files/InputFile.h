#pragma once
// Opening the files the programs read (the configuration, scenes and their normals caches,
// pictures, modules, fonts) so that only a regular file is ever read, and never more of it than
// a bound that fits its kind.
//
// A named pipe blocks open() until some writer comes, a device such as /dev/zero never ends,
// and a directory fails only at the first read: each is refused here at once, before anything
// is allocated for it. The file's size from the directory entry is checked against the bound
// before reading, and the reading itself keeps to the bound, so a file that grows while it is
// read or says less than it holds cannot make a reader allocate without limit.
//
// Problems are phrased to follow the file's name ("data/a.3ds: " + problem), for instance
// "is a named pipe (FIFO), not a regular file". When a folder on the way is what is wrong, the
// problem names that folder: "its folder data/ does not exist".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InputFile {
public:
    // Null, with `problem` set, when `path` is not a regular file (a named pipe, a device, a
    // directory, a socket), when it or a folder on its way is missing or a loop of symbolic
    // links, when it cannot be opened, or when it is larger than `limit` bytes. Never blocks.
    // `absent`, when given, tells whether the problem is that nothing is there (the file or a
    // folder on its way does not exist): for the readers to which that is an ordinary case.
    static std::unique_ptr<InputFile> Open(const std::string& path, std::uint64_t limit, std::string& problem,
                                           bool* absent = nullptr);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when the file was opened; never more than the limit.
    std::uint64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }

    // Up to `count` bytes from the current position, never past Size(): a file that grows
    // while it is open reads as it was. Fewer at the end; 0 also after a read error (Failed()).
    std::size_t Read(void* destination, std::size_t count);
    // To an absolute offset, at most Size(); later reads continue from there.
    void Seek(std::uint64_t offset);
    std::uint64_t Offset() const { return offset_; }
    // A read failed (an I/O error, not the end of the file); Problem() says why.
    bool Failed() const { return !problem_.empty(); }
    const std::string& Problem() const { return problem_; }

private:
    friend bool ReadInputFile(const std::string&, std::uint64_t, std::vector<unsigned char>&, std::string&, bool*);
    InputFile(int descriptor, std::string path, std::uint64_t size)
        : descriptor_(descriptor), path_(std::move(path)), size_(size) {}

    int descriptor_;
    std::string path_;
    std::uint64_t size_;
    std::uint64_t offset_ = 0;
    std::string problem_;
};

// The whole file, refusing what InputFile::Open refuses. It reads to the end of the file, not
// just to the size the directory entry gave (a file that grows or lies about its size), but
// never past `limit`: a file that turns out longer is refused as too large. On failure `bytes`
// is empty and `problem` says why, as for Open.
bool ReadInputFile(const std::string& path, std::uint64_t limit, std::vector<unsigned char>& bytes,
                   std::string& problem, bool* absent = nullptr);

// "64 KiB", "256 MiB", "100 bytes": a bound as the messages name it.
std::string DescribeByteCount(std::uint64_t bytes);
