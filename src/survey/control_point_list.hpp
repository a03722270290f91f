#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tervalo::survey {

// One control point as the phone keeps it: its identity (Unix milliseconds at the add, as
// decimal digits), the device's scene position then, and the number shown in the list.
struct controlPointStruct {
    std::string DT;
    std::array<float, 3> V3{};
    std::string label;
};

// The phone's copy of the scanner's control-point list. The scanner names points by their
// 0-based position, so the two lists must stay in the same order: every change is applied here
// only once its command went out, and an index that names no point changes nothing.
class ControlPointList {
public:
    // The commands "ACP", "DCP/i" and "CPIC/src/dst"; each returns whether it was sent.
    struct Commands {
        std::function<bool()> add;
        std::function<bool(int index)> remove;
        std::function<bool(int from, int to)> move;
    };

    enum class Outcome {
        Done,
        NotRunning,  // outside a mapping run
        Locked,      // an add or delete was sent less than LockMs ago
        OutOfRange,  // the index names no point
        SendFailed,  // the command did not go out; the list is as it was
    };

    static constexpr int64_t LockMs = 5000;

    explicit ControlPointList(Commands commands) : commands_(std::move(commands)) {}

    // Adds a point at `position`: steady `nowMs` starts the lock, `unixMs` is its identity.
    Outcome add(bool running, int64_t nowMs, int64_t unixMs, const std::array<float, 3>& position);
    // Removes point `index` (the position before removal); the other labels stay.
    Outcome remove(bool running, int64_t nowMs, int index);
    // Moves point `from` to position `to`, as a drag in the list does.
    Outcome move(bool running, int from, int to);
    // Releases the add lock once LockMs have passed; true when it was released by this call.
    bool releaseLock(int64_t nowMs);
    // Empties the list and restarts the numbering (a new run, or the live view cleared).
    void reset();

    const std::vector<controlPointStruct>& items() const { return controlPoint_items; }
    int labelIndex() const { return controlPointLabelIndex; }
    bool locked() const { return CPointList_Updated; }
    // The marker name of a point: "CP-" + its identity.
    static std::string markerName(const controlPointStruct& point) { return "CP-" + point.DT; }

private:
    Commands commands_;
    std::vector<controlPointStruct> controlPoint_items;
    int controlPointLabelIndex = 0;
    bool CPointList_Updated = false;
    int64_t CPointAddTime = 0;
};

}  // namespace tervalo::survey
