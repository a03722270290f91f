/*
 * Turns the text of one command channel read into typed replies and their values. ReplyHandler
 * first cuts a read with splitReplies, then names each piece with classifyReply, and the kind
 * decides which parser sees it. The functions work on the given text alone; AlbumListAssembler is
 * the one part with state, carrying a half-received list from one read to the next.
 */
#include "link/replies.hpp"

#include <algorithm>
#include <charconv>

namespace tervalo::link {

ReplyKind classifyReply(std::string_view text) {
    struct Whole {
        std::string_view text;
        ReplyKind kind;
    };
    static constexpr Whole Wholes[] = {
        {"OK", ReplyKind::BindAccepted},
        {"RNOK", ReplyKind::RenameDone},
        {"InsOK", ReplyKind::SubCamPhotoOk},
        {"InsERR", ReplyKind::SubCamPhotoFailed},
        {"sCamInRec", ReplyKind::SubCamRecStarted},
        {"sCamRecErr", ReplyKind::SubCamRecStartFailed},
        {"sCamEndRec", ReplyKind::SubCamRecEnded},
        {"sCamEndRecErr", ReplyKind::SubCamRecEndFailed},
        {"sonyShot", ReplyKind::ExternalShot},
        {"RTKY", ReplyKind::RtkFix},
        {"RTKN", ReplyKind::RtkFix},
    };
    for (const Whole& w : Wholes) {
        if (text == w.text) return w.kind;
    }
    // Must come before the two searches below, since a settings field may itself contain "@" or
    // "x". Without a "/", find gives npos and the whole text is compared.
    if (text.substr(0, text.find('/')) == "CFGRTK") return ReplyKind::RtkSettings;
    if (text.find('@') != std::string_view::npos) return ReplyKind::DeviceInfo;
    if (text.find('x') != std::string_view::npos) return ReplyKind::AlbumList;
    return ReplyKind::Unknown;
}

std::vector<std::string> splitReplies(std::string_view read, bool rtkSavePending) {
    if (rtkSavePending && classifyReply(read) == ReplyKind::RtkSettings) {
        for (const std::string_view fix : {std::string_view("RTKY"), std::string_view("RTKN")}) {
            // "CFGRTK/a/bRTKY" becomes "CFGRTK/a/b" and "RTKY". With no save pending the same text
            // stays whole, its last field ending in "RTKY".
            if (read.size() > fix.size() && read.ends_with(fix)) {
                const std::string_view settings = read.substr(0, read.size() - fix.size());
                return {std::string(settings), std::string(fix)};
            }
        }
    }
    return {std::string(read)};
}

DeviceInfo parseDeviceInfo(std::string_view text) {
    DeviceInfo info;
    const size_t at = text.find('@');
    info.model = std::string(text.substr(0, at));
    // Without "@" the whole text is the model and the version text stays empty. Unguarded, npos +
    // 1 would wrap to 0 and read the model as the version.
    if (at != std::string_view::npos) {
        std::string_view second = text.substr(at + 1);
        second = second.substr(0, second.find('@'));
        info.versionText = std::string(second.substr(0, second.find('&')));
    }
    info.version = Version::parse(info.versionText);
    return info;
}

std::vector<std::string> splitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        // For the last field end is npos, and substr cuts the huge count to what is left. Even an
        // empty text yields one empty field, so maskPasswords can read fields[0] unchecked.
        fields.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

std::string maskPasswords(std::string_view text) {
    std::vector<std::string> fields = splitFields(text);
    std::vector<size_t> secret;
    if (fields[0] == "RTK" || fields[0] == "CFGRTK")
        secret = {2, 7};
    else if (fields[0] == "Mesh")
        secret = {2};
    else
        return std::string(text);
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '/';
        const bool hide = std::find(secret.begin(), secret.end(), i) != secret.end();
        out += hide && !fields[i].empty() ? std::string(8, '*') : fields[i];
    }
    return out;
}

namespace {

std::vector<std::string> nonEmptyParts(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::string& f : splitFields(text, separator)) {
        if (!f.empty()) parts.push_back(std::move(f));
    }
    return parts;
}

}  // namespace

// Between calls remaining_ is the number of bytes still due, 0 when no list is open. "12&a1x/b2x/"
// stores 8 bytes and leaves 4; "c3x/" then brings it to 0 and completes three names.
AlbumListAssembler::Step AlbumListAssembler::feed(std::string_view reply) {
    Step step;
    auto remainingLine = [&] {
        step.logLines.push_back(
            "[IPHandleLog] Receive Album File List haven't receive ByteLength : " +
            std::to_string(remaining_));
    };
    if (remaining_ != 0) {
        accumulated_ += reply;
        remaining_ -= static_cast<int64_t>(reply.size());
        remainingLine();
    } else {
        std::string copy;
        for (char c : reply) {
            if (c != 'O' && c != 'K') copy += c;
        }
        const std::vector<std::string> parts = nonEmptyParts(copy, '&');
        int64_t length = 0;
        bool parsed = false;
        if (!parts.empty()) {
            const std::string& p = parts[0];
            const auto r = std::from_chars(p.data(), p.data() + p.size(), length);
            parsed = r.ec == std::errc() && r.ptr == p.data() + p.size();
        }
        if (!parsed) {
            // An unreadable length counts as 0, so this step completes at once with an empty list.
            length = 0;
            step.logLines.push_back("[IPHandleLog] Album File List Byte TryParse Error");
        }
        remaining_ = length;
        step.logLines.push_back("[IPHandleLog] Receive Album File List ByteLength :" +
                                std::to_string(remaining_));
        if (remaining_ >= 1) {
            // Split from the reply as received, not from the copy, because names may contain "O"
            // or "K".
            const std::vector<std::string> asReceived = nonEmptyParts(reply, '&');
            if (asReceived.size() >= 2) {
                accumulated_ = asReceived[1];
            } else {
                accumulated_.clear();
                step.logLines.push_back("[IPHandleLog] Album File List Byte TryParse Error");
            }
            remaining_ -= static_cast<int64_t>(accumulated_.size());
            remainingLine();
        }
    }
    if (remaining_ < 1) {
        step.logLines.push_back("[IPHandleLog] Final Receive Album File List : " + accumulated_);
        step.complete = nonEmptyParts(accumulated_, '/');
        remaining_ = 0;
        accumulated_.clear();
    }
    return step;
}

}  // namespace tervalo::link
