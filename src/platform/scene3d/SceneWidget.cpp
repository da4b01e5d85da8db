/*
 * Shows a scene through a child OpenGL surface and reads the same picture back as an image. A
 * change in the scene reaches setNeedsDisplay() through the scene's observer; the surface is then
 * asked to update, and Qt later calls paintGL(), which hands the current scene to the renderer.
 * Reading back uses the surface when it is up and otherwise a shared offscreen context. Hit tests
 * and projections need no OpenGL: they use a projector built afresh from the widget's size and the
 * first camera.
 */
#include "platform/scene3d/SceneWidget.h"

#include "platform/scene3d/Renderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <algorithm>
#include <cmath>

namespace scene3d {

namespace {

QSurfaceFormat glFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setAlphaBufferSize(8);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    return f;
}

// Platforms on which a QOpenGLWidget cannot be shown.
bool platformHasGLWidgets()
{
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

// A context of our own for reading the scene back when no widget draws it.
class OffscreenGL {
public:
    // Never destroyed: a context must not outlive the platform it was made on.
    static OffscreenGL &instance()
    {
        static OffscreenGL *gl = new OffscreenGL;
        return *gl;
    }
    bool makeCurrent()
    {
        // The flag is set before the attempt, so a failed set-up is remembered and later calls
        // return false without trying again.
        if (!m_tried) {
            m_tried = true;
            m_surface.setFormat(glFormat());
            m_surface.create();
            m_context.setFormat(glFormat());
            m_ok = m_context.create() && m_surface.isValid();
        }
        return m_ok && m_context.makeCurrent(&m_surface);
    }
    void doneCurrent() { m_context.doneCurrent(); }
    Renderer &renderer() { return m_renderer; }

private:
    OffscreenGL() = default;
    bool m_tried = false;
    bool m_ok = false;
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    Renderer m_renderer;
};

} // namespace

// The child widget that does the drawing. It asks its owner for the scene at every paint, so
// resetScene() need not tell it about the new one. Its renderer belongs to this widget's context,
// hence release() is called with that context current, both on destruction and when the context
// goes away.
class SceneWidget::Surface : public QOpenGLWidget {
public:
    explicit Surface(SceneWidget *owner) : QOpenGLWidget(owner), m_owner(owner)
    {
        // The format has to be set before the widget is first shown, because its context is made
        // from it.
        setFormat(glFormat());
        // Composited over the widgets behind, with alpha.
        setAttribute(Qt::WA_AlwaysStackOnTop);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(false);
        setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
        setFocusPolicy(Qt::NoFocus);
    }
    ~Surface() override
    {
        // QOpenGLWidget's own destructor destroys the context after this
        // object and its renderer are gone: the slot must not see that.
        QObject::disconnect(m_contextGone);
        // Not valid means that no context was ever made, as when the widget was never shown; there
        // is then nothing to release.
        if (isValid()) {
            makeCurrent();
            m_renderer.release();
            doneCurrent();
        }
    }
    Renderer &renderer() { return m_renderer; }

protected:
    void initializeGL() override
    {
        if (!m_renderer.initialize())
            qWarning("scene3d: OpenGL 3.3 core is not available; the scene is not drawn");
        // Qt calls this again for each new context, so the link to the previous one is dropped
        // before the new one is stored.
        QObject::disconnect(m_contextGone);
        // A new context when the widget moves to another window.
        m_contextGone = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            m_renderer.release();
            doneCurrent();
        });
    }
    void paintGL() override
    {
        GLint viewport[4] = {0, 0, 0, 0};
        // Qt has set the viewport before this call, so it gives the framebuffer's size in device
        // pixels without a rounding of our own.
        context()->functions()->glGetIntegerv(GL_VIEWPORT, viewport);
        m_renderer.render(m_owner->scene(), QSize(viewport[2], viewport[3]), false, defaultFramebufferObject());
    }

private:
    SceneWidget *m_owner;
    Renderer m_renderer;
    QMetaObject::Connection m_contextGone;
};

SceneWidget::SceneWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    if (platformHasGLWidgets()) {
        auto *surface = new Surface(this);
        surface->setGeometry(rect());
        m_surface = surface;
    }
    // From here on m_scene is not null, which scene(), pointOfView() and the drawing code rely on
    // when they dereference it.
    resetScene();
}

SceneWidget::~SceneWidget()
{
    delete m_surface; // before the scene it draws
    // Should the observer fire while the scene is being destroyed, setNeedsDisplay() finds null
    // here and not a deleted surface.
    m_surface = nullptr;
}

void SceneWidget::resetScene()
{
    m_scene = std::make_unique<Scene>();
    // Each new scene needs its own observer, or its changes would cause no redraw. References
    // obtained from scene() earlier dangle after the replacement, while nodes that a caller still
    // shares live on.
    m_scene->setChangeObserver([this] { setNeedsDisplay(); });
    setNeedsDisplay();
}

void SceneWidget::setNeedsDisplay()
{
    if (m_surface)
        m_surface->update();
}

