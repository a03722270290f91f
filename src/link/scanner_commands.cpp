/*
 * Builds the "/"-separated command texts and writes them to the command channel. Most methods pass
 * channel_.command the text, its log line and an error prefix; startRun and unbind use
 * channel_.send instead. The returned bool covers the sending alone: the scanner's answers arrive
 * later through ReplyHandler. Binding, unbinding and ending a run also change the shared link or
 * run state, and for the last two only after a successful send.
 */
#include "link/scanner_commands.hpp"

#include <algorithm>
#include <string>

#include "link/link_supervisor.hpp"
#include "link/replies.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

namespace {

bool holdsSeparator(const std::vector<std::string>& fields) {
    return std::any_of(fields.begin(), fields.end(),
                       [](const std::string& f) { return f.find('/') != std::string::npos; });
}

// Used for the bind log line, which runs labels and values together, as in
// "devDisconFalseIPThdRunTrue".
const char* trueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

void ScannerCommands::bind() {
    logging::info(std::string("[getIPLog]Get IP Thread, devDiscon") +
                  trueFalse(state_.deviceDisconnected) + "IPThdRun" +
                  trueFalse(channel_.running()));
    // Returning here leaves AutoBind and the current connection untouched; beginConnection must
    // not be reached while a channel thread still serves the earlier one.
    if (channel_.running()) return;
    state_.AutoBind = true;
    channel_.bind(state_.beginConnection());
}

void ScannerCommands::unbind() {
    if (state_.deviceBind != 1) return;
    if (host_.run.isPlaying) {
        logging::info("[linkDisconnectPressLog] User Press Discconect While Mapping.");
        return;
    }
    logging::info("[PCRLog]linkDiscPress");
    // The flags change only once "UNBIND" has gone out. After a failed send AutoBind keeps its
    // value and the channel is not asked to unbind; the null pointer means that the error text is
    // not collected.
    if (channel_.send("UNBIND", nullptr)) {
        state_.deviceDisconnected = true;
        state_.AutoBind = false;
        channel_.requestUnbind();
    }
}

bool ScannerCommands::isOnline() {
    // Off the scanner's network the answer is false without asking the channel.
    if (!onScannerNetwork(state_.LocalIPduan.get(), state_.defaultIPString.get())) return false;
    return channel_.connectionAlive(3000);
}

bool ScannerCommands::startRun(const std::string& name, bool saveBag, int downSample,
                               const std::string& offline, std::string* error) {
    logging::info("[TCPComm] Send Start");
    // Name "a", saveBag true, downSample 5 and offline "0" give "START/a/1/5/0". The run state is
    // not touched here, unlike in killProcess.
    const std::string text = "START/" + name + "/" + (saveBag ? "1" : "0") + "/" +
                             std::to_string(downSample) + "/" + offline;
    return channel_.send(text, error);
}

bool ScannerCommands::killProcess() {
    if (!channel_.command("KILLPROC", "[TCPComm] Send Kill",
                          "[UDPSendError] Send KILLPROC Error : "))
        return false;
    // Reached only after a successful send. After a failed one the run still counts as playing, so
    // unbind keeps refusing and external shots are still latched.
    host_.run.isPlaying = false;
    return true;
}

bool ScannerCommands::requestFileList() {
    return channel_.command("FILELIST", "[TCPComm] Send FileList",
                            "[UDPSendError] Send FILELIST Error : ");
}

bool ScannerCommands::renameRun(const std::string& from, const std::string& to) {
    // True means that the request was sent. The rename itself is confirmed by "RNOK", on which
    // ReplyHandler sets changeFileNameSuccess.
    return channel_.command("RENAME/" + from + "/" + to,
                            "[TCPComm] Send Rename source:" + from + ",dest:" + to,
                            "[UDPSendError] Send RENAME Error : ");
}

bool ScannerCommands::deleteRuns(const std::vector<std::string>& names) {
    std::string list;
    // One name goes out bare, as "DELETEPACKAGE/a"; several each get a trailing slash, as
    // "DELETEPACKAGE/a/b/". An empty vector takes the second branch and sends the keyword and
    // slash alone.
    if (names.size() == 1) {
        list = names[0];
    } else {
        for (const std::string& n : names) list += n + "/";
    }
    return channel_.command("DELETEPACKAGE/" + list, "[TCPComm] Send DEL:" + list,
                            "[UDPSendError] Send DELETEPACKAGE Error : ");
}

bool ScannerCommands::deleteAllRuns() {
    return channel_.command("DELETEALLPACKAGE", "[TCPComm] Send DELALL",
                            "[UDPSendError] Send DELETEALLPACKAGE Error : ");
}

bool ScannerCommands::setScanMode(const std::string& mode) {
    return channel_.command("SCANMODE/" + mode, "[TCPComm] Send ScanMode",
                            "[UDPSendError] Send SCANMODE Error : ");
}

bool ScannerCommands::startSubCameraRecording() {
    return channel_.command("SCRS", "[TCPComm] Send SCRS", "[UDPSendError] Send SCRS Error : ");
}

bool ScannerCommands::stopSubCameraRecording() {
    return channel_.command("SCRE", "[TCPComm] Send SCRE", "[UDPSendError] Send SCRE Error : ");
}

bool ScannerCommands::takeSubCameraPhoto() {
    // Uses neither state_ nor host_, which the other threads allowed to call this must not reach
    // through it. The outcome comes back as "InsOK" or "InsERR".
    return channel_.command("CT", "[TCPComm] Send CT", "[UDPSendError] Send CT Error : ");
}

bool ScannerCommands::addControlPoint() {
    return channel_.command("ACP", "[TCPComm] Send ACP", "[UDPSendError] Send SCP Error : ");
}

bool ScannerCommands::deleteControlPoint(int index) {
    const std::string i = std::to_string(index);
    return channel_.command("DCP/" + i, "[TCPComm] Send DCP:" + i,
                            "[UDPSendError] Send SCP Error : ");
}

bool ScannerCommands::moveControlPoint(int from, int to) {
    const std::string a = std::to_string(from), b = std::to_string(to);
    return channel_.command("CPIC/" + a + "/" + b,
                            "[TCPComm] Send CPIndexChanged src " + a + " to " + b,
                            "[TCPSendError] Send CPIndexChanged Error : ");
}

bool ScannerCommands::sendForestMarks(const std::string& payload) {
    // The length counts bytes, not characters, and stands before the payload: "a,b" gives
    // "CSV/3/a,b", and a two-byte UTF-8 letter counts as 2.
    const std::string text = "CSV/" + std::to_string(payload.size()) + "/" + payload;
    const bool sent = channel_.command(text, "[TCPComm] Send csvData:" + payload,
                                       "[UDPSendError] Send CSVData Error : ");
    if (sent) logging::info(":::csvmsg : " + text);
    return sent;
}

bool ScannerCommands::setRtkSettings(const std::vector<std::string>& fields) {
    std::string configuration;
    for (size_t i = 0; i < fields.size(); ++i) configuration += (i ? "/" : "") + fields[i];
    // A "/" inside a value would shift the fields after it. The echo check in ReplyHandler
    // compares seven fields by position, and maskPasswords finds the passwords by position too, so
    // a shifted one could reach the log.
    if (fields.size() != 7 || holdsSeparator(fields)) {
        logging::error(
            "[TCPSendError] Send RTK Error : the settings need seven fields without "
            "\"/\"; not sent");
        return false;
    }
    // The real text goes to the channel, the masked one to the log. maskPasswords needs the "RTK/"
    // keyword to recognise the settings, and substr(4) drops it again. isSendingRTKCFG is not set
    // here; the echo is compared with the page only while it is true.
    return channel_.command("RTK/" + configuration,
                            "[TCPComm] Send rtk:" + maskPasswords("RTK/" + configuration).substr(4),
                            "[TCPSendError] Send RTK Error : ");
}

bool ScannerCommands::requestRtkSettings() {
    return channel_.command("RTKC", "[TCPComm] Send RTKC", "[TCPSendError] Send RTK Error : ");
}

bool ScannerCommands::enterMeshMode(const std::string& network, const std::string& password,
                                    const std::string& address) {
    // Checked before the log text is built: a "/" in the network name would move the password from
    // field 2 to field 3, past the masking.
    if (holdsSeparator({network, password, address})) {
        logging::error("[TCPSendError] Send MeshMode Error : a field holds \"/\"; not sent");
        return false;
    }
    const std::string arguments = network + "/" + password + "/" + address;
    return channel_.command(
        "Mesh/" + arguments,
        "[TCPComm] Send MeshMode:" + maskPasswords("Mesh/" + arguments).substr(5),
        "[TCPSendError] Send MeshMode Error : ");
}

bool ScannerCommands::exitMeshMode() {
    return channel_.command(
        "ExitMesh", "[TCPComm] Send ExitMeshMode:", "[TCPSendError] Send ExitMeshMode Error : ");
}

bool ScannerCommands::setExternalCameraShutter(int index) {
    const std::string i = std::to_string(index);
    return channel_.command("SONYOPT/S/" + i, "[TCPComm] Send SONYOPTS:" + i,
                            "[UDPSendError] Send SONY Shutter Change Error : ");
}

bool ScannerCommands::setExternalCameraIso(int index) {
    const std::string i = std::to_string(index);
    // Shares the "SONYOPT" keyword with the shutter command and differs by "I" against "S": index
    // 4 goes out as "SONYOPT/I/4".
    return channel_.command("SONYOPT/I/" + i, "[TCPComm] Send SONYOPTI:" + i,
                            "[UDPSendError] Send SONY ISO Change Error : ");
}

}  // namespace tervalo::link
