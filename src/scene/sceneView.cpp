/*
 * Keeps planets as sphere nodes under the scene's root and finds them again by node name, so
 * updating, hiding and deleting need no table of their own. Numbers come in as texts, pass through
 * textValue and become positions and radii, while materials draw on two image caches that fill on
 * demand. A drag runs through mouseDown, mouseDragged and mouseUp in that order: the press stores
 * the node, the grab point and a depth, and the drag steps read them until the release clears the
 * flag.
 */
#include "scene/sceneView.h"

#include "core/helpers/SharedHelpers.h"
#include "gradients/GradientRenderer.h"
#include "platform/bundle/Bundle.h"
#include "platform/image/ImageFiles.h"
#include "platform/text/NumberText.h"
#include "platform/text/Strings.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace scene {

using scene3d::Node;
using scene3d::Vec3;

namespace {

const QString kPlanetPrefix = QStringLiteral("planet");
// 2 pi as the double the texture side is computed with.
constexpr double kTwoPi = 6.283185307179586;
// Gradient textures beyond this side are painted at this side.
constexpr int kMaxStyleSide = 4096;
// Style columns up to this many rows are painted at the planet's own side;
// beyond it the difference a power of two makes stays below a level.
constexpr int kExactStyleRows = 256;

// The text is read as a float and then widened, so "0.1" becomes about 0.100000001 and not the
// double nearest to 0.1. mouseDragged rounds to float too, which keeps dragged and typed positions
// on the same values.
double textValue(const QString &text)
{
    return double(text::floatValue(text));
}

// Identifier "123" gives "planet123". Lookups need this exact form, and the mouse handlers strip
// the prefix again to report the identifier.
QString nodeName(const QString &tsecs)
{
    return kPlanetPrefix + tsecs;
}

} // namespace

sceneView::sceneView(QWidget *parent) : SceneWidget(parent)
{
    awakeFromNib();
}

sceneView::~sceneView() = default;

void sceneView::awakeFromNib()
{
    // A node that is not attached here; it only keeps the pointer set until the first press on a
    // planet replaces it.
    m_currentNode = Node::make();
    resetScene();

    m_cameraNode = Node::make();
    m_cameraNode->setCamera(scene3d::Camera{});
    m_cameraNode->setPosition({0, 0, 500});
    scene().rootNode()->addChild(m_cameraNode);
    m_cameraFov[0] = m_cameraFov[1] = 45.0;
    m_cameraOrtho = true;
    m_cameraZrange = true;

    m_lightNode = Node::make();
    m_lightNode->setLight(scene3d::OmniLight{QStringLiteral("light"), image::RGBColor::white()});
    m_lightNode->setPosition({0, 0, 100});
    scene().rootNode()->addChild(m_lightNode);
}

// --- camera ---------------------------------------------------------------

void sceneView::updateCamera(double fovX, double fovY, double x, double y, double z, bool orthographic, bool autoZRange)
{
    m_cameraNode->setPosition({x, y, z});
    m_cameraFov[0] = fovX;
    m_cameraFov[1] = fovY;
    m_cameraOrtho = orthographic;
    m_cameraZrange = autoZRange;
    scene().rootNode()->addChild(m_cameraNode);
    setNeedsDisplay();
}

QStringList sceneView::getCameraSettings() const
{
    const Vec3 p = m_cameraNode->position();
    // The order is that of updateCamera's arguments. The starting values give "45.0", "45.0",
    // "0.000000", "0.000000", "500.000000", "1", "1". Fields of view lose digits here: 45.26 is
    // returned as "45.3".
    return {text::format01f(m_cameraFov[0]),
            text::format01f(m_cameraFov[1]),
            text::formatF(p.x),
            text::formatF(p.y),
            text::formatF(p.z),
            m_cameraOrtho ? QStringLiteral("1") : QStringLiteral("0"),
            m_cameraZrange ? QStringLiteral("1") : QStringLiteral("0")};
}

// --- planets --------------------------------------------------------------

void sceneView::createPlanet(const QString &tsecs, const QString &x, const QString &y, const QString &z,
                             const QString &radius)
{
    // No material is set, so the sphere keeps the look the scene gives a bare node. Nothing checks
    // for an existing node of the same name: a second call with the same identifier adds a second
    // sphere, and later updates, status changes and deletions then act on both.
    Node::Ptr node = Node::make(nodeName(tsecs));
    node->setSphere(scene3d::Sphere{textValue(radius)});
    node->setPosition({textValue(x), textValue(y), textValue(z)});
    scene().rootNode()->addChild(node);
    setNeedsDisplay();
}

