#include "platform/render/point_cloud_item.hpp"

#include <QOpenGLFramebufferObject>
#include <QQuickOpenGLUtils>

#include "platform/render/scene_renderer.hpp"
#include "scene/change_stamp.hpp"

namespace tervalo::render {
namespace {

// Lives on the render thread; Qt Quick creates it with the GL context current and deletes it
// on the same thread.
class PointCloudFboRenderer : public QQuickFramebufferObject::Renderer {
public:
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        return new QOpenGLFramebufferObject(size, format);  // owned by Qt Quick
    }

    // The main thread is blocked here, so the scene can be read.
    void synchronize(QQuickFramebufferObject* item) override {
        const auto* view = static_cast<PointCloudItem*>(item);
        if (view->sceneRoot() != nullptr && view->camera() != nullptr) {
            renderer_.synchronize(*view->sceneRoot(), *view->camera(), view->postProcess());
        } else {
            renderer_.synchronize(empty_, scene::Camera{});
        }
    }

    void render() override {
        renderer_.render(framebufferObject()->size());
        // Qt Quick relies on the GL state it set itself.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    SceneRenderer renderer_;
    scene::Node empty_{"empty"};
};

}  // namespace

PointCloudItem::PointCloudItem(QQuickItem* parent) : QQuickFramebufferObject(parent) {
    // GL framebuffers start at the bottom row, Qt Quick textures at the top.
    setMirrorVertically(true);
}

void PointCloudItem::setScene(scene::Node* root, scene::Camera* camera) {
    root_ = root;
    camera_ = camera;
    lastStamp_ = stamp();
    update();
}

void PointCloudItem::setEdl(display::Edl::EdlCamera* edl) {
    edl_ = edl;
    lastStamp_ = stamp();
    update();
}

uint64_t PointCloudItem::stamp() {
    postProcess_ = edl_ ? edl_->postProcess() : std::nullopt;
    scene::ChangeStamp stamp;
    if (root_ && camera_) stamp.add(*root_).add(*camera_);
    stamp.add(uint64_t{postProcess_.has_value()});
    if (postProcess_) stamp.add(*postProcess_);
    return stamp.value();
}

bool PointCloudItem::updateIfChanged() {
    const uint64_t now = stamp();
    if (now == lastStamp_) return false;
    lastStamp_ = now;
    update();
    return true;
}

QQuickFramebufferObject::Renderer* PointCloudItem::createRenderer() const {
    return new PointCloudFboRenderer;  // owned and deleted by Qt Quick
}

}  // namespace tervalo::render
