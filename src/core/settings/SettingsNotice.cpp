/*
 * Turns the problem recorded in the settings store into one warning sheet. windowShown queues tell
 * on the event loop, and tell gives up unless the store has a problem, the window still exists and
 * is visible, and no alert was shown before; it then fills the sheet from messageText and
 * informativeText. The store is held by reference and must outlive this object.
 */
#include "core/settings/SettingsNotice.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/Alert.h"

#include <QDir>
#include <QTimer>
#include <QWidget>

namespace core {

SettingsNotice::SettingsNotice(SettingsStore &store, QWidget *window) : m_store(store), m_window(window) {}

void SettingsNotice::windowShown()
{
    // What the start-up found; a save that fails later in the run is told
    // by the command that saved (the preference sheet has its own alert).
    QTimer::singleShot(0, this, &SettingsNotice::tell);
}

QString SettingsNotice::messageText()
{
    return bundle::localizedString(QStringLiteral("settingsAlertMessage"));
}

QString SettingsNotice::informativeText(const SettingsProblem &problem)
{
    using Kind = SettingsProblem::Kind;
    // Without a home folder there is no path to name, so this text is returned without filling in
    // any arguments.
    if (problem.kind == Kind::NoHome)
        return bundle::localizedString(QStringLiteral("settingsAlertNoHome"));
    // Damaged keeps this starting value through the default branch.
    const char *reason = "settingsReasonDamaged";
    switch (problem.kind) {
    case Kind::CannotCreate:
        reason = "settingsReasonCannotCreate";
        break;
    case Kind::FolderReadOnly:
        reason = "settingsReasonFolderReadOnly";
        break;
    case Kind::ReadOnly:
        reason = "settingsReasonReadOnly";
        break;
    case Kind::Locked:
        reason = "settingsReasonLocked";
        break;
    default:
        break;
    }
    return bundle::fillFormat(
        bundle::localizedString(QStringLiteral("settingsAlertFile")),
        {QDir::toNativeSeparators(problem.path), bundle::localizedString(QString::fromLatin1(reason))});
}

void SettingsNotice::tell()
{
    if (m_told || !m_store.problem() || !m_window || !m_window->isVisible())
        return;
    // Set only past the test above, so a call made while the window is hidden does not use up the
    // single notice.
    m_told = true;
    auto *alert = new ui::Alert(m_window);
    alert->setObjectName(QStringLiteral("settingsAlert"));
    alert->setWindowTitle(messageText()); // for the window list and screen readers
    alert->setAlertStyle(ui::Alert::Style::Warning);
    alert->addButtonWithTitle(bundle::localizedString(QStringLiteral("settingsAlertOK")));
    alert->setMessageText(messageText());
    alert->setInformativeText(informativeText(*m_store.problem()));
    alert->beginSheetModalForWindow(m_window, {});
}

} // namespace core
