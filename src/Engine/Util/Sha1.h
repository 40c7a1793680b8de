#pragma once

// SHA-1 (FIPS 180) of a block of bytes, used for short fingerprints such as
// that of the audio-device list. Works on the caller's buffer and a small
// stack area only; no allocation, no state between calls. A negative byte
// count hashes nothing; inputs are expected to be shorter than 2^29 bytes.
void computeSha1(const void* data, int byteCount, unsigned char digest[20]);

// The digest as 40 lower-case hexadecimal digits, high nibble first, and a
// terminating NUL.
void sha1ToHexString(const unsigned char digest[20], char text[41]);
