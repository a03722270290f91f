// Viewer settings: colour mode, camera mode and field of view, point size, trajectory, follow
// mode, clipping, preview cache, down-sampling, resolution, offline end of mapping and eye-dome
// lighting.
#include "ui/viewer_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "forest/tag_list.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "settings/stored_settings.hpp"
#include "ui/element_names.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {
constexpr float Unlimited = 10000;
}  // namespace

void ViewerSettings::addHandlers() {
    ElementModel& elements = screen_.elements;
    auto click = [&elements](const char* name, std::function<void()> handler) {
        elements.on(name, ElementEvent::Click, std::move(handler));
    };
    auto changed = [&elements](const char* name, std::function<void()> handler) {
        elements.on(name, ElementEvent::ValueChange, std::move(handler));
    };
    changed(el::alpha, [this] {
        alpha = screen_.elements.at(el::alpha).value;
        try {
            if (link_) link_->view().returnAlpha(alpha);  // stores "Alpha" too
        } catch (const std::exception& e) {
            logging::error(std::string("[UIErr] returnAlpha Error : ") + e.what());
        }
    });
    changed(el::edlrender, [this] { edlRenderOn = screen_.elements.at(el::edlrender).checked; });
    click(el::viewerrendermodebtn, [this] { toggleRenderModeSelector(); });
    click(el::viewerrendermodeselect1, [this] { chooseRenderMode(1); });
    click(el::viewerrendermodeselect2, [this] { chooseRenderMode(2); });
    click(el::viewerrendermodeselect3, [this] { chooseRenderMode(3); });
    click(el::viewercameramodebtn, [this] { switchCameraMode(); });
    click(el::viewerhistorypathbtn, [this] { toggleHistoryPath(); });
    click(el::viewerfollowdevicebtn, [this] { toggleFollowDevice(); });
    elements.on(el::viewerpointsizescroller, ElementEvent::PointerDown, [this] {
        pointSize.scrolling = true;
        screen_.elements.setOpacity(el::viewerpointsizescroller, 1);
    });
    elements.on(el::viewerpointsizescroller, ElementEvent::PointerUp,
                [this] { pointSizeReleased(); });
    changed(el::viewerpointsizescroller, [this] {
        const Element& e = screen_.elements.at(el::viewerpointsizescroller);
        pointSizeScrolled(e.value, e.high - e.low);
    });
    click(el::viewersidebarfov28mm, [this] { fovPreset(75.4f, 54); });
    click(el::viewersidebarfov35mm, [this] { fovPreset(63.4f, 42); });
    click(el::viewersidebarfov50mm, [this] { fovPreset(46.8f, 30); });
    click(el::viewersidebarfov85mm, [this] { fovPreset(28.6f, 18); });
    click(el::viewersidebarfovcustom, [this] { fovCustom(); });
    changed(el::viewersidebarcamerafov, [this] {
        cameras_->setFieldOfView(camera.firstPersonForLive,
                                 screen_.elements.at(el::viewersidebarcamerafov).value);
    });
    click(el::viewersidebarpreviewcachelowbtn, [this] { previewCacheChoice(1); });
    click(el::viewersidebarpreviewcachemidbtn, [this] { previewCacheChoice(5); });
    click(el::viewersidebarpreviewcachehighbtn, [this] { previewCacheChoice(10); });
    click(el::viewersidebarclipnonebtn, [this] { clipChoice(0); });
    click(el::viewersidebarclipplanebtn, [this] { clipChoice(1); });
    click(el::viewersidebarclipsolidbtn, [this] { clipChoice(2); });
    elements.on(el::viewersidebarclipinput, ElementEvent::TextChange,
                [this] { clipInputChanged(); });
    click(el::viewersidebarofflineautobtn, [this] { offlineEndChoice("0"); });
    click(el::viewersidebarofflinemanualbtn, [this] { offlineEndChoice("1"); });
    changed(el::viewersidebarsettingsdownsampleslider, [this] { downSampleChanged(); });
    elements.on(el::resolution, ElementEvent::TextChange,
                [this] { setResolutionText(screen_.elements.at(el::resolution).text); });
}

