/*
 * Mirrors the list changes sent to the scanner: a method checks the run and any index, sends the
 * command, and edits the list only if the send succeeded. An add or remove starts a timed lock,
 * which add alone waits for. Positions shift with removes and moves, while labels stay with their
 * points.
 */
#include "survey/control_point_list.hpp"

#include <utility>

namespace tervalo::survey {

ControlPointList::Outcome ControlPointList::add(bool running, int64_t nowMs, int64_t unixMs,
                                                const std::array<float, 3>& position) {
    if (!running) return Outcome::NotRunning;
    // An expired lock is dropped here, so add needs no outside call to work again.
    releaseLock(nowMs);
    if (CPointList_Updated) return Outcome::Locked;
    if (!commands_.add()) return Outcome::SendFailed;
    CPointList_Updated = true;
    CPointAddTime = nowMs;
    // The counter does not step back on a remove: when 2 is removed from 1, 2, 3, the next label
    // is 4.
    ++controlPointLabelIndex;
    controlPoint_items.push_back(
        {std::to_string(unixMs), position, std::to_string(controlPointLabelIndex)});
    return Outcome::Done;
}

ControlPointList::Outcome ControlPointList::remove(bool running, int64_t nowMs, int index) {
    if (!running) return Outcome::NotRunning;
    if (index < 0 || static_cast<size_t>(index) >= controlPoint_items.size()) {
        return Outcome::OutOfRange;
    }
    if (!commands_.remove(index)) return Outcome::SendFailed;
    CPointList_Updated = true;
    CPointAddTime = nowMs;
    controlPoint_items.erase(controlPoint_items.begin() + index);
    return Outcome::Done;
}

ControlPointList::Outcome ControlPointList::move(bool running, int from, int to) {
    if (!running) return Outcome::NotRunning;
    const int size = static_cast<int>(controlPoint_items.size());
    if (from < 0 || from >= size || to < 0 || to >= size) return Outcome::OutOfRange;
    if (from == to) return Outcome::Done;
    if (!commands_.move(from, to)) return Outcome::SendFailed;
    controlPointStruct moved = std::move(controlPoint_items[from]);
    // Erasing first makes `to` the final position: moving 0 to 2 in A B C D leaves B C D, then B C
    // A D.
    controlPoint_items.erase(controlPoint_items.begin() + from);
    controlPoint_items.insert(controlPoint_items.begin() + to, std::move(moved));
    return Outcome::Done;
}

bool ControlPointList::releaseLock(int64_t nowMs) {
    // The limit itself still counts as locked: a lock set at 1000 holds at 6000 and opens at 6001.
    if (!CPointList_Updated || nowMs - CPointAddTime <= LockMs) return false;
    CPointList_Updated = false;
    return true;
}

void ControlPointList::reset() {
    controlPoint_items.clear();
    controlPointLabelIndex = 0;
}

}  // namespace tervalo::survey
