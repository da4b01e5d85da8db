// Generates the 48 planet surface images "Surface001" to "Surface048":
// equirectangular maps (longitude across, latitude down) of clearly different
// kinds of worlds. Every sample is taken on the unit sphere with 3D noise, so
// the maps wrap seamlessly at the date line and do not pinch at the poles.
//
// The output is deterministic: the same program writes the same pixels.
//
//   make_surfaces <output folder> [width] [first] [last]
//
// writes <output folder>/SurfaceNNN.jpg for NNN in first..last (1..48).

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// Serves as a point on the unit sphere, with y towards the north pole, and also as a plain offset
// or direction in noise space.
struct V3 {
    float x = 0, y = 0, z = 0;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
    V3 mul(V3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    float dot(V3 o) const { return x * o.x + y * o.y + z * o.z; }
    V3 cross(V3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float length() const { return std::sqrt(dot(*this)); }
    V3 normalized() const
    {
        // A zero vector comes back unchanged instead of as NaN. relief() would get one exactly at
        // a pole, where the cross product with the y axis vanishes.
        float l = length();
        return l > 0 ? *this * (1.f / l) : *this;
    }
};

// Channels are nominally 0 to 1, but relief() can scale them by up to 1.45; they are clamped only
// in render(), when the pixel is written.
struct RGB {
    float r = 0, g = 0, b = 0;
    RGB operator+(RGB o) const { return {r + o.r, g + o.g, b + o.b}; }
    RGB operator*(float s) const { return {r * s, g * s, b * s}; }
    RGB mul(RGB o) const { return {r * o.r, g * o.g, b * o.b}; }
};

// Takes 0xRRGGBB: 0x2c6fa8 gives r = 44 / 255, g = 111 / 255 and b = 168 / 255. The values are
// blended as they are, without a gamma step.
RGB hex(uint32_t v)
{
    return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f};
}
RGB mix(RGB a, RGB b, float t)
{
    return a * (1 - t) + b * t;
}
float clamp01(float v)
{
    return std::clamp(v, 0.f, 1.f);
}
// The edges may be given in falling order, and then the result falls from 1 to 0: smooth(1.05,
// 0.55, 0.8) has t = -0.25 / -0.5 = 0.5 and returns 0.5. Equal edges would divide by zero.
float smooth(float e0, float e1, float v)
{
    float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A small deterministic generator (splitmix64) for seeds and placements.
struct Rng {
    // The whole state is this counter, so results depend on the seed and on the number and order
    // of draws. An extra draw in the middle of a sequence changes everything placed after it.
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits, as many as a float holds exactly, so the result can be 0 but never
    // rounds up to 1.
    float uniform() { return float(next() >> 40) / float(1 << 24); }
    float range(float a, float b) { return a + (b - a) * uniform(); }
    // A uniformly distributed point on the unit sphere.
    V3 onSphere()
    {
        // Slices of equal height have equal area on a sphere, so an even y and an even angle
        // spread the points without crowding the poles. The height is drawn before the angle.
        float y = range(-1, 1), a = range(0, 2 * kPi), r = std::sqrt(std::max(0.f, 1 - y * y));
        return {r * std::cos(a), y, r * std::sin(a)};
    }
};

// Improved gradient noise in three dimensions with a seeded permutation.
class Noise {
public:
    explicit Noise(uint64_t seed)
    {
        Rng rng(seed);
        std::array<uint8_t, 256> p;
        for (int i = 0; i < 256; ++i)
            p[i] = uint8_t(i);
        // A Fisher-Yates shuffle: the seed decides the order, and each value 0 to 255 stays in the
        // table exactly once.
        for (int i = 255; i > 0; --i)
            std::swap(p[i], p[rng.next() % (i + 1)]);
        // The table is stored twice because the lookups add a coordinate to an entry without
        // wrapping: 255 + 255 + 1 = 511 is the highest index reached.
        for (int i = 0; i < 512; ++i)
            m_perm[i] = p[i & 255];
        m_seed = seed;
    }

    float operator()(V3 v) const
    {
        // floor() and not a cast, so negative coordinates work too: -0.25 lies in cell -1 at 0.75.
        // The mask then turns -1 into 255, which makes the pattern repeat after 256 cells.
        const float fx = std::floor(v.x), fy = std::floor(v.y), fz = std::floor(v.z);
        const int X = int(fx) & 255, Y = int(fy) & 255, Z = int(fz) & 255;
        const float x = v.x - fx, y = v.y - fy, z = v.z - fz;
        const float u = fade(x), w = fade(y), t = fade(z);
        const int A = m_perm[X] + Y, AA = m_perm[A] + Z, AB = m_perm[A + 1] + Z;
        const int B = m_perm[X + 1] + Y, BA = m_perm[B] + Z, BB = m_perm[B + 1] + Z;
        // Blends the gradients of the eight cell corners along x, then y, then z. At a lattice
        // point the one corner that counts has distance zero, so the noise is 0 there.
        return lerp(t,
                    lerp(w, lerp(u, grad(m_perm[AA], x, y, z), grad(m_perm[BA], x - 1, y, z)),
                         lerp(u, grad(m_perm[AB], x, y - 1, z), grad(m_perm[BB], x - 1, y - 1, z))),
                    lerp(w, lerp(u, grad(m_perm[AA + 1], x, y, z - 1), grad(m_perm[BA + 1], x - 1, y, z - 1)),
                         lerp(u, grad(m_perm[AB + 1], x, y - 1, z - 1), grad(m_perm[BB + 1], x - 1, y - 1, z - 1))));
    }

    // Fractal sum, roughly -1..1.
    float fbm(V3 p, int octaves, float gain = 0.5f) const
    {
        float sum = 0, amp = 1, norm = 0;
        for (int i = 0; i < octaves; ++i) {
            // With no offsets and a factor of exactly 2, a lattice point of the first octave would
            // be one in the later octaves as well, and the sum would be 0 there. The shift per
            // octave and the factor 2.03 break this up.
            sum += amp * (*this)(p + offset(i));
            norm += amp;
            amp *= gain;
            p = p * 2.03f;
        }
        // Dividing by the summed weights makes the range independent of the number of octaves,
        // which must be at least 1. The 1.6 widens the spread, and nothing clamps the result, so
        // callers that need 0 to 1 clamp it themselves.
        return sum / norm * 1.6f;
    }

    // Sharp ridges where the noise crosses zero, 0..1.
    float ridged(V3 p, int octaves) const
    {
        float sum = 0, amp = 1, norm = 0, prev = 1;
        for (int i = 0; i < octaves; ++i) {
            float n = 1 - std::fabs((*this)(p + offset(i)));
            n *= n;
            sum += n * amp * prev;
            norm += amp;
            prev = n;
            amp *= 0.5f;
            p = p * 2.1f;
        }
        return sum / norm;
    }

    // Cellular noise: distances to the nearest and second nearest feature point.
    std::pair<float, float> cells(V3 p) const
    {
        const int cx = int(std::floor(p.x)), cy = int(std::floor(p.y)), cz = int(std::floor(p.z));
        // 9 is larger than any distance within the 27 cells searched, which is at most 2 *
        // sqrt(3), about 3.5, so both values are always replaced.
        float d1 = 9, d2 = 9;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k) {
                    const int x = cx + i, y = cy + j, z = cz + k;
                    const uint32_t h = hash(x, y, z);
                    // Three 10-bit fields of the hash place the cell's one feature point somewhere
                    // between its corners.
                    V3 f{x + (h & 1023) / 1023.f, y + ((h >> 10) & 1023) / 1023.f, z + ((h >> 20) & 1023) / 1023.f};
                    const float d = (f - p).length();
                    // The old nearest point becomes the second nearest. Callers use d2 - d1, which
                    // is 0 on the border between two cells and grows inwards.
                    if (d < d1) {
                        d2 = d1;
                        d1 = d;
                    } else if (d < d2) {
                        d2 = d;
                    }
                }
        return {d1, d2};
    }

private:
    // Slope and curvature are 0 at both ends, so neighbouring cells join without visible creases.
    static float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    // The weight comes first here, but last in mix().
    static float lerp(float t, float a, float b) { return a + t * (b - a); }
    // The low four bits pick a direction, and the result is its dot product with the distance to
    // the corner. For h = 5, u is x and v is z; bit 0 is set and bit 1 is not, which gives -x + z.
    static float grad(int h, float x, float y, float z)
    {
        const int hh = h & 15;
        const float u = hh < 8 ? x : y, v = hh < 4 ? y : (hh == 12 || hh == 14 ? x : z);
        return ((hh & 1) ? -u : u) + ((hh & 2) ? -v : v);
    }
    static V3 offset(int i) { return {i * 17.31f, i * 9.77f, i * 23.13f}; }
    uint32_t hash(int x, int y, int z) const
    {
        // The casts give negative coordinates a well-defined unsigned value. The seed goes in here
        // as well, so worlds differ in their cells and not just in their permutation.
        uint64_t h = uint64_t(uint32_t(x)) * 0x8DA6B343u ^ uint64_t(uint32_t(y)) * 0xD8163841u ^
                     uint64_t(uint32_t(z)) * 0xCB1AB31Fu ^ m_seed;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return uint32_t(h);
    }

    uint8_t m_perm[512];
    uint64_t m_seed;
};

// A colour ramp of stops at ascending positions.
struct Ramp {
    // Needs at least one stop, as the lookup reads the first and the last without a check, and the
    // positions have to ascend.
    std::vector<std::pair<float, RGB>> stops;
    Ramp(std::initializer_list<std::pair<float, uint32_t>> s)
    {
        for (auto &[pos, c] : s)
            stops.emplace_back(pos, hex(c));
    }
    RGB operator()(float t) const
    {
        // Values outside the stops take the end colours, so a ramp accepts any t without
        // extrapolating.
        if (t <= stops.front().first)
            return stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].first) {
                // The tests before have failed, so t lies above a and b - a cannot be 0. With
                // stops at 0 and 0.5, t = 0.25 gives an even mix.
                const float a = stops[i - 1].first, b = stops[i].first;
                return mix(stops[i - 1].second, stops[i].second, (t - a) / (b - a));
            }
        return stops.back().second;
    }
};

