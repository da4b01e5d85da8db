#include "platform/scene3d/Renderer.h"

#include "platform/scene3d/Projection.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace scene3d {

namespace {

// One source, three programs. Each picture is drawn in two passes: the
// fully covered insides (depth written), then the smoothed outlines
// (uFringe), blended over what the first pass drew without writing depth,
// so an outline never hides what lies behind it.
// WRITE_DEPTH writes each fragment's true depth, which is right for spheres
// that cut into one another but keeps the software rasteriser from
// rejecting hidden fragments before shading them. ORDER_DEPTH gives each
// sphere its place in the visibility order (per instance) as its depth,
// which is exact for spheres that do not intersect, and lets hidden
// fragments be rejected early. With neither, a fragment has the depth of
// the quad (the outlines of intersecting spheres).
const char *kShaderHeader = "#version 330 core\n";

const char *kVertexShader = R"(
layout(location = 0) in vec3 aCorner;  // direction in the facing plane; 0 centre, 1 outer, -1 inner ring
layout(location = 1) in vec4 aSphere;   // centre relative to the eye, radius
layout(location = 2) in vec4 aDiffuse;  // linear RGB, visibility order in w
layout(location = 3) in vec4 aEmission; // linear RGB
uniform mat4 uProj;
uniform float uPixel;                    // one pixel's size at one unit of depth
out vec3 vPos;
invariant gl_Position;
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
    // An eight-sided polygon through the centre, facing the eye, around the
    // sphere's outline (the tangent cone's section) with room for the
    // smoothing; the outline pass draws only the ring along its edge.
    vec3 w = -c / d;
    vec3 up0 = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 right = normalize(cross(up0, w));
    vec3 up = cross(w, right);
    float h = r * d / sqrt(d * d - r * r);
    float px = uPixel * d;
    float ring = aCorner.z > 0.5 ? (h + 2.0 * px) / 0.9238795 : aCorner.z < -0.5 ? max(h - 2.0 * px, 0.0) : 0.0;
    vec3 p = c + (aCorner.x * right + aCorner.y * up) * ring;
    vPos = p;
    gl_Position = uProj * vec4(p, 1.0);
#ifdef ORDER_DEPTH
    gl_Position.z = (aDiffuse.w * 2.0 - 1.0) * gl_Position.w;
#endif
}
)";

const char *kFragmentShader = R"(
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
uniform bool uFringe;
uniform sampler2D uDiffuseTexture;
uniform sampler2D uEmissionTexture;
uniform vec2 uDiffuseSize;
uniform vec2 uEmissionSize;
out vec4 fragColor;
const float PI = 3.14159265358979;

// The mipmap level for a footprint, held at whole levels but near the
// middle between two, where it moves to the next: one level is read
// instead of two for most pixels, without a visible step.
float level(vec2 gx, vec2 gy, vec2 size)
{
    float rho = max(dot(gx * size, gx * size), dot(gy * size, gy * size));
    float lod = max(0.5 * log2(max(rho, 1e-12)), 0.0);
    float f = fract(lod);
    return floor(lod) + clamp((f - 0.4375) * 8.0, 0.0, 1.0);
}

// sRGB decoding and encoding, fitted: within 0.02 of a level of the exact
// curves on 8 bits, without pow(), which the software rasteriser computes slowly.
vec3 toLinear(vec3 c)
{
    vec3 p = 0.000916894 +
             c * (0.032744016 + c * (0.519419270 + c * (0.667003553 + c * (-0.307150496 + c * 0.087177416))));
    return mix(c / 12.92, p, step(0.04045, c));
}

