#include "Sessions/FileSessionImplementation.h"
#include "Sessions/LtasSelectionFollower.h"
#include "Analysis/StreamFilterCache.h"
#include "Analysis/EggHistoryAnalyzer.h"
#include "Analysis/LTASManager.h"
#include "Analysis/RangeModel.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Audio/FileConverterCache.h"
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SegmentTable.h"
#include "Commands/AudioFileCommands.h"
#include "Audio/Command.h"
#include "Commands/MarkerCommands.h"
#include "Devices/DeviceOptionsManager.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/MarkerDatabase.h"
#include "Sessions/SessionEngineServices.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/Profile.h"
#include "Text/StringTable.h"
#include "Ui/MainView.h"
#include "Util/Rounding.h"
#include "Xml/XmlParser.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FileMarkerIdCounters* databaseCounters(SessionEngineServices& engine)
{
    MarkerDatabase* database = engine.getMarkerDatabase();
    return database ? database->getIdCounters() : nullptr;
}

RecordingDestination* createStore(SessionEngineServices& engine, CommandHistory* history)
{
    Options::QuillonOptions* options = &engine.getOptions();
    DeviceOptionsManager* deviceOptions = &engine.getDeviceOptionsManager();
    if (RecordingDestination::Creator* creator = RecordingDestination::getCreator())
        if (RecordingDestination* store = creator->create(options, deviceOptions, history))
            return store;
    return new FileManager(deviceOptions, history, options);
}
}  // namespace

FileSessionImplementation::FileSessionImplementation(SessionEngineServices& engine)
    : fileManager(nullptr), markers(databaseCounters(engine)), timeFormatter(0.0, true), engine(&engine)
{
    options = &engine.getOptions();
    toneGeneratorOptions = engine.getToneGeneratorOptions();
    mainWindow = engine.getMainAppWindow();
    commandHistory = std::make_unique<CommandHistory>(*options);
    ownedFileManager.reset(createStore(engine, commandHistory.get()));
    fileManager = ownedFileManager.get();
    ownedPeakData = std::make_unique<PeakPyramid>(fileManager);
    peakData = ownedPeakData.get();
    eggSource = std::make_unique<EggFileManagerProxy>(fileManager);
    sliderData = engine.getDefaultSliderData();
    markers.setKindFilter(&options->getSearchHistory());
    markers.setKindFilterEnabled(false);
    fileManager->createTempFolder(engine.getDeviceOptionsManager().recordingTempFolder);
}

FileSessionImplementation::FileSessionImplementation(RecordingDestination* fileManager,
                                                     FileMarkerIdCounters* markerIdCounters)
    : fileManager(fileManager), markers(markerIdCounters), timeFormatter(0.0, true)
{
    if (fileManager)
        eggSource = std::make_unique<EggFileManagerProxy>(fileManager);
}

FileSessionImplementation::~FileSessionImplementation()
{
    if (!engine)
        return;
    Logger::printMessage(3, "Closing file %s", getFileName());
    // Work on other threads looks at the flag and stops early.
    SegmentTable* segments = fileManager->getSegmentTable();
    if (segments)
        segments->closing = true;
    copyBuffer.reset();
    fileManager->closeAll();
    if (segments)
        segments->closing = true;
    if (MarkerDatabase* database = engine->getMarkerDatabase())
        database->deactivateFile(databaseFileId);
    handles.clear();
    // The EGG readers and the peak data read the store: they go first, the
    // store before the undo history it empties when it closes.
    eggHistoryAnalyzer.reset();
    eggSource.reset();
    peakData = nullptr;
    ownedPeakData.reset();
    fileManager = nullptr;
    ownedFileManager.reset();
    commandHistory.reset();
}

void FileSessionImplementation::setCopyBuffer(std::unique_ptr<FileManagerCommands::AudioFileCopyCommand> copy)
{
    copyBuffer = std::move(copy);
}

void FileSessionImplementation::setSamplingRate(uint32_t rate)
{
    samplingRate = rate;
    secondsPerFrame = rate ? 1.0 / rate : 0.0;
    analysisSecondsPerFrame = secondsPerFrame;
}

int32_t FileSessionImplementation::getNumFrames() const
{
    return fileManager ? std::max<int32_t>(0, fileManager->getNumFrames()) : 0;
}

QString FileSessionImplementation::formatRangeDescription(int32_t textId, const FrameRange& range) const
{
    const QString startText = timeFormatter.format(3, range.start * analysisSecondsPerFrame);
    const QString endText = timeFormatter.format(3, range.end * analysisSecondsPerFrame);
    QString text;
    if (const StringTable* table = StringTable::getInstance())
        table->formatTextW(textId, text, startText, endText);
    return text;
}

// ---------------------------------------------------------------- names

QString FileSessionImplementation::getFilePath() const
{
    return fileManager ? fileManager->getFilePath() : QString();
}

