/*
 * Holds the state of the interface's elements by name and passes changes on in two directions.
 * Program code uses the set methods, which store a value and tell the observers only if it differs
 * from the present one. The user methods record what the user did and then raise an event, which
 * runs the handlers registered for that name and event. Both meet in change(), which applies an
 * edit, counts up the element's revision and calls the observers. Setting a value from code raises
 * no event, so a handler may set elements without setting off others.
 */
#include "ui/element_model.hpp"

#include <algorithm>

#include "logging/logger.hpp"

namespace tervalo::ui {

Element& ElementModel::add(const std::string& name, ElementKind kind) {
    // A name already present keeps its element, including its kind; the kind passed in counts only
    // for a new one.
    auto [it, added] = elements_.try_emplace(name);
    if (added) {
        it->second.name = name;
        it->second.kind = kind;
    }
    return it->second;
}

Element& ElementModel::at(const std::string& name) {
    const auto it = elements_.find(name);
    if (it != elements_.end()) return it->second;
    logging::error("[UIErr] no element named " + name);
    // An unknown name yields a scratch element, so callers can write without a check. It is
    // cleared on each miss, so nothing from an earlier one shows through, but a reference kept
    // from that miss now sees the new name.
    detached_ = Element{};
    detached_.name = name;
    return detached_;
}

const Element* ElementModel::find(const std::string& name) const {
    const auto it = elements_.find(name);
    return it == elements_.end() ? nullptr : &it->second;
}

std::vector<std::string> ElementModel::names() const {
    std::vector<std::string> out;
    out.reserve(elements_.size());
    for (const auto& [name, e] : elements_) out.push_back(name);
    return out;
}

bool ElementModel::unchanged(const std::string& name,
                             const std::function<bool(const Element&)>& same) const {
    const Element* e = find(name);
    // An unknown name counts as not unchanged. The setter then goes on to change(), whose at()
    // logs the missing name; find() alone would stay silent.
    return e && same(*e);
}

void ElementModel::changed(Element& e) {
    // The revision goes up first, so observers already see the new number.
    ++e.revision;
    for (const Observer& o : observers_) o(e);
}

void ElementModel::change(const std::string& name, const std::function<void(Element&)>& edit) {
    Element& e = at(name);
    edit(e);
    // The address tells the scratch element from a real one: an edit to an unknown name lands
    // there and is not announced.
    if (&e != &detached_) changed(e);
}

void ElementModel::setText(const std::string& name, const std::string& text) {
    if (unchanged(name, [&](const Element& e) { return e.text == text; })) return;
    change(name, [&](Element& e) { e.text = text; });
}

void ElementModel::setDisplay(const std::string& name, bool shown, float delaySeconds) {
    // Both fields must match. An element already shown with delay 0 and now shown with 0.3 counts
    // as changed, though its visibility is the same.
    if (unchanged(name, [&](const Element& e) {
            return e.display == shown && e.transitionDelay == delaySeconds;
        })) {
        return;
    }
    change(name, [&](Element& e) {
        e.display = shown;
        e.transitionDelay = delaySeconds;
    });
}

void ElementModel::setBackgroundImage(const std::string& name, const std::string& key) {
    if (unchanged(name, [&](const Element& e) { return e.backgroundImage == key; })) return;
    change(name, [&](Element& e) { e.backgroundImage = key; });
}

void ElementModel::setEnabled(const std::string& name, bool enabled) {
    if (unchanged(name, [&](const Element& e) { return e.enabled == enabled; })) return;
    change(name, [&](Element& e) { e.enabled = enabled; });
}

void ElementModel::setReadOnly(const std::string& name, bool readOnly) {
    if (unchanged(name, [&](const Element& e) { return e.readOnly == readOnly; })) return;
    change(name, [&](Element& e) { e.readOnly = readOnly; });
}

void ElementModel::setColour(const std::string& name, uint32_t rgba) {
    if (unchanged(name, [&](const Element& e) { return e.colour == rgba; })) return;
    change(name, [&](Element& e) { e.colour = rgba; });
}

void ElementModel::setOpacity(const std::string& name, float opacity) {
    if (unchanged(name, [&](const Element& e) { return e.opacity == opacity; })) return;
    change(name, [&](Element& e) { e.opacity = opacity; });
}

void ElementModel::setValue(const std::string& name, float value) {
    // The comparison is exact, so a load bar given 0.5 twice notifies once.
    if (unchanged(name, [&](const Element& e) { return e.value == value; })) return;
    change(name, [&](Element& e) { e.value = value; });
}

void ElementModel::setChecked(const std::string& name, bool checked) {
    if (unchanged(name, [&](const Element& e) { return e.checked == checked; })) return;
    change(name, [&](Element& e) { e.checked = checked; });
}

void ElementModel::setLeft(const std::string& name, float percent) {
    if (unchanged(name, [&](const Element& e) { return e.left == percent; })) return;
    change(name, [&](Element& e) { e.left = percent; });
}

void ElementModel::setTop(const std::string& name, float percent) {
    if (unchanged(name, [&](const Element& e) { return e.top == percent; })) return;
    change(name, [&](Element& e) { e.top = percent; });
}

void ElementModel::setRight(const std::string& name, float percent) {
    if (unchanged(name, [&](const Element& e) { return e.right == percent; })) return;
    change(name, [&](Element& e) { e.right = percent; });
}

void ElementModel::setBottom(const std::string& name, float percent) {
    if (unchanged(name, [&](const Element& e) { return e.bottom == percent; })) return;
    change(name, [&](Element& e) { e.bottom = percent; });
}

void ElementModel::toggleClass(const std::string& name, const std::string& styleClass) {
    // A toggle changes the list either way, so there is no test for an unchanged value.
    change(name, [&](Element& e) {
        const auto it = std::find(e.classes.begin(), e.classes.end(), styleClass);
        if (it == e.classes.end()) {
            e.classes.push_back(styleClass);
        } else {
            e.classes.erase(it);
        }
    });
}

void ElementModel::removeClass(const std::string& name, const std::string& styleClass) {
    // This guard makes sure that the search below finds the class; erasing at end() would be
    // undefined behaviour. An unknown name also ends here, without a log entry.
    if (!hasClass(name, styleClass)) return;
    change(name, [&](Element& e) {
        e.classes.erase(std::find(e.classes.begin(), e.classes.end(), styleClass));
    });
}

bool ElementModel::hasClass(const std::string& name, const std::string& styleClass) const {
    const Element* e = find(name);
    return e && std::find(e->classes.begin(), e->classes.end(), styleClass) != e->classes.end();
}

void ElementModel::on(const std::string& name, ElementEvent event, Handler handler) {
    // The element need not exist yet, as the key is just the name and the event. Further handlers
    // for the same key are added behind the earlier ones and run in that order.
    handlers_[{name, event}].push_back(std::move(handler));
}

void ElementModel::raise(const std::string& name, ElementEvent event) {
    const auto it = handlers_.find({name, event});
    if (it == handlers_.end()) return;
    // Handlers may register others; run the ones present now.
    const std::vector<Handler> handlers = it->second;
    // Running from the copy matters because a push_back in on() can move the vector's storage, and
    // with it the handler being executed.
    for (const Handler& h : handlers) h();
}

void ElementModel::userText(const std::string& name, const std::string& text) {
    // The same text again leaves the revision alone, yet the event is still raised.
    setText(name, text);
    raise(name, ElementEvent::TextChange);
}

void ElementModel::userValue(const std::string& name, float value) {
    // The value is stored before the event, since handlers take no arguments and read it from the
    // element. Going through change() rather than setValue() announces even an equal value.
    change(name, [&](Element& e) { e.value = value; });
    raise(name, ElementEvent::ValueChange);
}

void ElementModel::userChecked(const std::string& name, bool checked) {
    change(name, [&](Element& e) { e.checked = checked; });
    raise(name, ElementEvent::ValueChange);
}

void ElementModel::userItem(const std::string& name, int index) {
    change(name, [&](Element& e) { e.activeItem = index; });
    raise(name, ElementEvent::ItemClick);
}

void ElementModel::userItemAction(const std::string& name, int index) {
    // Shares activeItem with userItem(); only the event tells a press on a row's button from a
    // click on the row.
    change(name, [&](Element& e) { e.activeItem = index; });
    raise(name, ElementEvent::ItemAction);
}

void ElementModel::userItemMoved(const std::string& name, int from, int to) {
    // Only the two positions are recorded. Nothing is reordered here; that is left to the
    // ItemMoved handlers.
    change(name, [&](Element& e) {
        e.movedFrom = from;
        e.movedTo = to;
    });
    raise(name, ElementEvent::ItemMoved);
}

}  // namespace tervalo::ui