vec3 toSrgb(vec3 c)
{
    c = clamp(c, 0.0, 1.0);
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 e = 0.642396972 * s1 + 0.712074611 * s2 - 0.336855044 * s3 - 0.017573779 * c;
    return mix(c * 12.92, e, step(0.0031308, c));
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
    if (uFringe == (coverage >= 1.0))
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
        // Each pixel takes the coordinate whose derivatives do not jump,
        // and picks its mipmap level from those, so the seam leaves no trace.
        float ux1 = dFdx(u1), ux2 = dFdx(u2), uy1 = dFdy(u1), uy2 = dFdy(u2);
        bool first = abs(ux1) + abs(uy1) <= abs(ux2) + abs(uy2);
        vec2 uv = vec2(first ? u1 : u2, v);
        vec2 gx = vec2(first ? ux1 : ux2, dFdx(v));
        vec2 gy = vec2(first ? uy1 : uy2, dFdy(v));
        if (uHasDiffuse)
            diffuse = toLinear(textureLod(uDiffuseTexture, uv, level(gx, gy, uDiffuseSize)).rgb);
        if (uHasEmission) {
            vec4 e = textureLod(uEmissionTexture, uv, level(gx, gy, uEmissionSize));
            emission = toLinear(e.rgb) * e.a;
        }
    }
    vec3 l = normalize(uLight - hit);
    vec3 colour = emission + diffuse * uLightColor * max(dot(n, l), 0.0);
    fragColor = vec4(toSrgb(colour) * coverage, coverage);
#ifdef WRITE_DEPTH
    vec4 clip = uProj * vec4(hit, 1.0);
    gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
#endif
}
)";

float toLinear(float c)
{
    c = std::clamp(std::isfinite(c) ? c : 0.f, 0.f, 1.f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

void linearColor(const image::RGBColor &c, float out[4])
{
    out[0] = toLinear(c.red);
    out[1] = toLinear(c.green);
    out[2] = toLinear(c.blue);
    out[3] = 1.f;
}

// Sides of the polygon that holds a sphere's outline (0.9238795 in the
// vertex shader is cos(pi / 8)).
constexpr int kSides = 8;

// Spheres whose outline is smaller than this radius in pixels are drawn as quads.
constexpr double kSmallSpherePixels = 24.0;

// Most draw calls per pass that keep the nearest-first order.
constexpr std::size_t kMaxRuns = 512;

// Flushes per pass, so that shading overlaps vertex work.
constexpr int kBatches = 2;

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

// Whether two of the spheres cut into one another (touching does not
// count). Centres are binned on a grid of cells as wide as the largest
// diameter, so only neighbouring cells are compared; when that would take
// too long (radii of very different sizes) the answer is yes, which only
// costs speed.
bool anyIntersect(const std::vector<Collected> &spheres)
{
    if (spheres.size() < 2)
        return false;
    double maxR = 0;
    for (const Collected &s : spheres)
        maxR = std::max(maxR, s.node->sphere()->radius);
    const double cell = 2 * maxR;
    if (!(cell > 0) || !std::isfinite(cell))
        return true;
    const auto cellOf = [&](double v) { return std::int64_t(std::floor(v / cell)); };
    const auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return (quint64(x) * 73856093u) ^ (quint64(y) * 19349663u) ^ (quint64(z) * 83492791u);
    };
    // Spheres sorted by cell, and an open-addressed table from a cell to
    // its run in that order: no allocation per cell.
    struct Entry {
        quint64 key;
        int index;
    };
    std::vector<Entry> byCell(spheres.size());
    for (int i = 0; i < int(spheres.size()); ++i) {
        const Vec3 &w = spheres[i].world;
        if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z))
            return true;
        byCell[i] = {key(cellOf(w.x), cellOf(w.y), cellOf(w.z)), i};
    }
    std::sort(byCell.begin(), byCell.end(),
              [](const Entry &a, const Entry &b) { return a.key < b.key || (a.key == b.key && a.index < b.index); });
    struct Slot {
        quint64 key;
        int begin = -1;
        int end = -1;
    };
    std::size_t slotCount = 16;
    while (slotCount < 2 * byCell.size())
        slotCount *= 2;
    std::vector<Slot> table(slotCount);
    const auto slotOf = [&](quint64 k) { return std::size_t((k * 0x9E3779B97F4A7C15ull) >> 20) & (slotCount - 1); };
    for (int b = 0; b < int(byCell.size());) {
        int e = b + 1;
        while (e < int(byCell.size()) && byCell[e].key == byCell[b].key)
            ++e;
        std::size_t h = slotOf(byCell[b].key);
        while (table[h].begin >= 0)
            h = (h + 1) & (slotCount - 1);
        table[h] = {byCell[b].key, b, e};
        b = e;
    }
    const auto run = [&](quint64 k) -> const Slot * {
        for (std::size_t h = slotOf(k);; h = (h + 1) & (slotCount - 1)) {
            if (table[h].begin < 0)
                return nullptr;
            if (table[h].key == k)
                return &table[h];
        }
    };
    std::int64_t budget = std::int64_t(spheres.size()) * 64 + 4096;
    for (int i = 0; i < int(spheres.size()); ++i) {
        const Vec3 &a = spheres[i].world;
        const double ra = spheres[i].node->sphere()->radius;
        const std::int64_t cx = cellOf(a.x), cy = cellOf(a.y), cz = cellOf(a.z);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const Slot *slot = run(key(cx + dx, cy + dy, cz + dz));
                    if (!slot)
                        continue;
                    for (int k = slot->begin; k < slot->end; ++k) {
                        const int j = byCell[k].index;
                        if (j <= i)
                            continue;
                        if (--budget < 0)
                            return true;
                        const Vec3 d = spheres[j].world - a;
                        const double rr = ra + spheres[j].node->sphere()->radius;
                        if (d.dot(d) < rr * rr)
                            return true;
                    }
                }
    }
    return false;
}

} // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

