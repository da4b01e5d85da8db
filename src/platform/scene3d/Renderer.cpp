#include "platform/scene3d/Renderer.h"

#include "platform/scene3d/Projection.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace scene3d {

namespace {

const char *kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aSphere;   // centre relative to the eye, radius
layout(location = 2) in vec4 aDiffuse;  // linear RGB
layout(location = 3) in vec4 aEmission; // linear RGB
uniform mat4 uProj;
uniform float uPixel;                    // one pixel's size at one unit of depth
out vec3 vPos;
flat out vec4 vSphere;
flat out vec4 vDiffuse;
flat out vec4 vEmission;
void main()
{
    vec3 c = aSphere.xyz;
    float r = aSphere.w;
    float d = length(c);
    vSphere = aSphere;
    vDiffuse = aDiffuse;
    vEmission = aEmission;
    vPos = c;
    if (r <= 0.0 || d <= r * 1.000001) {
        // The eye is inside: the sphere's inner faces look away, nothing shows.
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    // A quad through the centre, facing the eye, that holds the sphere's
    // outline (the tangent cone's section) plus two pixels for the smoothing.
    vec3 w = -c / d;
    vec3 up0 = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 right = normalize(cross(up0, w));
    vec3 up = cross(w, right);
    float h = r * d / sqrt(d * d - r * r) + 2.0 * uPixel * d;
    vec3 p = c + (aCorner.x * right + aCorner.y * up) * h;
    vPos = p;
    gl_Position = uProj * vec4(p, 1.0);
}
)";

const char *kFragmentShader = R"(#version 330 core
in vec3 vPos;
flat in vec4 vSphere;
flat in vec4 vDiffuse;
flat in vec4 vEmission;
uniform mat4 uProj;
uniform float uPixel;
uniform vec3 uLight;       // relative to the eye
uniform vec3 uLightColor;  // linear RGB
uniform bool uHasDiffuse;
uniform bool uHasEmission;
uniform sampler2D uDiffuseTexture;
uniform sampler2D uEmissionTexture;
out vec4 fragColor;
const float PI = 3.14159265358979;

vec3 toSrgb(vec3 c)
{
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

void main()
{
    vec3 c = vSphere.xyz;
    float r = vSphere.w;
    vec3 dir = normalize(vPos);
    float tc = dot(dir, c);
    vec3 closest = dir * tc;
    float b = length(closest - c);
    // Coverage from the distance to the outline, in pixels.
    float footprint = max(uPixel * max(-closest.z, 1e-9), 1e-12);
    float coverage = clamp(0.5 - (b - r) / footprint, 0.0, 1.0);
    if (coverage <= 0.0)
        discard;
    vec3 hit = b < r ? dir * (tc - sqrt(r * r - b * b)) : closest;
    vec3 n = normalize(hit - c);

    vec3 diffuse = vDiffuse.rgb;
    vec3 emission = vEmission.rgb;
    if (uHasDiffuse || uHasEmission) {
        // Longitude around y, 0.5 facing +z; latitude from the top.
        float u1 = atan(n.x, n.z) / (2.0 * PI) + 0.5;
        float u2 = fract(u1 + 0.5) - 0.5; // the same texels with its seam in front
        float v = acos(clamp(n.y, -1.0, 1.0)) / PI;
        float ux1 = dFdx(u1), ux2 = dFdx(u2), uy1 = dFdy(u1), uy2 = dFdy(u2);
        bool first = abs(ux1) + abs(uy1) <= abs(ux2) + abs(uy2);
        vec2 uv = vec2(first ? u1 : u2, v);
        vec2 gx = vec2(first ? ux1 : ux2, dFdx(v));
        vec2 gy = vec2(first ? uy1 : uy2, dFdy(v));
        if (uHasDiffuse)
            diffuse = textureGrad(uDiffuseTexture, uv, gx, gy).rgb;
        if (uHasEmission) {
            vec4 e = textureGrad(uEmissionTexture, uv, gx, gy);
            emission = e.rgb * e.a;
        }
    }
    vec3 l = normalize(uLight - hit);
    vec3 colour = emission + diffuse * uLightColor * max(dot(n, l), 0.0);
    fragColor = vec4(toSrgb(colour) * coverage, coverage);

    vec4 clip = uProj * vec4(hit, 1.0);
    gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
}
)";

float toLinear(float c)
{
    c = std::clamp(std::isfinite(c) ? c : 0.f, 0.f, 1.f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

void linearColor(const RGBColor &c, float out[4])
{
    out[0] = toLinear(c.red);
    out[1] = toLinear(c.green);
    out[2] = toLinear(c.blue);
    out[3] = 1.f;
}

// Budget for textures that no sphere shows at the moment.
constexpr qint64 kSpareTextureBytes = qint64(512) << 20;

struct Collected {
    const Node *node;
    Vec3 world;
};

void collect(const Node &node, const Vec3 &parentWorld, std::vector<Collected> &spheres, const Node *&light,
             Vec3 &lightWorld)
{
    if (node.isHidden())
        return;
    const Vec3 world = parentWorld + node.position();
    if (node.sphere() && node.sphere()->radius > 0 && std::isfinite(node.sphere()->radius))
        spheres.push_back({&node, world});
    if (node.light() && !light) {
        light = &node;
        lightWorld = world;
    }
    node.forEachChild([&](const Node::Ptr &c) {
        collect(*c, world, spheres, light, lightWorld);
        return true;
    });
}

} // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

bool Renderer::initialize()
{
    if (m_ready)
        return true;
    if (!QOpenGLContext::currentContext())
        return false;
    initializeOpenGLFunctions();
    m_program = std::make_unique<QOpenGLShaderProgram>();
    if (!m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) || !m_program->link()) {
        qWarning("scene3d: shader build failed: %s", qPrintable(m_program->log()));
        m_program.reset();
        return false;
    }
    m_locProj = m_program->uniformLocation("uProj");
    m_locPixel = m_program->uniformLocation("uPixel");
    m_locLight = m_program->uniformLocation("uLight");
    m_locLightColor = m_program->uniformLocation("uLightColor");
    m_locHasDiffuse = m_program->uniformLocation("uHasDiffuse");
    m_locHasEmission = m_program->uniformLocation("uHasEmission");
    m_program->bind();
    m_program->setUniformValue("uDiffuseTexture", 0);
    m_program->setUniformValue("uEmissionTexture", 1);
    m_program->release();

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    static const float corners[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    glGenBuffers(1, &m_quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &m_instanceBuffer);
    for (GLuint a = 1; a <= 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_builtGeneration = ~quint64(0);
    m_ready = true;
    return true;
}

void Renderer::release()
{
    if (!m_ready)
        return;
    for (const Texture &t : std::as_const(m_textures))
        glDeleteTextures(1, &t.id);
    m_textures.clear();
    m_textureBytes = 0;
    glDeleteBuffers(1, &m_instanceBuffer);
    glDeleteBuffers(1, &m_quadBuffer);
    glDeleteVertexArrays(1, &m_vao);
    m_instanceBuffer = m_quadBuffer = m_vao = 0;
    m_instanceCapacity = 0;
    m_program.reset();
    m_ready = false;
}

GLuint Renderer::textureFor(const QImage &image)
{
    const qint64 key = image.cacheKey();
    auto it = m_textures.find(key);
    if (it != m_textures.end()) {
        it->lastUsed = m_frame;
        return it->id;
    }
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.width() > m_maxTextureSize || rgba.height() > m_maxTextureSize)
        rgba = rgba.scaled(std::min(rgba.width(), m_maxTextureSize), std::min(rgba.height(), m_maxTextureSize),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, int(rgba.bytesPerLine() / 4));
    // Row 0 of the image is its top: texture coordinate 0 is the north pole.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const qint64 bytes = qint64(rgba.width()) * rgba.height() * 4 * 4 / 3;
    m_textures.insert(key, Texture{id, bytes, m_frame});
    m_textureBytes += bytes;
    return id;
}

void Renderer::evictTextures()
{
    qint64 spare = 0;
    for (const Texture &t : std::as_const(m_textures))
        if (t.lastUsed != m_frame)
            spare += t.bytes;
    while (spare > kSpareTextureBytes) {
        auto oldest = m_textures.end();
        for (auto it = m_textures.begin(); it != m_textures.end(); ++it)
            if (it->lastUsed != m_frame && (oldest == m_textures.end() || it->lastUsed < oldest->lastUsed))
                oldest = it;
        if (oldest == m_textures.end())
            break;
        glDeleteTextures(1, &oldest->id);
        spare -= oldest->bytes;
        m_textureBytes -= oldest->bytes;
        m_textures.erase(oldest);
    }
}

void Renderer::rebuild(const Scene &scene)
{
    ++m_frame;
    std::vector<Collected> spheres;
    const Node *light = nullptr;
    Vec3 lightWorld;
    collect(*scene.rootNode(), {}, spheres, light, lightWorld);

    const Node::Ptr cameraNode = findCameraNode(scene.rootNode());
    m_hasCamera = cameraNode != nullptr;
    const Vec3 eye = cameraNode ? cameraNode->worldPosition() : Vec3{};
    m_camera = cameraNode ? *cameraNode->camera() : Camera{};
    m_fov = m_camera.fieldOfView;

    if (light) {
        const Vec3 l = lightWorld - eye;
        m_light[0] = float(l.x);
        m_light[1] = float(l.y);
        m_light[2] = float(l.z);
        float lc[4];
        linearColor(light->light()->color, lc);
        std::copy(lc, lc + 3, m_lightColor);
    } else {
        std::fill(m_lightColor, m_lightColor + 3, 0.f);
    }

    // Spheres grouped by their pair of textures; untextured ones first.
    static const Material kDefault;
    std::map<std::pair<GLuint, GLuint>, std::vector<Instance>> groups;
    m_nearestFront = INFINITY;
    m_farthestBack = 0;
    for (const Collected &s : spheres) {
        const Material &m = s.node->material() ? *s.node->material() : kDefault;
        const double r = s.node->sphere()->radius;
        const Vec3 c = s.world - eye;
        Instance in{};
        in.center[0] = float(c.x);
        in.center[1] = float(c.y);
        in.center[2] = float(c.z);
        in.radius = float(r);
        GLuint diffuseTex = 0;
        GLuint emissionTex = 0;
        if (m.diffuse.isImage())
            diffuseTex = textureFor(m.diffuse.imageValue());
        else if (m.diffuse.isColor())
            linearColor(m.diffuse.colorValue(), in.diffuse);
        if (m.emission.isImage())
            emissionTex = textureFor(m.emission.imageValue());
        else if (m.emission.isColor())
            linearColor(m.emission.colorValue(), in.emission);
        const double depth = -c.z;
        m_nearestFront = std::min(m_nearestFront, depth - r);
        m_farthestBack = std::max(m_farthestBack, depth + r);
        groups[{diffuseTex, emissionTex}].push_back(in);
    }

    m_instances.clear();
    m_instances.reserve(spheres.size());
    m_groups.clear();
    for (auto &[key, list] : groups) {
        m_groups.push_back({key.first, key.second, int(m_instances.size()), int(list.size())});
        m_instances.insert(m_instances.end(), list.begin(), list.end());
    }

    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    const int needed = int(m_instances.size());
    if (needed > m_instanceCapacity) {
        m_instanceCapacity = std::max(needed, m_instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instanceCapacity * sizeof(Instance)), nullptr, GL_DYNAMIC_DRAW);
    }
    if (needed > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(needed * sizeof(Instance)), m_instances.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    evictTextures();
    m_builtGeneration = scene.generation();
}

void Renderer::render(const Scene &scene, QSize pixelSize, bool flipY, GLuint fbo)
{
    if (!m_ready)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, pixelSize.width(), pixelSize.height());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClearDepthf(1.f);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (pixelSize.isEmpty())
        return;
    if (scene.generation() != m_builtGeneration)
        rebuild(scene);
    if (!m_hasCamera || m_instances.empty())
        return;

    // Depth range: from the nearest sphere's front to the farthest one's back.
    double zNear = m_camera.zNear;
    double zFar = m_camera.zFar;
    if (m_camera.automaticallyAdjustsZRange) {
        zFar = std::max(m_farthestBack * 1.01, 1e-3);
        zNear = std::max(m_nearestFront * 0.5, zFar * 1e-6);
    }
    const double shorter = std::min(pixelSize.width(), pixelSize.height());
    const double t = std::tan(std::clamp(m_fov, 1e-3, 179.0) * std::numbers::pi / 360.0);
    const double f = 1.0 / t;
    const double sx = f * shorter / pixelSize.width();
    const double sy = f * shorter / pixelSize.height() * (flipY ? -1.0 : 1.0);
    QMatrix4x4 proj(float(sx), 0, 0, 0, 0, float(sy), 0, 0, 0, 0, float((zFar + zNear) / (zNear - zFar)),
                    float(2 * zFar * zNear / (zNear - zFar)), 0, 0, -1, 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);

    m_program->bind();
    m_program->setUniformValue(m_locProj, proj);
    m_program->setUniformValue(m_locPixel, float(2.0 * t / shorter));
    m_program->setUniformValue(m_locLight, m_light[0], m_light[1], m_light[2]);
    m_program->setUniformValue(m_locLightColor, m_lightColor[0], m_lightColor[1], m_lightColor[2]);

    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    for (const Group &g : m_groups) {
        const auto base = reinterpret_cast<const char *>(std::uintptr_t(g.first) * sizeof(Instance));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), base + offsetof(Instance, center));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), base + offsetof(Instance, diffuse));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), base + offsetof(Instance, emission));
        m_program->setUniformValue(m_locHasDiffuse, g.diffuseTexture != 0);
        m_program->setUniformValue(m_locHasEmission, g.emissionTexture != 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.diffuseTexture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.emissionTexture);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, g.count);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    m_program->release();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

QImage Renderer::renderToImage(const Scene &scene, QSize pixelSize)
{
    if (!m_ready || pixelSize.isEmpty())
        return {};
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setInternalTextureFormat(GL_RGBA8);
    QOpenGLFramebufferObject target(pixelSize, format);
    if (!target.isValid())
        return {};
    render(scene, pixelSize, true, target.handle());
    QImage out(pixelSize, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return {};
    glBindFramebuffer(GL_FRAMEBUFFER, target.handle());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, pixelSize.width(), pixelSize.height(), GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

} // namespace scene3d