QString FileSessionImplementation::getFileName() const
{
    const QString path = getFilePath();
    return path.isEmpty() ? name : QFileInfo(path).fileName();
}

QString FileSessionImplementation::getDisplayName() const
{
    return name.isEmpty() ? getFileName() : name;
}

QString FileSessionImplementation::getWindowTitle(const FileSessionViewData& view) const
{
    const QString title = getFileName();
    const int32_t number = view.getWindowNumber();
    return number != 0 ? QStringLiteral("%1:%2").arg(title).arg(number) : title;
}

void FileSessionImplementation::setNewFileName(const QString& text)
{
    name = text;
    if (databaseFileId < 0 && engine)
        if (MarkerDatabase* database = engine->getMarkerDatabase())
            database->setTemporaryFileName(databaseFileId, text);
}

// ---------------------------------------------------------------- windows

void FileSessionImplementation::attachViewData(FileSessionViewData& view)
{
    // The spectrogram reads the store through the file's analyser from the
    // start; the spectrum model is set up with the analyser options.
    view.getSpectrogram().setDataSource(fileManager);
    view.getSpectrogram().setAnalyzer(&analyzer);
}

void FileSessionImplementation::addHandle(FileSession* handle)
{
    if (handle && std::find(handles.begin(), handles.end(), handle) == handles.end()) {
        handles.push_back(handle);
        // A second window on the file shows its number at once.
        renumberWindows();
    }
}

void FileSessionImplementation::removeHandle(FileSession* handle)
{
    const auto found = std::find(handles.begin(), handles.end(), handle);
    if (found != handles.end())
        handles.erase(found);
    // A closed window must not stay the active one of the file.
    if (activeHandle == handle)
        activeHandle = nullptr;
    renumberWindows();
}

void FileSessionImplementation::renumberWindows()
{
    if (handles.empty())
        return;
    if (handles.size() == 1) {
        if (FileSessionViewData* view = handles.front()->getViewData())
            view->setWindowNumber(0);
        return;
    }
    std::vector<FileSession*> byId = handles;
    std::stable_sort(byId.begin(), byId.end(),
                     [](const FileSession* a, const FileSession* b) { return a->getId() < b->getId(); });
    int32_t number = 1;
    for (FileSession* handle : byId)
        if (FileSessionViewData* view = handle->getViewData())
            view->setWindowNumber(number++);
}

void FileSessionImplementation::synchronizeWindows()
{
    if (handles.size() < 2)
        return;
    FileSession* source = handles.front();
    for (FileSession* handle : handles)
        if (handle->getId() < source->getId())
            source = handle;
    FileSessionViewData* from = source->getViewData();
    if (!from)
        return;
    FrameRange range = from->getWaveViewModelInput().getSelection();
    if (range.isEmpty())
        range = from->getFreqViewModelInput().getVisibleFrames();
    const int32_t cursor = from->getWaveViewModelInput().getCursorFrame();
    for (FileSession* handle : handles) {
        FileSessionViewData* to = handle->getViewData();
        if (handle == source || !to)
            continue;
        to->getFreqViewModelInput().setFrameRange(range);
        to->getWaveViewModelInput().setSelection(range, 0, 0);
        to->getWaveViewModelInput().setCursorFrame(cursor);
    }
}

FrameRange FileSessionImplementation::getSelectionOrFileRange(const FileSessionViewData& view) const
{
    const FrameRange selected = view.getWaveViewModelInput().getSelection();
    return selected.isEmpty() ? FrameRange(0, getNumFrames()) : selected;
}

// ---------------------------------------------------------------- flags

bool FileSessionImplementation::isUnchanged() const
{
    return treatAsUnchanged || (unchangedSinceSave && markers.isSaved());
}

void FileSessionImplementation::clearSyncedFlags()
{
    storeSynced = false;
    unchangedSinceSave = false;
}

void FileSessionImplementation::prepareForPlayback(FileSessionViewData& view)
{
    if (!storeSynced) {
        fileManager->syncFiles(true);
        storeSynced = true;
    }
    fileManager->adoptCurrentFileFormat();
    view.getFreqViewModelInput().lastFollowFrame = view.getWaveViewModelInput().getCursorFrame();
}

// ---------------------------------------------------------------- lifecycle

