#pragma once

#include <QOpenGLExtraFunctions>
#include <QSize>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/render/gl_objects.hpp"

namespace tervalo::render {

class ShaderRegistry;

// The text labels of the scene: each drawn as a screen-aligned picture of its text centred just
// above its node's origin, the same size on screen at every zoom and over everything else, so
// that a tree's name stays legible however far the map is zoomed out. The font carries Chinese
// glyphs. A text's picture is made once and kept while some label shows it.
class LabelPass {
public:
    struct Label {
        glm::vec3 world;
        std::string text;
        glm::vec4 colour;
        float pixelHeight;
    };

    // Synchronize: the labels of this frame.
    void clear() { labels_.clear(); }
    void add(Label label) { labels_.push_back(std::move(label)); }
    size_t size() const { return labels_.size(); }

    // Render thread, GL context current. Returns the number of labels drawn.
    size_t draw(QOpenGLExtraFunctions* gl, ShaderRegistry& shaders, const glm::mat4& viewProjection,
                QSize viewport);

private:
    struct Picture {
        GlTexture texture;
        QSize size;
        uint64_t usedIn = 0;
    };
    Picture& picture(QOpenGLExtraFunctions* gl, const Label& label);

    std::vector<Label> labels_;
    std::map<std::string, Picture> pictures_;
    GlBuffer corners_;
    GlVertexArray vertexArray_;
    uint64_t drawCount_ = 0;
};

}  // namespace tervalo::render
