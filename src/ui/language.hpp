#pragma once

#include <string>
#include <utility>

#include "ui/element_model.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

// The interface language ("en" or "zh") and the choice of a text in it. Every screen reads it
// when it writes a text; only the language switch changes it.
class Language {
public:
    const std::string& code() const { return code_; }
    bool chinese() const { return code_ == "zh"; }
    void set(std::string code) { code_ = std::move(code); }

    // The text in the current language: English, Chinese, or nothing for another code.
    std::string tr(const std::string& en, const std::string& zh) const {
        return textFor(code_, en, zh);
    }
    std::string tr(const Bilingual& text) const { return textFor(code_, text.en, text.zh); }
    // A text with a value in it (see withValue).
    std::string tr(const Bilingual& text, const std::string& value) const {
        return withValue(tr(text), value);
    }
    // Every fixed element text in this language.
    void writeFixedTexts(ElementModel& elements) const;

private:
    std::string code_ = "en";
};

}  // namespace tervalo::ui
