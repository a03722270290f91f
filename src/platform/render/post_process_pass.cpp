/*
 * Sends a scene into off-screen colour and depth textures and then draws those textures into the
 * framebuffer that the caller had bound. The two methods bracket the scene's draw calls: begin()
 * stores the caller's framebuffer in target_ and finish() reads it back, so finish() may run only
 * after a begin() that returned true.
 */
#include "platform/render/post_process_pass.hpp"

namespace tervalo::render {

bool PostProcessPass::begin(QOpenGLExtraFunctions* gl, QSize viewport) {
    if (!view_.Update(gl, viewport)) return false;
    // Read before the bind below, which would otherwise make the pass its own target.
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target_);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, view_.framebuffer.id());
    return true;
}

void PostProcessPass::finish(QOpenGLExtraFunctions* gl, QSize viewport,
                             const ShaderProgram& program, const scene::Material& material,
                             const scene::Camera& camera) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target_));
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glUseProgram(program.id());
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, view_.RenderTarget.id());
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, view_.DepthTarget.id());
    gl->glUniform1i(program.location(gl, "_MainTex"), 0);
    gl->glUniform1i(program.location(gl, "_DepthTexture"), 1);
    program.applyMaterial(gl, material);
    // Divides by both sides, so neither may be 0; SceneRenderer::render() skips the pass for an
    // empty viewport.
    gl->glUniform2f(program.location(gl, "u_texelSize"), 1.0f / float(viewport.width()),
                    1.0f / float(viewport.height()));
    gl->glUniform1f(program.location(gl, "u_near"), camera.nearPlane);
    gl->glUniform1f(program.location(gl, "u_far"), camera.farPlane);
    gl->glUniform1i(program.location(gl, "u_orthographic"), camera.orthographic ? 1 : 0);
    if (!emptyVertexArray_) emptyVertexArray_ = makeVertexArray(gl);
    gl->glBindVertexArray(emptyVertexArray_.id());
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    gl->glBindVertexArray(0);
    // Unit 1 is still active here, so the depth texture is unbound first, and unit 0 is left
    // active.
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glUseProgram(0);
}

}  // namespace tervalo::render
