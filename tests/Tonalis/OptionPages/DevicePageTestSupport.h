/*
 * Gives tests a parent for a device page without building the real options sheet. Code under test
 * gets the engine's own options and a separate working copy, and a commit logs its arguments
 * before carrying chosen fields from the copy to the engine. A test can then compare the log, the
 * copy and the engine's options. The engine is held by reference, so it must outlive the sheet.
 */
#pragma once
#include "Support/SilentMainApp.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "OptionPages/DeviceOptionsDialogListener.h"
#include "OptionPages/DeviceOptionsDialogParent.h"
#include "Support/TestScreenshots.h"
#include "Ui/MainApp.h"
#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace DevicePageTestSupport {

using DevicePageApp = SilentMainApp;

// Stands in for the options sheet: holds the working copy and records every
// commit (the folder handed over, or none) and every notice, applying the
// folder and the velocity to the engine as the sheet does.
class FakeDeviceSheet : public QWidget, public DeviceOptionsDialogParent
{
public:
    struct Commit
    {
        bool withRecordingFormat;
        std::optional<QString> folder;
    };

    explicit FakeDeviceSheet(AppEngine& engine) : engine(engine), edited(engine.getDeviceOptionsManager()) {}

    DeviceOptionsManager* getDeviceOptions() override { return &engine.getDeviceOptionsManager(); }
    DeviceOptionsManager* getEditedDeviceOptions() override { return &edited; }
    void commitDeviceChange(bool withRecordingFormat, const QString* folder) override
    {
        // The folder text is copied, so the record stays readable after the caller's string is
        // gone. A null pointer becomes nullopt, which keeps "no folder" distinct from an empty
        // one.
        commits.push_back({withRecordingFormat, folder ? std::optional<QString>(*folder) : std::nullopt});
        DeviceOptionsManager& options = engine.getDeviceOptionsManager();
        options.midiVelocity = edited.midiVelocity;
        if (folder)
            options.setRecordingTempFolder(*folder);
        // Without the flag, edits to these three fields stay in the working copy, while the
        // velocity above is carried over by every commit.
        if (withRecordingFormat) {
            options.inputSamplingRate2 = edited.inputSamplingRate2;
            options.inputBitDepthType = edited.inputBitDepthType;
            options.inputChannelFormat3 = edited.inputChannelFormat3;
        }
    }
    void notifyDeviceListeners(DeviceOptionsDialogListener* sender) override { notified.push_back(sender); }

    AppEngine& engine;
    DeviceOptionsManager edited;
    std::vector<Commit> commits;
    // Bare pointers in call order, repeats included; the sheet does not own them.
    std::vector<DeviceOptionsDialogListener*> notified;
};

inline void saveScreenshot(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    saveTestScreenshot(widget, name);
}

}  // namespace DevicePageTestSupport
