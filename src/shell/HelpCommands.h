#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace shell {

// The Help menu's two commands: a warning alert as a sheet asks first, and
// "yes" opens the page in the user's browser. The menu status snapshot
// waits from the command to the alert's end.
class HelpCommands {
public:
    struct Links {
        QWidget *window = nullptr;
        std::function<bool()> saveMenuStatus; // false: another command holds it
        std::function<void()> loadMenuStatus;
        // Opens an address in the user's browser; ui::openInBrowser unless
        // a test puts its own.
        std::function<bool(const QUrl &)> openUrl;
    };

    // The pages that ship with the program, in its help folder.
    static constexpr const char *kUserGuidePage = "help/user-guide.html";
    static constexpr const char *kSupportPage = "help/support.html";

    explicit HelpCommands(Links links);

    void userguideHelp();
    void supportHelp();

    // The completions: 1000 opens the page; any answer restores the snapshot.
    void endOfAlert101(int returnCode);
    void endOfAlert100(int returnCode);

    // The address of a shipped page; empty when the page is missing.
    static QUrl pageAddress(const char *page);

private:
    void ask(const char *messageKey, void (HelpCommands::*completion)(int));
    void openPage(const char *page);

    Links m_links;
};

} // namespace shell
