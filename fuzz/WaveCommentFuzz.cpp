// Feeds arbitrary bytes, as a file, to the WAVE comment reader. The comment
// it gives must be bytes the file holds, without trailing NULs, and only a
// file that starts as RIFF/WAVE has one.
#include "Audio/WaveComment.h"
#include "FuzzSupport.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using FuzzSupport::finding;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startTarget("WaveCommentFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("input.wav"), data, size);
    const std::string comment = readWaveComment(path);
    if (comment.empty())
        return 0;

    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        finding("a comment from a file that is no RIFF/WAVE file");
    if (comment.back() == '\0')
        finding("a comment that ends in NUL");
    // The comment is the body of an ICMT entry: after its 8-byte header,
    // inside the file.
    if (comment.size() + 20 > size)
        finding("a comment longer than the file can hold");
    bool found = false;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (size_t at = 12 + 8; !found && at + comment.size() <= size; ++at) {
        if (std::memcmp(bytes + at - 8, "ICMT", 4) == 0 && std::memcmp(bytes + at, comment.data(), comment.size()) == 0)
            found = true;
    }
    if (!found)
        finding("a comment that is not the body of an ICMT entry of the file");
    return 0;
}
