// A font that cannot be read ends the generator at once with a message naming it, never a wait
// on a pipe or a read without end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/ScratchDirectory.h"
#include "tools/mkdata/Typesetter.h"

namespace {

TEST(FontFile, AFontThatCannotBeReadEndsTheGeneratorNamingIt) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    ScratchDirectory scratch;
    scratch.Enter("mkdata-font");
    ASSERT_EQ(::mkfifo("pipe.otf", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "zero.otf");
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"missing.otf", "mkdata: the font missing.otf is missing: install the Debian package fonts-ebgaramond"},
        {"nofolder/a.otf", "mkdata: the font nofolder/a.otf is missing"},
        {"pipe.otf", "mkdata: the font pipe.otf: is a named pipe \\(FIFO\\), not a regular file"},
        {"zero.otf", "mkdata: the font zero.otf: is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EXIT(
            {
                Typesetter type;
                type.Load(c.path);
            },
            testing::ExitedWithCode(1), c.says);
    }
    scratch.Leave();
}

}  // namespace
