// Paints the twelve pictures of the introduction tour from the program's own
// scene, backdrop and gradient code: each page's composition is built with
// real planets in a real scene view over a real backdrop view, drawn with the
// program's renderer in an offscreen OpenGL context, then labelled.
//
// The output is deterministic on one machine: the same program writes the
// same bytes.
//
//   make_tour_pictures <output folder>
//
// needs an X display with OpenGL (run it under xvfb-run).

#include "gradients/GradientRenderer.h"
#include "platform/bundle/Bundle.h"
#include "platform/scene3d/Renderer.h"
#include "scene/sceneView.h"
#include "scene/screenView.h"

#include <QApplication>
#include <QDir>
#include <QImageWriter>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Each page has to come out at exactly this size: main() compares the finished picture with it and
// stops on a mismatch. The labels, plates and arrows sit at fixed pixel positions chosen for 560
// by 315, so a change here means moving them too.
constexpr int kWidth = 560;
constexpr int kHeight = 315;

// The pages fill this by position, so the order of the members matters: {kBlue, 0, 4, -120, -40,
// 0, 30} is style 0, surface 4, centre (-120, -40, 0) and radius 30.
struct Planet {
    image::RGBColor color;
    qint64 style = 0;
    qint64 surface = 0;
    double x = 0, y = 0, z = 0, radius = 24;
};

// A page sets only what differs from these defaults. The size serves the scene view, the renderer
// and, through compose(), the backdrop, which keeps the layers aligned.
struct Shot {
    std::vector<Planet> planets;
    double cameraX = 0, cameraY = 0, cameraZ = 500;
    double lightX = 0, lightY = 0, lightZ = 100;
    image::RGBColor light = image::RGBColor::white();
    QSize size{kWidth, kHeight};
};

// The scene view takes coordinates and radii as text. Fixed notation never gives an exponent and
// uses a point in any locale; anything finer than three decimals is rounded away, so -99 becomes
// "-99.000".
QString number(double v)
{
    return QString::number(v, 'f', 3);
}

class Painter {
public:
    // Has to succeed before scene() is called. The surface comes first because the context copies
    // its format; then a temporary renderer is initialised as a test that this context can run the
    // renderer at all. Each step runs only if the one before it worked.
    bool begin()
    {
        m_surface.create();
        m_context.setFormat(m_surface.format());
        return m_context.create() && m_context.makeCurrent(&m_surface) && scene3d::Renderer().initialize();
    }