void FileSessionImplementation::initNewFile(FileSessionViewData& view)
{
    copyBuffer.reset();
    fileManager->closeAll();
    if (engine)
        fileManager->setChannelSelection(engine->getDeviceOptionsManager().inputChannelFormat3);

    view.getFreqViewModelInput().resetForNewFile();
    peakData->clear();
    view.getWaveViewModelOutput().invalidateColumns();
    view.getLinkedWaveViewModelOutput().invalidateColumns();
    view.getWaveViewModelInput().setSelection(FrameRange(0, 0), 0, 0);
    if (viewLaidOut)
        resetViewRange(view);

    unchangedSinceSave = true;
    if (engine)
        sliderData = engine->getDefaultSliderData();
    // A new file's sliders are the ones the selected tones come from.
    sliderData.toneOwner = true;
    sliderData.changed = true;

    markers.clear();

    MarkerDatabase* database = engine ? engine->getMarkerDatabase() : nullptr;
    if (databaseFileId != 0) {
        if (database)
            database->deactivateFile(databaseFileId);
        databaseFileId = 0;
        if (engine)
            engine->notifyFileMarkersChanged(nullptr);
    }

    // A new file is known to the database only by a temporary id until it
    // is saved.
    FileMarkerIdCounters* counters = markers.getIdCounters();
    databaseFileId = --counters->files;
    if (database) {
        database->activateFile(databaseFileId);
        if (!name.isEmpty())
            database->setTemporaryFileName(databaseFileId, name);
    }

    createWholeFileMarker();
    if (databaseFileId != 0 && engine)
        engine->notifyFileMarkersChanged(nullptr);
}

void FileSessionImplementation::takeEmbeddedMarkers(const FileMarkerData& embedded, const SliderData& embeddedSliders)
{
    markers.copyFrom(embedded, false);
    sliderData = embeddedSliders;
    markers.setSaved(true);
}

namespace {

// Why a path cannot be a sound file at all, before anything reads it; empty
// when it may be one. A folder, FIFO or device is refused at once: reading a
// FIFO would wait for a writer.
QString refusalOf(const QString& path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("The file does not exist.");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("This is a folder, not a sound file.");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("This is not a regular file.");
    if (info.st_size == 0)
        return QStringLiteral("The file is empty.");
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        return QStringLiteral("The file cannot be read.");
    return QString();
}

}  // namespace

bool FileSessionImplementation::openFile(FileSessionViewData& view, const QString& path,
                                         WaveViewLoadListener* progress, QString* reason)
{
    const QString refusal = refusalOf(path);
    if (!refusal.isEmpty()) {
        Logger::printMessage(1, "Cannot open %s: %s", path, refusal);
        if (reason)
            *reason = refusal;
        return false;
    }
    storeSynced = false;
    unchangedSinceSave = true;
    peakData->clear();

    // What the sound file carries of its own: its markers with the header of
    // the save that wrote them, and its slider set. The store reads only
    // these two records out of the embedded text and logs a text that does
    // not parse.
    FileMarkerData embedded(markers.getIdCounters());
    FileMarkerDBXMLContent fileHeader(&embedded);
    SliderData embeddedSliders;
    Profile fileDocument;
    fileDocument.registerRecord(&embeddedSliders);
    fileDocument.registerRecord(&embedded);

    FileConverterCache* cache = engine ? engine->getFileConverterCache() : nullptr;
    if (!fileManager->openFile(path, true, cache, progress, &fileDocument)) {
        if (reason) {
            // The decoder's own words say what is wrong with the file.
            const QString decoderReason = fileManager->getOpenFailureReason();
            *reason = decoderReason.isEmpty()
                          ? QStringLiteral("The file could not be read as sound.")
                          : QStringLiteral("The file could not be read as sound: ") + decoderReason;
        }
        return false;
    }

    const int32_t frameCount = getNumFrames();
    const int32_t rate = fileManager->getSampleRate();
    embedded.clampRanges(frameCount);

    MarkerDatabase* database = engine ? engine->getMarkerDatabase() : nullptr;
    if (databaseFileId != 0) {
        if (database)
            database->deactivateFile(databaseFileId);
        databaseFileId = 0;
    }

    QString databaseXml;
    if (database) {
        databaseFileId = database->registerFile(path, rate, frameCount, &databaseXml, false);
        // A failed registration answers -1, which is also the first
        // temporary id: the file counts as unregistered.
        if (databaseFileId < 0)
            databaseFileId = 0;
    }

    bool slidersLoaded = false;
    if (databaseFileId != 0) {
        database->activateFile(databaseFileId);
        setSamplingRate(static_cast<uint32_t>(std::max(0, rate)));
        database->loadFileMarkers(databaseFileId, markers);
        markers.clampRanges(frameCount);
        if (markers.empty())
            createWholeFileMarker();

        FileMarkerDBXMLContent databaseHeader;
        if (!databaseXml.isEmpty()) {
            Profile databaseDocument;
            databaseDocument.registerRecord(&sliderData);
            databaseDocument.registerRecord(&databaseHeader);
            try {
                databaseDocument.loadFromText(databaseXml);
                databaseDocument.readRegisteredRecords(false);
                slidersLoaded = true;
            } catch (const AdvXMLParser::ParsingException& error) {
                Logger::printMessage(1, "Could not parse the stored settings of %s: %s", path, error.getErrorText());
            } catch (const NMException& error) {
                Logger::printMessage(1, "Could not parse the stored settings of %s: %s", path, error.getMessage());
            }
        }

        // Which copy of the markers to keep: the database's unless the file
        // carries a save the database does not know of.
        bool takeFile = false;
        if (fileHeader.tag.isEmpty()) {
            takeFile = false;
        } else if (databaseHeader.tag.isEmpty()) {
            takeFile = true;
        } else if (fileHeader.tag == databaseHeader.tag || embedded.equals(markers)) {
            takeFile = false;
        } else {
            fileHeader.markerCount = static_cast<uint32_t>(embedded.size());
            databaseHeader.markerCount = static_cast<uint32_t>(markers.size());
            MarkerConflictRequest request;
            request.path = path;
            request.fileHeader = &fileHeader;
            request.databaseHeader = &databaseHeader;
            request.choice = 0;
            if (!engine->resolveMarkerConflict(request))
                return false;
            takeFile = request.choice != 0;
        }
        if (takeFile) {
            takeEmbeddedMarkers(embedded, embeddedSliders);
            slidersLoaded = true;
        }
    } else {
        // Without a database the file's own markers are all there is; the
        // previous file's must not stay behind.
        setSamplingRate(static_cast<uint32_t>(std::max(0, rate)));
        markers.clear();
        if (!embedded.empty() || !fileHeader.tag.isEmpty()) {
            takeEmbeddedMarkers(embedded, embeddedSliders);
            slidersLoaded = true;
        }
    }

    updateWholeFileMarker();
    for (FileMarker& marker : markers.markers)
        marker.fileId = databaseFileId;

    WaveViewModelOutput& waveform = view.getLinkedWaveViewModelOutput();
    waveform.invalidateColumns();
    bool peaksReady = false;
    if (PeakFileCache* peakCache = engine ? engine->getPeakFileCache() : nullptr)
        peaksReady = peakCache->loadOrBuildPeaks(path, *peakData, progress);
    else
        peaksReady = peakData->build(progress);
    if (!peaksReady)
        return false;
    waveform.markFull();

    if (!slidersLoaded && engine)
        sliderData = engine->getDefaultSliderData();
    sliderData.changed = true;

    if (viewLaidOut)
        resetViewRange(view);

    FreqViewModelInput& freqInput = view.getFreqViewModelInput();
    WaveViewModelInput& waveInput = view.getWaveViewModelInput();
    waveInput.setVisibleRangeClamped(FrameRange(0, frameCount));
    freqInput.setTotalFrames(frameCount);
    freqInput.columnsInvalid = true;
    view.getLinkedWaveViewModelInput().invalidate(0);
    if (rate > 0) {
        // The linked wave view's axis reads times too.
        waveInput.setSampleRate(rate);
        view.getLinkedWaveViewModelInput().setSampleRate(rate);
    }
    waveInput.setCursorFrame(0);
    timeFormatter.setTypeForDuration(frameCount * secondsPerFrame, true);
    freqInput.lastFollowFrame = 0;

    if (viewLaidOut) {
        // A file saved with filtered playback on plays filtered again, and
        // the stage of a file opened before in this window goes.
        updatePlaybackFilter(view);
        storeSynced = false;
        unchangedSinceSave = true;
    }
    return true;
}

