#pragma once
#include "Settings/LoadableFromXML.h"
#include "Settings/Profile.h"
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace Options {

// One picture export job: which windows are captured and where they stood,
// the pictures to make from the capture and the settings that were in force,
// so that the job can be repeated exactly.
class ImageData : public LoadableFromXML
{
public:
    // One output picture of a job. Stored as an "OutputInstance" element,
    // which its job names.
    class OutputInstance : public LoadableFromXML
    {
    public:
        // The values an instance read from a file starts with.
        OutputInstance() = default;
        ~OutputInstance() override;

        void read(AdvXMLParser::Element& element) override;
        // Writes scalingQuality, compressionLevel and isActive only when they
        // differ from the starting values above.
        void write(AdvXMLParser::Element& element) override;

        QString name;
        int32_t cx = 0;  // picture size in pixels; 0 = as captured
        int32_t cy = 0;
        int32_t scalingQuality = 7;
        int32_t aspectMode = 2;  // 0..3, how the picture is fitted into cx by cy
        int32_t compressionLevel = 50;  // percent
        bool isActive = true;
    };

    ImageData();
    ~ImageData() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // Leaves exactly one output instance: the name, as captured, scaling
    // quality 7, aspect mode 3, compression 70, active.
    void resetOutputInstances(const QString& name);

    // The settings in force when the job was made. Its registered records
    // read the embedded settings when the job is read and write theirs when
    // it is written.
    Profile profile;
    QString baseName;
    QString description;
    int32_t sourceMode = 0;  // 0 or 1
    int32_t sourceWindows = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    bool isMaximized = false;
    int32_t ecx = 0;  // export size
    int32_t ecy = 0;
    bool makeNamesUnique = false;
    bool useRecordingFilename = true;
    bool useRecordingFolder = false;
    bool sendAsEmail = false;
    QString loadedAudioFile;
    QString imageDataFile;
    QString monitorInfo;
    std::vector<OutputInstance> outputInstances;
};

// The export folders and general choices of picture export, with the
// template for new jobs and the current job (element "ImageExport").
class ImageExportOptions : public LoadableFromXML
{
public:
    // exportPath starts as the user's pictures folder (empty when the
    // platform knows none).
    ImageExportOptions();
    ~ImageExportOptions() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // An export folder (or the recording's), a base name (or the
    // recording's) and at least one picture to make.
    bool isComplete() const;

    QString exportPath;
    QString reExportSourcePath;
    QString reExportOutputPath;
    int32_t jpgCompressLevel = 50;
    int32_t overrideProperties = 0;
    bool keepAspectRatio = true;
    bool captureCursor = false;
    QSize lastRequestedSize{0, 0};
    ImageData templateData;
    ImageData currentData;
};

} // namespace Options
