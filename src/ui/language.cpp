// The interface language's fixed texts: a switch rewrites every one at once; every other text
// takes the language when it is next written.
#include "ui/language.hpp"

#include "logging/logger.hpp"

namespace tervalo::ui {

void Language::writeFixedTexts(ElementModel& elements) const {
    logging::info("[UILog] language : " + code_);
    for (const ElementText& t : elementTexts())
        elements.setText(t.element, chinese() ? t.zh : t.en);
}

}  // namespace tervalo::ui
