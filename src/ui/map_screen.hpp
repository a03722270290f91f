#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "location/map_marker.hpp"
#include "location/map_viewport.hpp"
#include "location/mobile_location.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// The map: a panel over the viewer opened from the RTK pop-up's map button, and the manager's
// map tab. It shows the scanner's RTK position (from its GGA sentences, through `MapMarker`)
// and the phone's own position, each in the datum of the tiles ("mapTilesGcj02"). The tiles
// themselves are the platform's: it reports how loading them goes, and the map says so when
// there are none, over a plain grid.
class MapScreen {
public:
    enum class TileState { NoServer, Loading, Loaded, Unavailable };

    MapScreen(const ScreenContext& screen, link::PointCloudRenderer* const& link,
              location::LocationService* const& phone)
        : screen_(screen), link_(link), phone_(phone) {}

    void addHandlers();
    // Each frame: the markers from the latest GGA sentence and phone fix, their labels, the note.
    void update();

    location::MapMarker marker;
    location::MapViewport viewport;
    // The phone's position in the tiles' datum; nothing before its first fix.
    std::optional<location::LonLat> phone;

    // The platform's tile loading, as the note under the map says it.
    void tileState(TileState state, const std::string& reason = {});
    std::string tileUrlTemplate() const;
    // A pan or a zoom by the user: the map no longer centres by itself.
    void userMoved() {
        userMoved_ = true;
        ++revision_;
    }
    // The markers' labels (their positions) and the note under the map (the tiles' attribution,
    // or why there are none), in the interface language.
    const std::string& rtkLabel() const { return rtkLabel_; }
    const std::string& phoneLabel() const { return phoneLabel_; }
    const std::string& note() const { return note_; }
    // Grows whenever what the map shows changed.
    uint64_t revision() const { return revision_; }

private:
    void centreOn(location::LonLat at);
    void readRtk();
    void readPhone(bool gcj);
    void writeLabels();
    void writeNote();
    void setText(std::string& text, std::string value);

    const ScreenContext& screen_;
    link::PointCloudRenderer* const& link_;
    location::LocationService* const& phone_;
    std::string lastSentence_;
    bool userMoved_ = false;
    bool centred_ = false;
    TileState tiles_ = TileState::NoServer;
    std::string tileReason_;
    uint64_t revision_ = 0;
    std::string rtkLabel_, phoneLabel_, note_;
};

}  // namespace tervalo::ui