// One sample of the map: the point on the sphere and its latitude and longitude.
struct Sample {
    // p has to be fromLatLon(lat, lon): some shaders read the point, others the angles, and
    // several use both. Angles are in radians.
    V3 p;
    float lat, lon;
};

V3 fromLatLon(float lat, float lon)
{
    return {std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
}

// Rotates v about the unit axis k by angle a.
V3 rotate(V3 v, V3 k, float a)
{
    // Rodrigues' formula; k must have length 1. A quarter turn of (1, 0, 0) about the y axis gives
    // (0, 0, -1).
    const float c = std::cos(a), s = std::sin(a);
    return v * c + k.cross(v) * s + k * (k.dot(v) * (1 - c));
}

// Light from the upper left, as a relief shade from a height function.
float relief(const std::function<float(V3)> &height, V3 p, float strength)
{
    const V3 east = V3{0, 1, 0}.cross(p).normalized();
    const V3 north = p.cross(east);
    // The step is an angle of about 0.0025 radians, less than half a pixel at the default width of
    // 1024, where a pixel spans about 0.006. The height function runs three times per call, which
    // makes this a costly part of a sample.
    const float e = 0.0025f;
    const float h0 = height(p);
    const float dx = height((p + east * e).normalized()) - h0;
    const float dy = height((p + north * e).normalized()) - h0;
    // Dividing by the step turns the height differences into slopes. Flat ground gives 1 and
    // leaves the colour alone; the clamp keeps steep slopes from going black or burning out.
    return std::clamp(1.f + strength * (dy - dx) / e * 0.01f, 0.55f, 1.45f);
}

// Also used for volcanic vents and star spots, where only the centre and the radius are read.
struct Crater {
    V3 c;
    float radius; // angular, radians
    float depth;
};

std::vector<Crater> makeCraters(Rng &rng, int count, float minR, float maxR)
{
    std::vector<Crater> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Many small craters, few large ones.
        const float u = rng.uniform();
        // Cubing pushes most draws towards minR, which must be above 0. With 0.012 and 0.28, u =
        // 0.5 gives 0.012 * 23.3^0.125, about 0.018, so half the craters are smaller than that.
        const float r = minR * std::pow(maxR / minR, u * u * u);
        // Braces evaluate from left to right, so the position is always drawn before the depth. A
        // constructor call with parentheses would leave that order open and could change the
        // pictures.
        out.push_back({rng.onSphere(), r, rng.range(0.6f, 1.f)});
    }
    return out;
}

