#pragma once

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <utility>

namespace tervalo::render {

// Move-only owner of one OpenGL object name. Created, used and destroyed on the render thread
// with the owning context current; if no context is current at destruction (the context is
// already gone, taking its objects with it) the name is simply forgotten.
template <typename Traits>
class GlObject {
public:
    GlObject() = default;
    // Takes over the name; the function table is only borrowed and must stay valid until the name
    // is released.
    GlObject(QOpenGLExtraFunctions* gl, GLuint id) : gl_(gl), id_(id) {}
    ~GlObject() { reset(); }

    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    // The source keeps id 0, so its destructor deletes nothing.
    GlObject(GlObject&& other) noexcept : gl_(other.gl_), id_(std::exchange(other.id_, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept {
        // Without this check a self-move would delete the object it is meant to keep.
        if (this != &other) {
            reset();
            gl_ = other.gl_;
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }

    GLuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

    // The id is zeroed whether or not the delete ran, so a second reset() does nothing. The
    // current context has to be the owning one or share objects with it, since names mean nothing
    // elsewhere.
    void reset() {
        if (id_ != 0 && QOpenGLContext::currentContext() != nullptr) Traits::destroy(gl_, id_);
        id_ = 0;
    }

private:
    QOpenGLExtraFunctions* gl_ = nullptr;
    GLuint id_ = 0;
};

// Each holder's deletion, and for those made by glGen*, their creation.
struct BufferTraits {
    static void create(QOpenGLExtraFunctions* gl, GLuint* id) { gl->glGenBuffers(1, id); }
    static void destroy(QOpenGLExtraFunctions* gl, GLuint id) { gl->glDeleteBuffers(1, &id); }
};
struct VertexArrayTraits {
    static void create(QOpenGLExtraFunctions* gl, GLuint* id) { gl->glGenVertexArrays(1, id); }
    static void destroy(QOpenGLExtraFunctions* gl, GLuint id) { gl->glDeleteVertexArrays(1, &id); }
};
struct ShaderTraits {
    static void destroy(QOpenGLExtraFunctions* gl, GLuint id) { gl->glDeleteShader(id); }
};
struct ProgramTraits {
    static void destroy(QOpenGLExtraFunctions* gl, GLuint id) { gl->glDeleteProgram(id); }
};
struct TextureTraits {
    static void create(QOpenGLExtraFunctions* gl, GLuint* id) { gl->glGenTextures(1, id); }
    static void destroy(QOpenGLExtraFunctions* gl, GLuint id) { gl->glDeleteTextures(1, &id); }
};
struct FramebufferTraits {
    static void create(QOpenGLExtraFunctions* gl, GLuint* id) { gl->glGenFramebuffers(1, id); }
    static void destroy(QOpenGLExtraFunctions* gl, GLuint id) { gl->glDeleteFramebuffers(1, &id); }
};

using GlBuffer = GlObject<BufferTraits>;
using GlVertexArray = GlObject<VertexArrayTraits>;
using GlShader = GlObject<ShaderTraits>;
using GlProgram = GlObject<ProgramTraits>;
using GlTexture = GlObject<TextureTraits>;
using GlFramebuffer = GlObject<FramebufferTraits>;

// A new object of one of the kinds glGen* makes.
template <typename Traits>
GlObject<Traits> makeGlObject(QOpenGLExtraFunctions* gl) {
    GLuint id = 0;
    Traits::create(gl, &id);
    return GlObject<Traits>(gl, id);
}

inline GlBuffer makeBuffer(QOpenGLExtraFunctions* gl) { return makeGlObject<BufferTraits>(gl); }
inline GlVertexArray makeVertexArray(QOpenGLExtraFunctions* gl) {
    return makeGlObject<VertexArrayTraits>(gl);
}
inline GlTexture makeTexture(QOpenGLExtraFunctions* gl) { return makeGlObject<TextureTraits>(gl); }
inline GlFramebuffer makeFramebuffer(QOpenGLExtraFunctions* gl) {
    return makeGlObject<FramebufferTraits>(gl);
}

}  // namespace tervalo::render