bool FileSessionImplementation::saveFile(const QString& path, WaveViewLoadListener* progress, QString* reason)
{
    if (engine)
        engine->stopPlaybackAndRecording(true, true);
    sliderData.timestamp = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    updateWholeFileMarker();

    // Both copies carry the same new save tag, so that the next open knows
    // the file's markers and the database's come from this save.
    FileMarkerDBXMLContent header(&markers, true);
    QString databaseText;
    {
        Profile databaseDocument;
        databaseDocument.registerRecord(&sliderData);
        databaseDocument.registerRecord(&header);
        databaseDocument.writeRegisteredRecords(true, true);
        databaseDocument.writeToText(databaseText, true);
    }
    Profile fileDocument;
    fileDocument.registerRecord(&sliderData);
    fileDocument.registerRecord(&markers);

    const bool writeAudio = !isUnchanged() || fileManager->isDifferentPath(path);
    if (writeAudio) {
        FileConverterCache* cache = engine ? engine->getFileConverterCache() : nullptr;
        if (!fileManager->saveFile(path, cache, progress, &fileDocument)) {
            if (reason)
                *reason = fileManager->getSaveFailureReason();
            return false;
        }
    }

    const int64_t oldFileId = databaseFileId;
    MarkerDatabase* database = engine ? engine->getMarkerDatabase() : nullptr;
    if (database) {
        database->saveFileAndMarkers(databaseFileId, path, fileManager->getSampleRate(), getNumFrames(),
                                     databaseText, markers);
    } else {
        // The sound file holds the markers now; there is no other copy.
        markers.setSaved(true);
    }

    if (commandHistory) {
        FileMarkerCommands::AdjustIDsVisitor visitor(markers.idMap, databaseFileId);
        commandHistory->visitAll(visitor);
    }
    if (engine) {
        engine->remapLTASJobKeys(markers.idMap, oldFileId, databaseFileId);
        engine->notifyFileMarkersChanged(nullptr);
    }
    Logger::printMessage(3, "Saved file %s (%i, %i)", path, static_cast<int32_t>(oldFileId),
                         static_cast<int32_t>(databaseFileId));
    storeSynced = false;
    unchangedSinceSave = true;
    return true;
}

