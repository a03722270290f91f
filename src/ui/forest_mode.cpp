// Forest mode: the toggle, the option panel, the tree tags and their naming panel, the tag file
// and the payload sent to the scanner, and the import of tag lists. (Just over 500 lines: the
// rules live in src/forest; what is left here is the wiring of each forest element to them.)
#include "ui/forest_mode.hpp"

#include <cmath>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>

#include "files/atomic_file.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "scene/ray_cast.hpp"
#include "settings/stored_settings.hpp"
#include "ui/element_names.hpp"
#include "ui/forest_texts.hpp"

namespace tervalo::ui {

namespace {
constexpr float Unlimited = 10000;

const Bilingual& refusalText(forest::TagNameRefusal refusal) {
    switch (refusal) {
        case forest::TagNameRefusal::Comma:
            return text::TagNameComma;
        case forest::TagNameRefusal::LineBreak:
            return text::TagNameLineBreak;
        case forest::TagNameRefusal::Empty:
            break;
    }
    return text::TagNameEmpty;
}
}  // namespace

ForestMode::ForestMode(const ScreenContext& screen, Parts parts) : screen_(screen), parts_(parts) {
    marks_.emplace(*tagMark_);
    forest::addReferenceCircles(*tagMark_);
    showTagNodes(false);
}

void ForestMode::attachScene(scene::Node& tagMark, scene::Node* arrow) {
    tagMark_ = &tagMark;
    arrow_ = arrow;
    marks_.emplace(tagMark);
    forest::addReferenceCircles(tagMark);
    showTagNodes(on());
    if (arrow_) arrow_->active = false;
}

void ForestMode::addHandlers() {
    ElementModel& e = screen_.elements;
    auto click = [&e](const char* name, std::function<void()> handler) {
        e.on(name, ElementEvent::Click, std::move(handler));
    };
    e.on(el::viewersidebardisplayforestmodetoggle, ElementEvent::ValueChange,
         [this] { toggle(screen_.elements.at(el::viewersidebardisplayforestmodetoggle).checked); });
    click(el::forestmodeoptionmarkbtn, [this] { setMarkArmed(!markArmed_); });
    click(el::forestmodetagmarkconfirmbtn, [this] { confirmInput(); });
    click(el::forestmodetagmarkdeletebtn, [this] { deleteSelectedAnnotation(); });
    e.on(el::forestmodetagmarkbtnarea, ElementEvent::ItemClick, [this] {
        const Element& area = screen_.elements.at(el::forestmodetagmarkbtnarea);
        const int i = area.activeItem;
        if (i >= 0 && static_cast<size_t>(i) < area.items.size()) createAnnotation(area.items[i]);
    });
    click(el::viewersidebardisplayexportcustomtagsbtn, [this] { exportTags(); });
    click(el::viewersidebardisplayimportcustomtagsbtn, [this] {
        if (closeSideBar) closeSideBar();
        screen_.elements.setDisplay(el::customtagimportoptionvisualelement, true);
    });
    click(el::customtagimportoptionselectbtn, [this] {
        if (pickFile) {
            pickFile();
        } else {
            // Without the platform's picker the path is typed or pasted into the panel's field.
            logging::info("[UILog] customTag no file picker here: the path field takes the path");
        }
    });
    click(el::customtagimportoptionconfirmbtn, [this] { confirmImport(); });
    click(el::customtagimportoptionexitbtn,
          [this] { screen_.elements.setDisplay(el::customtagimportoptionvisualelement, false); });
    e.on(el::customtagimportoptionhistorylist, ElementEvent::ItemClick, [this] {
        historyRow(screen_.elements.at(el::customtagimportoptionhistorylist).activeItem);
    });
    click(el::viewerforestmodeoptionbtn, [this] { openOptionPanel(true); });
    click(el::viewerforestmodeoptioninbtn, [this] { openOptionPanel(false); });
    e.on(el::forestmodeoptionplatrangeinput, ElementEvent::TextChange,
         [this] { platRangeChanged(); });
    e.on(el::forestmodeoptionplatcustomtoggle, ElementEvent::ValueChange,
         [this] { customHeightToggled(); });
    e.on(el::forestmodeoptionplatslider, ElementEvent::ValueChange,
         [this] { heightSliderChanged(); });
    e.on(el::viewerforestmodeoptionrotaionslider, ElementEvent::ValueChange,
         [this] { rotationChanged(); });
    ForestView& f = parts_.viewer.forest;
    e.on(el::viewerforestmodeoptionscaleslider, ElementEvent::PointerEnter,
         [&f] { f.pointerLeaveScaleSlider = false; });
    e.on(el::viewerforestmodeoptionscaleslider, ElementEvent::ValueChange, [this, &f] {
        if (!f.pointerLeaveScaleSlider)
            f.scaleSpeed = screen_.elements.at(el::viewerforestmodeoptionscaleslider).value;
    });
    e.on(el::viewerforestmodeoptionscaleslider, ElementEvent::PointerLeave, [this, &f] {
        f.pointerLeaveScaleSlider = true;
        f.scaleSpeed = 5;
        screen_.elements.setValue(el::viewerforestmodeoptionscaleslider, 5);
    });
    parts_.panels.cancelSelectedAnnotation = [this] { cancelSelectedAnnotation(); };
}

void ForestMode::startUp() {
    ElementModel& e = screen_.elements;
    e.change(el::viewerforestmodeoptionscaleslider, [](Element& s) {
        s.low = 0;
        s.high = 10;
        s.value = 5;
    });
    e.change(el::viewerforestmodeoptionrotaionslider, [](Element& s) {
        s.low = 0;
        s.high = 360;
        s.value = 0;
    });
    e.setText(el::forestmodeoptionplatrangeinput, "10");
    e.setDisplay(el::forestmodeoptionmarkbtn, false);
    tagNameList_ = parts_.viewer.forest.tagList;
    history_ = forest::TagHistory(parts_.viewer.forest.tagHistory);
    initializeBtnPannel();
    resetCustomTagImportElement();
}

// ---- The toggle

void ForestMode::toggle(bool turnOn) {
    link::LinkHost& host = parts_.host;
    if (turnOn == on()) return;
    ElementModel& e = screen_.elements;
    link::PointCloudRenderer* link = parts_.link;
    host.run.viewerSidebarDisplayForestModeToggle = turnOn;
    ViewCamera& view = parts_.viewer.camera;
    if (turnOn) {
        if (host.run.isPlaying) forestToggleWhenMapping = true;
        parts_.viewer.clipChoice(0);
        if (link) {
            link->view().returnDisplayRange(Unlimited);
            link->view().returnZPlatRange(parts_.viewer.forest.platRange);
            link->view().returnZPlat(0);
        }
        view.mode = 2;
        if (host.run.isPlaying) {
            if (arrow_) arrow_->active = true;
            parts_.cameras->showDeviceFigure(false);
        }
        showTagNodes(true);
        e.setDisplay(el::viewerforestmodeplatoptionvisualelement, true);
        e.setDisplay(el::viewerforestmodeoptionrotationvisualelement, true);
        e.setDisplay(el::viewerforestmodeoptionscrollview, false);
        e.setDisplay(el::forestmodeoptionmarkbtn, true);
        if (!parts_.optionPanelShown) e.setDisplay(el::viewerforestmodeoptionbtn, true);
        logging::info("[UILog] forest mode on");
        return;
    }
    if (link) {
        link->view().returnZPlatRange(Unlimited);
        link->view().returnZPlat(0);
    }
    e.setDisplay(el::viewerforestmodeoptionrotationvisualelement, false);
    e.setDisplay(el::viewerforestmodeoptionscrollview, true);
    if (host.run.isPlaying) {
        if (arrow_) arrow_->active = false;
        parts_.cameras->showDeviceFigure(!view.firstPersonForLive);
    }
    showTagNodes(false);
    e.setDisplay(el::viewerforestmodeplatoptionvisualelement, false);
    e.setDisplay(el::forestmodeoptionmarkbtn, false);
    setMarkArmed(false);
    if (panel_.shown()) cancelSelectedAnnotation();
    // Back to the view that was chosen before.
    const bool first = view.firstPersonForLive;
    view.mode = first ? 1 : 0;
    first ? parts_.cameras->FPVChange() : parts_.cameras->TPVChange();
    e.setValue(el::viewersidebarcamerafov, parts_.cameras->fieldOfView(first));
    parts_.cameras->activateView(first);
    e.setBackgroundImage(el::viewercameramodebtn, first ? "icon/fpvview" : "icon/tpvview");
    logging::info("[UILog] forest mode off");
}

void ForestMode::showTagNodes(bool shown) {
    for (const auto& child : tagMark_->children()) child->active = shown;
}

void ForestMode::runStarted() {
    forestToggleWhenMapping = on();
    tags().removeAll();
    selected_ = nullptr;
    if (panel_.shown()) closeTagPanel();
    if (arrow_ && on()) arrow_->active = true;
}

void ForestMode::runStopped() {
    if (forestToggleWhenMapping || on()) sendForestMark();
    forestToggleWhenMapping = false;
    if (arrow_) arrow_->active = false;
}

void ForestMode::liveViewCleared() {
    tags().removeAll();
    selected_ = nullptr;
    if (panel_.shown()) closeTagPanel();
}

// ---- Per frame

void ForestMode::update() {
    ForestView& f = parts_.viewer.forest;
    if (f.pointerLeaveScaleSlider && f.scaleSpeed != 5) {
        f.scaleSpeed = 5;
        screen_.elements.setValue(el::viewerforestmodeoptionscaleslider, 5);
    }
    if (!on()) return;
    if (parts_.host.run.isPlaying) forestToggleWhenMapping = true;
    // With the custom height on, the height slider spans the cloud's height range as it grows.
    if (parts_.host.run.forestModeOptionPlatCustomToggle && f.sliderLow <= f.sliderHigh) {
        const Element& slider = screen_.elements.at(el::forestmodeoptionplatslider);
        if (slider.low != f.sliderLow || slider.high != f.sliderHigh) {
            screen_.elements.change(el::forestmodeoptionplatslider, [&f](Element& s) {
                s.low = f.sliderLow;
                s.high = f.sliderHigh;
            });
        }
    }
    camera.zoomStick(f.scaleSpeed);
    const float markerScale = 40.0f * camera.markerScale();
    tags().setMarkerScale(markerScale);
    link::PointCloudRenderer* link = parts_.link;
    if (link && parts_.host.run.isPlaying) {
        const LivePose pose = link->streams().livePose.get();
        const glm::quat q{pose.camQua_w, pose.camQua_x, pose.camQua_y, pose.camQua_z};
        if (arrow_) {
            arrow_->position = {pose.camPos_x, 400.0f, pose.camPos_z};
            arrow_->rotation = q;
            arrow_->scale = glm::vec3(markerScale);
        }
        // In follow mode the map is centred on the scanner and turns with its heading, except
        // while the mark button is armed, so that the spot the user is about to tap stays put.
        if (parts_.viewer.followDevice && !markArmed_) {
            camera.centreOn(pose.camPos_x, pose.camPos_z);
            const glm::vec3 forward = q * glm::vec3(0, 0, 1);
            if (std::abs(forward.x) + std::abs(forward.z) > 1e-4f) {
                camera.setHeading(glm::degrees(std::atan2(forward.x, forward.z)));
            }
            tags().setMarkerYaw(camera.heading());
        }
    }
    // A press is handled by the frame after it, armed or not: a quick tap has often ended by
    // then, and a press made before arming must not pick later.
    const bool pressed = pressWaiting_;
    pressWaiting_ = false;
    if (pressed && markArmed_) {
        if (panel_.shown()) return;
        logging::info("[FMLog]FMMark Press");
        if (panel_.press() == forest::TagPanel::Press::Pick) markPointSelect(pressX_, pressY_);
    }
}

void ForestMode::pointerEvent(const PointerEvent& event) {
    if (!event.down || !on() || event.overElement) return;
    pressWaiting_ = true;
    pressX_ = event.x * viewWidth_;
    pressY_ = (1.0f - event.y) * viewHeight_;
}

void ForestMode::setViewSize(float width, float height) {
    if (width > 0 && height > 0) viewWidth_ = width, viewHeight_ = height;
}

// ---- Tags

void ForestMode::setMarkArmed(bool armed) {
    markArmed_ = armed;
    screen_.elements.setDisplay(el::forestmodeoptionmarkvisualelement, armed);
    if (!armed) pressWaiting_ = false;
}

void ForestMode::markPointSelect(float x, float y) {
    logging::info("[FMLog]markSelect");
    const glm::vec2 p = camera.screenToMap(x, y, viewWidth_, viewHeight_);
    const float slice = parts_.link ? parts_.link->view().display.zPlat : 0.0f;
    tagMarkPosition_ = {p.x, 400.0f, p.y};
    tagCsvPosition_ = {p.x, slice, p.y};
    const scene::Ray ray = scene::screenRay(camera.camera(), x, y, viewWidth_, viewHeight_);
    selected_ = tags().pick(scene::raycastAll(*tagMark_, ray));
    ElementModel& e = screen_.elements;
    e.setDisplay(el::forestmodetagmarkbtnarea, !tagNameList_.empty());
    if (selected_) {
        logging::info("[FMLog]hitMark");
        const forest::ForestScanData* record = tags().record(*selected_);
        e.setText(el::forestmodetagmarkinput, record ? record->name : "");
    } else {
        e.setText(el::forestmodetagmarkinput, "");
    }
    e.setDisplay(el::forestmodetagmarkdeletebtn, selected_ != nullptr);
    panel_.open(selected_ != nullptr);
    parts_.panels.forestTagPanelShown = true;
    e.setDisplay(el::forestmodetagmarkpanel, true);
}

void ForestMode::confirmInput() {
    createAnnotation(screen_.elements.at(el::forestmodetagmarkinput).text);
}

void ForestMode::createAnnotation(const std::string& name) {
    logging::info(std::string("[FMLog]foundAnnotation = ") + (panel_.editing() ? "True" : "False") +
                  " , text : " + name);
    if (!panel_.shown()) return;
    // A name that would split or blank a record is refused and the panel stays open.
    if (const auto refusal = forest::refuseTagName(name)) {
        parts_.alerts.show(refusalText(*refusal), 3);
        return;
    }
    if (panel_.editing() && selected_) {
        tags().rename(*selected_, name);
    } else {
        const forest::ForestScanData data{forest::tagTimestamp(screen_.clock.localTime()), name,
                                          tagCsvPosition_};
        tags().create(data, tagMarkPosition_, 40.0f * camera.markerScale(), rotation_);
    }
    closeTagPanel();
    setMarkArmed(false);
}

void ForestMode::deleteSelectedAnnotation() {
    if (panel_.editing() && selected_) tags().remove(*selected_);
    closeTagPanel();
}

void ForestMode::cancelSelectedAnnotation() {
    selected_ = nullptr;
    panel_.cancel();
    parts_.panels.forestTagPanelShown = false;
    screen_.elements.setDisplay(el::forestmodetagmarkpanel, false);
}

void ForestMode::closeTagPanel() {
    selected_ = nullptr;
    panel_.close();
    parts_.panels.forestTagPanelShown = false;
    screen_.elements.setDisplay(el::forestmodetagmarkpanel, false);
}

// The tag file beside the run's records; written whole under a temporary name and renamed, so
// a full or unwritable storage leaves the previous file and the scanner is sent nothing.
void ForestMode::exportTags() {
    if (parts_.mobileCSVPath.empty()) {
        parts_.alerts.show(text::TagExportNoRun, 3);
        return;
    }
    const std::string path = parts_.appDataDir + parts_.mobileCSVPath + ".txt";
    const std::string folder = path.substr(0, path.rfind('/'));
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        logging::error("[FMErr] tag file folder " + folder + " : " + folderError.message());
        parts_.alerts.show(text::TagFileUnwritten, folderError.message(), 5);
        return;
    }
    if (auto failed = files::writeFileAtomically(path, forest::tagFileText(tags().records()))) {
        logging::error("[FMErr] WriteAnnotationsToFile " + path + " : " + *failed);
        parts_.alerts.show(text::TagFileUnwritten, *failed, 5);
        return;
    }
    lastTagFile = path;
    logging::info("[FMLog] tags written to " + path);
    parts_.alerts.show(text::TagFileWritten, path, 3);
    sendForestMark();
}

