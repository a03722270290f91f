#pragma once

#include <cstdint>

#include "files/project_list.hpp"
#include "link/link_host.hpp"
#include "ui/alert_box.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// Whether the run's points reach the phone: tells the user when recording stops for want of
// room (at the start, when the phone's storage is already below its reserve, or during the run)
// and when it goes on again, counts what the run did not record, and writes a project list whose
// save failed again until it works, so that no run loses its entry to a full storage.
class RecordingWatch {
public:
    struct Parts {
        link::LinkHost& host;
        link::PointCloudRenderer* const& link;
        AlertBox& alerts;
        files::ProjectList& projects;
    };
    // A failed project-list save is tried again this often.
    static constexpr int64_t ListRetryMs = 5000;

    RecordingWatch(const ScreenContext& screen, Parts parts) : screen_(screen), parts_(parts) {}

    // A run starts or is resumed: its counts begin, and a storage already full is said.
    void runStarted();
    // Every frame while a link exists.
    void supervise();
    // The project list holds a change its save could not write.
    void listUnsaved();
    bool listSavePending() const { return listPending_; }

    // Since the run started: points not recorded, records written.
    uint64_t notRecordedInRun() const;
    uint64_t recordedInRun() const;

private:
    // Recording is wanted for the run in progress but the storage has no room for it.
    bool recordingStopped() const;
    void retryListSave();

    const ScreenContext screen_;
    Parts parts_;
    uint64_t lostAtStart_ = 0, writtenAtStart_ = 0;
    bool stopped_ = false;
    bool listPending_ = false;
    int64_t listTriedMs_ = 0;
};

}  // namespace tervalo::ui
