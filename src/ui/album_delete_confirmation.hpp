#pragma once

#include <functional>

#include "ui/element_model.hpp"
#include "ui/screen_context.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

// The album's question before a delete: deleting the selected runs and deleting every run both
// wait for the user's YES; NO (or another question) drops the delete. Main thread only.
class AlbumDeleteConfirmation {
public:
    explicit AlbumDeleteConfirmation(const ScreenContext& screen) : screen_(screen) {}

    // The YES and NO handlers; once, after the elements are added.
    void addHandlers();
    // Shows the question; `remove` runs on YES.
    void ask(const Bilingual& question, std::function<void()> remove);
    bool asking() const { return static_cast<bool>(pending_); }

private:
    void answer(bool yes);

    const ScreenContext& screen_;
    std::function<void()> pending_;
};

}  // namespace tervalo::ui
