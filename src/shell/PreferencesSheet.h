#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QWidget;

namespace core {
class SettingsStore;
}
namespace ui {
class Sheet;
}

namespace shell {

class PreferencesView;

// The preference sheet: a window-modal sheet on the main window around the
// long-lived content view accessoryView1p. A new sheet window and a new view
// holding accessoryView1p are made at every opening; the view always moves
// into the new one before the old window may go, since a window deletes the
// widgets it still holds.
//
// Folders, export format and quality take effect when saved. The check
// boxes are the live values of the general options: a change acts at once,
// Save or not, and the next opening sets them back to what is stored.
class PreferencesSheet : public QObject {
    Q_OBJECT
public:
    // The menu status snapshot is taken and restored through the two calls,
    // since the launch makes the snapshot's owner anew.
    struct MenuSnapshot {
        std::function<bool()> saveMenuStatus; // false: another command holds it
        std::function<void()> loadMenuStatus;
    };

    PreferencesSheet(PreferencesView &accessoryView1p, core::SettingsStore &store, MenuSnapshot menus,
                     QWidget *mainWindow, QObject *parent = nullptr);
    ~PreferencesSheet() override;

    void openPreferences();
    void systempop1pSelected();
    void systempop2pSelected();
    void default1pClicked();
    void default2pClicked();
    void compress2pChanged(int value);
    void close1pClicked();
    void save1pClicked();

    bool isPreferencesOpen() const { return m_isPreferencesOpen; }
    ui::Sheet *preferenceSheet() const { return m_preferenceSheet.get(); }
    QWidget *preferenceView() const { return m_preferenceView.get(); }

    // Told after a Save whose rows did not all reach their files; the
    // default shows an alert on the main window naming them.
    using SaveFailureHandler = std::function<void(const QStringList &files)>;
    void setSaveFailureHandler(SaveFailureHandler handler) { m_onSaveFailure = std::move(handler); }

    // How long after a close the closed sheet's content view leaves it.
    static constexpr int kDetachDelayMs = 500;

private:
    void chooseFolder(QLineEdit *field, QComboBox *popup);
    void resetFolder(QLineEdit *field, QComboBox *popup);
    void endSheet();
    void showSaveFailure(const QStringList &files);

    PreferencesView &m_view;
    core::SettingsStore &m_store;
    MenuSnapshot m_menus;
    QPointer<QWidget> m_mainWindow;

    std::unique_ptr<ui::Sheet> m_preferenceSheet;
    std::unique_ptr<QWidget> m_preferenceView;
    bool m_isPreferencesOpen = false;
    SaveFailureHandler m_onSaveFailure;
};

} // namespace shell