    // The scene alone, premultiplied, over transparency.
    QImage scene(const Shot &shot)
    {
        scene::sceneView view;
        view.resize(shot.size);
        view.updateCamera(45, 45, shot.cameraX, shot.cameraY, shot.cameraZ, true, true);
        view.updateLight(number(shot.lightX), number(shot.lightY), number(shot.lightZ));
        view.updateLightColor(shot.light);
        // Planets are named "1", "2" and so on in list order. The view is new for each shot, so
        // the names need to be unique only within one shot.
        int id = 1;
        for (const Planet &p : shot.planets)
            view.createPlanet2(QString::number(id++), p.color, p.style, p.surface, number(p.x), number(p.y),
                               number(p.z), number(p.radius));
        // The renderer works in whichever context is current, so ours is made current again after
        // the view has been set up, rather than relying on what begin() left.
        m_context.makeCurrent(&m_surface);
        // A renderer of its own for each shot: a renderer keeps what it built
        // for the scene it drew last.
        scene3d::Renderer renderer;
        if (!renderer.initialize())
            return {};
        // The renderer reads the scene owned by the view, so the view has to outlive this call.
        QImage picture = renderer.renderToImage(view.scene(), shot.size);
        // Released by hand while the context is still current, since OpenGL objects can only be
        // freed there.
        renderer.release();
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

// Paints a scene view's background without showing a window. The axes flag goes to hideAxes() as
// it is, not negated.
QImage backdrop(qint64 index, bool axes, QSize size = {kWidth, kHeight})
{
    scene::screenView view;
    view.resize(size);
    view.setColor(index);
    view.hideAxes(axes);
    view.refreshMe();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Filling it keeps them out of the result and makes the
    // backdrop opaque wherever the view paints nothing.
    out.fill(Qt::black);
    view.render(&out);
    return out;
}

// The scene is transparent around its planets, so it can be laid straight over the backdrop. The
// result has the shot's size, which is smaller than a page where a page uses it as an inset.
QImage compose(Painter &gl, qint64 backdropIndex, bool axes, const Shot &shot)
{
    QImage out = backdrop(backdropIndex, axes, shot.size);
    QPainter p(&out);
    p.drawImage(0, 0, gl.scene(shot));
    return out;
}

QFont labelFont(int px)
{
    return bundle::font(QStringLiteral("Univercity"), QStringLiteral("otf"), px);
}

// The point is the left end of the text's baseline, not its top left corner, so the letters stand
// above it. Font and pen stay changed on the painter afterwards.
void label(QPainter &p, const QString &text, QPointF at, int px = 16, QColor color = Qt::white)
{
    p.setFont(labelFont(px));
    p.setPen(color);
    p.drawText(at, text);
}

// A text on a dark rounded plate, as the program's panels show it.
void plate(QPainter &p, const QRectF &r, const QString &text, int px = 15)
{
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.setBrush(QColor(20, 24, 40, 220));
    p.drawRoundedRect(r, 6, 6);
    p.setFont(labelFont(px));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

// Draws the shaft, then a filled triangle whose point is exactly the end position. From (240, 254)
// to (440, 254) with width 2 the angle is 0 and the head 10, so the back corners fall near (431,
// 258.3) and (431, 249.7).
void arrow(QPainter &p, QPointF from, QPointF to, QColor color = QColor(255, 200, 60), double width = 3)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    // Length of the head's slanted sides; it grows with the shaft, 12 for width 3 and 10 for width
    // 2.
    const double head = 6 + width * 2;
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to - QPointF(std::cos(a - 0.45), std::sin(a - 0.45)) * head);
    tip.lineTo(to - QPointF(std::cos(a + 0.45), std::sin(a + 0.45)) * head);
    tip.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(tip);
}

// Turns 0 to 255 channels into the 0 to 1 floats of RGBColor, fully opaque: 200 becomes about
// 0.784. The float divisor matters, as an integer one would cut nearly all values to 0.
image::RGBColor rgb(int r, int g, int b)
{
    return {r / 255.f, g / 255.f, b / 255.f, 1.f};
}

const image::RGBColor kBlue = image::RGBColor::blue_();

QImage page01(Painter &gl)
{
    Shot s;
    s.planets = {{rgb(255, 220, 120), 0, 48, -150, 40, -60, 60}, {kBlue, 0, 1, 40, -30, 0, 34},
                 {rgb(230, 160, 90), 12, 22, 150, 70, 40, 26},   {rgb(200, 220, 255), 0, 33, 230, -80, 0, 18},
                 {rgb(255, 255, 255), 0, 8, -40, 110, -100, 14}, {rgb(180, 120, 255), 30, 27, -250, -90, 0, 22}};
    s.lightX = -300, s.lightY = 200, s.lightZ = 300;
    QImage out = compose(gl, 4, false, s);
    QPainter p(&out);
    // The title is read from the bundle's information, so it follows the program's name without an
    // edit here.
    label(p, bundle::infoValue(QStringLiteral("CFBundleExecutable")), QPointF(24, 44), 30);
    return out;
}

QImage page02(Painter &gl)
{
    // A new planet as it is made: at the origin, radius 24, no style and no
    // surface, so drawn plain white whatever its colour.
    Shot s;
    s.cameraZ = 220;
    s.planets = {{kBlue, 0, 0, 0, 0, 0, 24}};
    s.lightZ = 200;
    QImage out = compose(gl, 0, true, s);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    plate(p, QRectF(28, 28, 150, 40), QStringLiteral("New Planet…"));
    // Runs from just beside the plate, whose right edge is at 178, towards the page centre at
    // (280, 157.5) and stops short of it.
    arrow(p, QPointF(180, 60), QPointF(250, 130));
    plate(p, QRectF(360, 236, 172, 52), QStringLiteral("Name: Terra"));
    return out;
}

QImage page03(Painter &gl)
{
    Shot s;
    s.cameraZ = 420;
    // One planet out along each positive axis, red for x, green for y and blue for z, with a
    // smaller white one at the origin. The caption below describes the same directions.
    s.planets = {{rgb(255, 80, 80), 0, 3, 160, 0, 0, 16},
                 {rgb(80, 255, 120), 0, 5, 0, 120, 0, 16},
                 {rgb(120, 160, 255), 0, 9, 0, 0, 160, 16},
                 {rgb(255, 255, 255), 0, 16, 0, 0, 0, 10}};
    s.lightX = 200, s.lightY = 200, s.lightZ = 400;
    QImage out = compose(gl, 3, true, s);
    QPainter p(&out);
    label(p, QStringLiteral("x → right    y ↑ up    z ⊙ towards you"), QPointF(24, 296), 15);
    return out;
}

// A document size field as the window shows it: dark text on a light box.
void field(QPainter &p, const QRectF &r, const QString &text)
{
    p.setPen(QPen(QColor(120, 120, 124), 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(r);
    p.setFont(labelFont(14));
    p.setPen(Qt::black);
    // The right edge is pulled in by 5 pixels so that the digits do not touch the frame.
    p.drawText(r.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, text);
}

QImage page04(Painter &gl)
{
    // The document area with its two sizes, and the Size fields that set
    // them at the right of the button row under it.
    Shot s;
    // Same proportions as the 1280 by 720 written beside it: both sides are scaled by 0.3125. The
    // captions show the document's size, not the inset's.
    s.size = QSize(400, 225);
    s.planets = {{kBlue, 0, 2, -60, 10, 0, 60}, {rgb(255, 200, 150), 0, 19, 110, -20, 0, 34}};
    s.lightX = -200, s.lightY = 150, s.lightZ = 300;
    QImage doc = compose(gl, 3, false, s);
    QImage out = backdrop(5, false);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF at(40, 16);
    p.drawImage(at, doc);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(Qt::NoBrush);
    // The inset covers 40 to 440 across and 16 to 241 down. Moving only the left and top edges out
    // by one puts a one pixel frame around it without covering its pixels.
    p.drawRect(QRectF(at, QSizeF(doc.size())).adjusted(-1, -1, 0, 0));
    const QColor c(255, 200, 60);
    // Each dimension line is two arrows from the middle outwards, giving it a head at both ends.
    // The ends repeat the inset's edges by hand and have to move with it.
    arrow(p, QPointF(240, 254), QPointF(40, 254), c, 2);
    arrow(p, QPointF(240, 254), QPointF(440, 254), c, 2);
    arrow(p, QPointF(462, 128), QPointF(462, 16), c, 2);
    arrow(p, QPointF(462, 128), QPointF(462, 241), c, 2);
    label(p, QStringLiteral("1280"), QPointF(222, 272), 14, c);
    label(p, QStringLiteral("720"), QPointF(472, 133), 14, c);
    // The row under the document: the Size fields at its right end.
    label(p, QStringLiteral("Size"), QPointF(300, 288), 14);
    field(p, QRectF(336, 270, 58, 24), QStringLiteral("1280"));
    label(p, QStringLiteral("×"), QPointF(400, 288), 14);
    field(p, QRectF(414, 270, 58, 24), QStringLiteral("720"));
    return out;
}

QImage page05(Painter &gl)
{
    Shot from;
    from.cameraZ = 320;
    from.planets = {{kBlue, 0, 4, -120, -40, 0, 30}};
    from.lightZ = 300;
    // Copying the first shot keeps camera and light equal, so that only the planet's position
    // differs.
    Shot to = from;
    to.planets = {{kBlue, 0, 4, 120, 40, 0, 30}};
    QImage out = backdrop(0, true);
    QPainter p(&out);
    // The old position is drawn faintly. The opacity has to return to 1 before the new one, as it
    // applies to everything the painter draws.
    p.setOpacity(0.4);
    p.drawImage(0, 0, gl.scene(from));
    p.setOpacity(1);
    p.drawImage(0, 0, gl.scene(to));
    p.setRenderHint(QPainter::Antialiasing);
    arrow(p, QPointF(170, 200), QPointF(350, 130));
    // These are the target planet's coordinates typed again, so both have to change together.
    plate(p, QRectF(24, 258, 220, 36), QStringLiteral("x 120   y 40   z 0"), 14);
    return out;
}

// Spreads the planets evenly from x -165 to 165 and overwrites whatever x the callback gave. Six
// planets get a spacing of 66: -165, -99, -33, 33, 99, 165. The count must be at least 2, because
// the spacing divides by count - 1.
QImage row(Painter &gl, qint64 backdropIndex, const std::function<Planet(int)> &planet, int count)
{
    Shot s;
    s.cameraZ = 420;
    s.lightX = -150, s.lightY = 150, s.lightZ = 400;
    const double spacing = 330.0 / (count - 1);
    for (int i = 0; i < count; ++i) {
        Planet p = planet(i);
        p.x = -165 + i * spacing;
        s.planets.push_back(p);
    }
    return compose(gl, backdropIndex, false, s);
}

QImage page06(Painter &gl)
{
    QImage out = row(
        gl, 5,
        [](int i) {
            // One entry for each planet: the list must be as long as the count passed to row()
            // below. Style stays 0 here so that only the surface varies.
            static const int surfaces[] = {1, 11, 21, 31, 41, 46};
            return Planet{image::RGBColor::white(), 0, surfaces[i], 0, 0, 0, 28};
        },
        6);
    QPainter p(&out);
    label(p, QStringLiteral("Surface 1 … 48"), QPointF(24, 290), 16);
    return out;
}

QImage page07(Painter &gl)
{
    QImage out = row(
        gl, 4,
        [](int i) {
            // The surface stays at 16 while the style varies. The swatch list further down repeats
            // these numbers, and its order has to match for each swatch to belong to the planet
            // above it.
            static const int styles[] = {2, 14, 27, 40, 55, 70};
            return Planet{image::RGBColor::white(), styles[i], 16, 0, 0, 0, 28};
        },
        6);
    QPainter p(&out);
    // The same styles as swatches, as the style menu shows them.
    static const int styles[] = {2, 14, 27, 40, 55, 70};
    for (int i = 0; i < 6; ++i) {
        // Swatches are 72 wide at steps of 86, leaving gaps of 14; the last one ends at 530. A
        // style that yields no image simply leaves its place empty.
        const image::PointImage swatch = gradients::makeStyleImage(styles[i], QSizeF(72, 18), 0);
        if (!swatch.isNull())
            p.drawImage(QPointF(28 + i * 86, 270), swatch.bitmap());
    }
    return out;
}

QImage page08(Painter &gl)
{
    // One composition seen from three camera positions.
    QImage out = backdrop(5, false);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // Each triple is used twice, as the camera position and as the caption under its panel, so the
    // two cannot disagree.
    const double cams[3][3] = {{0, 0, 500}, {-200, 120, 380}, {150, -60, 260}};
    for (int i = 0; i < 3; ++i) {
        Shot s;
        s.size = QSize(172, 200);
        s.cameraX = cams[i][0], s.cameraY = cams[i][1], s.cameraZ = cams[i][2];
        s.planets = {{kBlue, 0, 2, -40, 0, 0, 40}, {rgb(255, 230, 200), 0, 25, 70, 30, -60, 22}};
        s.lightX = -200, s.lightY = 200, s.lightZ = 400;
        // Panels of 172 at steps of 183 start at 10, 193 and 376, and the last ends at 548, inside
        // the page.
        const QPointF at(10 + i * 183, 40);
        p.drawImage(at, compose(gl, 3, false, s));
        p.setPen(QPen(QColor(255, 255, 255, 140), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel outwards centres the one pixel pen on the pixels just outside the panel,
        // which keeps the antialiased line sharp.
        p.drawRect(QRectF(at, QSizeF(s.size)).adjusted(-0.5, -0.5, 0.5, 0.5));
        label(p, QStringLiteral("%1, %2, %3").arg(cams[i][0]).arg(cams[i][1]).arg(cams[i][2]), at + QPointF(8, 232),
              14);
    }
    return out;
}

QImage page09(Painter &gl)
{
    QImage out = backdrop(2, false);
    QPainter p(&out);
    // Entry i of this table and of the colours below describe the same light, for panel i.
    const double lights[3][3] = {{-400, 200, 200}, {0, 0, 400}, {400, -100, 100}};
    const image::RGBColor colors[3] = {image::RGBColor::white(), rgb(255, 200, 120), rgb(140, 180, 255)};
    for (int i = 0; i < 3; ++i) {
        Shot s;
        s.size = QSize(180, 240);
        s.cameraZ = 300;
        s.planets = {{image::RGBColor::white(), 0, 0, 0, 0, 0, 60}};
        s.lightX = lights[i][0], s.lightY = lights[i][1], s.lightZ = lights[i][2];
        s.light = colors[i];
        // The bare scene is drawn rather than a composed one, so the three planets share one
        // continuous backdrop with no visible panel edges.
        p.drawImage(QPointF(5 + i * 185, 20), gl.scene(s));
    }
    // The sun's side, marked.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 90));
    p.drawEllipse(QPointF(24, 40), 12, 12);
    label(p, QStringLiteral("Light position and colour"), QPointF(24, 296), 16);
    return out;
}

QImage page10(Painter &gl)
{
    Shot s;
    s.size = QSize(300, 200);
    s.cameraZ = 360;
    s.planets = {{kBlue, 0, 2, -40, 0, 0, 50}, {rgb(255, 220, 180), 5, 28, 80, 40, 0, 22}};
    s.lightX = -200, s.lightY = 150, s.lightZ = 300;
    QImage out = backdrop(4, false);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // The scene alone over the checkerboard: the picture as it is written out.
    const QImage file = compose(gl, 0, false, s);
    // Has to match the shot's size: the picture is drawn unscaled at the top left corner, while
    // the shadow takes its size from this rectangle.
    const QRectF sheet(40, 40, 300, 200);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    // Painted before the picture, which covers all but a strip of 6 pixels at the right and the
    // bottom.
    p.drawRoundedRect(sheet.translated(6, 6), 4, 4);
    p.drawImage(sheet.topLeft(), file);
    arrow(p, QPointF(350, 140), QPointF(410, 140));
    // The loop below draws six entries at baselines 56 to 256, so its bound has to follow the
    // length of this list.
    static const char *formats[] = {"BMP", "GIF", "JPEG", "JPEG 2000", "PNG", "TIFF"};
    // The formats as a list of words, not as buttons to click.
    for (int i = 0; i < 6; ++i)
        label(p, QLatin1String(formats[i]), QPointF(424, 56 + i * 40), 16);
    return out;
}

QImage page11(Painter &gl)
{
    Shot s;
    s.planets = {{kBlue, 0, 2, -80, 0, 0, 60}, {rgb(255, 220, 180), 0, 30, 120, 30, 0, 30}};
    s.lightX = -200, s.lightY = 150, s.lightZ = 300;
    QImage out = compose(gl, 3, false, s);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // Darkens the finished composition by a little under half, so the panel drawn afterwards
    // stands out. Anything painted later is not dimmed.
    p.fillRect(out.rect(), QColor(0, 0, 0, 120));
    const QRectF sheet(110, 100, 340, 110);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.setBrush(QColor(40, 44, 60));
    p.drawRoundedRect(sheet, 8, 8);
    label(p, QStringLiteral("Exporting the picture…"), sheet.topLeft() + QPointF(22, 36), 16);
    const QRectF track(sheet.left() + 22, sheet.top() + 62, sheet.width() - 44, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 94, 110));
    p.drawRoundedRect(track, 6, 6);
    p.setBrush(QColor(80, 150, 255));
    // A fixed 62 percent: about 183.5 of the track's 296 pixels. It shares the track's corner and
    // height, so it lies exactly over its left part.
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * 0.62, track.height())), 6, 6);
    return out;
}

QImage page12(Painter &gl)
{
    Shot s;
    s.cameraZ = 400;
    s.planets = {{kBlue, 0, 1, 120, -10, 0, 70}, {rgb(240, 240, 240), 0, 8, 30, 70, 80, 14}};
    s.lightX = -300, s.lightY = 200, s.lightZ = 300;
    QImage out = compose(gl, 3, false, s);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 128, 0));
    p.drawEllipse(QPointF(120, 150), 56, 56);
    p.setFont(labelFont(72));
    p.setPen(Qt::white);
    // The square around the disc, centre (120, 150) and radius 56, which centres the question mark
    // in it. Moving the disc means moving this too.
    p.drawText(QRectF(64, 94, 112, 112), Qt::AlignCenter, QStringLiteral("?"));
    // Where the two pages are found, as words rather than buttons: the
    // picture cannot be clicked.
    label(p, QStringLiteral("Help ▸ User Guide"), QPointF(24, 262), 16);
    label(p, QStringLiteral("Help ▸ Support Website"), QPointF(24, 290), 16);
    return out;
}

