#pragma once
#include <QString>
#include <memory>

class QFile;

namespace Notara {

// Where the MIDI-file writer's bytes go, one at a time; the writer goes back
// to fill in a track's length once the track is written.
class MIDIFileWriteStream
{
public:
    virtual ~MIDIFileWriteStream() = default;
    // origin 0 counts from the start, 1 from the current position, 2 from
    // the end. 0 when done, negative when it failed.
    virtual int seek(int offset, int origin) = 0;
    // The low 8 bits of value. 0 when written, negative when it failed.
    virtual int writeByte(int value) = 0;
};

// Into a file opened (for writing) by the caller, who keeps it.
class MIDIFileWriteStreamFile : public MIDIFileWriteStream
{
public:
    explicit MIDIFileWriteStreamFile(QFile& file) : file(&file) {}
    int seek(int offset, int origin) override;
    int writeByte(int value) override;

protected:
    MIDIFileWriteStreamFile() = default;
    QFile* file = nullptr;
};

// Opens (creates or truncates) its file by name and closes it when
// destroyed. A failed open leaves isOpen false with the reason in
// getErrorText; the writer must not be given such a stream.
class MIDIFileWriteStreamFileName : public MIDIFileWriteStreamFile
{
public:
    explicit MIDIFileWriteStreamFileName(const QString& path);
    ~MIDIFileWriteStreamFileName() override;
    MIDIFileWriteStreamFileName(const MIDIFileWriteStreamFileName&) = delete;
    MIDIFileWriteStreamFileName& operator=(const MIDIFileWriteStreamFileName&) = delete;

    bool isOpen() const;
    // Flushes and closes; false when the last bytes could not be written.
    bool close();
    QString getErrorText() const { return errorText; }

private:
    std::unique_ptr<QFile> owned;
    QString errorText;
};

} // namespace Notara
