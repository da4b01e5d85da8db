#pragma once

#include <functional>

namespace shell {

class Menus;

// The Scene menu: the axes item and the six backdrop items with their check
// marks. The backdrop view keeps the chosen index (currentBackground); the
// axes flag lives here. The order of a backdrop choice matters (the package
// reader follows it too): draw, clear all six marks, mark the chosen item.
class SceneMenu {
public:
    struct Backdrop {
        std::function<void(int backdropIndex)> setColor;
        std::function<void(bool show)> hideAxes; // true shows the axes
        std::function<int()> currentColor;
    };

    SceneMenu(Menus &menus, Backdrop backdrop);

    void hideaxesScene();
    // The six backdrop actions, 0 to 5 in menu order.
    void colorPlanet(int backdropIndex);
    void colortransparentPlanet() { colorPlanet(0); }
    void colorwhitePlanet() { colorPlanet(1); }
    void colorblackPlanet() { colorPlanet(2); }
    void colordnbPlanet() { colorPlanet(3); }
    void colorddnbPlanet() { colorPlanet(4); }
    void colordddnbPlanet() { colorPlanet(5); }

    bool axesHiden() const { return m_axesHiden; }
    int currentBackground() const;

private:
    Menus &m_menus;
    Backdrop m_backdrop;
    bool m_axesHiden = false;
};

} // namespace shell