float craterHeight(const std::vector<Crater> &craters, V3 p)
{
    float h = 0;
    for (const Crater &k : craters) {
        // The dot product of unit vectors is the cosine of their angle. Comparing cosines skips
        // distant craters without an acos. At 1.6 radii the rim term is down to 0.35 * exp(-9), so
        // the cut does not show.
        const float d = p.dot(k.c);
        if (d < std::cos(k.radius * 1.6f))
            continue;
        // Rounding can lift the dot product just above 1, where acos would return NaN.
        const float t = std::acos(std::min(1.f, d)) / k.radius;
        float v;
        // t is the distance in radii. Inside is a bowl, -0.9 deep at the centre, with a small rise
        // towards the rim; outside, a wall falls off quickly.
        if (t < 1)
            v = (t * t - 1) * 0.9f + 0.15f * smooth(0.7f, 1.f, t);
        else
            v = 0.35f * std::exp(-(t - 1) * (t - 1) / 0.04f);
        // Craters below 0.125 radians get shallower in proportion: a radius of 0.05 counts 0.4.
        // Overlapping craters add up.
        h += v * k.depth * std::min(1.f, k.radius * 8.f);
    }
    return h;
}

// ---- the kinds of world ------------------------------------------------------

using Shader = std::function<RGB(const Sample &)>;

// Like the other builders, does the seeded setup once and returns a function that captures by
// value. The noise sits behind a shared pointer, so the two lambdas share one table, and it is
// only read afterwards, so the threads in render() can call the shader side by side.
Shader rocky(uint64_t seed, Ramp ramp, float scale, float reliefStrength, float warp = 0.6f)
{
    auto n = std::make_shared<Noise>(seed);
    auto height = [n, scale, warp](V3 p) {
        const V3 q = p * scale;
        // Two noise values taken at far-apart offsets shift the point before the main lookup,
        // which bends the landforms. Equal offsets would push both axes alike and merely shear the
        // pattern.
        const V3 w{n->fbm(q + V3{5.2f, 1.3f, 2.8f}, 4), n->fbm(q + V3{1.7f, 9.2f, 3.1f}, 4), 0};
        return n->fbm(q + w * warp, 7) * 0.5f + 0.5f;
    };
    return [=](const Sample &s) {
        const float h = height(s.p);
        // Fine grain goes into the colour alone; the shading sees the plain height.
        const float fine = n->fbm(s.p * 40.f, 3) * 0.05f;
        return ramp(clamp01(h + fine)) * relief(height, s.p, reliefStrength);
    };
}

Shader cratered(uint64_t seed, Ramp ramp, int count, float reliefStrength, bool brightRays = false)
{
    auto n = std::make_shared<Noise>(seed);
    // The changed seed keeps the crater positions from following the same number sequence that
    // shuffled the noise table.
    Rng rng(seed ^ 0xC0FFEE);
    auto craters = std::make_shared<std::vector<Crater>>(makeCraters(rng, count, 0.012f, 0.28f));
    // This runs four times per sample, once directly and three times in relief(), and walks the
    // whole crater list each time, so the crater count drives the rendering time.
    auto height = [n, craters](V3 p) { return n->fbm(p * 3.f, 6) * 0.25f + craterHeight(*craters, p); };
    // Maria: dark plains from low-frequency noise.
    return [=](const Sample &s) {
        const float h = height(s.p);
        const float maria = smooth(0.15f, 0.45f, n->fbm(s.p * 1.3f + V3{3, 3, 3}, 3));
        float t = clamp01(0.55f + h * 0.35f - maria * 0.3f + n->fbm(s.p * 30.f, 2) * 0.04f);
        // Craters under 0.05 radians get a bright patch 2.2 radii wide, from 0.85 at the centre
        // down to 0.55 at its edge. Taking the maximum means a patch never darkens brighter
        // ground.
        if (brightRays) {
            // Young craters look bright on a dark crust.
            for (const Crater &k : *craters)
                if (k.radius < 0.05f && s.p.dot(k.c) > std::cos(k.radius * 2.2f))
                    t = std::max(t, 0.85f - 0.3f * (std::acos(std::min(1.f, s.p.dot(k.c))) / (k.radius * 2.2f)));
        }
        return ramp(t) * relief(height, s.p, reliefStrength);
    };
}

// Gas giant bands, optionally with storms: {lat, lon, rx, ry, swirl, colour mix}.
struct Storm {
    // rx and ry are the angular half-widths, in radians, at which the scaled distance t is 1.
    // swirl is the turn at the centre in radians, and strength the share of the storm's colour
    // there.
    float lat, lon, rx, ry, swirl;
    RGB colour;
    float strength;
};

Shader banded(uint64_t seed, Ramp ramp, float bandFreq, float turbulence, std::vector<Storm> storms = {})
{
    auto n = std::make_shared<Noise>(seed);
    return [=](const Sample &s) {
        // Working copies that each storm bends in turn, so a later storm starts from the position
        // the earlier ones left. The polar darkening at the end uses the untouched s.lat.
        float lat = s.lat, lon = s.lon;
        float stormMix = 0;
        RGB stormColour;
        for (const Storm &st : storms) {
            // The remainder brings the difference into -pi to pi, so a storm is not cut at the
            // date line: 3.1 against -3.1 becomes about -0.08, not 6.2. The cosine turns degrees
            // of longitude into real width.
            float dlon = std::remainder(lon - st.lon, 2 * kPi) * std::cos(lat);
            float dlat = lat - st.lat;
            const float t = std::sqrt((dlon / st.rx) * (dlon / st.rx) + (dlat / st.ry) * (dlat / st.ry));
            // At 2.2 the turn has faded to about 0.003 of its centre value, so the cut leaves no
            // visible edge.
            if (t < 2.2f) {
                const float a = st.swirl * std::exp(-t * t * 1.2f);
                const float c = std::cos(a), sn = std::sin(a);
                // The rotation happens in units of rx and ry, so points travel along the storm's
                // ellipse and not along a circle.
                const float nlon = (dlon / st.rx * c - dlat / st.ry * sn) * st.rx;
                const float nlat = (dlon / st.rx * sn + dlat / st.ry * c) * st.ry;
                // Undoes the cosine from above, with a floor that avoids dividing by almost
                // nothing near the poles. It has to come before the next line, while lat still
                // holds the value the cosine was taken from.
                lon = st.lon + nlon / std::max(0.05f, std::cos(lat));
                lat = st.lat + nlat;
                const float m = st.strength * smooth(1.05f, 0.55f, t);
                // Where storms overlap, the strongest one gives the colour.
                if (m > stormMix) {
                    stormMix = m;
                    // The two steps multiply to a peak at t = 0.6, which draws a ring at 75%
                    // brightness inside the storm.
                    stormColour = mix(st.colour, st.colour * 0.75f, smooth(0.f, 0.6f, t) * (1 - smooth(0.6f, 1.f, t)));
                }
            }
        }
        const V3 p = fromLatLon(lat, lon);
        // The large factor on y makes the noise change fast with latitude and slowly along it, so
        // the turbulence is drawn out sideways.
        const V3 stretched = p.mul({2.5f, 14.f, 2.5f});
        const float turb = n->fbm(stretched + V3{n->fbm(p * 6.f, 3), 0, 0}, 5) * turbulence;
        const float y = std::sin(lat) + turb;
        // Two coordinates are fixed, so the band colour depends on y alone; the turbulence already
        // added to y is what makes the band edges wavy.
        const float band = n->fbm(V3{0.31f, y * bandFreq, 0.77f}, 4) * 0.5f + 0.5f;
        const float streak = n->fbm(p.mul({3.f, 70.f, 3.f}), 3) * 0.06f;
        RGB c = ramp(clamp01(band + streak));
        if (stormMix > 0)
            c = mix(c, stormColour, clamp01(stormMix));
        // A touch of limb-independent darkening at the poles.
        return c * (0.82f + 0.18f * std::cos(s.lat));
    };
}

