/*
 * Runs the bar in which the user sets, deletes, reorders and revisits control points during a run.
 * Button and list events reach the methods here, which pass each change to list_; list_ sends the
 * scanner commands through the functions given to it in the constructor and answers with an
 * outcome. Markers and alerts for an add or delete follow only when that outcome is Done. Rows are
 * always redrawn from list_, joined with the times in timeOf_, so the two are emptied together.
 * The supervise method has to be called repeatedly, as it releases the list's lock.
 */
#include "ui/control_point_bar.hpp"

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/navigation.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {
using Outcome = survey::ControlPointList::Outcome;
using Group = ViewerCameras::MarkerGroup;

// The live controls the open bar covers.
constexpr const char* Covered[] = {el::viewerrendermodebtn,
                                   el::viewercameramodebtn,
                                   el::viewershowcontrolpointbtn,
                                   el::playBag,
                                   el::cleanPoint,
                                   el::cameraReset,
                                   el::viewerhistorypathbtn,
                                   el::viewerfollowdevicebtn,
                                   el::datadisplay,
                                   el::viewerdatavisualelement};
}  // namespace

// Each function tests the link when it is called and returns false without one, so a missing link
// reads as a command that was not sent. They capture this, so the bar must not be moved or copied.
ControlPointBar::ControlPointBar(const ScreenContext& screen, Parts parts)
    : screen_(screen),
      parts_(parts),
      list_({[this] { return parts_.link && parts_.link->commands().addControlPoint(); },
             [this](int i) { return parts_.link && parts_.link->commands().deleteControlPoint(i); },
             [this](int from, int to) {
                 return parts_.link && parts_.link->commands().moveControlPoint(from, to);
             }}) {}

void ControlPointBar::addHandlers() {
    ElementModel& e = screen_.elements;
    e.on(el::viewershowcontrolpointbtn, ElementEvent::Click, [this] { openBar(); });
    e.on(el::viewersetcontrolpointbtn, ElementEvent::Click, [this] { add(); });
    e.on(el::viewercontrolpointlistviewreorderablebtn, ElementEvent::Click,
         [this] { toggleReorder(); });
    // List events carry no arguments: the handlers read the row, or the two ends of a move, from
    // the element, which must be filled in before the event fires.
    e.on(el::viewercontrolpointlistview, ElementEvent::ItemClick,
         [this] { goTo(screen_.elements.at(el::viewercontrolpointlistview).activeItem); });
    e.on(el::viewercontrolpointlistview, ElementEvent::ItemAction,
         [this] { remove(screen_.elements.at(el::viewercontrolpointlistview).activeItem); });
    e.on(el::viewercontrolpointlistview, ElementEvent::ItemMoved, [this] {
        const Element& list = screen_.elements.at(el::viewercontrolpointlistview);
        moved(list.movedFrom, list.movedTo);
    });
    e.setDisplay(el::viewercontrolpointlistviewreorderableselect, false);
    // Lets the navigation end reordering without knowing this class.
    parts_.navigation.panels.stopControlPointReorder = [this] { stopReorder(); };
}

bool ControlPointBar::running() const { return parts_.host.run.isPlaying; }

void ControlPointBar::openBar() {
    Navigation& nav = parts_.navigation;
    // A second tap while the bar is open changes nothing. The flag lives in the navigation, not
    // here.
    if (nav.viewerSetControlPointBarShowBool) return;
    ElementModel& e = screen_.elements;
    e.setLeft(el::viewercontrolpointbar, 0);
    e.setTop(el::viewertopbar, -20);
    e.setTop(el::viewerpointsizescroller, -100);
    e.setDisplay(el::viewerpointsizevisualelement, false);
    for (const char* name : Covered) e.setDisplay(name, false);
    if (nav.subCameraDuringRun()) {
        // Noted only when the bar really hides the photo button, so the flag tells this case from
        // a button that was not in use.
        nav.photoButtonTakenAway = true;
        e.setDisplay(el::setcontrolpoint, false);
    }
    nav.viewerSetControlPointBarShowBool = true;
}

// Sets a point at the camera's current position. The refusal is shown here and also returned, so a
// caller need not report it again.
Outcome ControlPointBar::add() {
    // Without a link the pose is a default one.
    const LivePose pose = parts_.link ? parts_.link->streams().livePose.get() : LivePose{};
    // The steady time must come from the same clock that supervise passes to releaseLock; the Unix
    // time is handed over separately.
    const Outcome outcome = list_.add(running(), screen_.clock.steadyMs(), screen_.clock.unixMs(),
                                      {pose.camPos_x, pose.camPos_y, pose.camPos_z});
    if (outcome != Outcome::Done) {
        refused(outcome, "add");
        return outcome;
    }
    const survey::controlPointStruct& point = list_.items().back();
    // Keyed by the point's DT rather than its row, so the time follows the point through moves and
    // deletions. It has to be stored before refreshList reads it.
    timeOf_[point.DT] = formatLocalTime(screen_.clock.localTime(), "HH:mm:ss");
    parts_.alerts.show(SettingControlPoint, 5);
    parts_.cameras->placeMarker(Group::ControlPoints, "sphereView",
                                survey::ControlPointList::markerName(point), point.V3,
                                {0, 0, 0, 1});
    refreshList();
    return outcome;
}

