#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/main_thread_queue.hpp"
#include "common/shared_value.hpp"
#include "link/link_host.hpp"
#include "link/link_state.hpp"
#include "link/replies.hpp"
#include "link/scanner_commands.hpp"
#include "types/live_pose.hpp"

namespace tervalo::link {

// The scanner's replies, read on the command channel's thread, turned into events: what the
// link's state or the interface must learn is posted to the main thread; the sub-camera's and
// the rename's outcomes are flags the interface reads.
class ReplyHandler {
public:
    struct Wiring {
        LinkState& state;
        LinkHost& host;
        MainThreadQueue& mainThread;
        ScannerCommands& commands;
        const SharedValue<LivePose>& livePose;
    };

    explicit ReplyHandler(Wiring wiring) : w_(wiring) {}

    // One read of `connection`, which may hold more than one reply. Returns true for the bind's
    // acceptance.
    bool handle(const std::string& read, uint64_t connection);

    uint64_t unknownReplies() const { return unknownReplies_.load(); }

    std::atomic<bool> changeFileNameSuccess{false};
    // The sub-camera may shoot (a continuous shot waits for this), and it records.
    std::atomic<bool> instaCTbool{true};
    std::atomic<bool> subCamRecBool{false};
    std::atomic<bool> sonyCameraShutter{false};

private:
    bool handleOne(const std::string& reply, uint64_t connection);
    void subCameraPhoto(bool ok);
    void rtkSettingsReply(const std::string& reply);
    void deviceInformation(const std::string& reply, uint64_t connection);
    void albumList(const std::string& reply, uint64_t connection);

    Wiring w_;
    AlbumListAssembler album_;
    std::atomic<uint64_t> unknownReplies_{0};
};

}  // namespace tervalo::link
