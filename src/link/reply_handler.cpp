#include "link/reply_handler.hpp"

#include <utility>
#include <vector>

#include "logging/logger.hpp"

namespace tervalo::link {

bool ReplyHandler::handle(const std::string& read, uint64_t connection) {
    // After a save the scanner may put its fix state right behind the settings' echo.
    bool bound = false;
    for (const std::string& reply : splitReplies(read, w_.host.reported.isSendingRTKCFG)) {
        bound = handleOne(reply, connection) || bound;
    }
    return bound;
}

bool ReplyHandler::handleOne(const std::string& reply, uint64_t connection) {
    switch (classifyReply(reply)) {
        case ReplyKind::BindAccepted:
            w_.mainThread.post([this, connection] {
                if (w_.state.bindAccepted(connection)) w_.host.lostLinkAlert(false, {});
            });
            logging::info("[IPHandleLog] Bind Device Successful!");
            return true;
        case ReplyKind::RenameDone:
            changeFileNameSuccess = true;
            logging::info("[IPHandleLog] Album File Change Successful");
            break;
        case ReplyKind::SubCamPhotoOk:
            logging::info("[IPHandleLog] subCamera Took Photo Successful");
            subCameraPhoto(true);
            break;
        case ReplyKind::SubCamPhotoFailed:
            logging::info("[IPHandleLog] subCamera Took Photo Failure");
            subCameraPhoto(false);
            break;
        case ReplyKind::SubCamRecStarted:
            subCamRecBool = true;
            logging::info("[IPHandleLog] subCamera Record Start Successful");
            break;
        case ReplyKind::SubCamRecStartFailed:
            subCamRecBool = false;
            logging::info("[IPHandleLog] subCamera Record Start Failure");
            break;
        case ReplyKind::SubCamRecEnded:
            subCamRecBool = false;
            logging::info("[IPHandleLog] subCamera Record End Successful");
            break;
        case ReplyKind::SubCamRecEndFailed:
            subCamRecBool = true;
            logging::info("[IPHandleLog] subCamera Record End Failure");
            break;
        case ReplyKind::ExternalShot:
            // Outside a run there is no pose to mark; a latched shot would land in the next run.
            if (w_.host.run.isPlaying) sonyCameraShutter = true;
            logging::info("[IPHandleLog] Sony Camera shutter");
            break;
        case ReplyKind::RtkFix:
            break;
        case ReplyKind::RtkSettings:
            logging::info("[IPHandleLog] Recv RTKCFG : " + maskPasswords(reply));
            rtkSettingsReply(reply);
            break;
        case ReplyKind::DeviceInfo:
            deviceInformation(reply, connection);
            break;
        case ReplyKind::AlbumList:
            albumList(reply, connection);
            break;
        case ReplyKind::Unknown:
            ++unknownReplies_;
            break;
    }
    return false;
}

// The next shot of a continuous run is the interface's to time (it keeps shots apart and stops
// after repeated failures), so the answer only goes to the main thread.
void ReplyHandler::subCameraPhoto(bool ok) {
    w_.mainThread.post([this, ok] { w_.host.subCameraPhotoAnswered(ok); });
}

// The settings page sent its fields and waits for them to come back: the interface learns
// whether the scanner holds what was sent.
void ReplyHandler::rtkSettingsReply(const std::string& reply) {
    w_.mainThread.post([this, reply] {
        if (!w_.host.reported.isSendingRTKCFG) {
            w_.host.managerRTKCFGUIUpdate(reply);
            return;
        }
        const std::vector<std::string> got = splitFields(reply);
        const std::vector<std::string> page = w_.host.rtkFields();
        // Exactly the eight fields: a longer reply would match on shifted values.
        bool same = got.size() == 8 && page.size() == 7;
        for (size_t i = 0; same && i < 7; ++i) same = got[i + 1] == page[i];
        w_.host.rtkSettingsConfirmed(same);
        w_.host.reported.isSendingRTKCFG = false;
    });
}

void ReplyHandler::deviceInformation(const std::string& reply, uint64_t connection) {
    DeviceInfo info = parseDeviceInfo(reply);
    logging::info("[IPHandleLog] Receive Firmware Version : " + info.versionText);
    logging::info("[IPHandleLog] Receive Device Name : " + info.model);
    if (!info.version) {
        logging::warning("[IPHandleLog] the firmware version \"" + info.versionText +
                         "\" is not a dotted version; it is shown but not compared");
    }
    w_.mainThread.post("device information", [this, connection, info = std::move(info)] {
        if (!w_.state.current(connection)) return;  // the link was reset since
        LinkHost& host = w_.host;
        if (info.model == "orbisk") w_.state.deviceObjModel = 1;
        if (info.model == "kestra") w_.state.deviceObjModel = 2;
        w_.state.deviceFirmwareVersionNum = info.version;
        std::string name = info.model;
        if (info.model == "orbisk") {
            name = "360";
            host.deviceFigure("Orbisk");
        } else if (info.model == "kestra") {
            host.deviceFigure("kestra");
        }
        host.deviceIdentity(name, info.versionText);
        if (info.version && host.gates.deviceFirmwareUpdateVersionNum &&
            *host.gates.deviceFirmwareUpdateVersionNum > *info.version) {
            host.firmwareNeedsUpdate();
        }
        static const Version Threshold = *Version::parse("0.0.4");
        host.isNewFirmwareVersion(info.version && *info.version > Threshold);
    });
}

void ReplyHandler::albumList(const std::string& reply, uint64_t connection) {
    AlbumListAssembler::Step step = album_.feed(reply);
    for (const std::string& line : step.logLines) logging::info(line);
    if (!step.complete) return;
    // A newer list replaces one the main thread has not shown yet.
    w_.mainThread.post("run list", [this, connection, names = std::move(*step.complete)]() mutable {
        if (!w_.state.current(connection)) return;  // the link was reset since
        w_.state.bagCount = static_cast<int>(names.size());
        w_.host.scannerRunList(std::move(names));
    });
}

}  // namespace tervalo::link
