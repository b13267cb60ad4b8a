#pragma once
// The texture cache's table: texture pointers keyed by name, in a fixed number of buckets.
//
// Each bucket keeps its entries in the order they were added, and a lookup walks from the
// oldest, so when a name was added twice the older entry is the one found. Entries are never
// removed or replaced. The table holds one reference to each texture it was given and never
// releases it while the program runs (see ReleaseAll).
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

// Bucket of a name: the first three characters, each taken as a signed 8-bit value widened to
// 32 bits (positions past the end count as 0), added, and the sum taken as an unsigned 32-bit
// number modulo bucketCount. So every "data/..." name lands in bucket 10 of 101 and every
// "STOCKTEX_..." name in bucket 44. `name` must not be null; bucketCount must not be 0.
std::uint32_t NameHash(const char* name, std::uint32_t bucketCount);

using TextureNameHashFunction = std::uint32_t (*)(const char* name, std::uint32_t bucketCount);

class TextureTable {
public:
    struct Entry {
        std::string name;  // the table's own copy of the key
        IDirect3DTexture8* texture = nullptr;
    };

    static constexpr std::uint32_t kBucketCount = 101;

    // 101 empty buckets and no hash function yet; the owner installs one before adding.
    TextureTable();

    void SetHashFunction(TextureNameHashFunction function) { hash = function; }
    TextureNameHashFunction HashFunction() const { return hash; }
    std::uint32_t BucketCount() const { return kBucketCount; }

    // The oldest entry whose name has exactly these bytes; null when none has.
    const Entry* Find(const char* name) const;
    // Appends (copy of name, texture) to the end of the name's bucket.
    void Append(const char* name, IDirect3DTexture8* texture);

    const std::list<Entry>& Bucket(std::uint32_t index) const { return buckets[index]; }

    // Releases the reference held for every entry and empties the table. The program never
    // does this (its textures last until it exits); tests that destroy their context do.
    void ReleaseAll();

private:
    std::uint32_t BucketOf(const char* name) const;

    std::vector<std::list<Entry>> buckets;
    TextureNameHashFunction hash = nullptr;
};
