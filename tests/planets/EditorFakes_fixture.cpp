/*
 * Builds the rig shared by the editor tests and works its sheets and alerts the way a user would.
 * The constructor makes the window and widgets, fills the editor's links with lambdas that log or
 * read the rig's own fields, then creates the editor and, from its planet list, the panel
 * controls. Tests change those fields between commands and compare the logs afterwards.
 */
#include "EditorFakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

EditorRig::EditorRig(planets::PlanetScene *realScene)
{
    window.resize(900, 700);
    window.show();
    auto *del = new QPushButton(&window);
    auto *all = new QPushButton(&window);
    all->setCheckable(true);
    auto *status = new QLabel(&window);
    // These widgets have two owners, the window as parent and a unique_ptr. The window is the
    // first member and so is destroyed last; each widget is deleted before it and takes itself off
    // the window's child list.
    deleteButton.reset(del);
    allButton.reset(all);
    statusLabel.reset(status);

    planets::PlanetEditorLinks links;
    links.window = &window;
    links.scene = realScene ? realScene : &scene;
    links.reloadTable = [this] { log << "reload"; };
    links.selectedRow = [this] { return selected; };
    links.saveMenuStatus = [this] {
        log << "save";
        return true;
    };
    // A restore puts Export back as the snapshot held it: here always at
    // odds with the list, so that only a check after it can set it right.
    links.loadMenuStatus = [this] {
        log << "load";
        fileExport.setEnabled(!editor->planetArray().anyShown());
    };
    links.deleteWithoutConfirmation = [this] { return deleteWithoutConfirmation; };
    links.newSystemWithoutConfirmation = [this] { return newSystemWithoutConfirmation; };
    links.setTitleLabel = [this](const QString &t) { log << "title " + t; };
    links.appName = QStringLiteral("Orrery");
    links.statusLabel1 = status;
    editor = std::make_unique<planets::PlanetEditor>(links);
    panel = std::make_unique<shell::PanelControls>(
        editor->planetArray(), shell::PanelControls::Controls{nullptr, del, all, &fileExport, nullptr});
    editor->setPanelControls(panel.get());
    // As the application object does: it is the delegate of these fields.
    for (QLineEdit *f : editor->delegatedTextFields())
        QObject::connect(f, &QLineEdit::textEdited, editor.get(), [this, f] { editor->controlTextDidChange(f); });
}

EditorRig::~EditorRig()
{
    // The editor goes while the rig members used by its links still exist. Leftover dialogs follow
    // at once, as the window would otherwise keep them until after log and scene are gone. Only
    // direct children are listed, because a nested dialog dies with its parent and must not be
    // deleted twice.
    editor.reset();
    qDeleteAll(window.findChildren<QDialog *>(Qt::FindDirectChildrenOnly));
}

void EditorRig::createThroughSheet(const QString &name)
{
    editor->openPlanetCreation();
    // insert counts as an edit and emits textEdited, which setText does not.
    editor->nameField3()->insert(name);
    ASSERT_TRUE(editor->createButton3()->isEnabled()) << name.toStdString();
    QTest::mouseClick(editor->createButton3(), Qt::LeftButton);
}

ui::Alert *EditorRig::openAlert() const
{
    for (QDialog *sheet : ui::attachedSheets(const_cast<QWidget *>(&window)))
        if (auto *alert = qobject_cast<ui::Alert *>(sheet); alert && alert->isVisible())
            return alert;
    return nullptr;
}

void EditorRig::answerAlert(int which)
{
    ui::Alert *alert = openAlert();
    // A failed ASSERT leaves this helper but not the calling test, which runs on.
    ASSERT_NE(alert, nullptr);
    QPushButton *button = alert->buttonForReturn(which == 0 ? 1000 : 1001);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}
