/*
 * Writes small byte sequences with ChunkWriter, reads them back through the file primitives and
 * chunk helpers, and checks both the values and the reader state. That state, reached through
 * LoaderReader(), is shared by all open files, so it has to be reset after opening and copied
 * before a second file is read. Its filePosition counts the bytes asked for, even past the end of
 * the file, and eof records that a read came up short. The write functions are checked by reading
 * their output back.
 */
#include "3deng_dx8/SceneLoader/FileIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/3deng_dx8/SceneLoader/TempFile.h"
#include "tools/3ds/ChunkWriter.h"

namespace {

// Resets the shared reader state after opening, so that filePosition counts from 0 for this file
// and an eof left by an earlier one is gone.
std::unique_ptr<SceneFile> OpenBytes(TempFile& temp, const ChunkWriter& w) {
    temp.Write(w.Bytes());
    auto file = SceneFile::Open(temp.Path());
    LoaderReader() = ReaderState{};
    return file;
}

TEST(FileIO, PrimitivesAreLittleEndianAndCountEveryByte) {
    TempFile temp("prims");
    ChunkWriter w;
    w.Byte(0xAB);
    w.Word(0x1234);
    w.Dword(0xDEADBEEF);
    w.Float(1.5f);
    // The same vector is written twice, to be read once with the axis swap and once without: (1,
    // 2, 3) becomes (1, 3, 2) with it.
    w.Vector(1.0f, 2.0f, 3.0f);
    w.Vector(1.0f, 2.0f, 3.0f);
    w.String("Box01");
    auto f = OpenBytes(temp, w);
    EXPECT_EQ(ReadByte(*f), 0xAB);
    EXPECT_EQ(ReadWord(*f), 0x1234);
    EXPECT_EQ(ReadDword(*f), 0xDEADBEEFu);
    EXPECT_EQ(ReadFloat(*f), 1.5f);
    Vector3 swapped = ReadVector(*f, true);
    EXPECT_EQ(swapped.x, 1.0f);
    EXPECT_EQ(swapped.y, 3.0f);
    EXPECT_EQ(swapped.z, 2.0f);
    Vector3 plain = ReadVector(*f, false);
    EXPECT_EQ(plain.y, 2.0f);
    EXPECT_EQ(plain.z, 3.0f);
    std::uint32_t before = LoaderReader().filePosition;
    EXPECT_EQ(ReadString(*f), "Box01");
    // Five letters and the terminating zero, which is counted though it is not part of the
    // returned string.
    EXPECT_EQ(LoaderReader().filePosition - before, 6u);
    EXPECT_FALSE(LoaderReader().eof);
}

// With one byte in the file, ReadWord gets 0x7F as its low byte and zero as its high byte, and
// still advances by 2. The dword after it finds nothing, gives 0 and moves the position from 2 to
// 6.
TEST(FileIO, ShortReadsReadZeroSetEofAndStillCount) {
    TempFile temp("short");
    ChunkWriter w;
    w.Byte(0x7F);
    auto f = OpenBytes(temp, w);
    EXPECT_EQ(ReadWord(*f), 0x007F);
    EXPECT_TRUE(LoaderReader().eof);
    EXPECT_EQ(LoaderReader().filePosition, 2u);
    EXPECT_EQ(ReadDword(*f), 0u);
    EXPECT_EQ(LoaderReader().filePosition, 6u);
}

TEST(FileIO, ArrayReadsGiveWhatSingleReadsGive) {
    // Three floats and three words, the file ending in the middle of the third of each; read as
    // arrays of four, past the end. Each array must match four single reads on a second handle.
    TempFile temp("arrays");
    ChunkWriter w;
    w.Float(1.5f);
    w.Float(-2.25f);
    // Half of a float: the array read has to keep these two bytes and zero the other two, as a
    // single read does.
    w.Raw("\x01\x02", 2);
    auto many = OpenBytes(temp, w);
    auto single = SceneFile::Open(temp.Path());
    // Filled with 9 so that an element the read leaves untouched shows up as a mismatch.
    float floats[4] = {9, 9, 9, 9};
    ReadFloats(*many, floats, 4);
    // Copied before the reset, because the single reads below count in the same shared state.
    const ReaderState afterArray = LoaderReader();
    LoaderReader() = ReaderState{};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float one = ReadFloat(*single);
        // Compares the bits, not the values, so the float made of a partial read has to match
        // exactly.
        EXPECT_EQ(std::memcmp(&one, &floats[i], 4), 0);
    }
    // Four floats of 4 bytes were asked for, though the file holds only 10 bytes.
    EXPECT_EQ(afterArray.filePosition, 16u);
    EXPECT_EQ(afterArray.filePosition, LoaderReader().filePosition);
    EXPECT_TRUE(afterArray.eof);

