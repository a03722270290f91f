/*
 * Drives two additional cameras during a run: the sub-camera, with its recording and photo
 * buttons, and an external camera with its exposure options. Button presses, photo answers and the
 * frame step supervise() feed the shutter logic, and apply() carries out the step it returns by
 * placing a marker and sending the photo command. The shutter logic shares a flag with the link,
 * so useFlag() comes before each call that advances it. The record button shows what the scanner
 * reports.
 */
#include "ui/auxiliary_cameras.hpp"

#include "camera/euler.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {
using Group = ViewerCameras::MarkerGroup;
}

AuxiliaryCameras::AuxiliaryCameras(const ScreenContext& screen, Parts parts)
    : screen_(screen), parts_(parts), shutter_(idleReady_) {}

// The order matters: the position in this list is the number sent to the scanner, so index 3 means
// 1/1000. A changed order would send a different number for the same label.
const std::vector<std::string>& AuxiliaryCameras::shutterOptions() {
    static const std::vector<std::string> options{"1/8000", "1/4000", "1/2000", "1/1000", "1/500",
                                                  "1/250",  "1/125",  "1/60",   "1/30",   "1/15",
                                                  "1/8",    "1/4",    "1/2",    "1\""};
    return options;
}

const std::vector<std::string>& AuxiliaryCameras::isoOptions() {
    static const std::vector<std::string> options{"AUTO", "100",  "200",  "400",
                                                  "800",  "1600", "3200", "6400"};
    return options;
}

const std::vector<std::string>& AuxiliaryCameras::apertureOptions() {
    static const std::vector<std::string> options{"F2.8", "F4", "F5.6", "F8", "F11", "F16"};
    return options;
}

void AuxiliaryCameras::addHandlers() {
    ElementModel& e = screen_.elements;
    e.change(el::viewercamerashutteroptions, [](Element& x) { x.items = shutterOptions(); });
    e.change(el::viewercameraisooptions, [](Element& x) { x.items = isoOptions(); });
    e.change(el::viewercameraapertureoptions, [](Element& x) { x.items = apertureOptions(); });
    // Which option the camera holds is not known until the user chooses one.
    for (const char* options : {el::viewercamerashutteroptions, el::viewercameraisooptions,
                                el::viewercameraapertureoptions}) {
        e.setValue(options, -1);
    }
    e.setDisplay(el::subcamrecbtn, false);
    e.on(el::subcamrecbtn, ElementEvent::Click, [this] { recordButton(); });
    e.on(el::setcontrolpoint, ElementEvent::Click, [this] { shutterButton(); });
    const auto openTab = [this](const char* button, const char* tab) {
        screen_.elements.on(button, ElementEvent::Click,
                            [this, tab] { screen_.elements.setDisplay(tab, true); });
    };
    openTab(el::viewersidebarsettingsshutterbtn, el::viewercamerashuttertab);
    openTab(el::viewersidebarsettingsisobtn, el::viewercameraisotab);
    openTab(el::viewersidebarsettingsaperturebtn, el::viewercameraaperturetab);
    // The value is a float; adding 0.5 and cutting off the fraction gives the nearest index, so
    // 2.9 becomes 3.
    const auto chosen = [this](const char* options, void (AuxiliaryCameras::*f)(int)) {
        screen_.elements.on(options, ElementEvent::ValueChange, [this, options, f] {
            (this->*f)(static_cast<int>(screen_.elements.at(options).value + 0.5f));
        });
    };
    chosen(el::viewercamerashutteroptions, &AuxiliaryCameras::shutterOption);
    chosen(el::viewercameraisooptions, &AuxiliaryCameras::isoOption);
    chosen(el::viewercameraapertureoptions, &AuxiliaryCameras::apertureOption);
}

void AuxiliaryCameras::recordButton() {
    if (!running() || !parts_.link) return;
    link::ScannerCommands& commands = parts_.link->commands();
    // The choice follows what the scanner last reported, not a state kept here, so a second press
    // before the report changes sends the same command again.
    parts_.link->replies().subCamRecBool ? commands.stopSubCameraRecording()
                                         : commands.startSubCameraRecording();
}

void AuxiliaryCameras::shutterButton() {
    if (!running() || !parts_.link) return;
    shutter_.useFlag(parts_.link->replies().instaCTbool);
    apply(shutter_.press(continuous(), screen_.clock.steadyMs()));
}

void AuxiliaryCameras::photoAnswered(bool ok) {
    if (!parts_.link) return;
    shutter_.useFlag(parts_.link->replies().instaCTbool);
    // An answer that comes after the run has ended must not lead to another shot, so it bypasses
    // the shutter logic and only sets the flag.
    if (!running()) {
        parts_.link->replies().instaCTbool = true;
        return;
    }
    apply(shutter_.answered(ok, continuous(), screen_.clock.steadyMs()));
}

