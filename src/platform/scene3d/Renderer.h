#pragma once

#include "platform/scene3d/SceneGraph.h"

#include <QHash>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QSize>
#include <memory>
#include <vector>

namespace scene3d {

// Draws a scene with OpenGL 3.3 core into the bound framebuffer. Every
// sphere is one screen-facing quad whose fragments intersect the exact
// sphere, so a sphere is round at any size and writes its true depth; the
// spheres of one material pair are drawn in one instanced call. Edges are
// smoothed from the distance to the outline. The colour is emission +
// diffuse x light colour x max(N.L, 0), lit in linear light; the result is
// premultiplied sRGB over a transparent background.
//
// All calls need the renderer's OpenGL context current; textures are
// uploaded once per image (by its cache key) and shared by every sphere
// that shows it.
class Renderer : protected QOpenGLExtraFunctions {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    bool initialize();
    bool isInitialized() const { return m_ready; }
    // Draws into the framebuffer `fbo` of `pixelSize`. `flipY` draws the
    // picture upside down, so that a read-back of it starts with the top row.
    void render(const Scene &scene, QSize pixelSize, bool flipY, GLuint fbo);
    // Reads the scene into an image (premultiplied RGBA, top row first) by
    // drawing it into a framebuffer of its own.
    QImage renderToImage(const Scene &scene, QSize pixelSize);
    // Frees the OpenGL objects (the context must be current).
    void release();

    // For tests and benchmarks.
    int uploadedTextureCount() const { return int(m_textures.size()); }

private:
    struct Instance {
        float center[3];
        float radius;
        float diffuse[4];
        float emission[4];
    };
    struct Group {
        GLuint diffuseTexture = 0;
        GLuint emissionTexture = 0;
        int first = 0;
        int count = 0;
    };
    struct Texture {
        GLuint id = 0;
        qint64 bytes = 0;
        quint64 lastUsed = 0;
    };

    void rebuild(const Scene &scene);
    GLuint textureFor(const QImage &image);
    void evictTextures();

    bool m_ready = false;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    GLuint m_vao = 0;
    GLuint m_quadBuffer = 0;
    GLuint m_instanceBuffer = 0;
    int m_instanceCapacity = 0;

    // What the last rebuild saw.
    quint64 m_builtGeneration = ~quint64(0);
    std::vector<Instance> m_instances;
    std::vector<Group> m_groups;
    double m_nearestFront = 0;
    double m_farthestBack = 0;
    bool m_hasCamera = false;
    double m_fov = 45.0;
    Camera m_camera;
    float m_light[3] = {0, 0, 0};
    float m_lightColor[3] = {0, 0, 0};

    QHash<qint64, Texture> m_textures;
    qint64 m_textureBytes = 0;
    quint64 m_frame = 0;
    int m_maxTextureSize = 4096;

    int m_locProj = -1;
    int m_locPixel = -1;
    int m_locLight = -1;
    int m_locLightColor = -1;
    int m_locHasDiffuse = -1;
    int m_locHasEmission = -1;
};

} // namespace scene3d
