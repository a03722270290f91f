#include "control_points.hpp"

namespace tervalo::sim {

bool ControlPoints::remove(int index) {
    if (index < 0 || static_cast<size_t>(index) >= points_.size()) return false;
    points_.erase(points_.begin() + index);
    return true;
}

bool ControlPoints::move(int from, int to) {
    const int size = static_cast<int>(points_.size());
    if (from < 0 || from >= size || to < 0 || to >= size) return false;
    const int point = points_[from];
    points_.erase(points_.begin() + from);
    points_.insert(points_.begin() + to, point);
    return true;
}

std::string ControlPoints::text() const {
    if (points_.empty()) return "empty";
    std::string out;
    for (const int p : points_) {
        if (!out.empty()) out.push_back(' ');
        out.append(std::to_string(p));
    }
    return out;
}

}  // namespace tervalo::sim