void SceneWidget::drawNow()
{
    auto *surface = static_cast<Surface *>(m_surface);
    if (!surface || !surface->isValid() || !surface->renderer().isInitialized())
        return;
    surface->makeCurrent();
    surface->renderer().render(*m_scene, surface->size() * surface->devicePixelRatioF(), false,
                               surface->defaultFramebufferObject());
    // Blocks until the queued OpenGL commands are carried out; without it a benchmark would time
    // little more than their queuing.
    surface->context()->functions()->glFinish();
    surface->doneCurrent();
}

void SceneWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_surface)
        m_surface->setGeometry(rect());
}

Node::Ptr SceneWidget::pointOfView() const
{
    return findCameraNode(m_scene->rootNode());
}

// Works in points, not device pixels, so its screen coordinates are those of the widget's mouse
// events. Without a camera it looks from the origin with 45 degrees, the default of Camera.
Projector SceneWidget::projector() const
{
    const Node::Ptr cam = pointOfView();
    return Projector(QSizeF(width(), height()), cam ? cam->worldPosition() : Vec3{},
                     cam ? cam->camera()->fieldOfView : 45.0);
}

std::vector<HitResult> SceneWidget::hitTest(QPointF viewPoint) const
{
    return scene3d::hitTest(*m_scene->rootNode(), projector(), viewPoint);
}

Vec3 SceneWidget::projectPoint(const Vec3 &world) const
{
    return projector().project(world);
}

Vec3 SceneWidget::unprojectPoint(const Vec3 &screen) const
{
    return projector().unproject(screen);
}

QSize SceneWidget::scenePixelSize() const
{
    const qreal dpr = devicePixelRatioF();
    // Rounds down, whereas QSize times a factor rounds to nearest: 101 points at a ratio of 1.5
    // give 151 here but 152 there. readBackScene() compares the two.
    return QSize(int(std::floor(width() * dpr)), int(std::floor(height() * dpr)));
}

QImage SceneWidget::grabScene()
{
    QImage picture = readBackScene();
    const QSize size = scenePixelSize();
    if (picture.isNull() && !size.isEmpty()) {
        picture = QImage(size, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::transparent);
    }
    return picture;
}

namespace {

// The side OpenGL draws at most with the current context.
int drawableSide()
{
    GLint renderbuffer = 0, viewport[2] = {0, 0};
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    gl->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The tightest limit counts: a renderbuffer limit of 16384 with a viewport limit of 32768 x
    // 32768 gives 16384.
    return std::min({int(renderbuffer), int(viewport[0]), int(viewport[1])});
}

QString tooLarge(QSize size, int limit)
{
    return QStringLiteral("the picture of %1 x %2 pixels is larger than OpenGL can draw here (%3 pixels a side)")
        .arg(size.width())
        .arg(size.height())
        .arg(limit);
}

QString noMemory(QSize size)
{
    return QStringLiteral("not enough memory for a picture of %1 x %2 pixels").arg(size.width()).arg(size.height());
}

} // namespace

// Failures after a context is made current are kept in `why` and reported at the end, so that
// doneCurrent() runs on those paths too. On success `error` is left untouched.
QImage SceneWidget::readBackScene(QString *error)
{
    const QSize size = scenePixelSize();
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (size.isEmpty())
        return fail(QStringLiteral("the view has no size"));
    QImage picture;
    QString why;
    auto *surface = static_cast<Surface *>(m_surface);
    if (surface && surface->isValid() && surface->renderer().isInitialized()) {
        surface->makeCurrent();
        Renderer &renderer = surface->renderer();
        // The picture on screen is read as it stands when it has the size
        // asked for (it has unless the pixel ratio is fractional).
        const GLuint fbo = surface->defaultFramebufferObject();
        const int limit = drawableSide();
        if (std::max(size.width(), size.height()) > limit) {
            why = tooLarge(size, limit);
        } else if (surface->size() * surface->devicePixelRatioF() == size) {
            // Draws only when the renderer does not report this scene as already drawn at this
            // size in this framebuffer.
            if (!renderer.hasDrawn(*m_scene, size, fbo))
                renderer.render(*m_scene, size, false, fbo);
            picture = renderer.readPixels(fbo, size, true);
        } else {
            // The rounded and truncated sizes differ, so the scene is drawn separately at the
            // truncated size.
            picture = renderer.renderToImage(*m_scene, size);
        }
        // A picture refused for its size already has its reason, which must not be replaced by the
        // one about memory.
        if (picture.isNull() && why.isEmpty())
            why = noMemory(size);
        surface->doneCurrent();
    } else {
        OffscreenGL &gl = OffscreenGL::instance();
        if (!gl.makeCurrent())
            return fail(QStringLiteral("OpenGL is not available"));
        const int limit = drawableSide();
        // The order matters: drawing is tried only once the renderer is initialized and the size
        // is within the limit. initialize() runs at every offscreen read-back, not just the first.
        if (!gl.renderer().initialize())
            why = QStringLiteral("OpenGL 3.3 is not available");
        else if (std::max(size.width(), size.height()) > limit)
            why = tooLarge(size, limit);
        else if ((picture = gl.renderer().renderToImage(*m_scene, size)).isNull())
            why = noMemory(size);
        gl.doneCurrent();
    }
    return picture.isNull() ? fail(why) : picture;
}

} // namespace scene3d