void ViewerSettings::loadStoredControls() {
    resolutionText_ = screen_.settings.getString("ResolutionText");
    screen_.elements.setText(el::resolution, resolutionText_);
    alpha = screen_.settings.getFloat("Alpha");
    screen_.elements.setValue(el::alpha, alpha);
    host_.gates.pointLimitNum = screen_.settings.getInt("pointLimitNum");
}

void ViewerSettings::loadForestTags() {
    const settings::StoredSettings& stored = screen_.settings;
    if (stored.hasKey("forestModeTagList")) {
        const std::string text = stored.getString("forestModeTagList");
        std::string error;
        if (auto list = forest::parseStringListJson(text, error)) {
            forest.tagList = std::move(*list);
            logging::info("[UILog] forest Tag List Read : " + text);
        } else {
            logging::error("[UIErr] settings load : Load TagList Error : " + error);
        }
    }
    if (stored.hasKey("forestModeTagFileQueue")) {
        const std::string text = stored.getString("forestModeTagFileQueue");
        std::string error;
        if (auto list = forest::parseStringListJson(text, error)) {
            forest.tagHistory = std::move(*list);
            logging::info("[UILog] forest Tag History Read : " + text);
        } else {
            logging::error("[UIErr] settings load : Load historyTagFile Error : " + error);
        }
    }
}

// The highlight of the stored cache; a value the selector does not offer leaves it.
void ViewerSettings::previewCacheHighlight() {
    const int limit = host_.gates.pointLimitNum;
    if (limit == 10) screen_.elements.setRight(el::viewersidebarpreviewcacheselect, 13);
    if (limit == 5) screen_.elements.setRight(el::viewersidebarpreviewcacheselect, 25);
    if (limit == 1) screen_.elements.setRight(el::viewersidebarpreviewcacheselect, 37);
}

void ViewerSettings::toggleRenderModeSelector() {
    renderModes.selectorOpen = !renderModes.selectorOpen;
    screen_.elements.setBottom(el::viewerrendermodemultiselect, renderModes.selectorOpen ? 2 : -80);
    screen_.elements.setOpacity(el::viewerrendermodemultiselect, renderModes.selectorOpen ? 1 : 0);
}

void ViewerSettings::closeRenderModeSelector() {
    screen_.elements.setBottom(el::viewerrendermodemultiselect, -80);
    screen_.elements.setOpacity(el::viewerrendermodemultiselect, 0);
    renderModes.selectorOpen = false;
}

void ViewerSettings::chooseRenderMode(int choice) {
    if (choice >= 1 && choice <= 3) {
        int& offered = renderModes.offered[static_cast<size_t>(choice - 1)];
        const int mode = offered;
        if (mode >= 0 && mode <= 3) {
            // The choice takes the button's mode; the button the chosen one.
            offered = renderModes.button;
            renderModes.button = mode;
            renderModeIcons();
            if (link_) link_->view().displayModeChange(mode);
        }
    }
    renderModes.selectorOpen = false;
    screen_.elements.setBottom(el::viewerrendermodemultiselect, -80);
    screen_.elements.setOpacity(el::viewerrendermodemultiselect, 0);
}

void ViewerSettings::renderModeIcons() {
    const std::string& language = screen_.language.code();
    ElementModel& e = screen_.elements;
    e.setBackgroundImage(el::viewerrendermodebtn, renderModeIcon(renderModes.button, language));
    e.setBackgroundImage(el::viewerrendermodeselect1,
                         renderModeIcon(renderModes.offered[0], language));
    e.setBackgroundImage(el::viewerrendermodeselect2,
                         renderModeIcon(renderModes.offered[1], language));
    e.setBackgroundImage(el::viewerrendermodeselect3,
                         renderModeIcon(renderModes.offered[2], language));
}

void ViewerSettings::showModeInForce(int mode) {
    if (mode < 0 || mode > 3) return;
    renderModes.button = mode;
    size_t next = 0;
    for (int other = 0; other <= 3; ++other) {
        if (other != mode) renderModes.offered[next++] = other;
    }
    renderModeIcons();
}