bool Renderer::buildProgram(Program &p, const char *defines)
{
    const QByteArray header = QByteArray(kShaderHeader) + defines;
    p.program = std::make_unique<QOpenGLShaderProgram>();
    if (!p.program->addShaderFromSourceCode(QOpenGLShader::Vertex, header + kVertexShader) ||
        !p.program->addShaderFromSourceCode(QOpenGLShader::Fragment, header + kFragmentShader) || !p.program->link()) {
        qWarning("scene3d: shader build failed: %s", qPrintable(p.program->log()));
        p.program.reset();
        return false;
    }
    QOpenGLShaderProgram &g = *p.program;
    p.proj = g.uniformLocation("uProj");
    p.pixel = g.uniformLocation("uPixel");
    p.light = g.uniformLocation("uLight");
    p.lightColor = g.uniformLocation("uLightColor");
    p.hasDiffuse = g.uniformLocation("uHasDiffuse");
    p.hasEmission = g.uniformLocation("uHasEmission");
    p.fringe = g.uniformLocation("uFringe");
    p.diffuseSize = g.uniformLocation("uDiffuseSize");
    p.emissionSize = g.uniformLocation("uEmissionSize");
    g.bind();
    g.setUniformValue("uDiffuseTexture", 0);
    g.setUniformValue("uEmissionTexture", 1);
    g.release();
    return true;
}

