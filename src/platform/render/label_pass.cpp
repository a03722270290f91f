/*
 * Paints each label's text into a texture on the CPU and draws it as a blended quad placed by the
 * label's projected position. The labels gathered during synchronize are read by draw(), which
 * gets each texture from picture(), painting it only when its key is new. The draw counter ties
 * the two together: picture() stamps what it hands out, and the end of draw() drops whatever lacks
 * the current stamp. Textures are made and deleted here, so draw() needs the GL context current
 * throughout.
 */
#include "platform/render/label_pass.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/shader_registry.hpp"

namespace tervalo::render {

namespace {

// The text in the label's colour with a dark outline, legible over the cloud and over the
// background alike.
QImage paintText(const std::string& text, const glm::vec4& colour, float pixelHeight) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // Rounded to whole pixels and never below 6: 10.6 gives 11, 2 gives 6.
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(pixelHeight))));
    font.setBold(true);
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(font);
    const int pad = 3;
    // The padding leaves room for the outline, which reaches 1.5 pixels beyond the glyphs. An
    // advance of 40 and a height of 16 give a 46x22 image.
    QImage image(metrics.horizontalAdvance(s) + 2 * pad, metrics.height() + 2 * pad,
                 QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // addText() places the baseline, not the top, hence the ascent.
    path.addText(pad, pad + metrics.ascent(), font, s);
    // Stroked before the fill, which then covers the inner half of the outline and keeps the
    // strokes of the glyphs at full width.
    painter.strokePath(path, QPen(QColor(0, 0, 0, 200), 3));
    painter.fillPath(path, QColor::fromRgbF(colour.r, colour.g, colour.b, colour.a));
    painter.end();
    return image;
}

// The key holds all that paintText() depends on and leaves out the position, so equal labels at
// different places share one texture. Values are rounded: heights 14.01 and 14.04 both give
// "14.0".
std::string keyOf(const LabelPass::Label& l) {
    char tail[96];
    std::snprintf(tail, sizeof tail, "|%.3f,%.3f,%.3f,%.3f|%.1f", double(l.colour.r),
                  double(l.colour.g), double(l.colour.b), double(l.colour.a),
                  double(l.pixelHeight));
    return l.text + tail;
}

}  // namespace

LabelPass::Picture& LabelPass::picture(QOpenGLExtraFunctions* gl, const Label& label) {
    // A new key inserts an entry without a texture, which the next test fills. Map entries stay
    // put when others are added, so the returned reference holds until the sweep in draw().
    Picture& p = pictures_[keyOf(label)];
    if (!p.texture) {
        const QImage image = paintText(label.text, label.colour, label.pixelHeight);
        p.texture = makeTexture(gl);
        p.size = image.size();
        gl->glBindTexture(GL_TEXTURE_2D, p.texture.id());
        // Only level 0 is uploaded; the default minifying filter expects mipmaps and would leave
        // the texture incomplete.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, image.constBits());
    }
    p.usedIn = drawCount_;
    return p;
}

size_t LabelPass::draw(QOpenGLExtraFunctions* gl, ShaderRegistry& shaders,
                       const glm::mat4& viewProjection, QSize viewport) {
    ++drawCount_;
    size_t drawn = 0;
    const ShaderProgram* program = shaders.exact(kLabelShaderName);
    // When this block is skipped no picture gets stamped, so the sweep below empties the whole
    // cache.
    if (program != nullptr && !labels_.empty() && !viewport.isEmpty()) {
        if (!vertexArray_) {
            vertexArray_ = makeVertexArray(gl);
            corners_ = makeBuffer(gl);
            // A vertex carries nothing but its corner number; centre and size arrive as uniforms,
            // so one buffer serves all labels.
            constexpr float corners[4] = {0, 1, 2, 3};
            gl->glBindVertexArray(vertexArray_.id());
            gl->glBindBuffer(GL_ARRAY_BUFFER, corners_.id());
            gl->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
            gl->glEnableVertexAttribArray(0);
            gl->glVertexAttribPointer(0, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
            gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        gl->glUseProgram(program->id());
        gl->glBindVertexArray(vertexArray_.id());
        gl->glDisable(GL_DEPTH_TEST);
        gl->glEnable(GL_BLEND);
        // The pictures have premultiplied alpha, so their colour is added unscaled. The second
        // pair of factors leaves the target's alpha untouched.
        gl->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glUniform1i(program->location(gl, "u_text"), 0);
        gl->glUniform2f(program->location(gl, "u_viewport"), float(viewport.width()),
                        float(viewport.height()));
        const GLint centre = program->location(gl, "u_centre");
        const GLint size = program->location(gl, "u_size");
        for (const Label& label : labels_) {
            const glm::vec4 clip = viewProjection * glm::vec4(label.world, 1.0f);
            // A point at or behind the viewer has no usable perspective division. Its picture is
            // not stamped either, and is painted again once the label is back in front.
            if (clip.w <= 1e-4f || label.text.empty()) continue;
            const Picture& p = picture(gl, label);
            gl->glBindTexture(GL_TEXTURE_2D, p.texture.id());
            gl->glUniform4fv(centre, 1, glm::value_ptr(clip));
            gl->glUniform2f(size, float(p.size.width()), float(p.size.height()));
            gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            ++drawn;
        }
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        // Later passes get blending off and depth testing on, whatever was set before this one.
        gl->glDisable(GL_BLEND);
        gl->glEnable(GL_DEPTH_TEST);
    }
    // Pictures no label showed this time go.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        it = it->second.usedIn == drawCount_ ? std::next(it) : pictures_.erase(it);
    }
    return drawn;
}

}  // namespace tervalo::render
