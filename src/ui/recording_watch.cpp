/*
 * Compares the recording state of the link from frame to frame and alerts the user when it
 * changes, gives record counts per run, and repeats a failed project-list save at intervals.
 * runStarted has to come first in a run, since it takes the counter baselines and the state that
 * supervise compares with.
 */
#include "ui/recording_watch.hpp"

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {
const link::RecordCounters& recordCounters(const link::PointCloudRenderer& link) {
    return link.streams().pointCounters().records;
}
}  // namespace

// Uses the link unchecked, so a caller must have one: runStarted tests for it, and supervise may
// run only while it exists.
bool RecordingWatch::recordingStopped() const {
    link::PointCloudRenderer& link = *parts_.link;
    return parts_.host.run.isPlaying && parts_.host.run.mobileSave &&
           (link.streams().mobileSpaceIsFull || link.supervisor().recordingHeld());
}

void RecordingWatch::runStarted() {
    if (!parts_.link) return;
    const link::RecordCounters& c = recordCounters(*parts_.link);
    lostAtStart_ = c.recordsLost.load();
    writtenAtStart_ = c.recordsWritten.load();
    stopped_ = recordingStopped();
    if (stopped_) parts_.alerts.show(text::RecordingOffAtStart, 5);
}

void RecordingWatch::supervise() {
    retryListSave();
    const bool stopped = recordingStopped();
    if (stopped == stopped_) return;
    // Kept even when no run plays: a run that ends while recording is stopped turns this false
    // without an alert that recording goes on.
    stopped_ = stopped;
    if (!parts_.host.run.isPlaying) return;
    parts_.alerts.show(stopped ? text::RecordingStopped : text::RecordingGoesOn, 5);
}

uint64_t RecordingWatch::notRecordedInRun() const {
    if (!parts_.link) return 0;
    // With 100 lost at the start of the run and 120 now, the run lost 20.
    return recordCounters(*parts_.link).recordsLost.load() - lostAtStart_;
}

uint64_t RecordingWatch::recordedInRun() const {
    if (!parts_.link) return 0;
    return recordCounters(*parts_.link).recordsWritten.load() - writtenAtStart_;
}

void RecordingWatch::listUnsaved() {
    listPending_ = true;
    // The failed save counts as an attempt: reported at 12000 ms, it is first retried at 17000.
    listTriedMs_ = screen_.clock.steadyMs();
}

// The list in memory holds the change; the file keeps the list before it until a save works.
void RecordingWatch::retryListSave() {
    const int64_t now = screen_.clock.steadyMs();
    if (!listPending_ || now - listTriedMs_ < ListRetryMs) return;
    listTriedMs_ = now;
    if (parts_.projects.SaveData()) return;
    listPending_ = false;
    logging::info("[UILog] the project list is saved after an earlier save failed");
}

}  // namespace tervalo::ui
