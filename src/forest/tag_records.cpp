/*
 * Keeps the forest view's tags in step with their marker nodes and writes them as text. A tag
 * enters through create, which adds a marker under the tag node and a record in tags_; later calls
 * find that pair again by the marker's address. records() copies the list in the form the file and
 * payload writers take, and both build on the same record text. Names are written as given, so
 * refuseTagName has to be asked beforehand.
 */
#include "forest/tag_records.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>

#include "forest/forest_models.hpp"

namespace tervalo::forest {

int64_t tagTimestamp(const LocalTime& t) {
    // Fourteen digits overflow 32 bits, hence the 64-bit parse.
    return std::stoll(formatLocalTime(t, "yyyyMMddHHmmss"));
}

std::string tagNumber(float value) {
    char text[32];
    // 0.1f gives "0.1", as seven digits hide the float's rounding; 12345678 would already turn to
    // exponent form.
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    std::string out = text;
    // Negative zero prints as "-0"; the file has one spelling of zero.
    if (out == "-0") out = "0";
    return out;
}

std::optional<TagNameRefusal> refuseTagName(const std::string& name) {
    // An empty string also gives npos here. A name of line breaks alone passes this test and is
    // caught as LineBreak below.
    if (name.find_first_not_of(" \t") == std::string::npos) return TagNameRefusal::Empty;
    if (name.find(',') != std::string::npos) return TagNameRefusal::Comma;
    if (name.find_first_of("\r\n") != std::string::npos) return TagNameRefusal::LineBreak;
    return std::nullopt;
}

std::string tagRecordText(const ForestScanData& tag) {
    std::string out = std::to_string(tag.timestamp);
    out += ',';
    out += tag.name;
    for (int i = 0; i < 3; ++i) {
        out += ',';
        out += tagNumber(tag.position[i]);
    }
    return out;
}

std::string tagFileText(const std::vector<ForestScanData>& tags) {
    std::string out;
    for (const ForestScanData& tag : tags) {
        out += tagRecordText(tag);
        out += '\n';
    }
    return out;
}

std::string tagPayload(const std::string& locationPrefix, const std::vector<ForestScanData>& tags) {
    std::string out = locationPrefix;
    for (const ForestScanData& tag : tags) {
        out += tagRecordText(tag);
        // The comma also follows the last record, so two tags give ten fields in a row, with
        // nothing but the count of five to part them.
        out += ',';
    }
    return out;
}

scene::Node& TagMarks::create(const ForestScanData& data, const glm::vec3& markerPosition,
                              float scale, float yawDeg) {
    // nextId_ only rises, even after removeAll, so a node name is not used twice by this object.
    scene::Node& marker = tagMark_.addChild("tagMarkAnnotation_" + std::to_string(nextId_++));
    marker.tag = MarkerTag;
    marker.position = markerPosition;
    marker.scale = glm::vec3(scale);
    marker.rotation = glm::angleAxis(glm::radians(yawDeg), glm::vec3(0, 1, 0));
    marker.collider = scene::SphereCollider{MarkerRadius};
    marker.modelRenderer = scene::ModelRenderer{markerModel()};
    scene::Node& label = marker.addChild("tagName");
    label.label = scene::TextLabel{data.name, glm::vec4(1.0f, 0.95f, 0.3f, 1.0f), 20.0f};
    // The record keeps the node's address, so the marker must leave through remove or removeAll;
    // the setters would otherwise write to a dead node.
    tags_.push_back({&marker, data});
    return marker;
}

void TagMarks::rename(const scene::Node& marker, const std::string& name) {
    for (Annotation& a : tags_) {
        if (a.gameObject != &marker) continue;
        a.data.name = name;
        if (scene::Node* label = a.gameObject->find("tagName"); label && label->label) {
            label->label->text = name;
        }
        return;
    }
}

void TagMarks::remove(const scene::Node& marker) {
    const auto it = std::find_if(tags_.begin(), tags_.end(),
                                 [&](const Annotation& a) { return a.gameObject == &marker; });
    if (it == tags_.end()) return;
    // The record goes first, so tags_ never points to a destroyed node. The caller's `marker`
    // reference is dead after destroyChild.
    tags_.erase(it);
    const auto& children = tagMark_.children();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == &marker) {
            tagMark_.destroyChild(i);
            return;
        }
    }
}

void TagMarks::removeAll() {
    tags_.clear();
    // Backwards, since destroying a child shifts only the indices already visited. The circles
    // stay because they lack the marker tag.
    for (size_t i = tagMark_.children().size(); i-- > 0;) {
        if (tagMark_.children()[i]->tag == MarkerTag) tagMark_.destroyChild(i);
    }
}

scene::Node* TagMarks::pick(const std::vector<scene::Node*>& hits) const {
    scene::Node* picked = nullptr;
    for (scene::Node* hit : hits) {
        if (hit->tag == MarkerTag) picked = hit;
    }
    return picked;
}

const ForestScanData* TagMarks::record(const scene::Node& marker) const {
    for (const Annotation& a : tags_) {
        // Points into tags_: create, remove or removeAll may invalidate it, so use it at once or
        // take a copy.
        if (a.gameObject == &marker) return &a.data;
    }
    return nullptr;
}

std::vector<ForestScanData> TagMarks::records() const {
    std::vector<ForestScanData> out;
    out.reserve(tags_.size());
    for (const Annotation& a : tags_) out.push_back(a.data);
    return out;
}

void TagMarks::setMarkerScale(float scale) {
    for (Annotation& a : tags_) a.gameObject->scale = glm::vec3(scale);
}

void TagMarks::setMarkerYaw(float yawDeg) {
    const glm::quat q = glm::angleAxis(glm::radians(yawDeg), glm::vec3(0, 1, 0));
    // Replaces the rotation rather than adding to it, so repeated calls do not build up.
    for (Annotation& a : tags_) a.gameObject->rotation = q;
}

void addReferenceCircles(scene::Node& tagMark) {
    struct Circle {
        float radius;
        glm::vec4 colour;
        bool dashed;
    };
    constexpr float Pi = 3.14159265358979f;
    for (const Circle& c : {Circle{10, {0, 1, 0, 1}, true}, Circle{20, {1, 0, 0, 1}, true},
                            Circle{25, {1, 0, 0, 1}, false}}) {
        std::vector<glm::vec3> points;
        for (int k = 0; k <= 60; ++k) {
            // The modulo makes point 60 exactly point 0, which closes the ring without a rounding
            // gap: 61 points, 60 segments.
            const float a = static_cast<float>(k % 60) * 2.0f * Pi / 60.0f;
            points.emplace_back(c.radius * std::cos(a), 0.0f, c.radius * std::sin(a));
        }
        scene::Node& node = tagMark.childNamed("Circle_" + std::to_string(int(c.radius)));
        auto strip = std::make_shared<scene::LineStrip>();
        strip->assign(std::move(points));
        // Two dashes per unit of radius along the circumference 2 pi r: one dash and gap every
        // pi metres, whatever the radius.
        node.lineRenderer = scene::LineRenderer{strip, c.colour, 0.1f, c.dashed ? Pi : 0.0f};
    }
}

}  // namespace tervalo::forest