bool ForestMode::sendForestMark() {
    if (!parts_.link) return false;
    return parts_.link->commands().sendForestMarks(
        forest::tagPayload(locationPrefix(), tags().records()));
}

// ---- Tag lists

void ForestMode::initializeBtnPannel() {
    logging::info("[FMLog]InitializeBtnPannel tagNameList.Count = " +
                  std::to_string(tagNameList_.size()));
    screen_.elements.change(el::forestmodetagmarkbtnarea,
                            [this](Element& area) { area.items = tagNameList_; });
}

void ForestMode::resetCustomTagImportElement() {
    screen_.elements.change(el::customtagimportoptionhistorylist,
                            [this](Element& list) { list.items = history_.paths(); });
}

void ForestMode::filePicked(const std::optional<std::string>& path) {
    if (path) {
        logging::info("[UILog] customTag Picked file: " + *path);
    } else {
        logging::info("[UILog] customTag Operation cancelled");
    }
    importPath_ = path;
    screen_.elements.setText(el::customtagimportoptionpathinput, path.value_or(""));
}

void ForestMode::historyRow(int index) {
    const std::vector<std::string> paths = history_.paths();
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) return;
    filePicked(paths[static_cast<size_t>(index)]);
}

// A failed read (no file, unreadable, empty, not UTF-8, too big) keeps the list, the buttons,
// the stored settings and the history as they were, says why, and leaves the panel open.
void ForestMode::confirmImport() {
    ElementModel& e = screen_.elements;
    // A path typed into the panel's field counts as chosen (the desktop has no picker of the
    // phone's kind, and a path can be pasted).
    const std::string typed = e.at(el::customtagimportoptionpathinput).text;
    if (!typed.empty()) importPath_ = typed;
    if (!importPath_) {
        e.setDisplay(el::customtagimportoptionvisualelement, false);
        return;
    }
    const std::string path = *importPath_;
    const files::WholeFile file = files::readWholeFile(path, forest::MaxTagListBytes + 1);
    forest::TagListRead read;
    if (!file.exists) {
        read.error = "no such file";
    } else if (!file.error.empty()) {
        read.error = file.error;
    } else {
        read = forest::parseTagList(file.bytes);
    }
    if (!read.ok()) {
        logging::error("[UIErr] customTag ReadCSV " + path + " : " + read.error);
        parts_.alerts.show(text::TagListRefused, read.error, 5);
        return;
    }
    tagNameList_ = std::move(read.names);
    parts_.viewer.forest.tagList = tagNameList_;
    initializeBtnPannel();
    screen_.settings.setString("forestModeTagList", forest::stringListJson(tagNameList_));
    history_.push(path);
    parts_.viewer.forest.tagHistory = history_.paths();
    resetCustomTagImportElement();
    screen_.settings.setString("forestModeTagFileQueue", forest::stringListJson(history_.paths()));
    parts_.alerts.show(text::TagListImported, std::to_string(tagNameList_.size()), 3);
    // The next import starts from an empty choice; the history keeps this path.
    importPath_.reset();
    e.setText(el::customtagimportoptionpathinput, "");
    e.setDisplay(el::customtagimportoptionvisualelement, false);
}

