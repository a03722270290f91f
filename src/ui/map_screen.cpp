/*
 * Keeps the RTK and phone positions in the datum of the tiles, together with the texts shown
 * beside them. Each frame update() settles the datum, reads both sources, centres the view if that
 * is still due, and then writes the labels and the note, which depend on the earlier steps. Tile
 * loading is reported from outside through tileState() and feeds only the note. Visible changes
 * raise revision_, so a front end can compare that number to know when to draw again.
 */
#include "ui/map_screen.hpp"

#include <charconv>

#include "link/gga.hpp"
#include "link/point_cloud_renderer.hpp"
#include "ui/element_names.hpp"

namespace tervalo::ui {

namespace {

const Bilingual TilesUnavailable{"Map tiles unavailable: a plain grid is shown",
                                 "地图瓦片不可用：仅显示网格"};
const Bilingual NoTileServer{"No map tile server set (mapTileUrl): a plain grid is shown",
                             "未设置地图瓦片服务器 (mapTileUrl)：仅显示网格"};
const Bilingual TilesLoading{"Loading map tiles…", "正在加载地图瓦片…"};
const Bilingual PhoneLabel{"Phone", "手机"};

// to_chars writes a point as the decimal separator in every locale and adds no terminating zero,
// hence the end pointer. 60.17 becomes "60.1700000"; a coordinate such as -179.1234567 takes 12 of
// the 32 characters.
std::string degreesText(double value) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7).ptr;
    return std::string(text, end);
}

std::string positionText(const location::LonLat& at) {
    return degreesText(at.latitude) + ", " + degreesText(at.longitude);
}

}  // namespace

void MapScreen::addHandlers() {
    ElementModel& e = screen_.elements;
    e.on(el::viewerrtkstatusmapbtn, ElementEvent::Click, [this] {
        screen_.elements.setDisplay(el::mappanel, true);
        // Without a position the view stays where it was; the revision still grows, since the
        // panel has just come up.
        if (const auto at = marker.mapButtonClick()) centreOn(*at);
        ++revision_;
    });
    e.on(el::maplocationresetbtn, ElementEvent::Click, [this] {
        // The RTK position first; without one, the phone's.
        if (const auto at = marker.MapLocationReset()) {
            centreOn(*at);
        } else if (phone) {
            centreOn(*phone);
        }
    });
    e.on(el::mapclosebtn, ElementEvent::Click,
         [this] { screen_.elements.setDisplay(el::mappanel, false); });
    e.on(el::managersidemapbtn, ElementEvent::Click, [this] {
        screen_.elements.setDisplay(el::managermapsection, true);
        screen_.elements.setDisplay(el::managerlogsection, false);
        screen_.elements.setDisplay(el::managerrtksection, false);
        ++revision_;
    });
    // The log manager puts its own handlers on these two buttons to show its sections, so both
    // handlers must run for the map section to give way.
    for (const char* other : {el::managersidelogbtn, el::managersidertkbtn}) {
        e.on(other, ElementEvent::Click,
             [this] { screen_.elements.setDisplay(el::managermapsection, false); });
    }
    writeNote();
}

void MapScreen::update() {
    const bool gcj = screen_.settings.getInt("mapTilesGcj02") != 0;
    if (gcj != marker.tilesUseGcj02) {
        marker.tilesUseGcj02 = gcj;
        // The stored result belongs to the old datum, so it is dropped rather than drawn on tiles
        // of the other one.
        marker.converted.reset();
    }
    readRtk();
    readPhone(gcj);
    // Until the user moves the map it centres on the first position it learns.
    if (!centred_ && !userMoved_) {
        // RTK wins when both positions are known. centreOn() sets centred_, so this happens once,
        // and a centring by button beforehand also counts.
        if (marker.converted) {
            centreOn(*marker.converted);
        } else if (phone) {
            centreOn(*phone);
        }
    }
    writeLabels();
}

// A sentence is parsed only when it differs from the last one, and one that does not parse leaves
// the previous coordinates in place. Update() is outside that test, so it also runs after a datum
// switch with no new sentence.
void MapScreen::readRtk() {
    if (!link_) return;
    const std::string sentence = link_->streams().receveGPSString.get();
    if (sentence != lastSentence_) {
        lastSentence_ = sentence;
        if (const auto g = link::parseGga(sentence)) {
            marker.rtkLatitude = g->latitude;
            marker.rtkLongitude = g->longitude;
            marker.rtkNorthSouth = g->northSouth;
            marker.rtkEastWest = g->eastWest;
        }
    }
    if (marker.Update()) ++revision_;
}

// Converts the fix anew each frame, which makes a datum switch take effect at once. Without a fix
// the last position stays.
void MapScreen::readPhone(bool gcj) {
    if (!phone_) return;
    const std::optional<location::LocationFix> fix = phone_->lastFix();
    if (!fix) return;
    const location::LonLat at = location::mapPosition(fix->longitude, fix->latitude, gcj);
    if (!phone || phone->longitude != at.longitude || phone->latitude != at.latitude) {
        phone = at;
        ++revision_;
    }
}

// Written every frame so that a language switch reaches them; a position that is not known gives
// an empty label.
void MapScreen::writeLabels() {
    setText(rtkLabel_, marker.converted ? "RTK " + positionText(*marker.converted) : "");
    setText(phoneLabel_, phone ? screen_.tr(PhoneLabel) + " " + positionText(*phone) : "");
    writeNote();
}

// The comparison keeps revision_ still while texts are rewritten unchanged frame after frame.
void MapScreen::setText(std::string& text, std::string value) {
    if (text == value) return;
    text = std::move(value);
    ++revision_;
}

void MapScreen::centreOn(location::LonLat at) {
    viewport.centreOn(at, location::MapMarker::CentreZoom);
    centred_ = true;
    ++revision_;
}

void MapScreen::tileState(TileState state, const std::string& reason) {
    // The reason is compared as well, so a second failure with a different cause still renews the
    // note.
    if (state == tiles_ && reason == tileReason_) return;
    tiles_ = state;
    tileReason_ = reason;
    writeNote();
}

std::string MapScreen::tileUrlTemplate() const { return screen_.settings.getString("mapTileUrl"); }

void MapScreen::writeNote() {
    std::string note;
    switch (tiles_) {
        case TileState::NoServer:
            note = screen_.tr(NoTileServer);
            break;
        case TileState::Loading:
            note = screen_.tr(TilesLoading);
            break;
        case TileState::Unavailable:
            note = screen_.tr(TilesUnavailable);
            // With the reason "timeout" the note ends in "(timeout)".
            if (!tileReason_.empty()) note += " (" + tileReason_ + ")";
            break;
        case TileState::Loaded:
            note = screen_.settings.getString("mapTileAttribution");
            break;
    }
    setText(note_, std::move(note));
}

}  // namespace tervalo::ui
