/*
 * Computes the SHA-1 digest of a memory block and writes digests as lowercase hex. Whole 64-byte
 * blocks are mixed into a five-word state straight from the caller's memory, then a padded copy of
 * the rest follows, and the state is finally stored byte by byte. No state outlives a call.
 */
#include "Util/Sha1.h"
#include <cstdint>
#include <cstring>

namespace {

inline uint32_t rotateLeft(uint32_t value, int bits)
{
    // bits must lie between 1 and 31, since a shift by 32 is undefined.
    return (value << bits) | (value >> (32 - bits));
}

void transformBlock(uint32_t state[5], const unsigned char block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // Words are assembled high byte first, as the standard demands, which makes the result
        // independent of the machine's byte order.
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16)
               | (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i)
        w[i] = rotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = rotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = t;
    }
    // Adding to the old state, not replacing it, chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

void computeSha1(const void* data, int byteCount, unsigned char digest[20])
{
    uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // A null pointer or a count of 0 or less yields the digest of empty input.
    const uint32_t count = byteCount > 0 && bytes ? static_cast<uint32_t>(byteCount) : 0;

    uint32_t offset = 0;
    for (; count - offset >= 64; offset += 64)
        transformBlock(state, bytes + offset);

    // Final block(s): the rest, the 1 bit, zeros and the bit count in the
    // last eight bytes; a rest of 56 bytes or more needs one block more.
    unsigned char tail[128];
    const uint32_t rest = count - offset;
    if (rest > 0)
        std::memcpy(tail, bytes + offset, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the eight length bytes need nine bytes: a rest of 55 just fills 64, while
    // 56 takes a second block.
    const uint32_t tailLength = rest < 56 ? 64 : 128;
    std::memset(tail + rest + 1, 0, tailLength - rest - 1);
    // Widened before multiplying, because the bit count of a large input exceeds 32 bits.
    const uint64_t bitCount = static_cast<uint64_t>(count) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<unsigned char>(bitCount >> (8 * i));
    transformBlock(state, tail);
    if (tailLength == 128)
        transformBlock(state, tail + 64);

    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<unsigned char>(state[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(state[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(state[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(state[i]);
    }
}

void sha1ToHexString(const unsigned char digest[20], char text[41])
{
    static const char hexDigits[] = "0123456789abcdef";
    for (int i = 0; i < 20; ++i) {
        text[2 * i] = hexDigits[digest[i] >> 4];
        text[2 * i + 1] = hexDigits[digest[i] & 0x0F];
    }
    // The 40 digits fill indexes 0 to 39, so text needs room for 41 characters.
    text[40] = '\0';
}