bool Renderer::initialize()
{
    if (m_ready)
        return true;
    if (!QOpenGLContext::currentContext())
        return false;
    initializeOpenGLFunctions();
    if (!buildProgram(m_exact, "#define WRITE_DEPTH\n") || !buildProgram(m_exactOutline, "") ||
        !buildProgram(m_ordered, "#define ORDER_DEPTH\n")) {
        m_exact = {};
        m_exactOutline = {};
        m_ordered = {};
        return false;
    }

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    // The polygon as a fan (centre, then the outer ring closed), then the
    // outline ring as a strip (inner and outer in turn, closed).
    std::vector<float> corners;
    corners.insert(corners.end(), {0.f, 0.f, 0.f});
    for (int i = 0; i <= kSides; ++i) {
        const double a = 2 * std::numbers::pi * (i % kSides) / kSides;
        corners.insert(corners.end(), {float(std::cos(a)), float(std::sin(a)), 1.f});
    }
    for (int i = 0; i <= kSides; ++i) {
        const double a = 2 * std::numbers::pi * (i % kSides) / kSides;
        corners.insert(corners.end(), {float(std::cos(a)), float(std::sin(a)), -1.f});
        corners.insert(corners.end(), {float(std::cos(a)), float(std::sin(a)), 1.f});
    }
    // The quad: its sides touch the circle the octagon's corners lie on.
    const float side = float(std::cos(std::numbers::pi / kSides));
    for (float c : {-1.f, 1.f})
        for (float d : {-1.f, 1.f})
            corners.insert(corners.end(), {d * side, c * side, 1.f});
    glGenBuffers(1, &m_quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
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
    m_exact = {};
    m_exactOutline = {};
    m_ordered = {};
    m_ready = false;
}

const Renderer::Texture &Renderer::textureFor(const QImage &image)
{
    const qint64 key = image.cacheKey();
    auto it = m_textures.find(key);
    if (it != m_textures.end()) {
        it->lastUsed = m_frame;
        return *it;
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
    // The texels stay sRGB bytes in a plain RGBA8 texture, filtered as they
    // are and decoded once per pixel in the shader: the software
    // rasteriser reads 8-bit textures on a fast path that sRGB textures
    // miss, and the difference of filtering before decoding is invisible.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (rgba.width() == 1)
        uploadColumnLevels(rgba);
    else
        glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const qint64 bytes = qint64(rgba.width()) * rgba.height() * 4 * 4 / 3;
    m_textureBytes += bytes;
    return *m_textures.insert(key, Texture{id, rgba.size(), bytes, m_frame});
}

void Renderer::uploadColumnLevels(const QImage &column)
{
    // Each row of a level is read linearly at its centre from the level
    // above, in single precision with weights of 8 bits, as Mesa's software
    // rasteriser makes levels (the same bytes): a column's are made here,
    // since that rasteriser takes about a millisecond for each texture it
    // makes them for, and a composition may show thousands of columns.
    const auto *first = column.constBits();
    std::vector<uchar> above(first, first + std::size_t(column.height()) * 4);
    int rows = column.height();
    for (int level = 1; rows > 1; ++level) {
        const int next = rows / 2;
        std::vector<uchar> below(std::size_t(next) * 4);
        for (int j = 0; j < next; ++j) {
            const float y = (float(j) + 0.5f) / float(next) * float(rows) - 0.5f;
            const float top = std::floor(y);
            const int w = int(std::lround((y - top) * 256.f));
            const std::size_t y0 = std::size_t(std::clamp(int(top), 0, rows - 1)) * 4;
            const std::size_t y1 = std::size_t(std::clamp(int(top) + 1, 0, rows - 1)) * 4;
            for (std::size_t c = 0; c < 4; ++c)
                below[std::size_t(j) * 4 + c] = uchar((above[y0 + c] * (256 - w) + above[y1 + c] * w + 128) >> 8);
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, 1, next, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        above = std::move(below);
        rows = next;
    }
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

void Renderer::rebuild(const Scene &scene, QSize pixelSize)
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
    // The picture's pixels stand for the view's points in the projection.
    m_focal = Projector(QSizeF(pixelSize), eye, m_camera.fieldOfView).focalLength();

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

    // Nearest first in the visibility order, so hidden fragments fail the
    // depth test before they are shaded.
    const auto power = [&](const Collected &s) {
        const Vec3 c = s.world - eye;
        const double r = s.node->sphere()->radius;
        return c.dot(c) - r * r;
    };
    std::vector<std::pair<double, const Collected *>> order;
    order.reserve(spheres.size());
    for (const Collected &s : spheres)
        order.emplace_back(power(s), &s);
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    m_intersecting = anyIntersect(spheres);

    // Spheres in runs of one pair of textures and one shape, nearest first,
    // so that the depth test rejects hidden fragments before they are
    // shaded. Past kMaxRuns the calls would cost more than the overdraw:
    // then each pair and shape is one run, still nearest first inside.
    static const Material kDefault;
    m_nearestFront = INFINITY;
    m_farthestBack = 0;
    const double count = double(std::max<std::size_t>(order.size(), 1));
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const Collected &s = *order[rank].second;
        const Material &m = s.node->material() ? *s.node->material() : kDefault;
        const double r = s.node->sphere()->radius;
        const Vec3 c = s.world - eye;
        Keyed k{};
        Instance &in = k.instance;
        in.center[0] = float(c.x);
        in.center[1] = float(c.y);
        in.center[2] = float(c.z);
        in.radius = float(r);
        const auto take = [&](const Contents &from, TextureRef &texture, float colour[4]) {
            if (from.isImage()) {
                const Texture &t = textureFor(from.imageValue());
                // Mipmap levels as for the filter size, at the scale the
                // image was uploaded at.
                const QSize own = from.imageValue().size(), filter = from.filterSize();
                texture = {t.id, QSize(filter.width() * t.size.width() / own.width(),
                                       filter.height() * t.size.height() / own.height())};
            } else if (from.isColor()) {
                linearColor(from.colorValue(), colour);
            }
        };
        take(m.diffuse, k.diffuse, in.diffuse);
        take(m.emission, k.emission, in.emission);
        // The window depth of the sphere's place in the order.
        in.diffuse[3] = float(0.001 + 0.998 * (double(rank) + 0.5) / count);
        const double depth = -c.z;
        m_nearestFront = std::min(m_nearestFront, depth - r);
        m_farthestBack = std::max(m_farthestBack, depth + r);
        // Outline radius in pixels, roughly: below it a quad costs less.
        k.small = m_focal * r < kSmallSpherePixels * std::max(depth, 1e-9);
        keyed.push_back(k);
    }
    const auto sameRun = [](const Keyed &a, const Keyed &b) {
        return a.diffuse == b.diffuse && a.emission == b.emission && a.small == b.small;
    };
    std::size_t runs = keyed.empty() ? 0 : 1;
    for (std::size_t i = 1; i < keyed.size() && runs <= kMaxRuns; ++i)
        runs += !sameRun(keyed[i - 1], keyed[i]);
    if (runs > kMaxRuns)
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            return std::tie(a.diffuse.id, a.emission.id, a.small) < std::tie(b.diffuse.id, b.emission.id, b.small);
        });

    m_instances.clear();
    m_instances.reserve(keyed.size());
    m_runs.clear();
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || !sameRun(keyed[i - 1], keyed[i]))
            m_runs.push_back({keyed[i].diffuse, keyed[i].emission, int(i), 0, keyed[i].small});
        ++m_runs.back().count;
        m_instances.push_back(keyed[i].instance);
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
    m_builtSize = pixelSize;
}