Shader icy(uint64_t seed, Ramp ramp, RGB crack, float crackScale, float crackWidth)
{
    auto n = std::make_shared<Noise>(seed);
    return [=](const Sample &s) {
        const float base = n->fbm(s.p * 2.5f, 6) * 0.5f + 0.5f;
        const V3 w{n->fbm(s.p * 2.f, 3), n->fbm(s.p * 2.f + V3{7, 7, 7}, 3), 0};
        float lines = 0;
        // Three nets of cracks, each finer (scale times 1, 1.7, 2.4), thinner (width over 1, 2, 3)
        // and fainter (1, 0.7, 0.4) than the one before.
        for (int i = 0; i < 3; ++i) {
            const float r =
                1 - std::fabs(n->fbm((s.p + w * 0.3f) * (crackScale * (1 + i * 0.7f)) + V3{i * 4.f, 0, 0}, 3));
            // 1 - |noise| peaks where the noise crosses zero, which traces thin lines. Taking the
            // maximum keeps crossings from adding up to brighter knots.
            lines = std::max(lines, smooth(1 - crackWidth / (1 + i), 1.f, r) * (1 - 0.3f * i));
        }
        RGB c = ramp(clamp01(base));
        c = mix(c, crack, lines * 0.85f);
        return c * (0.92f + 0.08f * n->fbm(s.p * 60.f, 2));
    };
}

Shader lava(uint64_t seed, Ramp crust, Ramp glow, float scale, float glowWidth, bool plates)
{
    auto n = std::make_shared<Noise>(seed);
    return [=](const Sample &s) {
        const V3 q = s.p * scale;
        const V3 w{n->fbm(q, 4), n->fbm(q + V3{3.3f, 1.1f, 7.7f}, 4), n->fbm(q + V3{9, 2, 4}, 4)};
        float hot;
        // Glowing seams follow the borders between cells when plates is set, and otherwise the
        // zero lines of the noise. With plates and a glowWidth of 0.12, a difference d2 - d1 of
        // 0.06 gives hot = 0.5.
        if (plates) {
            auto [d1, d2] = n->cells(q * 1.5f + w * 0.4f);
            hot = 1 - smooth(0.f, glowWidth, d2 - d1);
        } else {
            const float r = 1 - std::fabs(n->fbm(q + w * 0.8f, 5));
            hot = smooth(1 - glowWidth, 1.f, r);
        }
        hot = std::pow(hot, 1.5f);
        const float rock = n->fbm(q * 4.f, 5) * 0.5f + 0.5f;
        RGB c = crust(rock);
        // Below 0.05 the crust shows unmixed and from 0.6 on the glow alone. The noise factor
        // makes the seams flicker in brightness along their length.
        return mix(c, glow(hot * (0.8f + 0.2f * n->fbm(q * 10.f, 2))), smooth(0.05f, 0.6f, hot));
    };
}

// world() fills this by position, so reordering the fields would silently change the worlds.
// Fields left out at the end keep the defaults given here.
struct Terra {
    // Share of the 0 to 1 height range under water; terran() divides by it and by 1 minus it, so
    // it must lie strictly between the two.
    float seaLevel = 0.5f;
    float iceLat = 1.2f;     // radians where the caps begin
    float cloudCover = 0.5f; // 0 none
    float aridity = 0.3f;    // 0 lush, 1 desert
    float scale = 1.6f;
    float hurricane = 0; // swirl strength of one big storm
};

