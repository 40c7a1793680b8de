/*
 * Checks the SHA-1 digest and its hex text against known results. The tests of the digest go
 * through sha1Hex, which runs computeSha1 and sha1ToHexString one after the other; the last test
 * feeds the hex conversion a digest made by hand, so that a fault there can be told from one in
 * the hashing.
 */
#include "Util/Sha1.h"
#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string sha1Hex(const void* data, int byteCount)
{
    unsigned char digest[20];
    // 20 digest bytes make 40 digits, plus the NUL.
    char text[41];
    computeSha1(data, byteCount, digest);
    sha1ToHexString(digest, text);
    return std::string(text);
}

// Bytes that differ from each other, so that a mistake in the byte order of
// the message words cannot hide.
std::vector<unsigned char> patternBytes(int count)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(count));
    // 31 is odd, so the low byte takes 256 different values before it repeats, more than the
    // longest case needs.
    for (int i = 0; i < count; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<unsigned char>((i * 31 + 7) & 0xFF);
    return bytes;
}

TEST(Sha1Test, StandardVectors)
{
    EXPECT_EQ(sha1Hex("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex("", 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // A null pointer is accepted with length 0 and counts as the empty message.
    EXPECT_EQ(sha1Hex(nullptr, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // 56 characters: the padding no longer fits into the first 64-byte block.
    const char* twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha1Hex(twoBlocks, static_cast<int>(std::strlen(twoBlocks))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    const std::string million(1000000, 'a');
    EXPECT_EQ(sha1Hex(million.data(), static_cast<int>(million.size())),
              "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1Test, PaddingBoundaries)
{
    // Expected digests of the pattern bytes, computed with sha1sum.
    struct Case
    {
        int length;
        const char* digest;
    };
    // Padding takes at least 9 bytes, a marker and the 8-byte length. 55 + 9 = 64 still fills one
    // block and 56 needs a second; 119 and 120 are the same step from two blocks to three.
    const Case cases[] = {
        {1, "5d1be7e9dda1ee8896be5b7e34a85ee16452a7b4"},
        {55, "749bbefb28edc4638b28b2b9a9e03ab9a4032b90"},
        {56, "a5b6e9c29d201c774753ff8e7fb64931656f5e63"},
        {63, "d1a454409359fc372b4d22b3cea6488d6ba1be00"},
        {64, "39a0d8b645ad85f1f976731ed112ac9455e28b78"},
        {65, "d0c96e18890114a14716e9686528d2e3fdba8d9e"},
        {119, "562ecf8a430f8e1056e3619bae33628e9a1d0a4e"},
        {120, "353f6d2bf0e91aa91b74a2e0b3f297510f7d825f"},
    };
    for (const Case& c : cases) {
        // Exactly sized buffers, so that reading one byte too far is caught.
        const std::vector<unsigned char> bytes = patternBytes(c.length);
        EXPECT_EQ(sha1Hex(bytes.data(), c.length), c.digest) << c.length << " bytes";
    }
}

TEST(Sha1Test, HexTextIsFortyLowerCaseDigitsAndNul)
{
    unsigned char digest[20];
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<unsigned char>(i * 0x1D);
    // Replaces 19 x 0x1D, so that the last pair consists of letters.
    digest[19] = 0xFF;
    char text[42];
    std::memset(text, 'X', sizeof text);
    sha1ToHexString(digest, text);
    EXPECT_EQ(text[40], '\0');
    EXPECT_EQ(text[41], 'X'); // nothing written behind the NUL
    EXPECT_EQ(std::strlen(text), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] >= 'a' && text[i] <= 'f')) << i;
    EXPECT_EQ(std::string(text, 2), "00");
    EXPECT_EQ(std::string(text + 38, 2), "ff");
    EXPECT_EQ(std::string(text + 2, 2), "1d"); // high nibble first
    EXPECT_EQ(std::string(text + 20, 2), "22"); // 10 x 0x1D = 0x122, low byte
}

} // namespace
