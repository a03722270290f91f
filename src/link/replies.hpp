#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/version.hpp"

namespace tervalo::link {

// What one read of the command channel is, tested in this order against its whole text.
enum class ReplyKind {
    BindAccepted,       // "OK"
    RenameDone,         // "RNOK"
    SubCamPhotoOk,      // "InsOK"
    SubCamPhotoFailed,  // "InsERR"
    SubCamRecStarted,   // "sCamInRec"
    SubCamRecStartFailed,
    SubCamRecEnded,
    SubCamRecEndFailed,
    ExternalShot,  // "sonyShot"
    RtkFix,        // "RTKY", "RTKN"
    RtkSettings,   // first "/" field is "CFGRTK"
    DeviceInfo,    // contains "@"
    AlbumList,     // contains "x"
    Unknown,
};

ReplyKind classifyReply(std::string_view text);

// The replies in one read. The scanner answers an RTK save with the settings' echo and its fix
// state ("RTKY" or "RTKN"), and both may arrive in one read: while a save waits for its echo
// (`rtkSavePending`), a fix state glued to the end of a "CFGRTK/" reply is a reply of its own.
// Every other read is one reply.
std::vector<std::string> splitReplies(std::string_view read, bool rtkSavePending);

// "model@version&…": the model before the first "@", the version text up to the first "&" of
// the second "@" part.
struct DeviceInfo {
    std::string model;
    std::string versionText;
    std::optional<Version> version;  // nothing when the text is not a dotted version
};
DeviceInfo parseDeviceInfo(std::string_view text);

// The "/" fields of a text, empty fields kept.
std::vector<std::string> splitFields(std::string_view text, char separator = '/');

// The text with the password fields of an RTK settings text ("RTK/…" or "CFGRTK/…": fields 2
// and 7 after the keyword) or a mesh command ("Mesh/…": field 2) replaced by asterisks; other
// texts unchanged. For every log line that may carry a password.
std::string maskPasswords(std::string_view text);

// The scanner's run list, answering "FILELIST": the first read starts with the list's byte
// length and "&", the list ("/"-separated names) may continue over later reads.
class AlbumListAssembler {
public:
    struct Step {
        std::vector<std::string> logLines;
        std::optional<std::vector<std::string>> complete;  // the names, once the list is whole
    };

    // One read that contains "x"; `bytesRead` is its length in bytes.
    Step feed(std::string_view reply);

    int64_t remaining() const { return remaining_; }

private:
    int64_t remaining_ = 0;
    std::string accumulated_;
};

}  // namespace tervalo::link