void FileSessionImplementation::saveLayoutFile(FileSessionViewData& view, const QString& path)
{
    Profile document;
    document.registerRecord(&sliderData);
    document.registerRecord(&view.getLinLogConverter(0));
    document.writeRegisteredRecords(true, true);
    document.saveToFile(path);
}

void FileSessionImplementation::loadLayoutFile(FileSessionViewData& view, const QString& path)
{
    LocaleGuard guard;
    LinLogConverter& primary = view.getLinLogConverter(0);
    Profile document;
    document.registerRecord(&sliderData);
    document.registerRecord(&primary);
    document.loadFromFile(path);
    if (!document.isSectionFound(sliderData.getElementName()))
        throw std::runtime_error("Unrecognized file type");
    if (engine)
        engine->stopPlayingSelectedFrequencies();
    // The converter read into the primary axis keeps that axis's pixels;
    // the secondary axis takes the same scale on its own pixels.
    const LinLogConverter before = primary;
    document.readRegisteredRecords(false);
    const LinLogConverter loaded = primary;
    primary = before;
    primary.assignKeepingExtent(loaded);
    view.getLinLogConverter(1).assignKeepingExtent(loaded);
    view.getFreqViewModelInput().invalidate(0);
    // The loaded selection is what sounds and what the other tone views show.
    if (engine)
        if (ToneDispatcher* dispatcher = engine->getToneDispatcher())
            activateToneSelection(*dispatcher);
    Logger::printMessage(3, "Loaded the layout file %s", path);
}

void FileSessionImplementation::activate(FileSessionViewData& view)
{
    if (engine)
        if (MarkerDatabase* database = engine->getMarkerDatabase())
            database->activateFile(databaseFileId);
    Logger::printMessage(3, "activating file %s (%I64i)", getFileName(), databaseFileId);
    activeHandle = view.getHandle();
    view.setInactive(false);
    sliderData.changed = true;
    view.setAnalysisActive(true);
}

// ---------------------------------------------------------------- analysis set-up

void FileSessionImplementation::stopThreads(FileSessionViewData& view)
{
    view.stopThreads();
}

void FileSessionImplementation::forEachWindow(FileSessionViewData& view,
                                              const std::function<void(FileSessionViewData&)>& step)
{
    step(view);
    for (FileSession* handle : handles)
        if (FileSessionViewData* other = handle ? handle->getViewData() : nullptr)
            if (other != &view)
                step(*other);
}