Shader terran(uint64_t seed, Ramp sea, Ramp land, Terra t)
{
    auto n = std::make_shared<Noise>(seed);
    auto height = [n, t](V3 p) {
        const V3 q = p * t.scale;
        const V3 w{n->fbm(q + V3{2, 8, 1}, 4), n->fbm(q + V3{6, 1, 9}, 4), n->fbm(q + V3{4, 4, 4}, 4)};
        return n->fbm(q + w * 0.7f, 8) * 0.5f + 0.5f;
    };
    const Ramp desert{{0, 0xc9a86b}, {0.5f, 0xb58a4c}, {1, 0x8d6a3f}};
    const Ramp ice{{0, 0xdfe8ef}, {1, 0xffffff}};
    const V3 eye = fromLatLon(0.3f, 1.2f);
    return [=](const Sample &s) {
        const float h = height(s.p);
        // The noise shifts the latitude by roughly 0.12 radians, so the edge of the ice is ragged
        // and not a circle.
        const float polar = std::fabs(s.lat) + n->fbm(s.p * 5.f, 4) * 0.12f;
        RGB c;
        if (h < t.seaLevel) {
            // 0 at the shore and 1 at height 0. With a sea level of 0.52, h = 0.39 gives 0.25,
            // which reads the ramp at 0.55; the deepest colour is reached at about 0.45.
            const float depth = (t.seaLevel - h) / t.seaLevel;
            c = sea(clamp01(depth * 2.2f));
            // The sea freezes 0.08 radians nearer the pole than the land does.
            if (polar > t.iceLat + 0.08f)
                c = ice(0.3f);
        } else {
            const float e = (h - t.seaLevel) / (1 - t.seaLevel);
            // The last term adds up to 0.3 at 0.4 radians, about 23 degrees, north and south, and
            // fades over 0.5 radians to either side, so dry belts form there. At the equator about
            // 0.03 is left.
            const float dry = clamp01(t.aridity + 0.45f * n->fbm(s.p * 2.2f + V3{1, 2, 3}, 4) +
                                      0.3f * (1 - smooth(0.f, 0.5f, std::fabs(std::fabs(s.lat) - 0.4f))));
            c = mix(land(clamp01(e * 1.6f)), desert(clamp01(e * 1.5f)), smooth(0.45f, 0.75f, dry));
            c = c * relief(height, s.p, 1.2f);
            // High ground is white at any latitude. The ice replaces the shaded colour, so it has
            // to follow the relief step and carries no shading itself.
            if (polar > t.iceLat || e > 0.8f)
                c = ice(clamp01(e));
        }
        if (t.cloudCover > 0) {
            V3 cp = s.p;
            if (t.hurricane > 0) {
                const float d = std::acos(std::clamp(cp.dot(eye), -1.f, 1.f));
                // Turns the cloud lookup about the eye by an angle that shrinks with distance,
                // which winds the cloud pattern into a spiral. The ground below is not turned.
                cp = rotate(cp, eye, t.hurricane * std::exp(-d * d * 18.f));
            }
            const V3 w{n->fbm(cp * 3.f, 3), n->fbm(cp * 3.f + V3{5, 5, 5}, 3), 0};
            float cl = n->fbm((cp + w * 0.25f).mul({3.f, 5.f, 3.f}), 6) * 0.5f + 0.5f;
            if (t.hurricane > 0) {
                const float d = std::acos(std::clamp(s.p.dot(eye), -1.f, 1.f));
                // A wide bump makes the cloud disc and a narrow dip the eye: at the centre 0.5 -
                // 0.6 = -0.1, while at 0.1 radians the bump still gives about 0.43 and the dip is
                // gone.
                cl += 0.5f * std::exp(-d * d * 14.f) - 0.6f * std::exp(-d * d * 900.f);
            }
            // More cover lowers both edges: 0.5 fades clouds in from 0.5 to 0.8, and 0.3 from 0.7
            // to 0.92. The upper edge always stays above the lower one.
            const float a = smooth(1 - t.cloudCover, 1.1f - t.cloudCover * 0.6f, cl);
            c = mix(c, RGB{0.97f, 0.97f, 0.98f}, a * 0.92f);
        }
        return c;
    };
}

Shader clouds(uint64_t seed, Ramp ramp, float swirl, float stretch)
{
    auto n = std::make_shared<Noise>(seed);
    return [=](const Sample &s) {
        const V3 q = s.p.mul({2.f, 2.f * stretch, 2.f});
        // The first noise shifts the lookup of the second, which in turn shifts the final one, so
        // swirl acts twice and gives curled, marbled clouds. The distinct offsets keep the
        // components independent.
        const V3 w1{n->fbm(q, 5), n->fbm(q + V3{5.2f, 1.3f, 0.4f}, 5), n->fbm(q + V3{2.2f, 8.3f, 1.7f}, 5)};
        const V3 w2{n->fbm(q + w1 * swirl + V3{1.7f, 9.2f, 0}, 5), n->fbm(q + w1 * swirl + V3{8.3f, 2.8f, 0}, 5), 0};
        const float v = n->fbm(q + w2 * swirl, 6) * 0.5f + 0.5f;
        // The sine adds broad belts that depend on latitude alone.
        return ramp(clamp01(v + 0.15f * std::sin(s.lat * 6.f)));
    };
}

Shader dunes(uint64_t seed, Ramp ramp, float freq, float waviness)
{
    auto n = std::make_shared<Noise>(seed);
    return [=](const Sample &s) {
        const float warpv = n->fbm(s.p * 3.f, 5);
        const float dir = s.lon * freq * 0.5f + s.lat * freq + warpv * waviness;
        float ridge = 0.5f + 0.5f * std::sin(dir);
        // Cubing narrows the crests and widens the troughs: a mid slope of 0.5 drops to 0.125.
        ridge = std::pow(ridge, 3.f);
        const float patches = n->fbm(s.p * 1.5f + V3{9, 9, 9}, 4) * 0.5f + 0.5f;
        // Above 0.72 the patches turn to bare rock, fully so from 0.8. There the dune pattern
        // fades out and the colour drops to 55%.
        const float rock = smooth(0.72f, 0.8f, patches);
        float t = clamp01(0.35f + 0.4f * ridge * (1 - rock) + 0.15f * n->fbm(s.p * 25.f, 3));
        RGB c = ramp(t);
        return mix(c, c * 0.55f, rock);
    };
}

Shader volcanic(uint64_t seed, Ramp ramp, int vents)
{
    auto n = std::make_shared<Noise>(seed);
    Rng rng(seed ^ 0x10);
    auto spots = std::make_shared<std::vector<Crater>>(makeCraters(rng, vents, 0.02f, 0.09f));
    return [=](const Sample &s) {
        RGB c = ramp(clamp01(n->fbm(s.p * 2.5f, 6) * 0.5f + 0.5f));
        for (const Crater &k : *spots) {
            const float d = s.p.dot(k.c);
            if (d < std::cos(k.radius * 3.f))
                continue;
            // Distance from the vent in radii, with noise added so that vent and flow have ragged
            // outlines.
            const float t = std::acos(std::min(1.f, d)) / k.radius + n->fbm(s.p * 20.f, 3) * 0.5f;
            // Dark inside one radius, then a reddish flow of at most 60% that fades out at three.
            // Vents are painted in list order, so a later one covers an earlier one where they
            // meet.
            if (t < 1)
                c = mix(c, RGB{0.08f, 0.06f, 0.05f}, smooth(1.f, 0.6f, t));
            else if (t < 3)
                c = mix(c, RGB{0.75f, 0.28f, 0.1f}, 0.6f * smooth(3.f, 1.2f, t));
        }
        return c;
    };
}