    TempFile wordsTemp("words");
    ChunkWriter words;
    words.Word(0x1234);
    words.Word(0xBEEF);
    words.Byte(0x7F);
    auto manyWords = OpenBytes(wordsTemp, words);
    std::uint16_t got[4] = {9, 9, 9, 9};
    ReadWords(*manyWords, got, 4);
    EXPECT_EQ(got[0], 0x1234);
    EXPECT_EQ(got[1], 0xBEEF);
    // The lone byte 0x7F becomes the low half of the third word; the fourth word is past the end
    // and reads 0.
    EXPECT_EQ(got[2], 0x007F);
    EXPECT_EQ(got[3], 0);
    EXPECT_EQ(LoaderReader().filePosition, 8u);
    EXPECT_TRUE(LoaderReader().eof);
}

TEST(FileIO, StringCutByTheEndOfTheFile) {
    TempFile temp("str");
    ChunkWriter w;
    // Raw adds no terminating zero, so only the end of the file stops the string.
    w.Raw("Cam", 3);
    auto f = OpenBytes(temp, w);
    EXPECT_EQ(ReadString(*f), "Cam");
    EXPECT_TRUE(LoaderReader().eof);
    EXPECT_EQ(LoaderReader().filePosition, 4u);  // the failed read counts too
}

TEST(FileIO, FindChunkSkipsToTheIdOrStopsAtTheEnd) {
    TempFile temp("find");
    ChunkWriter w;
    // A chunk header is 6 bytes, a 2-byte id and a 4-byte length that includes the header. Two
    // dwords therefore make this chunk 14 bytes long.
    w.Begin(0x1111);
    w.Dword(1);
    w.Dword(2);
    w.End();
    w.Begin(0x2222);
    w.Word(0x55AA);
    w.End();
    {
        auto f = OpenBytes(temp, w);
        EXPECT_TRUE(FindChunk(*f, 0x2222));
        EXPECT_EQ(ReadWord(*f), 0x55AA);
        // The skipped chunk, the header of the one found, and the word read from it: FindChunk
        // stops right behind the header, at the payload.
        EXPECT_EQ(LoaderReader().filePosition, 14u + 6u + 2u);
    }
    {
        auto f = SceneFile::Open(temp.Path());
        LoaderReader() = ReaderState{};
        EXPECT_FALSE(FindChunk(*f, 0x3333));
        EXPECT_TRUE(LoaderReader().eof);
    }
}

// A length of 0 is less than the header it belongs to. What matters is that the search comes to an
// end, with false and eof set, and does not return to the same header for ever.
TEST(FileIO, FindChunkOverAZeroLengthChunkEnds) {
    TempFile temp("zero");
    ChunkWriter w;
    w.RawHeader(0x1111, 0);  // would move backwards; the skip runs off the end instead
    w.Dword(0);
    auto f = OpenBytes(temp, w);
    EXPECT_FALSE(FindChunk(*f, 0x2222));
    EXPECT_TRUE(LoaderReader().eof);
}

