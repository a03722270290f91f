#pragma once

#include <string>
#include <vector>

namespace tervalo::sim {

// The scanner's control-point list: "ACP" appends a point, "DCP/i" removes the point at
// 0-based position i, "CPIC/a/b" moves the point at a to position b. Points are numbered in
// the order they were added (1, 2, …), so a test can compare the list with the app's labels.
class ControlPoints {
public:
    void add() { points_.push_back(++added_); }
    // False (and the list unchanged) for an index that names no point.
    bool remove(int index);
    bool move(int from, int to);
    // A new run starts its own list.
    void clear() {
        points_.clear();
        added_ = 0;
    }

    const std::vector<int>& points() const { return points_; }
    // "1 3 2", or "empty".
    std::string text() const;

private:
    std::vector<int> points_;
    int added_ = 0;
};

}  // namespace tervalo::sim