void AuxiliaryCameras::supervise() {
    link::PointCloudRenderer& link = *parts_.link;
    const bool subCamera = link.streams().status.get().insta360Status == 1;
    screen_.elements.setDisplay(el::subcamrecbtn, subCamera && running());
    // The button reads as pressed while the scanner reports the sub-camera recording.
    const bool recording = link.replies().subCamRecBool;
    // The class is toggled only when it disagrees with the report, so the button doesn't flip on
    // each frame.
    if (recording != screen_.elements.hasClass(el::subcamrecbtn, "selected")) {
        screen_.elements.toggleClass(el::subcamrecbtn, "selected");
    }
    if (!running()) {
        link.replies().sonyCameraShutter = false;  // a shot outside a run marks nothing
        return;
    }
    shutter_.useFlag(link.replies().instaCTbool);
    apply(shutter_.tick(continuous(), screen_.clock.steadyMs()));
    if (link.replies().sonyCameraShutter.exchange(false)) {
        const LivePose p = link.streams().livePose.get();
        // glm::quat takes w first, while marker() wants x, y, z, w, hence the reordering below.
        // The offset is multiplied on the right, so it is applied in the pose's own axes and turns
        // with the scanner.
        const glm::quat pose(p.camQua_w, p.camQua_x, p.camQua_y, p.camQua_z);
        // The external camera looks out sideways and slightly down from the scanner.
        const glm::quat q = pose * camera::fromEuler({19, -90, 0});
        marker("hiResCamView", {q.x, q.y, q.z, q.w}, true);
    }
}

void AuxiliaryCameras::apply(const survey::SubCameraShutter::Step& step) {
    if (step.stoppedOnErrors) {
        logging::error("[UIErr] the sub-camera failed " +
                       std::to_string(survey::SubCameraShutter::MaxErrors) +
                       " photos in a row; continuous shooting stopped");
        parts_.alerts.show(SubCameraStopped, 3);
    }
    // A step without a shot ends here, so no marker is placed. Otherwise the marker gets the pose
    // of the moment the command is sent, without waiting for the photo to be confirmed.
    if (!step.shoot) return;
    const LivePose p = parts_.link->streams().livePose.get();
    marker("instaView", {p.camQua_x, p.camQua_y, p.camQua_z, p.camQua_w}, step.keepPosition);
    parts_.link->commands().takeSubCameraPhoto();
}

// Both cameras draw their marker ids from one counter, so insta-0, insta-1 and so on stay unique
// within a run. With keep set, the position also joins the list of control points.
void AuxiliaryCameras::marker(const char* templateKey, const std::array<float, 4>& rotation,
                              bool keep) {
    const LivePose p = parts_.link->streams().livePose.get();
    const std::array<float, 3> position{p.camPos_x, p.camPos_y, p.camPos_z};
    parts_.cameras->placeMarker(Group::Photos, templateKey,
                                "insta-" + std::to_string(photoMarkerCount++), position, rotation);
    if (keep) controlPointPosList.push_back(position);
}

void AuxiliaryCameras::runStarted() {
    shutter_.reset();
    // Marker ids start at insta-0 again; the markers themselves are removed by liveViewCleared().
    photoMarkerCount = 0;
    controlPointPosList.clear();
}

void AuxiliaryCameras::liveViewCleared() { parts_.cameras->clearMarkers(Group::Photos); }

void AuxiliaryCameras::shutterOption(int index) {
    // The bounds are checked before the index reaches the command or the list. Without a link the
    // label still changes, but nothing is sent.
    if (index < 0 || static_cast<size_t>(index) >= shutterOptions().size()) return;
    if (parts_.link) parts_.link->commands().setExternalCameraShutter(index);
    screen_.elements.setText(el::viewersidebarsettingsshutterbtnlabel, shutterOptions()[index]);
    logging::info("[UI Log]viewerCameraShutterChangeValue = " + std::to_string(index));
}

void AuxiliaryCameras::isoOption(int index) {
    if (index < 0 || static_cast<size_t>(index) >= isoOptions().size()) return;
    if (parts_.link) parts_.link->commands().setExternalCameraIso(index);
    screen_.elements.setText(el::viewersidebarsettingsisobtnlabel, isoOptions()[index]);
    logging::info("[UI Log]viewerCameraISOChangeValue = " + std::to_string(index));
}

void AuxiliaryCameras::apertureOption(int index) {
    logging::info("[UI Log]viewerCameraISOOptions = " + std::to_string(index));
}

}  // namespace tervalo::ui
