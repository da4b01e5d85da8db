/*
 * Runs the preference sheet from opening to closing: opening takes the menu snapshot, reloads the
 * store and puts the shared view into a new sheet, and Close or Save ends that sheet and restores
 * the menus. The folder popups, default buttons and slider change only what the controls show;
 * Save is the step that writes to the store and reports files that could not be written.
 * m_isPreferencesOpen makes a second opening or closing do nothing. The view and the store are
 * borrowed and must outlive this object, whose destructor still uses the view.
 */
#include "shell/PreferencesSheet.h"

#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsStore.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Sheet.h"
#include "shell/PreferencesView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

// The sheet and its content view both get this fixed size, so the two have to stay equal.
constexpr int kSheetWidth = 620;
constexpr int kSheetHeight = 530;

} // namespace

// Each connection has this object as its context, so Qt drops it when this object is destroyed and
// the longer-lived view cannot call a lambda whose captured pointer is gone.
PreferencesSheet::PreferencesSheet(PreferencesView &accessoryView1p, core::SettingsStore &store, MenuSnapshot menus,
                                   QWidget *mainWindow, QObject *parent)
    : QObject(parent), m_view(accessoryView1p), m_store(store), m_menus(std::move(menus)), m_mainWindow(mainWindow)
{
    // Popups act on `activated`, so choosing the item already shown still acts.
    connect(m_view.systempopup1p(), &QComboBox::activated, this, [this] { systempop1pSelected(); });
    connect(m_view.systempopup2p(), &QComboBox::activated, this, [this] { systempop2pSelected(); });
    connect(m_view.defaultButton1p(), &QAbstractButton::clicked, this, [this] { default1pClicked(); });
    connect(m_view.defaultButton2p(), &QAbstractButton::clicked, this, [this] { default2pClicked(); });
    connect(m_view.compressSlider2p(), &QSlider::valueChanged, this, [this](int v) { compress2pChanged(v); });
    connect(m_view.closeButton1p(), &QAbstractButton::clicked, this, [this] { close1pClicked(); });
    connect(m_view.saveButton1p(), &QAbstractButton::clicked, this, [this] { save1pClicked(); });
    // Return always saves and Space presses the focused button: a button
    // that takes the focus does not take the default from Save.
    for (QPushButton *button : {m_view.closeButton1p(), m_view.defaultButton1p(), m_view.defaultButton2p()})
        button->setAutoDefault(false);
}

PreferencesSheet::~PreferencesSheet()
{
    // accessoryView1p belongs to its maker: take it out before our windows go.
    m_view.setParent(nullptr);
    m_view.hide();
}

void PreferencesSheet::openPreferences()
{
    // Tested before the snapshot is asked for: one opening takes one snapshot, and the Close or
    // Save that ends it restores it once.
    if (m_isPreferencesOpen)
        return;
    if (m_menus.saveMenuStatus && !m_menus.saveMenuStatus())
        return;

    // Every control again from the store, so that what an earlier Close left
    // unsaved is replaced by the stored values.
    m_store.preferenceArray.clear();
    m_store.checkboxArray.clear();
    m_store.populateDB1();
    m_store.populateDB2();

    auto sheet = std::make_unique<ui::Sheet>(m_mainWindow);
    sheet->setObjectName(QStringLiteral("preferenceSheet"));
    sheet->setFixedSize(kSheetWidth, kSheetHeight);
    sheet->setCancelHandler([this] { close1pClicked(); });

    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("preferenceView"));
    view->setFixedSize(kSheetWidth, kSheetHeight);
    auto *layout = new QVBoxLayout(view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The view moves out of the previous content view before that one, or
    // the window around it, can go.
    layout->addWidget(&m_view);
    // Qt hides a widget when its parent changes, so the view has to be shown again in its new
    // place.
    m_view.show();
    sheet->setContentView(view.get());
    // Return saves. The dialog learns its default button only from a button
    // that is inside it when it is made the default.
    m_view.saveButton1p()->setDefault(true);

    // This assignment deletes the previous content view, which is harmless to m_view only because
    // the layout above has already taken it over.
    m_preferenceView = std::move(view);
    // The old sheet is deleted once control is back in the event loop. The pointer is released
    // first, or the assignment below would delete it at once.
    if (m_preferenceSheet)
        m_preferenceSheet.release()->deleteLater();
    m_preferenceSheet = std::move(sheet);

    m_preferenceSheet->begin(m_mainWindow);
    m_preferenceSheet->activateWindow();
    m_isPreferencesOpen = true;
}

void PreferencesSheet::systempop1pSelected()
{
    chooseFolder(m_view.openField1p(), m_view.systempopup1p());
}

void PreferencesSheet::systempop2pSelected()
{
    chooseFolder(m_view.destField2p(), m_view.systempopup2p());
}

