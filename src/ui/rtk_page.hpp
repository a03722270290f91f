#pragma once

#include <array>
#include <string>

#include "link/link_host.hpp"
#include "survey/rtk_settings_form.hpp"
#include "ui/alert_box.hpp"
#include "ui/element_names.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// The RTK settings page: its seven text fields, in the settings command's order, and the last
// settings reply given to it.
struct RtkSettingsPage {
    std::array<std::string, 7> inputs;
    std::string reply;
};

// The manager's RTK page: the seven fields filled from the scanner when the page opens or on
// Refresh, Save with its checks, the blink while the echo is awaited and its 20-s failure.
// Refresh is off while a save waits, so that its reply cannot pass for the save's echo.
class RtkPage {
public:
    struct Parts {
        link::LinkHost& host;
        link::PointCloudRenderer* const& link;
        AlertBox& alerts;
        RtkSettingsPage& page;
    };
    RtkPage(const ScreenContext& screen, Parts parts)
        : screen_(screen), parts_(parts), form_(parts.host.reported.isSendingRTKCFG) {}

    void addHandlers();
    // Every frame: the save's blink and time-out.
    void supervise();
    void save();
    void refresh();
    // A "CFGRTK/…" reply while no save waits.
    void filled(const std::string& reply);
    // The echo of a save: what the scanner holds is what was sent, or not.
    void confirmed(bool same);

    // The inputs in the command's order.
    static constexpr const char* Inputs[7] = {
        el::managerrtkwifissidinput,         el::managerrtkwifipwdinput,
        el::managerrtkserveraddressinput,    el::managerrtkserverportinput,
        el::managerrtkservermountpointinput, el::managerrtkserverusernameinput,
        el::managerrtkserverpasswordinput};

private:
    const ScreenContext screen_;
    Parts parts_;
    survey::RtkSettingsForm form_;
};

}  // namespace tervalo::ui
