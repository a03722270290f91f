/*
 * Carries the seven RTK settings between the input fields of the page and the scanner. Typed text
 * goes into the shared page state, save checks it there and sends it, and a reply comes in through
 * filled, which rewrites the fields. form_ tracks the save in progress: while it is pending, save
 * and refresh return at once, and supervise has to keep running to blink the button, report a
 * timeout and release the controls.
 */
#include "ui/rtk_page.hpp"

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {
constexpr char SavingClass[] = "viewersidebarrtksaveloading";
}

void RtkPage::addHandlers() {
    ElementModel& e = screen_.elements;
    for (size_t i = 0; i < 7; ++i) {
        // The index is captured by value, so each handler keeps its own field after the loop has
        // ended.
        e.on(Inputs[i], ElementEvent::TextChange,
             [this, i] { parts_.page.inputs[i] = screen_.elements.at(Inputs[i]).text; });
    }
    e.on(el::managerrtksavebtn, ElementEvent::Click, [this] { save(); });
    e.on(el::managerrtkrefreshbtn, ElementEvent::Click, [this] { refresh(); });
    // The page shows what the scanner holds as soon as it opens.
    e.on(el::managersidertkbtn, ElementEvent::Click, [this] { refresh(); });
}

void RtkPage::save() {
    if (form_.pending()) return;
    switch (survey::RtkSettingsForm::validate(parts_.page.inputs)) {
        case survey::RtkSettingsForm::Check::Incomplete:
            parts_.alerts.show(RtkIncomplete, 2);
            logging::info("[UILog]RTKCFG info incompelete");
            return;
        case survey::RtkSettingsForm::Check::StringError:
            parts_.alerts.show(RtkStringError, 2);
            logging::info("[UILog]RTKCFG string error");
            return;
        case survey::RtkSettingsForm::Check::Ok:
            break;
    }
    form_.sent(screen_.clock.steadyMs());
    // A missing link is handled like a command that could not be sent: the failure alert shows and
    // the refresh button stays enabled.
    if (!parts_.link || !parts_.link->commands().setRtkSettings(
                            survey::RtkSettingsForm::commandFields(parts_.page.inputs))) {
        logging::error("[UILog]sendRTKCFG ERROR: the command was not sent");
        form_.sendFailed();
        parts_.alerts.show(RtkRewriteFailed, 3);
        return;
    }
    parts_.alerts.show(RtkModifying, 2);
    // Disabled until supervise finds the form no longer pending, as a reply to a refresh would
    // overwrite the typed fields.
    screen_.elements.setEnabled(el::managerrtkrefreshbtn, false);
}

void RtkPage::refresh() {
    if (form_.pending()) return;
    logging::info("pressManagerRTKRefreshBtn");
    if (parts_.link) parts_.link->commands().requestRtkSettings();
}

void RtkPage::supervise() {
    switch (form_.tick(screen_.clock.steadyMs())) {
        case survey::RtkSettingsForm::Tick::Blink:
            screen_.elements.toggleClass(el::managerrtksavebtn, SavingClass);
            break;
        case survey::RtkSettingsForm::Tick::TimedOut:
            parts_.alerts.show(RtkRewriteFailed, 3);
            break;
        case survey::RtkSettingsForm::Tick::None:
            break;
    }
    if (form_.pending()) return;
    // Blinking toggles the class and can stop in either phase, so it is removed explicitly. This
    // runs on every call without a pending save, where repeating it has no further effect.
    screen_.elements.removeClass(el::managerrtksavebtn, SavingClass);
    screen_.elements.setEnabled(el::managerrtkrefreshbtn, true);
}

void RtkPage::filled(const std::string& reply) {
    // Stored before it is parsed, so the page state also holds a reply that turns out unreadable.
    parts_.page.reply = reply;
    if (!survey::RtkSettingsForm::fill(reply, parts_.page.inputs)) {
        logging::error(
            "[UIError]updateRTKCFG Err: the reply has not the eight fields \"CFGRTK\" "
            "and the seven settings; the page is unchanged");
        parts_.alerts.show(RtkReplyUnreadable, 3);
        return;
    }
    for (size_t i = 0; i < 7; ++i) screen_.elements.setText(Inputs[i], parts_.page.inputs[i]);
}

void RtkPage::confirmed(bool same) {
    parts_.alerts.show(same ? RtkSettingsConfirmed : RtkSettingsNotConfirmed, 2);
}

}  // namespace tervalo::ui
