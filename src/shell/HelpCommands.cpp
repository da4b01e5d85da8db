/*
 * Runs the two help commands. Each one goes through ask(), which takes the menu status snapshot
 * and shows a sheet; the sheet's answer reaches endOfAlert101() or endOfAlert100(), which may open
 * a page and then gives the snapshot back.
 */
#include "shell/HelpCommands.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/Alert.h"
#include "platform/ui/WebBrowser.h"

#include <QFileInfo>

namespace shell {

HelpCommands::HelpCommands(Links links) : m_links(std::move(links))
{
    // Filled in here so that openPage() can call it untested; calling an empty std::function
    // throws.
    if (!m_links.openUrl)
        m_links.openUrl = [](const QUrl &url) { return ui::openInBrowser(url); };
}

QUrl HelpCommands::pageAddress(const char *page)
{
    const QString path = bundle::resourceFolder() + QLatin1Char('/') + QLatin1String(page);
    return QFileInfo(path).isFile() ? QUrl::fromLocalFile(path) : QUrl();
}

void HelpCommands::userguideHelp()
{
    ask("access userguide", &HelpCommands::endOfAlert101);
}

void HelpCommands::supportHelp()
{
    ask("access website", &HelpCommands::endOfAlert100);
}

void HelpCommands::ask(const char *messageKey, void (HelpCommands::*completion)(int))
{
    // A refused snapshot ends the command before any alert exists, so no completion runs and
    // loadMenuStatus is not called for a snapshot this command never took.
    if (m_links.saveMenuStatus && !m_links.saveMenuStatus())
        return;
    auto *alert = new ui::Alert(m_links.window);
    alert->setAlertStyle(ui::Alert::Style::Warning);
    // Added first, so this button is the one that returns the 1000 the completions test for.
    alert->addButtonWithTitle(bundle::localizedString(QStringLiteral("yes")));
    alert->addButtonWithTitle(bundle::localizedString(QStringLiteral("cancel")));
    alert->setMessageText(bundle::localizedString(QLatin1String(messageKey)));
    alert->setInformativeText(QString());
    // The callback holds a bare this, so the object must still be alive when the alert ends.
    alert->beginSheetModalForWindow(m_links.window,
                                    [this, completion](int returnCode) { (this->*completion)(returnCode); });
}

void HelpCommands::endOfAlert101(int returnCode)
{
    if (returnCode == 1000)
        openPage(kUserGuidePage);
    // Runs after "cancel" as well, or the snapshot taken in ask() would stay held.
    if (m_links.loadMenuStatus)
        m_links.loadMenuStatus();
}

void HelpCommands::endOfAlert100(int returnCode)
{
    if (returnCode == 1000)
        openPage(kSupportPage);
    if (m_links.loadMenuStatus)
        m_links.loadMenuStatus();
}

void HelpCommands::openPage(const char *page)
{
    // A page that is missing opens nothing; whether the browser opened is
    // not looked at.
    const QUrl url = pageAddress(page);
    if (!url.isEmpty())
        m_links.openUrl(url);
}

} // namespace shell