void ViewerSettings::switchCameraMode() {
    if (host_.run.viewerSidebarDisplayForestModeToggle) return;
    const bool toFirstPerson = !camera.firstPerson;
    camera.firstPerson = toFirstPerson;
    camera.firstPersonForLive = toFirstPerson;
    camera.mode = toFirstPerson ? 1 : 0;
    if (toFirstPerson) {
        cameras_->FPVChange();
    } else {
        cameras_->TPVChange();
    }
    screen_.elements.setValue(el::viewersidebarcamerafov, cameras_->fieldOfView(toFirstPerson));
    cameras_->activateView(toFirstPerson);
    if (host_.run.isPlaying) cameras_->showDeviceFigure(!toFirstPerson);
    screen_.elements.setBackgroundImage(el::viewercameramodebtn,
                                        toFirstPerson ? "icon/fpvview" : "icon/tpvview");
}

void ViewerSettings::restoreLiveView() {
    const bool firstPerson = camera.firstPersonForLive;
    camera.mode = firstPerson ? 1 : 0;
    if (firstPerson) {
        cameras_->FPVChange();
    } else {
        cameras_->TPVChange();
    }
    cameras_->activateView(firstPerson);
    if (host_.run.isPlaying) cameras_->showDeviceFigure(!firstPerson);
}

void ViewerSettings::fovPreset(float degrees, float highlightRight) {
    ElementModel& e = screen_.elements;
    e.setRight(el::viewersidebarfovselect, highlightRight);
    e.setDisplay(el::viewersidebarcamerafov, false);
    e.setValue(el::viewersidebarcamerafov, degrees);
    cameras_->setFieldOfView(camera.firstPersonForLive, degrees);
    e.setTop(el::viewersidebarfovelement, 3);
}

void ViewerSettings::fovCustom() {
    ElementModel& e = screen_.elements;
    e.setRight(el::viewersidebarfovselect, 6);
    e.setDisplay(el::viewersidebarcamerafov, true);
    e.setValue(el::viewersidebarcamerafov, cameras_->fieldOfView(camera.firstPersonForLive));
    e.setTop(el::viewersidebarfovelement, 10);
}

void ViewerSettings::pointSizeScrolled(float offset, float range) {
    const float t = range > 0 ? std::clamp(offset / range, 0.0f, 1.0f) : 0.0f;
    pointSize.value = pointSize.min + t * (pointSize.max - pointSize.min);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(pointSize.value));
    screen_.elements.setText(el::viewerpointsizelabel, text);
    try {
        if (link_) link_->view().returnPointSize(pointSize.value);
    } catch (const std::exception& e) {
        logging::error(std::string("[UIErr] returnPointSize Error : ") + e.what());
    }
}

void ViewerSettings::pointSizeReleased() {
    if (!pointSize.scrolling) return;
    pointSize.scrolling = false;
    screen_.elements.setOpacity(el::viewerpointsizescroller, 0);
    // The value shows only while the strip is held.
    screen_.elements.setText(el::viewerpointsizelabel, "");
}

void ViewerSettings::toggleHistoryPath() {
    historyPath = !historyPath;
    cameras_->showTrajectory(historyPath);
    screen_.elements.setBackgroundImage(
        el::viewerhistorypathbtn, historyPath ? "icon/historypath_show" : "icon/historypath_hide");
}

void ViewerSettings::toggleFollowDevice() {
    if (followDevice) {
        followDevice = false;
        screen_.elements.setBackgroundImage(el::viewerfollowdevicebtn, "icon/freemove");
    } else if (host_.run.isPlaying) {
        followDevice = true;
        screen_.elements.setBackgroundImage(el::viewerfollowdevicebtn, "icon/followmove");
    }
}

void ViewerSettings::stopFollowing() {
    if (!followDevice) return;
    followDevice = false;
    cameras_->ResetAngleZ();
    screen_.elements.setBackgroundImage(el::viewerfollowdevicebtn, "icon/freemove");
}

