#pragma once

#include <vector>

#include "camera/crop_polygon.hpp"
#include "files/crop_stack.hpp"

namespace tervalo::ui {

// The crop stack's drawn polygon as the crop camera draws on it.
class CropStackPolygon final : public camera::CropPolygon {
public:
    explicit CropStackPolygon(files::CropStack& stack) : stack_(stack) {}
    const std::vector<CropVertex>& polygonVertices() const override {
        return stack_.polygonVertices();
    }
    void ContinueDrawingPolygon(float worldX, float worldZ) override {
        stack_.ContinueDrawingPolygon(worldX, worldZ);
    }

private:
    files::CropStack& stack_;
};

}  // namespace tervalo::ui
