/*
 * Passes axes and backdrop choices to the backdrop callbacks and keeps the menu marks in step,
 * skipping callbacks and items that are absent.
 */
#include "shell/SceneMenu.h"

#include "shell/Menus.h"

#include <QAction>

namespace shell {

SceneMenu::SceneMenu(Menus &menus, Backdrop backdrop) : m_menus(menus), m_backdrop(std::move(backdrop)) {}

void SceneMenu::hideaxesScene()
{
    // The mark is on exactly while the axes are hidden.
    const bool hide = !m_axesHiden;
    if (m_menus.sceneHideaxes)
        m_menus.sceneHideaxes->setChecked(hide);
    // The callback takes whether to show, hence the negation: the first call has hide true and
    // passes false.
    if (m_backdrop.hideAxes)
        m_backdrop.hideAxes(!hide);
    m_axesHiden = hide;
}

void SceneMenu::colorPlanet(int backdropIndex)
{
    if (m_backdrop.setColor)
        m_backdrop.setColor(backdropIndex);
    m_menus.sceneColorAllOff();
    if (QAction *item = m_menus.backdropItem(backdropIndex))
        item->setChecked(true);
}

int SceneMenu::currentBackground() const
{
    return m_backdrop.currentColor ? m_backdrop.currentColor() : 0;
}

} // namespace shell
