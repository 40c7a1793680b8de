// Time of one fill of the marker dock's tree against the engine's refill of
// its marker list alone (which the fill runs first), at 1,000, 10,000 and
// 100,000 markers, measured in one run. The markers lie in ten open
// sessions (with a marker database of their own) and the tree shows the
// open files, so both sides gather every marker. Prints both medians and
// the median of the rounds' ratios with its target, and exits 0 whatever
// they are. Beside each, the same ratio for the least the tree's kind of
// model can cost (four empty items a marker appended as the fill appends
// them), which shows how near the target a fill of that model can come.
//   MarkerListFill
#include "TimingSupport.h"

#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "MarkerDock/FileMarkerListCtrl.h"
#include "Sessions/FileSession.h"
#include "Sessions/MarkerDatabase.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr double target = 2.0;
constexpr int files = 10;
constexpr int rate = 44100;
constexpr int markerSpacingFrames = rate / 100;

// count markers spread over files open sessions of the handle, each on a
// short WAV of its own in folder.
bool openSessionsWithMarkers(AppEngine& handle, const QString& folder, int count)
{
    const int perFile = count / files;
    for (int f = 0; f < files; ++f) {
        const QString path = folder + QStringLiteral("/file%1.wav").arg(f);
        if (!TimingSupport::writeWav(path, rate, 1, rate))
            return false;
        FileSession* session = handle.createFileSession(false, nullptr);
        if (!session || !session->openFile(path, nullptr))
            return false;
        FileMarkerData& list = session->getFileMarkerData();
        const int64_t fileId = session->getDatabaseFileId();
        for (int i = 0; i < perFile; ++i) {
            const int32_t start = (i * markerSpacingFrames) % rate;
            list.markers.emplace_back(fileId, list.newTemporaryMarkerId(),
                                      FrameRange(start, start + markerSpacingFrames / 2),
                                      QStringLiteral("marker %1 of file %2\nmore text").arg(i).arg(f),
                                      int32_t(FileMarker::colorForIndex(i, 0)), i % 3 == 0 ? 1 : 0, false);
        }
    }
    return true;
}

// The least a tree of the dock's model kind can cost for count markers in
// files file rows: four empty items a marker, appended under file items
// that then go into a model shown by a tree, as the fill does, with no
// text, icon, time or lookup of the engine's.
void fillBareItems(QStandardItemModel& model, int count)
{
    model.clear();
    model.setColumnCount(4);
    std::vector<QStandardItem*> fileRows;
    for (int f = 0; f < files; ++f)
        fileRows.push_back(new QStandardItem);
    for (int i = 0; i < count; ++i) {
        QList<QStandardItem*> row;
        for (int c = 0; c < 4; ++c)
            row.append(new QStandardItem);
        fileRows[size_t(i % files)]->appendRow(row);
    }
    for (QStandardItem* item : fileRows)
        model.invisibleRootItem()->appendRow(item);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::printf("fill of the marker tree against the engine's refill of its list, open files shown\n");
    for (int count : {1000, 10000, 100000}) {
        QTemporaryDir dir;
        auto handle = std::make_unique<AppEngine>();
        handle->createImplementation(false);
        if (!dir.isValid() || !handle->openMarkerDatabase(dir.filePath(QStringLiteral("markers.db")).toUtf8()) ||
            !openSessionsWithMarkers(*handle, dir.path(), count)) {
            std::printf("cannot store %d markers\n", count);
            return 0;
        }
        FileMarkerListCtrl tree(nullptr);
        tree.resize(400, 600);
        const QString noText;
        const int flags = 1 | 8;  // marker texts, the open files
        const int listed = handle->refreshMarkerList(&noText, flags);
        const int rounds = count >= 100000 ? 5 : count >= 10000 ? 9 : 21;
        const TimingSupport::PairedTiming timing = TimingSupport::pairedMedians(
            rounds, [&] { tree.fill(noText, flags); }, [&] { handle->refreshMarkerList(&noText, flags); });
        char what[96];
        std::snprintf(what, sizeof what, "%d markers (%d listed): fill vs refreshMarkerList", count, listed);
        TimingSupport::report(what, timing, target);

        // How near the target the model's own kind lets the fill come.
        QStandardItemModel bareModel;
        QTreeView bareTree;
        bareTree.setModel(&bareModel);
        bareTree.resize(400, 600);
        const TimingSupport::PairedTiming floor = TimingSupport::pairedMedians(
            rounds, [&] { fillBareItems(bareModel, listed); }, [&] { handle->refreshMarkerList(&noText, flags); });
        std::snprintf(what, sizeof what, "%d markers: four empty items a marker vs refreshMarkerList", count);
        TimingSupport::report(what, floor, target);
        handle->destroyImplementation();
    }
    return 0;
}
