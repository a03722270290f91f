/*
 * Mirrors one model element for QML: refresh() copies the element's state and emits changed(), the
 * getters convert that copy to Qt types, and the user methods send actions to the model under the
 * element's key. Those methods leave the local copy alone, so the properties follow only when the
 * model reports back through refresh(). Locations are stored apart from that state, as the layout
 * last reported them.
 */
#include "platform/ui/element_object.hpp"

#include <QFile>
#include <QFileInfo>

#include "logging/logger.hpp"

namespace tervalo::platform {

// The model may not have the element yet; exists_ then stays false until the first refresh() fills
// the object in.
ElementObject::ElementObject(ui::ElementModel& model, const std::string& name, QObject* parent)
    : QObject(parent), model_(model), key_(name), name_(QString::fromStdString(name)) {
    if (const ui::Element* e = model.find(name)) {
        exists_ = true;
        state_ = *e;
        text_ = QString::fromStdString(e->text);
    }
}

void ElementObject::refresh(const ui::Element& e) {
    // An equal revision means this state is already held, so QML gets no signal. An object that
    // does not exist yet skips the test, as its default state could happen to carry the same
    // revision.
    if (exists_ && e.revision == state_.revision) return;
    // An icon key without its image shows nothing; say so once per change of key.
    if (e.backgroundImage != state_.backgroundImage && !e.backgroundImage.empty() &&
        !isImageFile(e.backgroundImage)) {
        const QUrl url = iconUrl(e.backgroundImage);
        // QFile reaches resources through a leading colon: qrc:/tervalo/ui/icon/WIFI.svg is looked
        // up as :/tervalo/ui/icon/WIFI.svg.
        if (url.isEmpty() || !QFile::exists(":" + url.path())) {
            logging::error("[UIErr] no image for " + e.backgroundImage + " of " + e.name);
        }
    }
    // A picture file is read again on every change of its element: the controller rewrites a
    // thumbnail under the same name.
    if (isImageFile(e.backgroundImage)) ++imageRevision_;
    exists_ = true;
    state_ = e;
    text_ = QString::fromStdString(e.text);
    // Emitted last, because bindings call the getters during the signal and need the new state,
    // text and image revision in place.
    emit changed();
}

QString ElementObject::kind() const { return exists_ ? kindName(state_.kind) : QString(); }

QString ElementObject::kindName(ui::ElementKind kind) {
    switch (kind) {
        case ui::ElementKind::Container:
            return QStringLiteral("container");
        case ui::ElementKind::Label:
            return QStringLiteral("label");
        case ui::ElementKind::Button:
            return QStringLiteral("button");
        case ui::ElementKind::Toggle:
            return QStringLiteral("toggle");
        case ui::ElementKind::TextField:
            return QStringLiteral("textfield");
        case ui::ElementKind::Slider:
            return QStringLiteral("slider");
        case ui::ElementKind::Image:
            return QStringLiteral("image");
        case ui::ElementKind::ScrollView:
            return QStringLiteral("scrollview");
        case ui::ElementKind::ListView:
            return QStringLiteral("listview");
        case ui::ElementKind::ProgressBar:
            return QStringLiteral("progressbar");
        case ui::ElementKind::RadioGroup:
            return QStringLiteral("radiogroup");
    }
    return {};
}

QUrl ElementObject::iconUrl(const std::string& key) {
    if (key.empty()) return {};
    // Keys name files below the layout's resources: "icon/WIFI" is icon/WIFI.svg. Only keys of
    // letters, digits, "_" and one folder are resolved; anything else shows no image.
    for (char c : key) {
        // A dot is refused too, so a key can neither climb out with ".." nor bring its own
        // extension: "icon/WIFI.svg" gives an empty address.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '/';
        if (!ok) return {};
    }
    return QUrl(QStringLiteral("qrc:/tervalo/ui/") + QString::fromStdString(key) +
                QStringLiteral(".svg"));
}

QUrl ElementObject::icon() const { return iconUrl(state_.backgroundImage); }

bool ElementObject::isImageFile(const std::string& image) {
    return !image.empty() && QFileInfo(QString::fromStdString(image)).isAbsolute();
}

QUrl ElementObject::imageFile() const {
    if (!isImageFile(state_.backgroundImage)) return {};
    // The query makes the image a new source for the layout; the file is read without it.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(state_.backgroundImage));
    // With imageRevision_ at 3 the address ends in ?r=3; the next refresh makes it ?r=4, which
    // QML's image cache, keyed by address, does not hold yet.
    url.setQuery(QStringLiteral("r=%1").arg(imageRevision_));
    return url;
}

QStringList ElementObject::classes() const {
    QStringList out;
    for (const auto& c : state_.classes) out << QString::fromStdString(c);
    return out;
}

QStringList ElementObject::items() const {
    QStringList out;
    for (const auto& i : state_.items) out << QString::fromStdString(i);
    return out;
}

QColor ElementObject::rgba(uint32_t c) {
    // Red sits in the top byte and alpha in the lowest: 0xff800040 gives red 255, green 128, blue
    // 0, alpha 64.
    return QColor(int(c >> 24), int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff));
}