Shader crystal(uint64_t seed, Ramp ramp, RGB edge, float scale, bool glowing)
{
    auto n = std::make_shared<Noise>(seed);
    return [=](const Sample &s) {
        const V3 q = s.p * scale;
        const V3 w{n->fbm(q * 0.5f, 3), n->fbm(q * 0.5f + V3{3, 3, 3}, 3), 0};
        auto [d1, d2] = n->cells(q + w * 0.5f);
        // 1 on the border between two cells and 0 once the distances differ by 0.12.
        const float border = 1 - smooth(0.f, 0.12f, d2 - d1);
        const uint32_t cellId = uint32_t((d1 * 7919.f)) % 17;
        (void)cellId;
        const float facet = clamp01(d1 * 1.1f + n->fbm(q * 3.f, 3) * 0.15f);
        // A glowing world stays in the dark part of the ramp, 0.1 to 0.3, so that the edges stand
        // out; squaring the border below makes them thinner.
        RGB c = ramp(glowing ? 0.1f + 0.2f * facet : facet);
        return mix(c, edge, glowing ? std::pow(border, 2.f) : border * 0.8f);
    };
}

Shader star(uint64_t seed, Ramp ramp, int spots)
{
    auto n = std::make_shared<Noise>(seed);
    Rng rng(seed ^ 0x5A);
    std::vector<Crater> sunspots;
    for (int i = 0; i < spots; ++i) {
        // Spots lie 0.15 to 0.5 radians from the equator on either side, so none is centred on it
        // or near a pole.
        const float lat = rng.range(0.15f, 0.5f) * (rng.uniform() < 0.5f ? -1 : 1);
        sunspots.push_back({fromLatLon(lat, rng.range(-kPi, kPi)), rng.range(0.015f, 0.05f), 1});
    }
    return [=](const Sample &s) {
        // The scale of 40 makes the cells about 1/40 radian wide; they are dark at their borders
        // and brighter inside.
        auto [d1, d2] = n->cells(s.p * 40.f);
        const float gran = smooth(0.f, 0.25f, d2 - d1);
        const float big = n->fbm(s.p * 4.f, 4) * 0.5f + 0.5f;
        float t = clamp01(0.35f + 0.4f * gran + 0.3f * big);
        for (const Crater &k : sunspots) {
            const float d = std::acos(std::min(1.f, s.p.dot(k.c))) / k.radius + n->fbm(s.p * 30.f, 2) * 0.3f;
            // The core is 0.02, and a halo rises from there to 0.42 at 1.8 radii; d = 1.4 gives
            // 0.22. Taking the minimum means a spot can only darken.
            if (d < 1.8f)
                t = std::min(t, d < 1 ? 0.02f : 0.02f + 0.4f * (d - 1) / 0.8f);
        }
        return ramp(t);
    };
}

// ---- the 48 worlds ----------------------------------------------------------------