void FileSessionImplementation::initializeAnalyzer(FileSessionViewData& view)
{
    // The analysers and pitch filters below are shared by every window of
    // the file: none of their threads may be in a pass while they change
    // size.
    forEachWindow(view, [this](FileSessionViewData& window) { stopThreads(window); });
    fileManager->adoptCurrentFileFormat();
    const int32_t rate = fileManager->getSampleRate();
    if (rate > 0) {
        setSamplingRate(static_cast<uint32_t>(rate));
        view.getWaveViewModelInput().setSampleRate(rate);
        view.getLinkedWaveViewModelInput().setSampleRate(rate);
    }
    FreqViewModelInput& freqInput = view.getFreqViewModelInput();
    WaveViewModelInput& waveInput = view.getWaveViewModelInput();
    FreqViewModelSpectrogram& spectrogram = view.getSpectrogram();
    SpectrumModel& spectrum = view.getSpectrumModel();
    if (!options) {
        spectrogram.setPitchFilter(nullptr);
        return;
    }
    const Options::AnalyzerData& analyzerOptions = options->analyzerData;
    const Options::AnalyzerDisplayType& displayType = options->getDisplayType();

    // The analysers are shared with the file's other windows, whose threads
    // may be in a pass: they change only under their own mutexes.
    if (rate > 0) {
        const int32_t window = analyzerOptions.getEffectiveWindowSize(rate);
        {
            QMutexLocker lock(&analyzer.getMutex());
            analyzer.init(rate, analyzerOptions.numPointsPerTransform, window, analyzerOptions.windowFunction2, 0.0);
            analyzer.setIntensityRange(analyzerOptions.colorMapTop, analyzerOptions.colorMapRange);
        }
        {
            QMutexLocker lock(&secondaryAnalyzer.getMutex());
            if (analyzerOptions.numPointsPerHDTransform > analyzerOptions.numPointsPerTransform)
                secondaryAnalyzer.init(rate, analyzerOptions.numPointsPerHDTransform, window,
                                       analyzerOptions.windowFunction2, 0.0);
            else
                secondaryAnalyzer.assignSettings(analyzer);
            secondaryAnalyzer.setIntensityRange(analyzerOptions.colorMapTop, analyzerOptions.colorMapRange);
        }
        freqInput.setWindow(window, analyzerOptions.numPointsPerTransform / 2);
        // The laid-out panes of every window take the new bin counts now,
        // not at the next layout pass: columns of the new size stored at the
        // old stride drew diagonal stripes, and the old columns stayed shown.
        forEachWindow(view, [this](FileSessionViewData& window) { takeBinCounts(window); });
    }

    freqInput.setLtasDuration(displayType.getDisplayAverageSpectrum()
                                  ? static_cast<float>(analyzerOptions.ltasDuration)
                                  : 0.0f);
    // The selection's average is followed only while it is shown; a
    // follower no longer wanted drops its job.
    if (LtasSelectionFollower* follower = view.getLtasSelectionFollower()) {
        if (displayType.getDisplayAverageSpectrum()) {
            view.getTimeRuler().setLtasSelectionFollower(follower);
        } else {
            view.getTimeRuler().setLtasSelectionFollower(nullptr);
            follower->clear();
        }
    }
    waveInput.setDisplayMode(static_cast<int32_t>(options->analyzerDisplayMode));
    freqInput.setScrollType(options->scrollType == 1);
    freqInput.setLoopSelection(options->loopSelection);
    waveInput.fixedVisibleSeconds = static_cast<int32_t>(options->fixedTimelineRangeSeconds);
    freqInput.setIntensityRange(analyzerOptions.colorMapTop, analyzerOptions.colorMapRange);

    // The pitch filters are shared too; every estimate runs under the one
    // pitch-filter lock.
    pitchTracking = displayType.isPitchDisplayed() && rate > 0;
    PitchFilterBase* filter = nullptr;
    PitchFilterBase* spectrumFilter = nullptr;
    if (pitchTracking) {
        QMutexLocker lock(&pitchFilterMutex());
        pitchFilter.init(rate, analyzerOptions);
        secondaryPitchFilter.init(rate, analyzerOptions);
        filter = &pitchFilter;
        spectrumFilter = &secondaryPitchFilter;
    }
    freqInput.setPitchWindowFrames(filter ? filter->getWindowSize() : 0);

    // While filtered playback is on, the views show what is heard.
    WaveViewModelDataSource* analysed = filteredStream ? static_cast<WaveViewModelDataSource*>(filteredStream)
                                                       : static_cast<WaveViewModelDataSource*>(fileManager);
    spectrum.setup(analysed, &secondaryAnalyzer, spectrumFilter, displayType.getNormalizeSpectrum(),
                   analyzerOptions.ltasDuration, analyzerOptions.avgPitchDuration, 60.0);
    spectrogram.setDataSource(analysed);
    spectrogram.setAnalyzer(&analyzer);
    spectrogram.setPitchFilter(filter);

    // The EGG models measure in samples of the file's rate. A new criterion
    // level or method makes what they measured so far wrong.
    bool eggRemeasured = false;
    if (rate > 0) {
        if (ShortTermWaveViewModelBase* eggModel = view.getShortTermWaveViewModel()) {
            const bool measuredBefore = eggModel->getSampleRate() > 0;
            eggRemeasured = eggModel->init(rate, analyzerOptions) && measuredBefore;
        }
        if (view.getEggHistoryViewModelInput() && eggHistoryAnalyzer) {
            QMutexLocker lock(&eggHistoryAnalyzer->getMutex());
            const bool measuredBefore = eggHistoryAnalyzer->getBlockLength() > 0;
            if (eggHistoryAnalyzer->init(rate, analyzerOptions)) {
                // Every window of the file measures its history again.
                forEachWindow(view, [](FileSessionViewData& window) {
                    if (FreqViewModelInput* history = window.getEggHistoryViewModelInput())
                        history->columnsInvalid = true;
                });
                eggRemeasured = eggRemeasured || measuredBefore;
            }
        }
    }

    if (MainView* mainView = view.getMainView())
        mainView->onAnalyzerChanged();
    // The views show the new figures now, not at the next cursor move.
    if (eggRemeasured && engine)
        engine->updateViewsIfIdle();
}

void FileSessionImplementation::takeBinCounts(FileSessionViewData& view)
{
    FreqViewModelSpectrogram& spectrogram = view.getSpectrogram();
    FrequencyViewSettings columns = spectrogram.getBuffer().getSettings();
    if (columns.columnCapacity > 0 && columns.binCount != analyzer.getBinCount()) {
        columns.binCount = analyzer.getBinCount();
        spectrogram.setSettings(columns, spectrogram.getComputeColumns());
        view.getFreqViewModelInput().invalidate(0);
    }
    SpectrumModel& spectrum = view.getSpectrumModel();
    FrequencyViewSettings bins = spectrum.getAxisSettings();
    if (bins.pixelCount > 0 && bins.binCount != secondaryAnalyzer.getBinCount()) {
        bins.binCount = secondaryAnalyzer.getBinCount();
        spectrum.setAxisSettings(bins);
    }
}

