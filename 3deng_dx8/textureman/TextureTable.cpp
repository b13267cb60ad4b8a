/*
 * Stores entries in per-bucket lists chosen by a replaceable hash function. Find and Append both
 * go through BucketOf, so they agree on the bucket only while the function stays the same.
 */
#include "3deng_dx8/textureman/TextureTable.h"

#include <cstring>

#include "3deng_dx8/FatalError.h"

std::uint32_t NameHash(const char* name, std::uint32_t bucketCount) {
    std::int32_t sum = 0;
    for (int i = 0; i < 3 && name[i] != '\0'; ++i) {
        // "STO" gives 83 + 84 + 79 = 246, and 246 % 101 = 44. A lone byte 0xFF counts as -1, wraps
        // to 4294967295 and lands in bucket 67.
        sum += static_cast<std::int32_t>(static_cast<signed char>(name[i]));
    }
    return static_cast<std::uint32_t>(sum) % bucketCount;
}

TextureTable::TextureTable() : buckets(kBucketCount) {}

std::uint32_t TextureTable::BucketOf(const char* name) const {
    if (hash == nullptr) {
        FatalError("hash != 0", "textureman");
    }
    const std::uint32_t index = hash(name, kBucketCount);
    // Any function can be installed, so its result is checked before it indexes the buckets.
    if (index >= kBucketCount) {
        FatalError("index < bucketCount", "textureman");
    }
    return index;
}

const TextureTable::Entry* TextureTable::Find(const char* name) const {
    const std::size_t length = std::strlen(name);
    for (const Entry& entry : buckets[BucketOf(name)]) {
        if (entry.name.size() == length && std::memcmp(entry.name.data(), name, length) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

void TextureTable::Append(const char* name, IDirect3DTexture8* texture) {
    buckets[BucketOf(name)].push_back(Entry{name, texture});
}

void TextureTable::ReleaseAll() {
    for (std::list<Entry>& bucket : buckets) {
        for (Entry& entry : bucket) {
            // A texture entered twice is released twice, once per entry.
            if (entry.texture != nullptr) {
                entry.texture->Release();
            }
        }
        bucket.clear();
    }
}
