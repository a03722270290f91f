#pragma once

#include <map>
#include <string>

#include "link/link_host.hpp"
#include "survey/control_point_list.hpp"
#include "ui/alert_box.hpp"
#include "ui/screen_context.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

class Navigation;

// The live viewer's control-point bar: Set Point, the list of the run's control points with
// their markers, go-to on a row, delete on a row's button, and drag reordering. The list is
// the scanner's in the phone's hands: a change is made only once its command went out.
class ControlPointBar {
public:
    struct Parts {
        link::LinkHost& host;
        link::PointCloudRenderer* const& link;
        ViewerCameras* const& cameras;
        AlertBox& alerts;
        Navigation& navigation;
    };
    ControlPointBar(const ScreenContext& screen, Parts parts);

    void addHandlers();
    // Every frame: the add lock's release.
    void supervise();
    // A run starts: the list and its numbering begin again. The scanner starts its own list.
    void runStarted();
    // The live view was cleared: outside a run the list, its numbering and the markers go.
    void liveViewCleared();
    // Reorder mode off (the bar closed, or a row moved).
    void stopReorder();

    // Set Point; what became of it.
    survey::ControlPointList::Outcome add();
    void remove(int index);
    void goTo(int index);
    void moved(int from, int to);
    void toggleReorder();

    const survey::ControlPointList& list() const { return list_; }
    bool controlPointListViewReorderableBool = false;

private:
    void openBar();
    void refreshList();
    bool running() const;
    void refused(survey::ControlPointList::Outcome outcome, const char* what);

    const ScreenContext screen_;
    Parts parts_;
    survey::ControlPointList list_;
    std::map<std::string, std::string> timeOf_;  // the local time each point was set, by DT
};

}  // namespace tervalo::ui
