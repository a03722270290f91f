#pragma once

#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/gl_objects.hpp"

namespace tervalo::render {

// A vertex buffer with spare capacity and its own vertex array, fed by a growing source (a point
// mesh, a line strip). stage() runs in synchronize() and copies out only what the GPU lacks: a
// source that keeps its content id but grows has its tail staged; a new source, a changed content
// id or a shorter source is staged whole. upload() runs on the render thread: a tail is appended
// with glBufferSubData; when the buffer is full it is replaced by one twice as large, filled from
// the old one on the GPU (glCopyBufferSubData), so what the GPU has is never sent again.
template <class Vertex>
class GrowingVertexBuffer {
public:
    // What one upload() did.
    struct Upload {
        size_t vertices = 0;      // sent to the GPU
        bool grownOnGpu = false;  // the buffer was enlarged by a GPU-side copy
    };

    // Marks the buffer as reached by synchronize number `sync`; returns false when it was
    // already (a source that several nodes show is staged once).
    bool markSeen(uint64_t sync) {
        if (seenInSync_ == sync) return false;
        seenInSync_ = sync;
        return true;
    }
    bool seenIn(uint64_t sync) const { return seenInSync_ == sync; }

    // Stages what the GPU lacks of a source of `size` vertices: append(staged, from) appends the
    // source's vertices from `from` on. Tails staged by several syncs before one render
    // accumulate. Returns the vertices staged.
    template <class Append>
    size_t stage(uint64_t contentId, size_t size, Append&& append) {
        const bool whole = !known_ || contentId_ != contentId || size < synced_;
        if (whole) {
            known_ = true;
            contentId_ = contentId;
            replace_ = true;
            staged_.clear();
        } else if (size == synced_) {
            return 0;
        }
        const size_t from = whole ? 0 : synced_;
        append(staged_, from);
        synced_ = size;
        return size - from;
    }

    // Sends what stage() collected. A new buffer is never smaller than `minCapacity` vertices,
    // so that a source fed a few vertices per frame does not reallocate on every one of its
    // first frames; describe(buffer) points the bound vertex array's attributes at a new one.
    template <class Describe>
    Upload upload(QOpenGLExtraFunctions* gl, size_t minCapacity, Describe&& describe) {
        Upload done;
        if (!replace_ && staged_.empty()) return done;
        const size_t incoming = staged_.size();
        if (replace_) {
            count_ = 0;
            if (incoming == 0) {
                vertexArray_.reset();
                buffer_.reset();
                capacity_ = 0;
            } else if (!buffer_ || incoming > capacity_ || incoming < capacity_ / 4) {
                // Reuse the buffer when the new content fits without wasting most of it.
                allocate(gl, std::max(incoming, minCapacity), describe);
            }
        } else if (count_ + incoming > capacity_) {
            done.grownOnGpu =
                grow(gl, std::max({capacity_ * 2, count_ + incoming, minCapacity}), describe);
        }
        if (incoming > 0) {
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
            gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(count_ * sizeof(Vertex)),
                                static_cast<GLsizeiptr>(incoming * sizeof(Vertex)), staged_.data());
        }
        count_ += incoming;
        replace_ = false;
        done.vertices = incoming;
        if (staged_.capacity() > KeptStagingCapacity) {
            std::vector<Vertex>().swap(staged_);
        } else {
            staged_.clear();
        }
        return done;
    }

    size_t count() const { return count_; }
    GLuint vertexArray() const { return vertexArray_.id(); }

private:
    // A staging vector larger than this is released after its upload instead of being kept for
    // the next frame's tail.
    static constexpr size_t KeptStagingCapacity = size_t{1} << 16;

    template <class Describe>
    void attach(QOpenGLExtraFunctions* gl, GlBuffer buffer, Describe& describe) {
        if (!vertexArray_) vertexArray_ = makeVertexArray(gl);
        gl->glBindVertexArray(vertexArray_.id());
        describe(buffer);
        gl->glBindVertexArray(0);
        buffer_ = std::move(buffer);  // frees the old buffer
    }

    template <class Describe>
    void allocate(QOpenGLExtraFunctions* gl, size_t capacity, Describe& describe) {
        GlBuffer buffer = makeBuffer(gl);
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(Vertex)),
                         nullptr, GL_DYNAMIC_DRAW);
        attach(gl, std::move(buffer), describe);
        capacity_ = capacity;
    }

    // Returns whether the old content was copied into the new buffer on the GPU.
    template <class Describe>
    bool grow(QOpenGLExtraFunctions* gl, size_t capacity, Describe& describe) {
        if (!buffer_ || count_ == 0) {
            allocate(gl, capacity, describe);
            return false;
        }
        GlBuffer buffer = makeBuffer(gl);
        gl->glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.id());
        gl->glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(Vertex)),
                         nullptr, GL_DYNAMIC_DRAW);
        gl->glBindBuffer(GL_COPY_READ_BUFFER, buffer_.id());
        gl->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                                static_cast<GLsizeiptr>(count_ * sizeof(Vertex)));
        gl->glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        attach(gl, std::move(buffer), describe);
        capacity_ = capacity;
        return true;
    }

    uint64_t contentId_ = 0;
    bool known_ = false;    // staged at least once
    size_t synced_ = 0;     // source vertices already staged or on the GPU
    bool replace_ = false;  // staged_ holds the whole content, not a tail
    std::vector<Vertex> staged_;
    uint64_t seenInSync_ = 0;

    GlBuffer buffer_;
    GlVertexArray vertexArray_;
    size_t capacity_ = 0;  // vertices the buffer can hold
    size_t count_ = 0;     // vertices in the buffer
};

}  // namespace tervalo::render
