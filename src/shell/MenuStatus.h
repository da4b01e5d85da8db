#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;

namespace shell {

class Menus;

// The menu status snapshot: while a command's sheet, alert or panel is up,
// or the work it started runs, no second command may start. saveMenuStatus
// records the enabled state of 19 items (Export twice, 20 texts) and
// disables them; loadMenuStatus gives each its recorded state back once.
// Check marks are neither recorded nor changed. Lives in memory only.
//
// One command at a time holds the snapshot: while one waits, a second
// taker is refused (its record would be the disabled items, and the first
// command's restore would then give them back disabled), and must not
// start. Between a sheet and the panel that follows it the main window
// takes clicks, so its buttons can reach a taker then.
class MenuStatus {
public:
    explicit MenuStatus(const Menus &menus);

    // Takes the snapshot; false, changing nothing, while one waits.
    [[nodiscard]] bool saveMenuStatus();
    void loadMenuStatus();
    bool waiting() const { return !m_menuArray.isEmpty(); }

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