bool Renderer::hasDrawn(const Scene &scene, QSize pixelSize, GLuint fbo) const
{
    return m_ready && m_drawnGeneration == scene.generation() && m_drawnSize == pixelSize && m_drawnFbo == fbo;
}

void Renderer::render(const Scene &scene, QSize pixelSize, bool flipY, GLuint fbo)
{
    if (!m_ready)
        return;
    m_drawnGeneration = flipY ? ~quint64(0) : scene.generation();
    m_drawnSize = pixelSize;
    m_drawnFbo = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, pixelSize.width(), pixelSize.height());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClearDepthf(1.f);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The stencil is cleared with the depth it shares its buffer with
    // (though unused), which makes the clear a plain fill.
    glClearStencil(0);
    glStencilMask(0xff);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (pixelSize.isEmpty())
        return;
    if (scene.generation() != m_builtGeneration || pixelSize != m_builtSize)
        rebuild(scene, pixelSize);
    if (!m_hasCamera || m_instances.empty())
        return;

    // Depth range: from the nearest sphere's front to the farthest one's back.
    double zNear = m_camera.zNear;
    double zFar = m_camera.zFar;
    if (m_camera.automaticallyAdjustsZRange) {
        zFar = std::max(m_farthestBack * 1.01, 1e-3);
        zNear = std::max(m_nearestFront * 0.5, zFar * 1e-6);
    }
    const double sx = 2.0 * m_focal / pixelSize.width();
    const double sy = 2.0 * m_focal / pixelSize.height() * (flipY ? -1.0 : 1.0);
    QMatrix4x4 proj(float(sx), 0, 0, 0, 0, float(sy), 0, 0, 0, 0, float((zFar + zNear) / (zNear - zFar)),
                    float(2 * zFar * zNear / (zNear - zFar)), 0, 0, -1, 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);

    for (Program *p : {&m_exact, &m_exactOutline, &m_ordered}) {
        QOpenGLShaderProgram &g = *p->program;
        g.bind();
        g.setUniformValue(p->proj, proj);
        g.setUniformValue(p->pixel, float(1.0 / m_focal));
        g.setUniformValue(p->light, m_light[0], m_light[1], m_light[2]);
        g.setUniformValue(p->lightColor, m_lightColor[0], m_lightColor[1], m_lightColor[2]);
    }

    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // Opaque insides first, nearest first; then the outlines over them.
    glDisable(GL_BLEND);
    drawRuns(m_intersecting ? m_exact : m_ordered, false);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    drawRuns(m_intersecting ? m_exactOutline : m_ordered, true);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    m_ordered.program->release();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