Node::Ptr sceneView::buildPlanetNode(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex,
                                     qint64 surfaceIndex, const QString &x, const QString &y, const QString &z,
                                     const QString &radius)
{
    const double r = textValue(radius);
    Node::Ptr node = Node::make(nodeName(tsecs));
    node->setSphere(scene3d::Sphere{r});
    node->setPosition({textValue(x), textValue(y), textValue(z)});
    // A surface index below 1 leaves the node without a material, and the colour and style are
    // then ignored. From 1 on, a style index below 1 selects the plain colour and a higher one the
    // style's gradient.
    if (surfaceIndex >= 1) {
        auto material = std::make_shared<scene3d::Material>();
        if (styleIndex < 1) {
            material->diffuse = scene3d::Contents::color(color);
        } else {
            // The column stands for a square of its height.
            const QImage gradient = styleTexture(styleIndex, kTwoPi * r);
            // A radius under about 0.16 makes the circumference smaller than one pixel and the
            // texture null; the material then keeps its own default diffuse contents.
            if (!gradient.isNull())
                material->diffuse = scene3d::Contents::image(gradient, QSize(gradient.height(), gradient.height()));
        }
        // The surface picture goes into emission, apart from the diffuse colour or gradient, so
        // either can be missing without affecting the other.
        const QImage surface = surfaceImage(surfaceIndex);
        if (!surface.isNull())
            material->emission = scene3d::Contents::image(surface);
        node->setMaterial(std::move(material));
    }
    scene().rootNode()->addChild(node);
    setNeedsDisplay();
    return node;
}

void sceneView::createPlanet2(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex,
                              qint64 surfaceIndex, const QString &x, const QString &y, const QString &z,
                              const QString &radius)
{
    buildPlanetNode(tsecs, color, styleIndex, surfaceIndex, x, y, z, radius);
}

void sceneView::updatePlanet(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex, qint64 surfaceIndex,
                             const QString &x, const QString &y, const QString &z, const QString &radius)
{
    // The matches are taken before the loop: the new nodes are not visited.
    for (const Node::Ptr &node : scene().rootNode()->childrenNamed(nodeName(tsecs))) {
        // The node is replaced, not edited, and nothing is copied from the old one. A hidden state
        // set by updateStatus is not carried over, so a caller that wants it kept must set it
        // again. With no match, nothing is created.
        node->removeFromParent();
        buildPlanetNode(tsecs, color, styleIndex, surfaceIndex, x, y, z, radius);
    }
}

void sceneView::updateStatus(const QString &tsecs, qint64 state)
{
    for (const Node::Ptr &node : scene().rootNode()->childrenNamed(nodeName(tsecs))) {
        node->setHidden(state == 0);
        setNeedsDisplay();
    }
}

void sceneView::deletePlanet(const QString &tsecs)
{
    for (const Node::Ptr &node : scene().rootNode()->childrenNamed(nodeName(tsecs))) {
        node->removeFromParent();
        setNeedsDisplay();
    }
}

QImage sceneView::surfaceImage(qint64 surfaceIndex)
{
    auto it = m_surfaceImages.constFind(surfaceIndex);
    if (it != m_surfaceImages.constEnd())
        return *it;
    // Index 7 asks for "Surface007"; numbers of more than three digits are written in full.
    const QString name = QString::asprintf("Surface%03lld", static_cast<long long>(surfaceIndex));
    QImage img = bundle::image(name);
    // A null image is stored as well, so a picture that could not be loaded is not looked for
    // again during the life of the view.
    m_surfaceImages.insert(surfaceIndex, img);
    return img;
}

QImage sceneView::styleTexture(qint64 styleIndex, double side)
{
    // A side that is not finite or below one pixel gives no texture.
    if (!std::isfinite(side) || side < 1.0)
        return {};
    // A style's gradient runs from top to bottom: every row is one colour,
    // so one column holds the whole picture, and texture coordinates
    // stretch it over the sphere. Short columns keep the planet's own side
    // (their rows show); longer ones are rounded up to a power of two, so
    // that planets of every radius share a few hundred columns per style, a
    // few kilobytes each, where a square of each planet's own side took up
    // to 64 MiB.
    const double capped = std::min(side, double(kMaxStyleSide));
    // The fraction is dropped: radius 15 gives a side of 94.25 and 94 rows.
    int rows = int(capped);
    if (rows > kExactStyleRows) {
        // Doubling starts at 256 and stops at the first power of two that reaches the side. Radius
        // 50 gives 314.16, hence 512 rows. The cap of 4096 is itself a power of two, so the loop
        // cannot pass it.
        rows = kExactStyleRows;
        while (rows < capped)
            rows *= 2;
    }
    // The key holds the rounded row count, not the side: radii 50 and 80 (sides 314.16 and 502.65)
    // both need 512 rows and share one texture.
    const StyleKey key{styleIndex, rows};
    auto it = m_styleTextures.constFind(key);
    if (it != m_styleTextures.constEnd())
        return *it;
    QImage img = gradients::makeStyleImage(styleIndex, QSizeF(1, rows), 270.0).bitmap();
    m_styleTextures.insert(key, img);
    return img;
}

