#pragma once

#include <functional>
#include <string>

#include "ui/element_model.hpp"
#include "ui/language.hpp"

namespace tervalo::ui {

// The alert box of the live viewer: a message shown for some seconds, or held until the screen
// that showed it hides it. Front ends without a screen hear every alert through `onAlert`.
class AlertBox {
public:
    using Listener = std::function<void(const std::string& text, int seconds)>;

    AlertBox(ElementModel& elements, const Language& language, const Listener& onAlert)
        : elements_(elements), language_(language), onAlert_(onAlert) {}

    // Shown for `seconds`, logged and told to the listener.
    void show(const std::string& text, int seconds);
    void show(const std::string& en, const std::string& zh, int seconds) {
        show(language_.tr(en, zh), seconds);
    }
    void show(const Bilingual& text, int seconds) { show(language_.tr(text), seconds); }
    void show(const Bilingual& text, const std::string& value, int seconds) {
        show(language_.tr(text, value), seconds);
    }
    // Shown, logged and told to the listener, with no hide: the screen hides it.
    void hold(const Bilingual& text);
    // A progress message (starting, saving) shown with no hide, neither logged nor told.
    void message(const std::string& text);
    void hideAfter(float seconds);

private:
    ElementModel& elements_;
    const Language& language_;
    const Listener& onAlert_;
};

}  // namespace tervalo::ui