// The pages are opaque, so the alpha channel is dropped before writing. The format is named
// outright instead of being taken from the file suffix. Returns false when the file cannot be
// written.
bool write(const QImage &image, const QString &path)
{
    QImageWriter writer(path, "png");
    return writer.write(image.convertToFormat(QImage::Format_RGB32));
}

} // namespace

// Exit codes: 0 when all pages were written, 1 when there is no usable context or a page failed, 2
// when the folder argument is missing.
int main(int argc, char **argv)
{
    // Comes first because widgets, fonts and the offscreen surface need it. It also removes Qt's
    // own options, such as -platform, from argc and argv before the folder is looked for.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_tour_pictures <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Declared after the application object and therefore destroyed before it, as the surface and
    // context require.
    Painter gl;
    if (!gl.begin()) {
        std::fprintf(stderr, "make_tour_pictures: no OpenGL 3.3 context (run under xvfb-run)\n");
        return 1;
    }
    // The name serves as the file name without its suffix and as the name in the error message.
    struct Job {
        const char *name;
        QImage (*paint)(Painter &);
    };
    const Job jobs[] = {{"01_intro", page01},   {"02_plottingPlanet", page02}, {"03_3axes", page03},
                        {"04_docsize", page04}, {"05_moveplanet", page05},     {"06_surface", page06},
                        {"07_style", page07},   {"08_camera", page08},         {"09_sun", page09},
                        {"10_export", page10},  {"11_progress", page11},       {"12_help", page12}};
    for (const Job &job : jobs) {
        const QImage image = job.paint(gl);
        // The size is checked first, so a picture of the wrong size is never written. The first
        // failure ends the run; pages written before it stay in the folder.
        if (image.size() != QSize(kWidth, kHeight) ||
            !write(image, folder + QLatin1Char('/') + QLatin1String(job.name) + QStringLiteral(".png"))) {
            std::fprintf(stderr, "make_tour_pictures: could not write %s\n", job.name);
            return 1;
        }
    }
    return 0;
}