QColor ElementObject::colour() const { return rgba(state_.colour); }

QVariantList ElementObject::itemChecked() const {
    QVariantList out;
    for (size_t i = 0; i < state_.items.size(); ++i) {
        // Rows past the end of the tick list count as unticked, so the result has one entry per
        // item: three items with the single tick {true} give true, false, false.
        out << (i < state_.itemChecked.size() && state_.itemChecked[i]);
    }
    return out;
}

void ElementObject::click() { model_.raise(key_, ui::ElementEvent::Click); }

void ElementObject::userText(const QString& text) {
    // An unchanged text raises nothing: the controller writes texts back into fields, and a
    // field echoing them must not look like the user typing.
    if (text == text_) return;
    model_.userText(key_, text.toStdString());
}

void ElementObject::userValue(qreal value) {
    // Narrowed before comparing, just as it is when sent: 0.1 as a double differs from 0.1f, so an
    // echoed value would pass for a user's change.
    if (static_cast<float>(value) == state_.value) return;
    model_.userValue(key_, static_cast<float>(value));
}

void ElementObject::userChecked(bool checked) {
    if (checked == state_.checked) return;
    model_.userChecked(key_, checked);
}

void ElementObject::userItem(int index) {
    // Checked against the local copy of the rows: with three items only 0 to 2 pass, and an empty
    // list lets nothing through.
    if (index < 0 || index >= static_cast<int>(state_.items.size())) return;
    model_.userItem(key_, index);
}

void ElementObject::userItemAction(int index) {
    if (index < 0 || index >= static_cast<int>(state_.items.size())) return;
    model_.userItemAction(key_, index);
}

void ElementObject::userItemMoved(int from, int to) {
    const int size = static_cast<int>(state_.items.size());
    // `to` must be an existing row, not one past the end: with four rows it is at most 3. A row
    // dropped where it started raises nothing.
    if (from < 0 || from >= size || to < 0 || to >= size || from == to) return;
    model_.userItemMoved(key_, from, to);
}

void ElementObject::pointerDown() { model_.raise(key_, ui::ElementEvent::PointerDown); }
void ElementObject::pointerUp() { model_.raise(key_, ui::ElementEvent::PointerUp); }
void ElementObject::pointerEnter() { model_.raise(key_, ui::ElementEvent::PointerEnter); }
void ElementObject::pointerLeave() { model_.raise(key_, ui::ElementEvent::PointerLeave); }

void ElementObject::reportLocation(QPointF centre, QSizeF size, bool visible) {
    centre_ = centre;
    size_ = size;
    visibleThere_ = visible;
    located_ = true;
}

void ElementObject::reportScreenRect(QRectF rect, QSizeF window) {
    // A window without area would mean dividing by zero below; the model then gets no new
    // rectangle.
    if (window.width() <= 0 || window.height() <= 0) return;
    // The model measures from the bottom-left corner, the window from the top-left one.
    const auto w = window.width(), h = window.height();
    // The values go as left, right, bottom, top. In a 400 by 800 window, a rect from x 100 to 200
    // and y 80 to 240 becomes 0.25, 0.5, 0.7, 0.9.
    model_.setScreenRect(
        key_, {static_cast<float>(rect.left() / w), static_cast<float>(rect.right() / w),
               static_cast<float>(1 - rect.bottom() / h), static_cast<float>(1 - rect.top() / h)});
}

}  // namespace tervalo::platform
