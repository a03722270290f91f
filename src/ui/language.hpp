#pragma once

#include <string>
#include <utility>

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

private:
    std::string code_ = "en";
};

}  // namespace tervalo::ui