void Renderer::drawRuns(Program &p, bool fringe)
{
    QOpenGLShaderProgram &g = *p.program;
    g.bind();
    g.setUniformValue(p.fringe, fringe);
    const int quadFirst = (kSides + 2) + 2 * (kSides + 1);
    // The software rasteriser shades a batch while the next one's vertices
    // are processed: a flush hands over what is queued.
    const int batch = std::max(int(m_instances.size() + kBatches - 1) / kBatches, 64);
    int sinceFlush = 0;
    TextureRef bound[2] = {{~GLuint(0), {}}, {~GLuint(0), {}}};
    const auto bind = [&](int unit, const TextureRef &t, int hasLocation, int sizeLocation) {
        if (t == bound[unit])
            return;
        bound[unit] = t;
        g.setUniformValue(hasLocation, t.id != 0);
        g.setUniformValue(sizeLocation, QSizeF(t.size));
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, t.id);
    };
    for (const Run &run : m_runs) {
        bind(0, run.diffuse, p.hasDiffuse, p.diffuseSize);
        bind(1, run.emission, p.hasEmission, p.emissionSize);
        for (int done = 0; done < run.count;) {
            const int count = std::min(run.count - done, std::max(batch - sinceFlush, 1));
            const int first = run.first + done;
            done += count;
            // Offsets into the bound buffer, as integers made into the
            // pointer type once: pointer arithmetic on null is undefined.
            const std::uintptr_t base = std::uintptr_t(first) * sizeof(Instance);
            // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes buffer offsets as pointers
            const auto at = [base](std::size_t member) { return reinterpret_cast<const void *>(base + member); };
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, center)));
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, diffuse)));
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, emission)));
            if (run.small)
                glDrawArraysInstanced(GL_TRIANGLE_STRIP, quadFirst, 4, count);
            else if (fringe)
                glDrawArraysInstanced(GL_TRIANGLE_STRIP, kSides + 2, 2 * (kSides + 1), count);
            else
                glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, kSides + 2, count);
            sinceFlush += count;
            if (sinceFlush >= batch) {
                glFlush();
                sinceFlush = 0;
            }
        }
    }
}

QImage Renderer::readPixels(GLuint fbo, QSize pixelSize, bool bottomRowFirst)
{
    QImage out(pixelSize, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return {};
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, pixelSize.width(), pixelSize.height(), GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
    // A picture that was not read is no picture, whatever its memory holds.
    if (glGetError() != GL_NO_ERROR)
        return {};
    if (bottomRowFirst) {
        const qsizetype row = out.bytesPerLine();
        for (int top = 0, bottom = out.height() - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(out.scanLine(top), out.scanLine(top) + row, out.scanLine(bottom));
    }
    return out;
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
    return readPixels(target.handle(), pixelSize, false);
}

} // namespace scene3d
