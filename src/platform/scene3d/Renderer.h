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
// sphere is one screen-facing quad or polygon whose fragments intersect the
// exact sphere, so a sphere is round at any size; spheres are drawn nearest
// first, consecutive ones of one texture pair in one instanced call. Spheres that do not intersect are
// ordered by the power of the eye (distance squared minus radius squared):
// for disjoint spheres the nearer in that order always hides the other
// (the eye lies on its side of their radical plane), so that order serves
// as depth and hidden fragments are skipped early. When spheres cut into
// one another every fragment writes its true depth instead. Edges are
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
    // Whether the framebuffer `fbo` of `pixelSize` holds the scene as it
    // is now, drawn by render() the right way up.
    bool hasDrawn(const Scene &scene, QSize pixelSize, GLuint fbo) const;
    // The pixels of a framebuffer (premultiplied RGBA), top row first.
    QImage readPixels(GLuint fbo, QSize pixelSize, bool bottomRowFirst);
    // Frees the OpenGL objects (the context must be current).
    void release();

    // For tests and benchmarks.
    int uploadedTextureCount() const { return int(m_textures.size()); }
    // Whether the last frame had spheres that cut into one another.
    bool drewIntersections() const { return m_intersecting; }

private:
    struct Instance {
        float center[3];
        float radius;
        float diffuse[4];
        float emission[4];
    };
    // Consecutive instances of one texture pair and one shape: small
    // spheres are drawn as quads (fewer triangles), large ones as polygons
    // (fewer pixels).
    struct TextureRef {
        GLuint id = 0; // none
        QSize size;    // the size its mipmap levels are chosen for
        friend bool operator==(const TextureRef &, const TextureRef &) = default;
    };
    struct Run {
        TextureRef diffuse;
        TextureRef emission;
        int first = 0;
        int count = 0;
        bool small = false;
    };
    struct Keyed {
        Instance instance;
        TextureRef diffuse;
        TextureRef emission;
        bool small = false;
    };
    struct Texture {
        GLuint id = 0;
        QSize size;
        qint64 bytes = 0;
        quint64 lastUsed = 0;
    };

    struct Program {
        std::unique_ptr<QOpenGLShaderProgram> program;
        int proj = -1, pixel = -1, light = -1, lightColor = -1, hasDiffuse = -1, hasEmission = -1, fringe = -1,
            diffuseSize = -1, emissionSize = -1;
    };

    bool buildProgram(Program &p, const char *defines);
    void drawRuns(Program &p, bool fringe);
    void rebuild(const Scene &scene, QSize pixelSize);
    const Texture &textureFor(const QImage &image);
    // The mipmap levels of an image one pixel wide, from its first.
    void uploadColumnLevels(const QImage &column);
    void evictTextures();

    bool m_ready = false;
    Program m_exact;        // true depth per fragment: for spheres that intersect
    Program m_exactOutline; // their outlines, at the depth of their quads
    Program m_ordered;      // depth from the visibility order: for disjoint spheres
    GLuint m_vao = 0;
    GLuint m_quadBuffer = 0;
    GLuint m_instanceBuffer = 0;
    int m_instanceCapacity = 0;

    // What the last rebuild saw.
    quint64 m_builtGeneration = ~quint64(0);
    QSize m_builtSize;
    std::vector<Instance> m_instances;
    std::vector<Run> m_runs;
    double m_nearestFront = 0;
    double m_farthestBack = 0;
    bool m_hasCamera = false;
    bool m_intersecting = false;
    double m_focal = 1.0; // pixels per unit at one unit of depth
    Camera m_camera;
    float m_light[3] = {0, 0, 0};
    float m_lightColor[3] = {0, 0, 0};

    // What the last upright frame drew, and where.
    quint64 m_drawnGeneration = ~quint64(0);
    QSize m_drawnSize;
    GLuint m_drawnFbo = 0;

    QHash<qint64, Texture> m_textures;
    qint64 m_textureBytes = 0;
    quint64 m_frame = 0;
    int m_maxTextureSize = 4096;
};

} // namespace scene3d
