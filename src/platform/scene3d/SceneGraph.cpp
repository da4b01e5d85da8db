/*
 * Keeps a tree of nodes and tells the owning scene when it changes. A parent holds its children by
 * shared pointer, while a child has a plain pointer back and remembers its own place in the
 * parent's list. Setters end in touch(), which climbs to the root, finds the scene there and
 * raises its generation number. Each node also indexes its children by name, and adding, removing
 * and renaming must keep that index in step with the list.
 */
#include "platform/scene3d/SceneGraph.h"

#include <algorithm>

namespace scene3d {

Contents Contents::color(const image::RGBColor &c)
{
    Contents k;
    k.m_color = c;
    return k;
}

Contents Contents::image(const QImage &img, QSize filterSize)
{
    Contents k;
    k.m_image = img;
    k.m_filterSize = filterSize;
    return k;
}

Node::Ptr Node::make(const QString &name)
{
    return Ptr(new Node(name));
}

Node::~Node()
{
    // A child held elsewhere outlives this node, and scene() would otherwise climb through a
    // dangling pointer.
    for (const Ptr &c : m_children)
        c->m_parent = nullptr;
}

Scene *Node::scene() const
{
    const Node *n = this;
    while (n->m_parent)
        n = n->m_parent;
    return n->m_sceneOfRoot;
}

void Node::touch()
{
    if (Scene *s = scene())
        s->changed();
}

void Node::setName(const QString &name)
{
    if (name == m_name)
        return;
    Node *p = m_parent;
    // The index is keyed by the old name, so the entry has to go before m_name is overwritten.
    if (p)
        p->unindexChild(this);
    m_name = name;
    if (p) {
        // Keep the index in child order: re-insert among the same-named
        // siblings at this node's place.
        auto &list = p->m_childIndex[m_name];
        // With children a, b, a, renaming b to a must list it second; appending would put it last.
        list.clear();
        for (const Ptr &c : p->m_children)
            if (c->m_name == m_name)
                list.push_back(c.get());
    }
    touch();
}

void Node::setPosition(const Vec3 &pos)
{
    if (pos == m_position)
        return;
    m_position = pos;
    touch();
}

Vec3 Node::worldPosition() const
{
    Vec3 p = m_position;
    // Positions are plain offsets that add up: x = 1 under a parent at x = 2 gives 3.
    for (const Node *n = m_parent; n; n = n->m_parent)
        p = p + n->m_position;
    return p;
}

void Node::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    touch();
}

bool Node::isHiddenInScene() const
{
    for (const Node *n = this; n; n = n->m_parent)
        if (n->m_hidden)
            return true;
    return false;
}

void Node::setSphere(std::optional<Sphere> s)
{
    m_sphere = s;
    touch();
}

void Node::setMaterial(std::shared_ptr<const Material> m)
{
    m_material = std::move(m);
    touch();
}

void Node::setCamera(std::optional<Camera> c)
{
    m_camera = c;
    touch();
}

void Node::setLight(std::optional<OmniLight> l)
{
    m_light = std::move(l);
    touch();
}

void Node::indexChild(Node *child)
{
    m_childIndex[child->m_name].push_back(child);
}

void Node::unindexChild(Node *child)
{
    auto it = m_childIndex.find(child->m_name);
    if (it == m_childIndex.end())
        return;
    auto &list = it.value();
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    if (list.empty())
        m_childIndex.erase(it);
}

void Node::addChild(const Ptr &child)
{
    if (!child || child.get() == this)
        return;
    for (const Node *n = this; n; n = n->m_parent)
        if (n == child.get())
            return; // a node cannot hold one of its ancestors
    // removeFromParent may drop the last owner.
    const Ptr keep = child; // NOLINT(performance-unnecessary-copy-initialization)
    // For a child already held here this means a move to the end of the list.
    keep->removeFromParent();
    m_children.push_back(keep);
    keep->m_parent = this;
    keep->m_selfInParent = std::prev(m_children.end());
    indexChild(keep.get());
    touch();
}

void Node::removeFromParent()
{
    Node *p = m_parent;
    if (!p)
        return;
    // Looked up while still attached; once m_parent is null the climb would stop at this node.
    Scene *s = scene();
    // The erase below may drop the last other owner, so this keeps the node alive until the
    // return.
    const Ptr keep = shared_from_this();
    p->unindexChild(this);
    m_parent = nullptr;
    p->m_children.erase(m_selfInParent);
    m_selfInParent = {};
    if (s)
        s->changed();
}

std::vector<Node::Ptr> Node::children() const
{
    return {m_children.begin(), m_children.end()};
}

// Walks the live list until f returns false, so f must not detach the child it is given;
// children() returns a copy for that.
void Node::forEachChild(const std::function<bool(const Ptr &)> &f) const
{
    for (const Ptr &c : m_children)
        if (!f(c))
            return;
}

std::vector<Node::Ptr> Node::childrenNamed(const QString &name) const
{
    std::vector<Ptr> out;
    auto it = m_childIndex.constFind(name);
    if (it == m_childIndex.constEnd())
        return out;
    out.reserve(it->size());
    for (Node *n : *it)
        out.push_back(n->shared_from_this());
    return out;
}

Scene::Scene() : m_root(Node::make())
{
    m_root->m_sceneOfRoot = this;
}

Scene::~Scene()
{
    // The root may outlive the scene if someone still holds it, and later edits must not reach a
    // destroyed scene.
    m_root->m_sceneOfRoot = nullptr;
}

void Scene::changed()
{
    // Raised first, so the observer already sees the new number.
    ++m_generation;
    if (m_observer)
        m_observer();
}

} // namespace scene3d