void PreferencesSheet::chooseFolder(QLineEdit *field, QComboBox *popup)
{
    // Item 1 is the one that opens the folder panel; choosing another item leaves the field as it
    // is.
    if (popup->currentIndex() != 1)
        return;
    ui::FileDialogRequest request;
    request.mode = ui::FileDialogRequest::Mode::OpenFolder;
    const QString current = field->text();
    // The panel starts in the folder shown in the field, or in the documents folder when the field
    // is empty or its folder no longer exists.
    request.directory = !current.isEmpty() && core::fileExists(current) ? current : files::documentsFolder();
    const ui::FileDialogResult result = ui::fileDialogs().runModal(
        m_preferenceSheet ? static_cast<QWidget *>(m_preferenceSheet.get()) : nullptr, request);
    if (result.accepted && !result.paths.isEmpty()) {
        // The field is set first because the popup is refilled from its text.
        field->setText(result.paths.last());
        core::fillFolderPopup(popup, field->text(), "preferencesOther");
    } else {
        // After a cancel the popup must not stay on the item that opens the panel. Setting the
        // index in code does not emit activated, so this does not come back here.
        popup->setCurrentIndex(0);
    }
}

void PreferencesSheet::default1pClicked()
{
    resetFolder(m_view.openField1p(), m_view.systempopup1p());
}

void PreferencesSheet::default2pClicked()
{
    resetFolder(m_view.destField2p(), m_view.systempopup2p());
}

// Changes the controls only; the documents folder becomes the stored choice when Save is pressed.
void PreferencesSheet::resetFolder(QLineEdit *field, QComboBox *popup)
{
    field->setText(files::documentsFolder());
    core::fillFolderPopup(popup, field->text(), "preferencesOther");
}

// Follows valueChanged, so a value set by code updates the label as well as a drag does: 75 shows
// as 75%.
void PreferencesSheet::compress2pChanged(int value)
{
    m_view.compressLabel2p()->setText(QString::number(value) + QLatin1Char('%'));
}

void PreferencesSheet::endSheet()
{
    // The closed sheet lets go of its content view a little later; a sheet
    // opened again meanwhile has a view of its own and is not touched.
    QPointer<ui::Sheet> closed = m_preferenceSheet.get();
    QPointer<QWidget> content = m_preferenceView.get();
    // The guarded pointers turn null if either widget is deleted before the timer fires. Reopening
    // 200 ms after a close deletes the old content view, so the call 300 ms later finds null and
    // does nothing. With this as context, the timer is also dropped when this object goes.
    QTimer::singleShot(kDetachDelayMs, this, [closed, content] {
        if (closed && content && closed->contentView() == content)
            closed->takeContentView();
    });
    if (m_preferenceSheet)
        m_preferenceSheet->end(ui::kModalResponseCancel);
    m_isPreferencesOpen = false;
}

void PreferencesSheet::close1pClicked()
{
    if (!m_isPreferencesOpen)
        return;
    endSheet();
    m_menus.loadMenuStatus();
}

void PreferencesSheet::save1pClicked()
{
    if (!m_isPreferencesOpen)
        return;
    QStringList failed;
    // Keeps each file once, however many of its rows failed: four failed folder and export rows
    // still name one file.
    const auto note = [&failed](bool stored, const QString &file) {
        if (!stored && !failed.contains(file))
            failed.append(file);
    };
    const QString preferencesFile = core::filePath1(m_store.appName());
    const QString generalFile = core::filePath2(m_store.appName());

    note(m_store.saveData1(m_view.openField1p()->text(), QStringLiteral("Value01")), preferencesFile);
    note(m_store.saveData1(m_view.destField2p()->text(), QStringLiteral("Value02")), preferencesFile);
    note(m_store.saveData1(QString::number(m_view.exportPopup1p()->currentIndex()), QStringLiteral("Value03")),
         preferencesFile);
    note(m_store.saveData1(QString::number(m_view.compressSlider2p()->value()), QStringLiteral("Value04")),
         preferencesFile);

    QStringList states;
    // Check boxes count from 1 but the list and row keys from 0, so box 1 is states.at(0) with
    // rowKey(0) and box 12 is states.at(11) with rowKey(11).
    for (int n = 1; n <= 12; ++n)
        states.append(m_view.generalCheckbox(n)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (int n = 1; n <= 12; ++n)
        note(m_store.saveData2(states.at(n - 1), core::rowKey(n - 1)), generalFile);

    // The sheet closes even when a write failed; the failed files are reported after the store has
    // been read again and the menus restored.
    endSheet();

    m_store.preferenceArray.clear();
    m_store.checkboxArray.clear();
    m_store.populateDB1();
    m_store.populateDB2();
    m_store.setMain();
    m_menus.loadMenuStatus();

    if (!failed.isEmpty()) {
        if (m_onSaveFailure)
            m_onSaveFailure(failed);
        else
            showSaveFailure(failed);
    }
}

void PreferencesSheet::showSaveFailure(const QStringList &files)
{
    // The guarded pointer is null once the main window is gone, and then there is nothing to
    // attach the alert to.
    if (!m_mainWindow)
        return;
    auto *alert = new ui::Alert(m_mainWindow);
    alert->setObjectName(QStringLiteral("preferencesSaveFailedAlert"));
    alert->setAlertStyle(ui::Alert::Style::Warning);
    alert->setMessageText(bundle::localizedString(QStringLiteral("preferencesSaveFailed")));
    alert->setInformativeText(bundle::fillFormat(bundle::localizedString(QStringLiteral("preferencesSaveFailedFiles")),
                                                 {files.join(QStringLiteral("\n"))}));
    alert->addButtonWithTitle(bundle::localizedString(QStringLiteral("preferencesSaveFailedOK")));
    // The alert has a single button, so its answer is ignored.
    alert->beginSheetModalForWindow(m_mainWindow, [](int) {});
}

} // namespace shell
