#pragma once

#include <string>
#include <vector>

#include "link/command_channel.hpp"
#include "link/link_host.hpp"
#include "link/link_state.hpp"

namespace tervalo::link {

// The commands the phone sends the scanner over the command channel, each one write with its
// log line; a failed send is logged and returned as false. Main thread, except where said.
class ScannerCommands {
public:
    ScannerCommands(CommandChannel& channel, LinkState& state, LinkHost& host)
        : channel_(channel), state_(state), host_(host) {}

    // Starts binding unless a channel thread runs.
    void bind();
    // "UNBIND", refused during a run; the supervision then binds no more by itself.
    void unbind();
    // The command channel stands, and the phone is on the scanner's network.
    bool isOnline();

    // "START/name/saveBag/downSample/offline"; the error of a failed send goes to the caller.
    bool startRun(const std::string& name, bool saveBag, int downSample, const std::string& offline,
                  std::string* error);
    // "KILLPROC": the scanner ends its run; the interface's run state goes with it.
    bool killProcess();
    bool requestFileList();                                          // "FILELIST"
    bool renameRun(const std::string& from, const std::string& to);  // "RENAME/from/to"
    bool deleteRuns(const std::vector<std::string>& names);          // "DELETEPACKAGE/..."
    bool deleteAllRuns();                                            // "DELETEALLPACKAGE"
    bool setScanMode(const std::string& mode);                       // "SCANMODE/mode"
    bool startSubCameraRecording();                                  // "SCRS"
    bool stopSubCameraRecording();                                   // "SCRE"
    // "CT": the sub-camera's next photo of a continuous shot. Any thread.
    bool takeSubCameraPhoto();
    bool addControlPoint();                            // "ACP"
    bool deleteControlPoint(int index);                // "DCP/index"
    bool moveControlPoint(int from, int to);           // "CPIC/from/to"
    bool sendForestMarks(const std::string& payload);  // "CSV/length/payload"
    // "RTK/" and the seven RTK fields; refused (and logged) when a field holds "/".
    bool setRtkSettings(const std::vector<std::string>& fields);
    bool requestRtkSettings();  // "RTKC"
    // "Mesh/network/password/address"; refused (and logged) when a field holds "/".
    bool enterMeshMode(const std::string& network, const std::string& password,
                       const std::string& address);
    bool exitMeshMode();                       // "ExitMesh"
    bool setExternalCameraShutter(int index);  // "SONYOPT/S/index"
    bool setExternalCameraIso(int index);      // "SONYOPT/I/index"

private:
    CommandChannel& channel_;
    LinkState& state_;
    LinkHost& host_;
};

}  // namespace tervalo::link