TEST(FileIO, ColourSubChunks) {
    struct Case {
        const char* label;
        std::uint16_t id;
        std::vector<std::uint8_t> payload;
        Color expected;
        // Bytes the read should consume: the 6-byte header plus three floats (18) or three bytes
        // (9). An unexpected id consumes the header alone, leaving the payload to the caller.
        std::uint32_t advance;
    };
    auto floats = [](float a, float b, float c) {
        ChunkWriter w;
        w.Float(a);
        w.Float(b);
        w.Float(c);
        return w.Bytes();
    };
    // The channels are set one by one, so the expected value does not depend on how the
    // constructor treats numbers outside 0..1.
    Color unclamped(0.0f, 0.0f, 0.0f, 1.0f);
    unclamped.r = 2.0f;
    unclamped.g = 0.5f;
    unclamped.b = -1.0f;
    const Case cases[] = {
        {"float colour is not clamped", 0x0010, floats(2.0f, 0.5f, -1.0f), unclamped, 18},
        {"gamma float reads alike", 0x0013, floats(0.25f, 0.5f, 0.75f), Color(0.25f, 0.5f, 0.75f, 1.0f), 18},
        {"bytes times 1/255", 0x0011, {255, 128, 0}, Color(1.0f, 128 * 0.003921569f, 0.0f, 1.0f), 9},
        {"gamma bytes read alike", 0x0012, {0, 255, 0}, Color(0.0f, 1.0f, 0.0f, 1.0f), 9},
        {"unexpected id gives black, reads only the header", 0x0020, {1, 2, 3}, Color(0.0f, 0.0f, 0.0f, 1.0f), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFile temp("colour");
        ChunkWriter w;
        w.Begin(c.id);
        w.Raw(c.payload.data(), c.payload.size());
        w.End();
        auto f = OpenBytes(temp, w);
        Color got = ReadColorChunk(*f);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
        EXPECT_EQ(LoaderReader().filePosition, c.advance);
    }
}

TEST(FileIO, PercentSubChunks) {
    // A percentage comes back in two forms, a whole percent and a fraction. The integer sub-chunk
    // gives 50 and 50 * 0.01f; the float one holds the fraction, so 0.75 gives 75.
    struct Case {
        const char* label;
        std::uint16_t id;
        float floatValue;
        std::uint16_t intValue;
        std::int32_t percent;
        float fraction;
    };
    const Case cases[] = {
        {"integer 50", 0x0030, 0, 50, 50, 50 * 0.01f},
        {"float 0.75", 0x0031, 0.75f, 0, 75, 0.75f},
        {"float -0.5 truncates toward zero", 0x0031, -0.5f, 0, -50, -0.5f},
        {"unexpected id", 0x0040, 0, 7, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFile temp("percent");
        ChunkWriter w;
        w.Begin(c.id);
        // Only 0x0031 carries a float. The unexpected id gets a word of 7, which must not reach
        // the result.
        if (c.id == 0x0031)
            w.Float(c.floatValue);
        else
            w.Word(c.intValue);
        w.End();
        auto f = OpenBytes(temp, w);
        Percentage p = ReadPercentChunk(*f);
        EXPECT_EQ(p.percent, c.percent);
        EXPECT_EQ(p.fraction, c.fraction);
    }
}

TEST(FileIO, WritesAreLittleEndianAndReadBack) {
    TempFile temp("write");
    {
        // The inner scope ends the output file's life before its size is taken and it is opened
        // for reading.
        auto out = OutputFile::Create(temp.Path());
        ASSERT_TRUE(out);
        WriteDword(*out, 0x01020304);
        WriteFloat(*out, -2.25f);
        WriteString(*out, "Heart");
        EXPECT_TRUE(out->Close());
    }
    // A dword, a float, and "Heart" with its terminating zero.
    EXPECT_EQ(std::filesystem::file_size(temp.Path()), 4u + 4u + 6u);
    auto f = SceneFile::Open(temp.Path());
    LoaderReader() = ReaderState{};
    EXPECT_EQ(ReadDword(*f), 0x01020304u);
    EXPECT_EQ(ReadFloat(*f), -2.25f);
    EXPECT_EQ(ReadString(*f), "Heart");
    EXPECT_FALSE(LoaderReader().eof);
}

// Open reports failure with a null pointer; turning a missing file into a fatal error is left to
// the scene loader.
TEST(FileIO, MissingFileDoesNotOpen) {
    EXPECT_EQ(SceneFile::Open("/nonexistent/lumare/none.3ds"), nullptr);
    EXPECT_EQ(SceneFile::Open("/tmp"), nullptr);  // a folder is not a scene file
}

}  // namespace