image::PointImage sceneView::makeGradientImage(const image::Gradient *gradient, QSizeF size, double angle)
{
    return gradients::makeGradientImage(gradient, size, angle);
}

// --- light ----------------------------------------------------------------

void sceneView::updateLight(const QString &x, const QString &y, const QString &z)
{
    m_lightNode->setPosition({textValue(x), textValue(y), textValue(z)});
    setNeedsDisplay();
}

void sceneView::updateLightColor(const image::RGBColor &color)
{
    // The colour is changed by putting a new light node in place of the old one, so the position
    // must be read before the old node is let go. A node pointer copied earlier from lightNode()
    // no longer refers to the light in the scene.
    const Vec3 position = m_lightNode->position();
    m_lightNode->removeFromParent();
    m_lightNode = Node::make();
    m_lightNode->setLight(scene3d::OmniLight{QStringLiteral("light"), color});
    m_lightNode->setPosition(position);
    scene().rootNode()->addChild(m_lightNode);
    setNeedsDisplay();
}

Vec3 sceneView::getLightPosition() const
{
    return m_lightNode->position();
}

// --- mouse ----------------------------------------------------------------

void sceneView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDown(event->position());
}

void sceneView::mouseMoveEvent(QMouseEvent *event)
{
    // Qt reports no single button for a move event, so the set of held buttons is tested here,
    // unlike in the press and release handlers.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    mouseDragged(event->position());
}

void sceneView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseUp();
}

void sceneView::mouseDown(QPointF p)
{
    const std::vector<scene3d::HitResult> hits = hitTest(p);
    if (hits.empty()) {
        emit hitText1Selected(QStringLiteral("0"));
        return;
    }
    const scene3d::HitResult &h = hits.front();
    // The hit node is looked up again by name among the root's children. If several share the
    // name, the signal goes out for each and the last one becomes the node that is dragged.
    for (const Node::Ptr &child : scene().rootNode()->childrenNamed(h.node->name())) {
        m_currentNode = child;
        m_canUpdatePlanet = true;
        m_startVector = h.localCoordinates;
        // The depth is taken once at the press and used for the whole drag, because a mouse
        // position alone has no depth to unproject with.
        m_zPosition = projectPoint(m_startVector).z;
        emit hitText1Selected(Replace(child->name(), kPlanetPrefix, QString()));
    }
}

void sceneView::mouseDragged(QPointF p)
{
    if (!m_canUpdatePlanet)
        return;
    const Vec3 w = unprojectPoint({p.x(), p.y(), m_zPosition});
    const Vec3 old = m_currentNode->position();
    // The record takes the texts the table itself would accept; a point
    // that gives none (a camera too far away) leaves the planet where it is.
    const QString texts[3] = {text::formatFloatPlain(float(w.x - m_startVector.x)),
                              text::formatFloatPlain(float(w.y - m_startVector.y)),
                              text::formatFloatPlain(float(old.z))};
    // All three texts are checked before anything changes, so the node never moves on one axis
    // alone and no signal is sent for a rejected step.
    for (const QString &t : texts)
        if (!text::isNumberText(t) || !std::isfinite(text::floatValue(t)))
            return;
    // The position is read back from the texts rather than taken from the computed point, so the
    // node stands exactly where the emitted texts say.
    m_currentNode->setPosition({text::floatValue(texts[0]), text::floatValue(texts[1]), text::floatValue(texts[2])});
    emit updateTextPostion(Replace(m_currentNode->name(), kPlanetPrefix, QString()), texts[0], texts[1], texts[2]);
}

void sceneView::mouseUp()
{
    m_canUpdatePlanet = false;
}

// --- helpers --------------------------------------------------------------

QString sceneView::Replace(const QString &source, const QString &search, const QString &replacement)
{
    return text::replaceIgnoringCase(source, search, replacement);
}

bool sceneView::fileExists(const QString &path)
{
    return core::fileExists(path);
}

image::PointImage sceneView::createColorImage(QSizeF size, const image::RGBColor &color)
{
    return core::createColorImage(size, color);
}

QImage sceneView::getImage(const QString &path)
{
    QImage best;
    int maxW = 0;
    int maxH = 0;
    // The widest width and the tallest height are tracked apart from the frame with the most
    // pixels. Frames of 100x20 and 30x50 select the first (2000 pixels against 1500), which is
    // then stretched to 100x50 without keeping its proportions. Sizes are read before the frame is
    // moved from, and on equal area the earlier frame stays.
    for (QImage &frame : image::fileRepresentations(path)) {
        maxW = std::max(maxW, frame.width());
        maxH = std::max(maxH, frame.height());
        if (best.isNull() || qint64(frame.width()) * frame.height() > qint64(best.width()) * best.height())
            best = std::move(frame);
    }
    if (best.isNull())
        return {};
    if (best.size() != QSize(maxW, maxH))
        best = best.scaled(maxW, maxH);
    return best;
}

} // namespace scene
