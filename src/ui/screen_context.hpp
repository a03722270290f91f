#pragma once

#include "common/clock.hpp"
#include "settings/stored_settings.hpp"
#include "ui/element_model.hpp"
#include "ui/language.hpp"

namespace tervalo::ui {

// What every screen of the interface controller works with: the element model it writes what it
// shows into, the stored settings, the clock and the interface language. The controller owns
// them and outlives every screen.
struct ScreenContext {
    ElementModel& elements;
    settings::StoredSettings& settings;
    const Clock& clock;
    const Language& language;

    std::string tr(const std::string& en, const std::string& zh) const {
        return language.tr(en, zh);
    }
    std::string tr(const Bilingual& text) const { return language.tr(text); }
    std::string tr(const Bilingual& text, const std::string& value) const {
        return language.tr(text, value);
    }
};

}  // namespace tervalo::ui
