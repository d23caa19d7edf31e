// The backups' names carry this checksum so that POSIX cksum can tell a
// finished save: the values are those that cksum printed.
#include "linefile/Checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TEST(ChecksumTest, IsWhatCksumPrints)
{
    struct Case
    {
        std::string bytes;
        std::uint32_t checksum;
    };
    const Case cases[] = {
        {"", 4294967295u},
        {"a", 1220704766u},
        {"hello\n", 3015617425u},
        {std::string(300, 'x'), 3786917833u},   // the length takes two bytes
        {std::string(70000, 'x'), 4215398528u}, // and three
    };
    for (const Case &c : cases)
        EXPECT_EQ(PosixChecksum(c.bytes), c.checksum) << c.bytes.size();
}
} // namespace
