#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;

namespace shell {

class Menus;

// The menu status snapshot: while a command's sheet, alert or panel is up,
// the menu bar must not start a second command. saveMenuStatus records the
// enabled state of 19 items (Export twice, 20 texts) and disables them;
// loadMenuStatus gives each its recorded state back once. Check marks are
// neither recorded nor changed. Lives in memory only.
class MenuStatus {
public:
    explicit MenuStatus(const Menus &menus);

    void saveMenuStatus();
    void loadMenuStatus();

    // The snapshot waiting to be restored: empty, or exactly 20 texts "1"/"0".
    const QStringList &menuArray() const { return m_menuArray; }
    // The items of the 20 slots, in slot order (Export in slots 8 and 16);
    // a slot whose item is missing holds null.
    const QList<QPointer<QAction>> &slotItems() const { return m_slots; }

    static constexpr int slotCount = 20;

private:
    QList<QPointer<QAction>> m_slots;
    QStringList m_menuArray;
};

} // namespace shell
