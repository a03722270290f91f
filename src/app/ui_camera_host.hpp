#pragma once

#include "camera/camera_host.hpp"
#include "ui/element_names.hpp"
#include "ui/ui.hpp"

namespace tervalo::app {

// The view cameras' side of the interface controller: its run and follow flags, the option
// panel's sticks and the side bar's field-of-view control.
class UiCameraHost final : public camera::CameraHost {
public:
    explicit UiCameraHost(ui::UI& ui) : ui_(ui) {}

    bool isPlaying() const override { return ui_.run.isPlaying; }
    bool liveViewShown() const override { return !ui_.savedRunViewer().isOpen(); }
    bool followDevice() const override { return ui_.viewerSettings().followDevice; }
    void leaveFollowMode() override {
        ui_.viewerSettings().followDevice = false;
        ui_.elements.setBackgroundImage(ui::el::viewerfollowdevicebtn, "icon/freemove");
    }
    float zoomStick() const override { return ui_.viewerSettings().forest.scaleSpeed; }
    bool panStickHeld() const override { return ui_.viewerSettings().forest.joyStickScrolling; }
    glm::vec2 panStickPointerDown() const override {
        return {ui_.viewerSettings().forest.scrollViewPointerDown[0],
                ui_.viewerSettings().forest.scrollViewPointerDown[1]};
    }
    // The element model holds no scroll offsets yet: the pan stick's knob is the layout's to
    // centre until the option panel comes.
    void panStickRecentre() override {}
    void fieldOfViewPinched(float degrees) override {
        if (ui_.elements.has(ui::el::viewersidebarcamerafov)) {
            ui_.elements.change(ui::el::viewersidebarcamerafov,
                                [degrees](ui::Element& e) { e.value = degrees; });
        }
        if (ui_.elements.has(ui::el::viewersidebarfovselect)) {
            ui_.elements.change(ui::el::viewersidebarfovselect,
                                [](ui::Element& e) { e.right = 6; });
        }
        if (ui_.elements.has(ui::el::viewersidebarfovelement)) {
            ui_.elements.change(ui::el::viewersidebarfovelement,
                                [](ui::Element& e) { e.top = 14; });
        }
    }

private:
    ui::UI& ui_;
};

}  // namespace tervalo::app