void FileSessionImplementation::resetViewRange(FileSessionViewData& view)
{
    initializeAnalyzer(view);
    FreqViewModelInput& freqInput = view.getFreqViewModelInput();
    WaveViewModelInput& waveInput = view.getWaveViewModelInput();
    freqInput.lastFollowFrame = 0;
    waveInput.setCursorFrame(0);

    // Without a rate there is no time span to show yet.
    const double seconds = options ? options->initialTimeRangeSeconds : 10.0;
    int32_t initial = 0;
    if (secondsPerFrame > 0.0) {
        const double frames = seconds / secondsPerFrame;
        initial = frames >= 2147483647.0 ? 2147483647 : std::max(0, static_cast<int32_t>(roundHalfUp(frames)));
    }
    const int32_t n = getNumFrames();
    const int32_t freqEnd = n > 0 ? std::min(n, initial) : initial;
    const int32_t waveEnd = n > 0 ? n : initial;

    freqInput.setVisibleTimeRange(FrameRange(0, freqEnd));
    waveInput.setVisibleRangeClamped(FrameRange(0, waveEnd));
    freqInput.setCommittedTimeRange(FrameRange(0, freqEnd));
    view.getLinkedWaveViewModelInput().invalidate(0);
    freqInput.resetToFileStart();
}

void FileSessionImplementation::setViewSize(FileSessionViewData& view, bool flag1, int32_t width, int32_t height,
                                            bool flag2, int32_t width2, int32_t height2)
{
    if (width <= 0 || height <= 0)
        return;
    LinLogConverter& primary = view.getLinLogConverter(0);
    LinLogConverter& secondary = view.getLinLogConverter(1);
    primary.setPixelExtent(height);
    primary.vertical = flag1;
    secondary.setPixelExtent(height2);
    secondary.vertical = flag2;

    stopThreads(view);
    FreqViewModelInput& freqInput = view.getFreqViewModelInput();
    WaveViewModelInput& waveInput = view.getWaveViewModelInput();
    freqInput.invalidate(0);
    const int32_t cursor = waveInput.getCursorFrame();
    freqInput.lastFollowFrame = cursor;
    freqInput.setReticuleFrame(cursor);
    freqInput.setWidth(width);
    if (options)
        waveInput.setDisplayMode(static_cast<int32_t>(options->analyzerDisplayMode));

    if (!viewLaidOut) {
        resetViewRange(view);
        viewLaidOut = true;
    }

    // The models keep the layout of their panes. The spectrogram computes
    // its columns whatever the resolution option says: without them the
    // pane would stay empty.
    FrequencyViewSettings spectrogramLayout;
    spectrogramLayout.mode = flag1 ? 1 : 0;
    spectrogramLayout.columnCapacity = width;
    spectrogramLayout.pixelCount = height;
    spectrogramLayout.binCount = analyzer.getBinCount();
    spectrogramLayout.rate = analyzer.getRate();
    spectrogramLayout.axis = primary;
    view.getSpectrogram().setSettings(spectrogramLayout, true);

    FrequencyViewSettings spectrumLayout;
    spectrumLayout.mode = flag2 ? 1 : 0;
    spectrumLayout.columnCapacity = std::max(0, width2);
    spectrumLayout.pixelCount = std::max(0, height2);
    spectrumLayout.binCount = secondaryAnalyzer.getBinCount();
    spectrumLayout.rate = analyzer.getRate();
    spectrumLayout.axis = secondary;
    view.getSpectrumModel().setAxisSettings(spectrumLayout);

    freqInput.setTotalFrames(getNumFrames());
    freqInput.invalidate(2);
    view.getLinkedWaveViewModelInput().invalidate(0);
    updateEggModels(view);
    // Sizes and models are in place: the per-tick view updates may run.
    view.getTimeRuler().setEnabled(true);
}