void ControlPointBar::remove(int index) {
    if (!running()) return;
    logging::info("Delete Current Index =" + std::to_string(index));
    const bool known = index >= 0 && static_cast<size_t>(index) < list_.items().size();
    // The marker's name is taken before the removal, because afterwards the index means another
    // point or none. A bad index gives an empty name and is left for list_ to refuse.
    const std::string marker =
        known ? survey::ControlPointList::markerName(list_.items()[index]) : std::string();
    const Outcome outcome = list_.remove(running(), screen_.clock.steadyMs(), index);
    if (outcome != Outcome::Done) return refused(outcome, "delete");
    parts_.cameras->removeMarker(Group::ControlPoints, marker);
    parts_.alerts.show(DeletingControlPoint, 5);
    refreshList();
}

// Unlike remove and moved, this also works when no run is playing, since it only moves the
// viewer's camera. The range test catches an index with no row behind it.
void ControlPointBar::goTo(int index) {
    if (index < 0 || static_cast<size_t>(index) >= list_.items().size()) return;
    logging::info("pointer to ctlpts");
    parts_.cameras->setCameraPosition(list_.items()[index].V3);
}

void ControlPointBar::moved(int from, int to) {
    if (!running()) return refreshList();  // the rows go back where they were
    logging::info("[UILOg] CP Index " + std::to_string(from) + " to " + std::to_string(to));
    const Outcome outcome = list_.move(running(), from, to);
    if (outcome != Outcome::Done) refused(outcome, "move");
    // One move ends reorder mode, whether it was accepted or not. The refresh then shows list_'s
    // order, which undoes the dragged row after a refusal.
    stopReorder();
    refreshList();
}

void ControlPointBar::toggleReorder() {
    if (!running()) return;
    // The flag, the list's reorderable property and the select element must change together;
    // stopReorder sets the same three back.
    controlPointListViewReorderableBool = !controlPointListViewReorderableBool;
    screen_.elements.change(el::viewercontrolpointlistview, [&](Element& e) {
        e.reorderable = controlPointListViewReorderableBool;
    });
    screen_.elements.setDisplay(el::viewercontrolpointlistviewreorderableselect,
                                controlPointListViewReorderableBool);
}

void ControlPointBar::stopReorder() {
    // Makes repeated calls harmless, as both a finished move and the navigation may call this.
    if (!controlPointListViewReorderableBool) return;
    controlPointListViewReorderableBool = false;
    screen_.elements.change(el::viewercontrolpointlistview,
                            [](Element& e) { e.reorderable = false; });
    screen_.elements.setDisplay(el::viewercontrolpointlistviewreorderableselect, false);
}

void ControlPointBar::supervise() {
    // Once the lock is released the alert goes at once, even if its 5 seconds are not over.
    if (list_.releaseLock(screen_.clock.steadyMs())) parts_.alerts.hideAfter(0);
}

void ControlPointBar::runStarted() {
    list_.reset();
    timeOf_.clear();
    refreshList();
}

void ControlPointBar::liveViewCleared() {
    // Clearing the view during a run must not drop the run's points, so nothing happens until it
    // has stopped.
    if (running()) return;
    list_.reset();
    timeOf_.clear();
    parts_.cameras->clearMarkers(Group::ControlPoints);
    refreshList();
}

// Row i shows point i's number and the time it was set.
void ControlPointBar::refreshList() {
    // Rows are rebuilt from scratch in list order, so row numbers match the indexes that remove,
    // goTo and moved receive. Label "2" set at 14:05:09 gives "2    14:05:09".
    std::vector<std::string> rows;
    for (const survey::controlPointStruct& p : list_.items()) {
        rows.push_back(p.label + "    " + timeOf_[p.DT]);
    }
    screen_.elements.change(el::viewercontrolpointlistview,
                            [&](Element& e) { e.items = std::move(rows); });
}

// The user learns why nothing changed; a command that did not go out is an error.
void ControlPointBar::refused(Outcome outcome, const char* what) {
    switch (outcome) {
        case Outcome::SendFailed:
            logging::error(std::string("[UIErr] control point ") + what +
                           " not sent; the list is unchanged");
            parts_.alerts.show(ControlPointNotSent, 3);
            break;
        case Outcome::OutOfRange:
            // A row that is no longer there (a stale tap): nothing is sent, nothing changes.
            logging::error(std::string(what) + " error: no control point at that index");
            break;
        // Locked and NotRunning pass without a log line or an alert. Done changes nothing here,
        // and the callers do not send it.
        case Outcome::Locked:
        case Outcome::NotRunning:
        case Outcome::Done:
            break;
    }
}

}  // namespace tervalo::ui
