#pragma once

#include "planets/EditorPorts.h"
#include "planets/ScenePopovers.h"
#include "planets/model/PlanetList.h"
#include "platform/ui/Sheet.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAbstractButton;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace Ui {
class PlanetCreationView;
} // namespace Ui
namespace shell {
class PanelControls;
class mainWindow;
} // namespace shell

namespace planets {

// Everything the editor is wired to. The functions stand for the planet
// table, the menu status snapshot, the two general options, the title
// label and the package path; any left empty does nothing (an option left
// empty is off; a snapshot left empty is always granted). The label
// belongs to the main window.
struct PlanetEditorLinks {
    QWidget *window = nullptr; // the main window: sheets and alerts hang on it
    PlanetScene *scene = nullptr;

    std::function<void()> reloadTable;
    std::function<int()> selectedRow;     // negative: none
    std::function<bool()> saveMenuStatus; // false: another command holds it
    std::function<void()> loadMenuStatus;
    std::function<bool()> deleteWithoutConfirmation;    // generalCheckbox03p
    std::function<bool()> newSystemWithoutConfirmation; // generalCheckbox05p
    std::function<void(const QString &)> setTitleLabel; // titleLabel0
    // New starts an untitled composition: the package it came from is
    // forgotten, so the next Save asks where and never overwrites it.
    std::function<void()> forgetPackage;
    QString appName;

    QWidget *statusLabel1 = nullptr;
};

// The planet list and the commands that change it as a whole: create
// through the creation sheet, delete, new system, show or hide all. After
// every change it reloads the planet table and tells the scene. It also
// owns the camera and light popovers and dispatches the text changes of
// the name field and of the popovers' fields.
class PlanetEditor : public QObject {
    Q_OBJECT
public:
    explicit PlanetEditor(PlanetEditorLinks links, QObject *parent = nullptr);
    ~PlanetEditor() override;

    // planetArray, in table row order. The cell handlers and the project
    // document change it through the list's own writers.
    const PlanetList &planetArray() const { return m_planets; }
    PlanetList &planetList() { return m_planets; }

    ScenePopovers &popovers() { return *m_popovers; }

    // The delete, All and export controls, which follow the list; made
    // after the editor, as they follow its list.
    void setPanelControls(shell::PanelControls *panel) { m_panel = panel; }

    // The creation sheet's content (the interface file's accessoryView3).
    QWidget *accessoryView3() const;
    QGroupBox *titlebox3() const;
    QLineEdit *nameField3() const;
    QPushButton *createButton3() const;
    QPushButton *cancelButton3() const;
    // The launch's style: the title of titlebox3 in blue.
    void setLaunchStyle();
    // The main panel's Create, Delete, All and the two popover buttons.
    void connectPanelButtons(const shell::mainWindow &window);
    // The fields whose text changes the application object hands to
    // controlTextDidChange (as their delegate), in delegate order:
    // nameField3, xField4, yField4, zField4, xfovField5 ... zField5.
    QList<QLineEdit *> delegatedTextFields() const;
    // The open creation sheet's window, or null.
    ui::Sheet *planetAddSheet() const { return m_planetAddSheet; }

    // A new identifier: the present second, or one more than the largest in
    // use when that second is already a planet's identifier.
    static QString newIdentifier(const PlanetRecords &planets, std::uint64_t now);

public slots:
    void planetCreateClicked();
    void openPlanetCreation();
    void create3Clicked();
    void cancel3Clicked();

    void planetDeleteClicked();
    void deletPlanet1();
    void endOfAlertContextInfo20(int result);
    void deletPlanet2();

    void createNewSystem1();
    void endOfAlertContextInfo30(int result);
    void createNewSystem2();

    void all1Clicked();
    void hideStatus1();

    // The single text-change delegate: the name field enables Create, the
    // popovers' fields apply their values; any other field does nothing.
    void controlTextDidChange(QObject *field);

private:
    void removeSelected(bool confirmed);
    void emptySystem(bool confirmed);
    void detachLater(QWidget *content);
    // Ends the creation sheet and gives the menu status snapshot back.
    void closeSheet();
    // Takes the menu status snapshot and shows a confirmation alert sheet.
    void askFirst(const char *yesKey, const char *noKey, const QString &message, const char *informativeKey,
                  void (PlanetEditor::*completion)(int));
    void afterAlert(int result, void (PlanetEditor::*work)(bool confirmed));
    void validateExport();
    // The snapshot for a command about to start; false: the command must not.
    bool takeMenuStatus() const { return !m_links.saveMenuStatus || m_links.saveMenuStatus(); }
    void call(const std::function<void()> &f) const
    {
        if (f)
            f();
    }

    PlanetEditorLinks m_links;
    PlanetList m_planets;
    shell::PanelControls *m_panel = nullptr;
    std::unique_ptr<ScenePopovers> m_popovers;

    // The interface file's creation sheet content lives here between sheets.
    std::unique_ptr<QWidget> m_nibHolder;
    std::unique_ptr<Ui::PlanetCreationView> m_ui;
    QWidget *m_accessoryView3 = nullptr;
    QPointer<ui::Sheet> m_planetAddSheet;
    QPointer<QWidget> m_planetAddView;
};

} // namespace planets