Shader world(int index)
{
    // Depends on the index alone, so a world looks the same whether it is made by itself or in a
    // full run. Changing the formula changes all the pictures.
    const uint64_t seed = 1000003ull * index + 77;
    switch (index) {
    case 1:
        // Each ramp lists position and 0xRRGGBB. The last braces fill Terra in field order, here
        // sea level, ice latitude, cloud cover and aridity, so scale stays 1.6 and there is no
        // hurricane.
        return terran(seed, {{0, 0x2c6fa8}, {0.5f, 0x16467a}, {1, 0x0a2247}},
                      {{0, 0x4f8a3c}, {0.4f, 0x3b6b2a}, {0.75f, 0x7a6a48}, {1, 0x9a938a}}, {0.52f, 1.2f, 0.55f, 0.3f});
    case 2:
        return rocky(seed, {{0, 0x4a1e0f}, {0.35f, 0x8b3a1a}, {0.6f, 0xb8602e}, {0.85f, 0xd89a62}, {1, 0xf0d2a8}}, 1.8f,
                     1.0f);
    case 3:
        return cratered(seed, {{0, 0x3a3a3a}, {0.5f, 0x7b7b78}, {1, 0xd6d6d0}}, 420, 1.4f);
    case 4:
        return banded(
            seed,
            {{0, 0x7d4a2a}, {0.25f, 0xb9835a}, {0.45f, 0xe6cfae}, {0.6f, 0xf4ead8}, {0.8f, 0xc49a70}, {1, 0x8f5f3d}},
            5.f, 0.05f);
    case 5:
        // Two storms: a red one south of the equator, twice as wide as it is high, and a small
        // pale one in the north.
        return banded(seed, {{0, 0x8a5634}, {0.3f, 0xc99a6e}, {0.55f, 0xefe0c6}, {0.8f, 0xd3a67a}, {1, 0x9b6a44}}, 6.f,
                      0.06f,
                      {{-0.38f, 1.0f, 0.32f, 0.16f, 3.5f, hex(0xb84a2c), 1.f},
                       {0.5f, -2.f, 0.1f, 0.06f, 2.5f, hex(0xf2ece0), 0.9f}});
    case 6:
        return icy(seed, {{0, 0xb9b2a4}, {0.5f, 0xd9d3c6}, {1, 0xf2efe8}}, hex(0x8a4a2c), 3.f, 0.08f);
    case 7:
        return lava(seed, {{0, 0x0c0a0a}, {0.6f, 0x2a2320}, {1, 0x4a3c34}},
                    {{0, 0x5a0a00}, {0.4f, 0xd23a00}, {0.8f, 0xff9a1a}, {1, 0xfff0a0}}, 2.5f, 0.22f, false);
    case 8:
        return clouds(seed, {{0, 0xa8763a}, {0.35f, 0xd8b070}, {0.65f, 0xf0dca8}, {1, 0xfff6da}}, 1.4f, 2.5f);
    case 9:
        return banded(seed, {{0, 0x86c9d4}, {0.5f, 0xa6dfe6}, {1, 0xc4eef0}}, 3.f, 0.02f);
    case 10:
        return volcanic(seed, {{0, 0xc8a63a}, {0.4f, 0xe8d060}, {0.7f, 0xf4eaa8}, {1, 0xd88a3a}}, 70);
    case 11:
        return dunes(seed, {{0, 0x7a5a30}, {0.4f, 0xc2965a}, {0.7f, 0xe2bf82}, {1, 0xf6e2b4}}, 60.f, 9.f);
    case 12:
        return crystal(seed, {{0, 0x2a0f4a}, {0.5f, 0x6a2fa0}, {1, 0xc49af0}}, hex(0xf0d8ff), 7.f, false);
    case 13:
        return terran(seed, {{0, 0x3aa0c8}, {0.3f, 0x1f78b0}, {1, 0x0c3068}},
                      {{0, 0xd8cc98}, {0.2f, 0x5a9a40}, {0.6f, 0x3a7a2a}, {1, 0x6a6a5a}},
                      {0.6f, 1.35f, 0.35f, 0.1f, 2.2f});
    case 14:
        return cratered(seed, {{0, 0x3e3630}, {0.5f, 0x8a7e70}, {1, 0xc8bca8}}, 600, 1.6f);
    case 15:
        return banded(seed, {{0, 0xb89a60}, {0.3f, 0xd8c08a}, {0.55f, 0xefe2bc}, {0.8f, 0xd6b67a}, {1, 0xa88a5a}}, 4.f,
                      0.03f);
    case 16:
        return banded(seed, {{0, 0x1a3a8a}, {0.4f, 0x2a5cc0}, {0.7f, 0x4a82dc}, {1, 0x8ab4f0}}, 3.5f, 0.035f,
                      {{-0.35f, 0.5f, 0.22f, 0.12f, 3.f, hex(0x101e52), 1.f},
                       {-0.5f, 2.0f, 0.06f, 0.04f, 2.f, hex(0xe8f0ff), 0.9f}});
    case 17:
        return icy(seed, {{0, 0xd6e6f0}, {0.5f, 0xeaf2f8}, {1, 0xffffff}}, hex(0x5a9ad0), 4.f, 0.06f);
    case 18:
        return lava(seed, {{0, 0x140c0a}, {0.5f, 0x2e1e18}, {1, 0x3e2e26}},
                    {{0, 0x6a0800}, {0.5f, 0xe04000}, {0.9f, 0xffb020}, {1, 0xffe890}}, 2.f, 0.12f, true);
    case 19:
        return clouds(seed, {{0, 0x3a5a1a}, {0.35f, 0x7a9a2a}, {0.7f, 0xbcd04a}, {1, 0xe8f0a0}}, 1.6f, 1.8f);
    case 20:
        return banded(seed, {{0, 0x0c2a6a}, {0.35f, 0x1c4aa0}, {0.7f, 0x3a72c8}, {1, 0x6aa0e0}}, 4.5f, 0.04f);
    case 21:
        return terran(seed, {{0, 0x2a7a8a}, {0.5f, 0x1a5a70}, {1, 0x0c3448}},
                      {{0, 0x2a6a1a}, {0.4f, 0x1f5212}, {0.8f, 0x3a5a22}, {1, 0x5a6a4a}},
                      {0.38f, 1.4f, 0.6f, 0.0f, 1.8f});
    case 22:
        return rocky(seed, {{0, 0x5a3218}, {0.3f, 0x9a5a2a}, {0.55f, 0xc88a48}, {0.8f, 0xe2b878}, {1, 0xf4e0b8}}, 3.f,
                     1.6f, 1.2f);
    case 23:
        return cratered(seed, {{0, 0x141210}, {0.5f, 0x34302c}, {1, 0x6a645c}}, 500, 1.8f);
    case 24:
        return banded(seed, {{0, 0x4a1a4a}, {0.3f, 0x8a3a7a}, {0.55f, 0xd07ab0}, {0.8f, 0xf0c0dc}, {1, 0x9a4a8a}}, 5.5f,
                      0.05f);
    case 25:
        return banded(seed, {{0, 0xa0501a}, {0.35f, 0xd87a2a}, {0.6f, 0xf0b060}, {1, 0xf8dca8}}, 5.f, 0.05f,
                      {{0.3f, -1.f, 0.09f, 0.06f, 2.5f, hex(0xfff4e8), 0.95f},
                       {0.3f, 0.2f, 0.08f, 0.05f, 2.5f, hex(0xfff4e8), 0.95f},
                       {0.3f, 1.4f, 0.08f, 0.05f, 2.5f, hex(0xfff4e8), 0.95f},
                       {-0.45f, 2.5f, 0.18f, 0.1f, 3.f, hex(0x8a2a10), 1.f}});
    case 26:
        return icy(seed, {{0, 0xd8b8b0}, {0.5f, 0xe8d2c8}, {1, 0xf8ece6}}, hex(0xa04a4a), 2.5f, 0.1f);
    case 27:
        // With a glow width of 0.85 heat begins at r = 0.15 rather than close to 1, so molten
        // areas spread far beyond thin cracks.
        return lava(seed, {{0, 0x0a0808}, {1, 0x2a2420}},
                    {{0, 0x8a1000}, {0.3f, 0xe85000}, {0.7f, 0xffa020}, {1, 0xfff4b0}}, 1.5f, 0.85f, false);
    case 28:
        return star(seed, {{0, 0x5a1a00}, {0.3f, 0xd06000}, {0.6f, 0xffb020}, {0.85f, 0xffe070}, {1, 0xfff8d0}}, 9);
    case 29:
        // A sea level of 0.82 leaves just the highest ground as islands.
        return terran(seed, {{0, 0x2a80c0}, {0.5f, 0x1050a0}, {1, 0x062a6a}}, {{0, 0xd8d0a0}, {1, 0x6a8a4a}},
                      {0.82f, 1.25f, 0.65f, 0.2f, 1.5f});
    case 30:
        // Ice begins at 0.65 radians, about 37 degrees, so the caps reach far towards the equator.
        return terran(seed, {{0, 0x3a5a70}, {0.5f, 0x22405a}, {1, 0x101e30}},
                      {{0, 0x6a6a50}, {0.5f, 0x8a8670}, {1, 0xb8b4a8}}, {0.45f, 0.65f, 0.45f, 0.1f, 1.8f});
    case 31:
        return dunes(seed, {{0, 0x5a1a0a}, {0.4f, 0xa03a1a}, {0.7f, 0xd06a3a}, {1, 0xf0a070}}, 45.f, 12.f);
    case 32:
        return crystal(seed, {{0, 0x063a3a}, {0.5f, 0x1a8a8a}, {1, 0x8ae8e0}}, hex(0xe0fff8), 9.f, false);
    case 33:
        return terran(seed, {{0, 0x3a8aa0}, {0.5f, 0x1a5a7a}, {1, 0x0a3048}},
                      {{0, 0x8a7a4a}, {0.5f, 0x6a5a3a}, {1, 0x9a8a7a}}, {0.32f, 1.4f, 0.25f, 0.85f, 1.6f});
    case 34:
        return rocky(seed, {{0, 0x1a2a22}, {0.35f, 0x3a5a48}, {0.65f, 0x6a8a72}, {1, 0xb0c0a8}}, 2.2f, 1.2f);
    case 35:
        return cratered(seed, {{0, 0x1e1a16}, {0.5f, 0x3e3830}, {1, 0xeae4da}}, 700, 1.2f, true);
    case 36:
        return banded(seed, {{0, 0x1a0604}, {0.35f, 0x4a120a}, {0.6f, 0x8a2a10}, {0.85f, 0xd05a20}, {1, 0xf09a50}}, 4.f,
                      0.07f);
    case 37:
        // The one world with a hurricane; 9 radians at the eye is about 1.4 turns.
        return terran(seed, {{0, 0x2a6aa0}, {0.5f, 0x184a80}, {1, 0x0a2a50}},
                      {{0, 0x5a8a3a}, {0.5f, 0x4a6a2a}, {1, 0x8a7a5a}}, {0.55f, 1.25f, 0.6f, 0.35f, 1.6f, 9.f});
    case 38:
        return icy(seed, {{0, 0x7ab0d8}, {0.5f, 0xa8d0ec}, {1, 0xe0f0fa}}, hex(0x1a4a80), 5.f, 0.05f);
    case 39:
        return lava(seed, {{0, 0x3a3836}, {0.5f, 0x5a5654}, {1, 0x8a8682}},
                    {{0, 0x5a0a00}, {0.5f, 0xd84000}, {1, 0xffd060}}, 3.f, 0.1f, false);
    case 40:
        return star(seed, {{0, 0x300400}, {0.3f, 0x8a1400}, {0.6f, 0xd03a08}, {0.85f, 0xf07a30}, {1, 0xffc080}}, 5);
    case 41:
        return terran(seed, {{0, 0x4ad8d0}, {0.12f, 0x20a8c0}, {0.5f, 0x0c70a8}, {1, 0x043a70}},
                      {{0, 0xf0e8c0}, {0.3f, 0x7ab84a}, {1, 0x3a7a2a}}, {0.74f, 1.4f, 0.3f, 0.1f, 2.5f});
    case 42:
        return clouds(seed, {{0, 0x6a3a10}, {0.4f, 0xa8661e}, {0.7f, 0xd09a40}, {1, 0xe8c880}}, 0.9f, 3.5f);
    case 43:
        return dunes(seed, {{0, 0x9a9488}, {0.5f, 0xd8d2c4}, {1, 0xfbf8f0}}, 70.f, 7.f);
    case 44:
        return crystal(seed, {{0, 0x02080e}, {0.5f, 0x06202a}, {1, 0x0a3040}}, hex(0x40f0e0), 6.f, true);
    case 45:
        return banded(seed, {{0, 0x0a4a3a}, {0.3f, 0x1a7a5a}, {0.6f, 0x5ab88a}, {0.85f, 0xb0e8c8}, {1, 0x2a8a6a}}, 4.5f,
                      0.05f);
    case 46:
        return rocky(seed, {{0, 0x8a8478}, {0.4f, 0xc8c0b0}, {0.7f, 0xe8e2d6}, {1, 0xfaf8f2}}, 1.5f, 0.6f);
    case 47:
        return cratered(seed, {{0, 0x3a1a10}, {0.5f, 0x7a4a30}, {1, 0xb8886a}}, 550, 1.6f);
    case 48:
        return star(seed, {{0, 0x1a2a8a}, {0.3f, 0x4a7ae0}, {0.65f, 0xa8c8ff}, {1, 0xf4f8ff}}, 4);
    // An empty function, which throws std::bad_function_call when called, so callers have to keep
    // the index within 1 to 48, as main() does.
    default:
        return {};
    }
}