void FileSessionImplementation::updateEggModels(FileSessionViewData& view)
{
    if (!options)
        return;
    TimeRulerEventManager& ruler = view.getTimeRuler();
    const int32_t visibility = options->windowLayout.windowVisibility;
    const bool wantShortTerm =
        (visibility & (WindowVisibility::ShortTermAudio | WindowVisibility::ShortTermEgg |
                       WindowVisibility::EggHistory)) != 0;
    const bool wantHistory = (visibility & WindowVisibility::EggHistory) != 0;

    if (wantShortTerm && !view.hasShortTermWaveViewModel()) {
        auto model = std::make_unique<ShortTermWaveViewModelBase>(fileManager);
        if (samplingRate > 0)
            model->init(static_cast<int32_t>(samplingRate), options->analyzerData);
        model->setDelayMs(options->windowLayout.eggAudioDelay);
        // The periods the short-term views show come from the window layout.
        model->setDisplayPeriods(options->windowLayout.numPeriodsToDisplay);
        ruler.setShortTermWaveViewModel(model.get());
        view.setShortTermWaveViewModel(std::move(model));
    } else if (!wantShortTerm && view.hasShortTermWaveViewModel()) {
        ruler.setShortTermWaveViewModel(nullptr);
        view.setShortTermWaveViewModel(nullptr);
    }

    if (!wantHistory) {
        if (view.getEggHistoryViewModelInput() || view.getEggHistorySpectrogram()) {
            // Clearing the links deletes the EGG history thread before its
            // models go.
            ruler.setEggHistoryModels(nullptr, static_cast<FreqViewModelSpectrogram*>(nullptr));
            view.setEggHistoryModels(nullptr, nullptr);
        }
    } else if (!view.getEggHistoryViewModelInput()) {
        createEggHistoryModels(view);
    }
}

void FileSessionImplementation::createEggHistoryModels(FileSessionViewData& view)
{
    stopThreads(view);
    TimeRulerEventManager& ruler = view.getTimeRuler();
    // The old models' thread must be gone before they are replaced.
    ruler.setEggHistoryModels(nullptr, static_cast<FreqViewModelSpectrogram*>(nullptr));

    auto input = std::make_unique<FreqViewModelInput>();
    auto spectrogram = std::make_unique<FreqViewModelSpectrogram>();
    spectrogram->setDataSource(eggSource.get());
    if (!eggHistoryAnalyzer) {
        eggHistoryAnalyzer = std::make_unique<EggHistoryAnalyzer>();
        const int32_t rate = fileManager ? fileManager->getSampleRate() : 0;
        if (rate > 0 && options) {
            QMutexLocker lock(&eggHistoryAnalyzer->getMutex());
            eggHistoryAnalyzer->init(rate, options->analyzerData);
        }
    }
    spectrogram->setAnalyzer(eggHistoryAnalyzer.get());

    const int32_t window = eggHistoryAnalyzer->getBlockLength();
    input->setWindow(window, window / 2);
    input->lastFollowFrame = 0;
    input->setDisplayMode(2, 0);
    input->setSecondsPerFrame(samplingRate > 0 ? 1.0 / samplingRate : 0.0);

    ruler.setEggHistoryModels(input.get(), spectrogram.get());
    view.setEggHistoryModels(std::move(input), std::move(spectrogram));
}

// ---------------------------------------------------------------- whole-file marker

void FileSessionImplementation::updateWholeFileMarker()
{
    markers.updateWholeFileMarker(getNumFrames(), databaseFileId);
}

void FileSessionImplementation::createWholeFileMarker()
{
    markers.createWholeFileMarker(getNumFrames(), databaseFileId);
}

void FileSessionImplementation::onAudioEdited(const FrameRange* newSelection, bool resetView)
{
    clearSyncedFlags();
    updateWholeFileMarker();
    invalidateFilteredStream();
    const int32_t n = getNumFrames();

    if (newSelection) {
        if (newSelection->isEmpty()) {
            selection = FrameRange();
            if (engine)
                engine->clearSelection(*this);
        } else {
            selection = *newSelection;
            cursorFrame = newSelection->start;
            if (engine) {
                engine->setSelection(*this, *newSelection);
                engine->setTimeCursor(*this, newSelection->start);
            }
        }
    }
    cursorFrame = std::min(std::max(cursorFrame, 0), n);
    if (resetView)
        timeFormatter.setTypeForDuration(n * secondsPerFrame, true);

    for (FileSession* handle : handles) {
        FileSessionViewData* view = handle ? handle->getViewData() : nullptr;
        if (!view)
            continue;
        WaveViewModelInput& waveInput = view->getWaveViewModelInput();
        if (newSelection) {
            waveInput.setSelection(newSelection->isEmpty() ? FrameRange() : *newSelection, 0, 0);
            if (!newSelection->isEmpty())
                waveInput.setCursorFrame(newSelection->start);
        }
        if (waveInput.getCursorFrame() > n)
            waveInput.setCursorFrame(n);
        if (resetView) {
            waveInput.setVisibleRangeClamped(FrameRange(0, n));
            timeFormatter.setTypeForDuration(n * waveInput.secondsPerFrame, true);
        }
        waveInput.invalidate(0);
        view->getLinkedWaveViewModelInput().invalidate(0);
        if (MainView* mainView = view->getMainView())
            mainView->onFileChanged(false);
        view->stopThreads();
        view->getFreqViewModelInput().setTotalFrames(n);
        view->getFreqViewModelInput().invalidate(0);
    }

    if (engine) {
        engine->updateViewsIfIdle();
        engine->notifyFileMarkersChanged(nullptr);
    }
}
