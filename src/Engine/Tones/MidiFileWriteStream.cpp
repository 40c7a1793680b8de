/*
 * Gives the MIDI writer a file to write and seek in, with 0 for success and -1 for failure, and in
 * the second class opens, owns and closes that file and keeps the error text.
 */
#include "Tones/MidiFileWriteStream.h"
#include <QFile>

namespace Notara {

int MIDIFileWriteStreamFile::seek(int offset, int origin)
{
    if (!file || !file->isOpen())
        return -1;
    // Origin 0 counts from the start, 1 from the current position, 2 from the end.
    qint64 base = 0;
    if (origin == 1)
        base = file->pos();
    else if (origin == 2)
        base = file->size();
    else if (origin != 0)
        return -1;
    const qint64 target = base + offset;
    if (target < 0 || !file->seek(target))
        return -1;
    return 0;
}

int MIDIFileWriteStreamFile::writeByte(int value)
{
    if (!file || !file->isOpen())
        return -1;
    return file->putChar(static_cast<char>(value & 0xFF)) ? 0 : -1;
}

MIDIFileWriteStreamFileName::MIDIFileWriteStreamFileName(const QString& path) : owned(std::make_unique<QFile>(path))
{
    // The pointer that seek and writeByte use; owned keeps the object alive. When opening fails,
    // both return -1.
    file = owned.get();
    if (path.isEmpty())
        errorText = QStringLiteral("No file name given.");
    else if (!owned->open(QIODevice::WriteOnly | QIODevice::Truncate))
        errorText = owned->errorString();
}

MIDIFileWriteStreamFileName::~MIDIFileWriteStreamFileName()
{
    // A failure here has no one to report to, so callers who need the result call close first.
    close();
}

bool MIDIFileWriteStreamFileName::isOpen() const
{
    return owned && owned->isOpen();
}

bool MIDIFileWriteStreamFileName::close()
{
    // Repeated calls are fine: the answer stays false if opening or an earlier close failed.
    if (!isOpen())
        return errorText.isEmpty();
    // Buffered bytes may meet a full disk only now.
    bool ok = owned->flush();
    if (!ok)
        errorText = owned->errorString();
    owned->close();
    // Closing can fail after a good flush, so the error is read again.
    if (ok && owned->error() != QFileDevice::NoError) {
        ok = false;
        errorText = owned->errorString();
    }
    return ok;
}

} // namespace Notara