QImage render(int index, int width)
{
    // Longitude spans twice the angle of latitude, so half the width gives square pixels at the
    // equator.
    const int height = width / 2;
    QImage img(width, height, QImage::Format_RGB32);
    const Shader shade = world(index);
    // hardware_concurrency() may return 0 when the number is unknown, and without a thread the
    // picture would stay unfilled.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    // Thread t takes rows t, t + threads and so on, so no row is written by two threads and costly
    // latitudes are shared out evenly. t is captured by value because the loop changes it while
    // the threads run.
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int j = int(t); j < height; j += int(threads)) {
                // scanLine() detaches an image that shares its data, so img must not be copied
                // before the threads are joined.
                auto *line = reinterpret_cast<QRgb *>(img.scanLine(j));
                // Samples lie at pixel centres: with 512 rows the first is half a row below the
                // pole, so the pole itself is never hit, and the first and last columns are one
                // pixel apart across the date line.
                const float lat = kPi / 2 - (j + 0.5f) / height * kPi;
                for (int i = 0; i < width; ++i) {
                    const float lon = (i + 0.5f) / width * 2 * kPi - kPi;
                    const RGB c = shade({fromLatLon(lat, lon), lat, lon});
                    // Adding 0.5 rounds to the nearest step: 0.5 becomes 128. The clamp catches
                    // colours that the relief pushed above 1.
                    line[i] = qRgb(int(clamp01(c.r) * 255.f + 0.5f), int(clamp01(c.g) * 255.f + 0.5f),
                                   int(clamp01(c.b) * 255.f + 0.5f));
                }
            }
        });
    // The threads hold references to locals of this function, so they must end before it returns.
    for (auto &th : pool)
        th.join();
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [width] [first] [last]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // atoi() gives 0 for text that is not a number, which the lower limit turns into 64.
    const int width = argc > 2 ? std::max(64, std::atoi(argv[2])) : 1024;
    const int first = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 48) : 1;
    // first is the lower limit, so the range holds at least one world: 10 and 5 draw world 10
    // alone.
    const int last = argc > 4 ? std::clamp(std::atoi(argv[4]), first, 48) : 48;
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = first; i <= last; ++i) {
        // Pads to three digits: world 7 becomes Surface007.jpg.
        const QString path = QStringLiteral("%1/Surface%2.jpg").arg(out).arg(i, 3, 10, QLatin1Char('0'));
        QImageWriter writer(path, "jpg");
        writer.setQuality(88);
        writer.setOptimizedWrite(true);
        // Worlds are drawn and written one at a time, so only one picture is in memory. A failed
        // write ends the run with status 1, and the files written before it stay.
        if (!writer.write(render(i, width))) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
