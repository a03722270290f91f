#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tervalo::ui {

// What an element is; the layout document shows each kind with its own control.
enum class ElementKind {
    Container,
    Label,
    Button,
    Toggle,
    TextField,
    Slider,
    Image,
    ScrollView,
    ListView,
    ProgressBar,
    RadioGroup,
};

// A rectangle on the screen as fractions of its width and height measured from the bottom-left
// corner, bounds inside.
struct ScreenRect {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// One named element of the interface and its retained state. The controller writes it; the
// layout shows it.
struct Element {
    std::string name;
    ElementKind kind = ElementKind::Container;
    std::string text;
    bool display = true;          // shown; false is the layout's "display none"
    float opacity = 1;            // 0..1
    float left = 0, top = 0;      // offsets in percent of the parent
    float right = 0, bottom = 0;  // offsets in percent of the parent
    float transitionDelay = 0;    // seconds before a change of display takes effect
    bool enabled = true;
    bool readOnly = false;
    bool checked = false;                // toggles
    float value = 0, low = 0, high = 1;  // sliders and progress bars
    std::string backgroundImage;         // an icon resource key, e.g. "icon/startMapping"
    std::vector<std::string> classes;    // style classes
    std::vector<std::string> items;      // list views
    // List views with selectable rows: the rows show their selection boxes, and each row's
    // tick (one entry per item; missing entries are unticked).
    bool itemSelectors = false;
    std::vector<bool> itemChecked;
    int activeItem = -1;  // the row of the last item event
    // List views whose rows the user may drag to a new place, and the last such move (the
    // rows shown stay the controller's until it writes the items again).
    bool reorderable = false;
    int movedFrom = -1, movedTo = -1;
    uint32_t colour = 0xffffffff;   // text colour, 0xRRGGBBAA
    uint32_t backgroundColour = 0;  // background tint, 0xRRGGBBAA (0: the layout's own)
    uint64_t revision = 0;          // raised by every change
    // Where the layout draws the element, as it last reported it (empty until then).
    ScreenRect screenRect;
};

enum class ElementEvent {
    Click,
    ValueChange,
    TextChange,
    PointerDown,
    PointerUp,
    PointerEnter,
    PointerLeave,
    ItemClick,   // a row of a list view was tapped; the element's activeItem names it
    ItemAction,  // a row's own button (its delete button) was pressed; activeItem names it
    ItemMoved,   // a row was dragged to a new place; movedFrom and movedTo name the places
};

// The retained element model: the interface's elements by name, their state and the events they
// raise. Plain C++, so the controller runs and is tested without a toolkit; the layout binds to
// it and forwards what the user does as events.
class ElementModel {
public:
    using Handler = std::function<void()>;
    using Observer = std::function<void(const Element&)>;

    // Adds an element (once per name; a second add returns the first).
    Element& add(const std::string& name, ElementKind kind);
    bool has(const std::string& name) const { return elements_.count(name) != 0; }
    // The element of that name; a name the model does not have is logged once and answered
    // with a detached element, so a missing name never crashes the controller.
    Element& at(const std::string& name);
    const Element* find(const std::string& name) const;
    std::vector<std::string> names() const;

    // Changes an element and tells the observers. The setters below write only a value that
    // differs, so a frame that writes what is already shown raises no change (and a display
    // change with a delay is not restarted by the same write).
    void change(const std::string& name, const std::function<void(Element&)>& edit);
    void setText(const std::string& name, const std::string& text);
    void setDisplay(const std::string& name, bool shown, float delaySeconds = 0);
    void setBackgroundImage(const std::string& name, const std::string& key);
    void setEnabled(const std::string& name, bool enabled);
    void setReadOnly(const std::string& name, bool readOnly);
    void setColour(const std::string& name, uint32_t rgba);
    void setOpacity(const std::string& name, float opacity);
    // The controller's own writes of a value or a toggle: no change event is raised.
    void setValue(const std::string& name, float value);
    void setChecked(const std::string& name, bool checked);
    // Offsets in percent; only the given side changes.
    void setLeft(const std::string& name, float percent);
    void setTop(const std::string& name, float percent);
    void setRight(const std::string& name, float percent);
    void setBottom(const std::string& name, float percent);
    // The layout reports where it draws an element. Geometry is not state the layout shows, so
    // no observer is told and the revision stays.
    void setScreenRect(const std::string& name, const ScreenRect& rect) {
        at(name).screenRect = rect;
    }
    // Adds the style class when absent, removes it when present.
    void toggleClass(const std::string& name, const std::string& styleClass);
    void removeClass(const std::string& name, const std::string& styleClass);
    bool hasClass(const std::string& name, const std::string& styleClass) const;

    // Events: the controller registers handlers; the layout (or a test, or the headless front
    // end) raises them.
    void on(const std::string& name, ElementEvent event, Handler handler);
    // The user changed a value: the new text or value is stored, then the event raised.
    void raise(const std::string& name, ElementEvent event);
    void userText(const std::string& name, const std::string& text);
    void userValue(const std::string& name, float value);
    void userChecked(const std::string& name, bool checked);
    // The user tapped row `index` of a list view: activeItem is set, then ItemClick raised.
    void userItem(const std::string& name, int index);
    // The user pressed row `index`'s own button, or dragged row `from` to place `to`.
    void userItemAction(const std::string& name, int index);
    void userItemMoved(const std::string& name, int from, int to);

    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

private:
    void changed(Element& e);
    bool unchanged(const std::string& name, const std::function<bool(const Element&)>& same) const;

    std::map<std::string, Element> elements_;
    std::map<std::pair<std::string, ElementEvent>, std::vector<Handler>> handlers_;
    std::vector<Observer> observers_;
    Element detached_;
};

}  // namespace tervalo::ui
