#pragma once

#include "platform/image/Color.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

// A small retained scene graph: a root node with named child nodes that
// carry a sphere, a camera or an omni light. Nodes are shared (a caller may
// keep a node after it left the scene, as a view keeps the node it drags).
// Every change bumps the scene's generation and tells its observer, so a
// renderer redraws only when something changed.
namespace scene3d {

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const Vec3 &, const Vec3 &) = default;
    Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec3 &o) const { return x * o.x + y * o.y + z * o.z; }
};

// What a material property shows: nothing, a colour or an image.
class Contents {
public:
    Contents() = default;
    static Contents color(const image::RGBColor &c);
    // An image, or one that stands for a larger image whose columns are all
    // alike (a gradient from top to bottom, painted as one column):
    // `filterSize` is that image's size, which picks the mipmap levels, so
    // that the picture is the one the larger image would give.
    static Contents image(const QImage &img, QSize filterSize = {});

    bool isEmpty() const { return !m_color && m_image.isNull(); }
    bool isColor() const { return m_color.has_value(); }
    bool isImage() const { return !m_image.isNull(); }
    image::RGBColor colorValue() const { return m_color.value_or(image::RGBColor::black()); }
    const QImage &imageValue() const { return m_image; }
    QSize filterSize() const { return m_filterSize.isEmpty() ? m_image.size() : m_filterSize; }

private:
    std::optional<image::RGBColor> m_color;
    QImage m_image;
    QSize m_filterSize;
};

// Diffuse and emission. The shading is emission + diffuse x light colour
// x max(N.L, 0): no ambient, no specular, no attenuation.
struct Material {
    Contents diffuse = Contents::color(image::RGBColor::white());
    Contents emission;
};

struct Sphere {
    double radius = 1.0;
};

// A perspective camera. Its field of view spans the shorter side of the view.
struct Camera {
    double fieldOfView = 45.0;
    bool automaticallyAdjustsZRange = true;
    double zNear = 1.0;
    double zFar = 100.0;
};

struct OmniLight {
    QString name;
    image::RGBColor color = image::RGBColor::white();
};

class Scene;

class Node : public std::enable_shared_from_this<Node> {
public:
    using Ptr = std::shared_ptr<Node>;
    static Ptr make(const QString &name = {});
    ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    const QString &name() const { return m_name; }
    void setName(const QString &name);

    const Vec3 &position() const { return m_position; }
    void setPosition(const Vec3 &p);
    // The position in the scene: the sum of this node's and its ancestors' positions.
    Vec3 worldPosition() const;

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    // Hidden itself or below a hidden ancestor.
    bool isHiddenInScene() const;

    const std::optional<Sphere> &sphere() const { return m_sphere; }
    void setSphere(std::optional<Sphere> s);
    // Null: the default material (diffuse white).
    const std::shared_ptr<const Material> &material() const { return m_material; }
    void setMaterial(std::shared_ptr<const Material> m);

    const std::optional<Camera> &camera() const { return m_camera; }
    void setCamera(std::optional<Camera> c);
    const std::optional<OmniLight> &light() const { return m_light; }
    void setLight(std::optional<OmniLight> l);

    // Children in order. Adding a node that has a parent moves it to the
    // end of this node's children (it leaves its old parent first).
    void addChild(const Ptr &child);
    void removeFromParent();
    Node *parent() const { return m_parent; }
    std::vector<Ptr> children() const;
    std::size_t childCount() const { return m_children.size(); }
    // Visits the children in order; stops when `f` returns false.
    void forEachChild(const std::function<bool(const Ptr &)> &f) const;
    // The direct children of this name, in child order, without scanning
    // the others.
    std::vector<Ptr> childrenNamed(const QString &name) const;

    // The scene this node belongs to, through its ancestors; null when detached.
    Scene *scene() const;

private:
    friend class Scene;
    explicit Node(QString name) : m_name(std::move(name)) {}
    void touch();
    void indexChild(Node *child);
    void unindexChild(Node *child);

    QString m_name;
    Vec3 m_position;
    bool m_hidden = false;
    std::optional<Sphere> m_sphere;
    std::shared_ptr<const Material> m_material;
    std::optional<Camera> m_camera;
    std::optional<OmniLight> m_light;

    Node *m_parent = nullptr;
    Scene *m_sceneOfRoot = nullptr; // set on a scene's root only
    std::list<Ptr> m_children;
    std::list<Ptr>::iterator m_selfInParent;
    QHash<QString, std::vector<Node *>> m_childIndex;
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    const Node::Ptr &rootNode() const { return m_root; }
    // Increases at every change of a node in the scene.
    quint64 generation() const { return m_generation; }
    // Called after every change (the view schedules a redraw).
    void setChangeObserver(std::function<void()> f) { m_observer = std::move(f); }

private:
    friend class Node;
    void changed();

    Node::Ptr m_root;
    quint64 m_generation = 0;
    std::function<void()> m_observer;
};

} // namespace scene3d
