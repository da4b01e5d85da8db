/*
 * Keeps twenty item slots in a fixed order. Saving writes one text for each slot and then disables
 * the items; loading walks the same slots by index, so texts and items match by position alone,
 * and then empties the record, which lets the next save through.
 */
#include "shell/MenuStatus.h"

#include "shell/Menus.h"

#include <QAction>

namespace shell {

MenuStatus::MenuStatus(const Menus &m)
    : m_slots{m.appPreferences,  m.helpSupport,
              m.helpUserguide,   m.fileNew,
              m.fileOpen,        m.fileClose,
              m.fileSave,        m.fileSaveAs,
              m.fileExport,      m.planetCreate,
              m.planetDelete,    m.sceneHideaxes,
              m.sceneColors,     m.sceneColorTransparent,
              m.sceneColorWhite, m.sceneColorBlack,
              m.fileExport,      m.sceneColorDNB,
              m.sceneColorDDNB,  m.sceneColorDDDNB}
{
}

bool MenuStatus::saveMenuStatus()
{
    if (waiting())
        return false;
    QStringList states;
    states.reserve(slotCount);
    // A missing item reads as disabled.
    for (const QPointer<QAction> &item : m_slots)
        states << ((item && item->isEnabled()) ? QStringLiteral("1") : QStringLiteral("0"));
    m_menuArray = states;
    // This is a second loop because Export fills slots 8 and 16: if disabled while recording, it
    // would read "0" at 16 and stay disabled after the restore.
    for (const QPointer<QAction> &item : m_slots)
        if (item)
            item->setEnabled(false);
    return true;
}

void MenuStatus::loadMenuStatus()
{
    // Nothing waiting (at launch, after a restore): nothing to do.
    if (m_menuArray.size() != slotCount)
        return;
    for (int i = 0; i < slotCount; ++i)
        if (QAction *item = m_slots[i])
            item->setEnabled(m_menuArray[i] == QLatin1String("1"));
    m_menuArray.clear();
}

} // namespace shell
