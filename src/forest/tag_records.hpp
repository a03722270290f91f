#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "scene/node.hpp"

namespace tervalo::forest {

// One tree tag: when it was made (the local time's digits yyyyMMddHHmmss read as a number, not
// seconds since an epoch), its name, and where: the tapped x and z with the slice height as y.
struct ForestScanData {
    int64_t timestamp = 0;
    std::string name;
    glm::vec3 position{0.0f};
};

int64_t tagTimestamp(const LocalTime& t);

// A number as the tag file writes it: at most 7 significant digits, a point as the decimal
// separator, no exponent for the sizes a scan has ("12.34567", "-3.5", "0").
std::string tagNumber(float value);

// Why a tag name cannot be used: it would split or blank a record of the file and of the text
// sent to the scanner, which carry names unquoted between commas and line breaks.
enum class TagNameRefusal { Empty, Comma, LineBreak };
std::optional<TagNameRefusal> refuseTagName(const std::string& name);

// "timestamp,name,x,y,z": one record of the file and of the payload.
std::string tagRecordText(const ForestScanData& tag);
// The tag file: one record per line, each ended by a line feed, in creation order.
std::string tagFileText(const std::vector<ForestScanData>& tags);
// What the scanner receives after "CSV/n/": the location prefix, then every record ended by a
// comma. No tags still sends the prefix alone.
std::string tagPayload(const std::string& locationPrefix, const std::vector<ForestScanData>& tags);

// The tags of the forest view and their markers, children of the tag node (which also holds the
// reference circles). Each marker is a node tagged "tagMarkAnnotation" with a collider for taps
// and a label showing the name. Records keep creation order: the order of the file and the
// payload. Main thread only.
class TagMarks {
public:
    static constexpr const char* MarkerTag = "tagMarkAnnotation";

    explicit TagMarks(scene::Node& tagMark) : tagMark_(tagMark) {}

    // A marker at `markerPosition` (in the tag node's frame) with uniform `scale` and yaw
    // `yawDeg`, and its record.
    scene::Node& create(const ForestScanData& data, const glm::vec3& markerPosition, float scale,
                        float yawDeg);
    // Renames the marker's label and record; timestamp, position and place in the list stay.
    void rename(const scene::Node& marker, const std::string& name);
    void remove(const scene::Node& marker);
    // Every marker and record; the circles stay.
    void removeAll();

    // The last marker among `hits` (the topmost of overlapping ones), or none.
    scene::Node* pick(const std::vector<scene::Node*>& hits) const;
    const ForestScanData* record(const scene::Node& marker) const;
    std::vector<ForestScanData> records() const;
    size_t size() const { return tags_.size(); }
    // Every marker keeps its size on screen: scale and yaw follow the forest camera.
    void setMarkerScale(float scale);
    void setMarkerYaw(float yawDeg);

private:
    struct Annotation {
        scene::Node* gameObject;
        ForestScanData data;
    };
    scene::Node& tagMark_;
    std::vector<Annotation> tags_;
    uint64_t nextId_ = 1;
};

// The three reference circles around the scan origin under `tagMark`: 10 m green dashed, 20 m
// red dashed, 25 m red solid, nodes "Circle_10", "Circle_20", "Circle_25".
void addReferenceCircles(scene::Node& tagMark);

}  // namespace tervalo::forest