// ---- Option panel

void ForestMode::openOptionPanel(bool open) {
    screen_.elements.setDisplay(el::viewerforestmodeoptionvisualelement, true);
    screen_.elements.setLeft(el::viewerforestmodeoptionvisualelement, open ? 0 : -30);
    screen_.elements.setDisplay(el::viewerforestmodeoptionbtn, !open);
    parts_.optionPanelShown = open;
}

void ForestMode::platRangeChanged() {
    const std::string textIn = screen_.elements.at(el::forestmodeoptionplatrangeinput).text;
    const std::optional<float> cm = settings::textToFloat(textIn);
    float centimetres = cm.value_or(0.0f);
    if (!cm || !(centimetres >= 1.0f)) {
        centimetres = 1.0f;
        screen_.elements.setText(el::forestmodeoptionplatrangeinput, "1");
    }
    parts_.viewer.forest.platRange = centimetres * 0.01f;
    if (parts_.link && on()) parts_.link->view().returnZPlatRange(parts_.viewer.forest.platRange);
}

// The custom height starts in the middle of the cloud's height range, once the cloud holds a
// point; before that (right after a clear) the range is the cleared extent's, not a height.
void ForestMode::customHeightToggled() {
    const bool custom = screen_.elements.at(el::forestmodeoptionplatcustomtoggle).checked;
    parts_.host.run.forestModeOptionPlatCustomToggle = custom;
    if (!custom || !parts_.link) return;
    const CloudExtent extent = parts_.link->streams().extent.get();
    if (!extent.getAxis) return;
    const float middle = (extent.maxAxisValue + extent.minAxisValue) / 2;
    parts_.viewer.forest.sliderLow = extent.minAxisValue;
    parts_.viewer.forest.sliderHigh = extent.maxAxisValue;
    screen_.elements.change(el::forestmodeoptionplatslider, [&](Element& s) {
        s.low = extent.minAxisValue;
        s.high = extent.maxAxisValue;
        s.value = middle;
    });
    parts_.link->view().returnZPlat(middle);
}

void ForestMode::heightSliderChanged() {
    if (!parts_.host.run.forestModeOptionPlatCustomToggle || !on() || !parts_.link) return;
    parts_.link->view().returnZPlat(screen_.elements.at(el::forestmodeoptionplatslider).value);
}

void ForestMode::rotationChanged() {
    if (parts_.viewer.followDevice) return;
    rotation_ = screen_.elements.at(el::viewerforestmodeoptionrotaionslider).value;
    camera.setHeading(rotation_);
    tags().setMarkerYaw(rotation_);
}

}  // namespace tervalo::ui
