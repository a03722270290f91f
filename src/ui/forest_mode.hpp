#pragma once

#include <functional>
#include <optional>
#include <string>

#include "forest/forest_camera.hpp"
#include "forest/tag_list.hpp"
#include "forest/tag_panel.hpp"
#include "forest/tag_records.hpp"
#include "link/link_host.hpp"
#include "scene/node.hpp"
#include "ui/alert_box.hpp"
#include "ui/navigation.hpp"
#include "ui/screen_context.hpp"
#include "ui/viewer_cameras.hpp"
#include "ui/viewer_settings.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// Forest mode: the display tab's toggle between the live cameras and the top-down map, the
// option panel (slice thickness and height, rotation, zoom stick), the tree tags (mark button,
// naming panel with quick tags, markers, the tag file and what the scanner is sent), and the
// import of tag lists with their history.
class ForestMode {
public:
    struct Parts {
        link::LinkHost& host;
        link::PointCloudRenderer* const& link;
        ViewerCameras* const& cameras;
        AlertBox& alerts;
        ViewerSettings& viewer;
        PanelHooks& panels;
        bool& optionPanelShown;  // the navigation's flag: a tap outside closes the panel
        const std::string& appDataDir;
        const std::string& mobileCSVPath;  // "/CSV/" + the run's name; empty before a run
    };
    ForestMode(const ScreenContext& screen, Parts parts);

    void addHandlers();
    // Start-up: the stored tag list into the quick-tag buttons, the history into its rows.
    void startUp();
    // The scene's tag node (circles and markers) and the forest arrow; until then the part keeps
    // its own detached node, so the controller runs without a scene.
    void attachScene(scene::Node& tagMark, scene::Node* arrow);

    // The display tab's toggle.
    void toggle(bool on);
    bool on() const { return parts_.host.run.viewerSidebarDisplayForestModeToggle; }
    // A new run (not a resumption) begins with no tags; a stop sends this run's tags when
    // forest mode was on during it or is on now.
    void runStarted();
    void runStopped();
    // The live cloud was cleared: the tags go, the circles stay.
    void liveViewCleared();
    // Every frame: the zoom stick, the arrow, follow mode, a press waiting for the mark.
    void update();
    // A press or release, in fractions of the window from its bottom left.
    void pointerEvent(const PointerEvent& event);
    // The window's size in pixels, for turning a tap into a map point.
    void setViewSize(float width, float height);

    // The naming panel: confirm the typed text, a quick tag, delete the edited tag, cancel.
    void confirmInput();
    void createAnnotation(const std::string& text);
    void deleteSelectedAnnotation();
    void cancelSelectedAnnotation();
    // The export button: writes the tag file, then sends the tags.
    void exportTags();
    // Sends the location prefix and every tag as "CSV/n/payload"; whether it was sent.
    bool sendForestMark();
    // The import panel: a picked file (none: cancelled), a history row, confirm.
    void filePicked(const std::optional<std::string>& path);
    void historyRow(int index);
    void confirmImport();

    // The phone's location prefix of the payload; empty while no location has been read.
    std::function<std::string()> locationPrefix = [] { return std::string(); };
    // The platform's file picker: asks for one file and calls back with its path or none.
    std::function<void()> pickFile;
    // Opening the import panel closes the side bar it was opened from.
    std::function<void()> closeSideBar;

    forest::ForestCamera camera;
    forest::TagMarks& tags() { return *marks_; }
    const forest::TagPanel& panel() const { return panel_; }
    const std::vector<std::string>& tagNames() const { return tagNameList_; }
    std::vector<std::string> history() const { return history_.paths(); }
    bool markArmed() const { return markArmed_; }
    bool forestToggleWhenMapping = false;
    // The path the tag file was last written to, for front ends without a screen.
    std::string lastTagFile;

private:
    void initializeBtnPannel();
    void resetCustomTagImportElement();
    void markPointSelect(float x, float y);
    void setMarkArmed(bool armed);
    void showTagNodes(bool shown);
    void platRangeChanged();
    void customHeightToggled();
    void heightSliderChanged();
    void rotationChanged();
    void closeTagPanel();
    void openOptionPanel(bool open);

    const ScreenContext screen_;
    Parts parts_;
    scene::Node ownTagMark_{"tagMark"};
    scene::Node* tagMark_ = &ownTagMark_;
    scene::Node* arrow_ = nullptr;
    std::optional<forest::TagMarks> marks_;
    forest::TagPanel panel_;
    scene::Node* selected_ = nullptr;
    std::vector<std::string> tagNameList_;
    forest::TagHistory history_;
    std::optional<std::string> importPath_;
    bool markArmed_ = false;
    bool pressWaiting_ = false;
    float pressX_ = 0, pressY_ = 0;
    float viewWidth_ = 1280, viewHeight_ = 720;
    glm::vec3 tagMarkPosition_{0.0f};
    glm::vec3 tagCsvPosition_{0.0f};
    float rotation_ = 0;
};

}  // namespace tervalo::ui
