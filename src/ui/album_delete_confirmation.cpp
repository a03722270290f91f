/*
 * Holds a delete back behind a question: ask stores the callback and shows the prompt, and answer
 * hides it, then runs or drops that callback.
 */
#include "ui/album_delete_confirmation.hpp"

#include "ui/element_names.hpp"

namespace tervalo::ui {

void AlbumDeleteConfirmation::addHandlers() {
    ElementModel& e = screen_.elements;
    e.setDisplay(el::filealbumdeleteconfirm, false);
    e.on(el::filealbumdeleteconfirmyes, ElementEvent::Click, [this] { answer(true); });
    e.on(el::filealbumdeleteconfirmno, ElementEvent::Click, [this] { answer(false); });
}

void AlbumDeleteConfirmation::ask(const Bilingual& question, std::function<void()> remove) {
    pending_ = std::move(remove);
    screen_.elements.setText(el::filealbumdeleteconfirmlabel, screen_.tr(question));
    screen_.elements.setDisplay(el::filealbumdeleteconfirm, true);
}

void AlbumDeleteConfirmation::answer(bool yes) {
    screen_.elements.setDisplay(el::filealbumdeleteconfirm, false);
    // Moved out and cleared before the call, so a callback that itself calls ask keeps its new
    // question pending.
    const std::function<void()> remove = std::move(pending_);
    pending_ = nullptr;
    if (yes && remove) remove();
}

}  // namespace tervalo::ui