void ViewerSettings::clipChoice(int mode) {
    if (mode != 0 && host_.run.viewerSidebarDisplayForestModeToggle) return;
    const float range =
        settings::textToFloat(screen_.elements.at(el::viewersidebarclipinput).text).value_or(0.0f);
    link::PointCloudRenderer* link = link_;
    if (mode == 0) {
        host_.run.clipMode = 0;
        if (link) {
            link->view().returnDisplayRange(Unlimited);
            link->view().returnZPlatRange(Unlimited);
            link->view().returnZPlat(0);
        }
        screen_.elements.setLeft(el::viewersidebarclipselect, 33);
    } else if (mode == 1) {
        host_.run.clipRange = range;
        if (link) link->view().returnZPlatRange(range);
        host_.run.clipMode = 1;
        if (link) link->view().returnDisplayRange(Unlimited);
        screen_.elements.setLeft(el::viewersidebarclipselect, 45);
    } else {
        host_.run.clipRange = range;
        if (link) link->view().returnZPlatRange(Unlimited);
        host_.run.clipMode = 2;
        if (link) {
            link->view().returnZPlat(0);
            link->view().returnDisplayRange(range);
        }
        screen_.elements.setLeft(el::viewersidebarclipselect, 57);
    }
}

void ViewerSettings::clipInputChanged() {
    const float range =
        settings::textToFloat(screen_.elements.at(el::viewersidebarclipinput).text).value_or(0.0f);
    if (host_.run.clipMode == 0) return;
    host_.run.clipRange = range;
    if (!link_) return;
    if (host_.run.clipMode == 1) link_->view().returnZPlatRange(range);
    if (host_.run.clipMode == 2) link_->view().returnDisplayRange(range);
}

void ViewerSettings::previewCacheChoice(int limit) {
    const float right = limit == 10 ? 13 : limit == 5 ? 25 : 37;
    screen_.elements.setRight(el::viewersidebarpreviewcacheselect, right);
    host_.gates.pointLimitNum = limit;
    screen_.settings.setInt("pointLimitNum", limit);
}

void ViewerSettings::offlineEndChoice(const std::string& value) {
    offlineEnd = value;
    screen_.elements.setRight(el::viewersidebarofflinemappingendselect, value == "0" ? 18 : 3);
}

void ViewerSettings::downSampleChanged() {
    // The nearest integer, a value halfway between two going to the even one.
    const float value = screen_.elements.at(el::viewersidebarsettingsdownsampleslider).value;
    const int rounded = static_cast<int>(std::nearbyint(value));
    downSampleValue = rounded;
    screen_.elements.setValue(el::viewersidebarsettingsdownsampleslider,
                              static_cast<float>(rounded));
}

void ViewerSettings::sliderAddTicks() {
    if (downSampleTicks != 0) return;
    // Eleven marks at 0 %, 10 % ... 100 % of the track; the layout draws them (1 x 3 px,
    // white) while the slider carries the class "ticks".
    downSampleTicks = 11;
    screen_.elements.change(el::viewersidebarsettingsdownsampleslider,
                            [](Element& e) { e.classes.push_back("ticks"); });
}

void ViewerSettings::setResolutionText(const std::string& text) {
    resolutionText_ = text;
    screen_.elements.setText(el::resolution, text);
    resolutionChange();
}

void ViewerSettings::resolutionChange() {
    const float value = settings::textToFloat(resolutionText_).value_or(0.0f);
    if (value < 1) {
        host_.run.resolutionNum = 0.01f;
        setResolutionText("1");
        alerts_.show(text::ResolutionOutOfRange, resolutionText_, 2);
    } else if (value > 10) {
        host_.run.resolutionNum = 0.1f;
        setResolutionText("10");
        alerts_.show(text::ResolutionOutOfRange, resolutionText_, 2);
    } else {
        host_.run.resolutionNum = value * 0.01f;
    }
    screen_.settings.setString("ResolutionText", resolutionText_);
}

void ViewerSettings::readEdlToggle() { edlRenderOn = screen_.elements.at(el::edlrender).checked; }

}  // namespace tervalo::ui
