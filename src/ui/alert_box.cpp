/*
 * Shows one message box and passes alerts to the log and an optional listener; timed alerts
 * arrange their own hiding, while held and progress messages stay until a caller hides them.
 */
#include "ui/alert_box.hpp"

#include "logging/logger.hpp"
#include "ui/element_names.hpp"

namespace tervalo::ui {

void AlertBox::show(const std::string& text, int seconds) {
    logging::info("[UILog] Alert : " + text);
    elements_.setText(el::alertmsg, text);
    elements_.setDisplay(el::alert, true);
    elements_.setDisplay(el::alert, false, static_cast<float>(seconds));
    if (onAlert_) onAlert_(text, seconds);
}

void AlertBox::hold(const Bilingual& text) {
    const std::string shown = language_.tr(text);
    logging::info("[UILog] Alert : " + shown);
    elements_.setText(el::alertmsg, shown);
    elements_.setDisplay(el::alert, true);
    // Zero seconds stands for an alert with no hide time.
    if (onAlert_) onAlert_(shown, 0);
}

void AlertBox::message(const std::string& text) {
    elements_.setText(el::alertmsg, text);
    elements_.setDisplay(el::alert, true);
}

void AlertBox::hideAfter(float seconds) { elements_.setDisplay(el::alert, false, seconds); }

}  // namespace tervalo::ui
