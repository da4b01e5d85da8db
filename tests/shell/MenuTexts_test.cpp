/*
 * Checks the text table from both sides against a list of the keys the program looks up. One
 * helper builds that list from the menu rows plus literal names; the first test walks it and asks
 * the table for each text, and the last walks the table and asks the list for each key, so
 * together they hold the two sets equal. The middle test walks the table alone and counts
 * placeholders, with two constant lists saying which keys take one or two. A new text therefore
 * needs its key in the helper, unless a menu row brings it, and in one of the constants if it is a
 * format.
 */
#include "platform/bundle/Bundle.h"
#include "shell/Menus.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// The text table must hold a text for every key the program looks up,
// spelled exactly as the code spells it; a missing one would show its key.
namespace {

// Builds the list afresh at each call. Nothing ties the names written out by hand to the calls
// that use them: a key missing both here and in the table is noticed by none of these tests, while
// one missing only here is reported as unused. Order plays no part, since the callers only iterate
// or search.
QStringList lookedUpKeys()
{
    QStringList keys;
    // Menu rows bring their own keys, so a row added to or dropped from Menus needs a change in
    // the text table but none here.
    for (const shell::Menus::Row &row : shell::Menus::rows())
        keys << QLatin1String(row.key);
    keys << "makeMenuWindowFullscreen";
    keys << "controlAccessory1Label1"
         << "controlIntroductionDont"
         << "controlIntroductionBack"
         << "controlIntroductionForward"
         << "controlIntroductionDrop"
         << "controlPreferencesClose1"
         << "controlPreferencesSave1"
         << "controlPreferencesSomeLabel";
    // The numbers start at 1 and are not padded: n = 1 gives controlPreferencesGeneral1 and n = 12
    // gives controlPreferencesGeneral12.
    for (int n = 1; n <= 12; ++n)
        keys << QStringLiteral("controlPreferencesGeneral%1").arg(n);
    keys << "controlPreferencesTabName0"
         << "controlPreferencesTabName1"
         << "controlPreferencesTabName2"
         << "controlPreferencesOpenfolderTitle"
         << "controlPreferencesOpenfolderLabel"
         << "controlPreferencesOpenfolderDefault"
         << "controlPreferencesExportfolderTitle"
         << "controlPreferencesExportfolderLabel"
         << "controlPreferencesExportfolderDefault"
         << "controlPreferencesExportingBox"
         << "controlPreferencesExportingLabel1"
         << "controlPreferencesExportingLabel2"
         << "controlPreferencesOpenOther"
         << "controlPreferencesExportOther"
         << "controlPreferencesExportingSelection"
         << "preferencesOther";
    // The first of these, introductionDescript1, is also a format, so its text must carry the
    // placeholder that the other eleven may not.
    for (int n = 1; n <= 12; ++n)
        keys << QStringLiteral("introductionDescript%1").arg(n);
    keys << "yes"
         << "cancel"
         << "access userguide"
         << "access website"
         << "createNewSystemYes"
         << "createNewSystemCancel"
         << "createNewSystemMsg"
         << "createNewSystemInformative"
         << "deletePlanetYes"
         << "deletePlanetNo"
         << "deletePlanetMsg"
         << "deletePlanetInformative"
         << "exportImageNext"
         << "exportImageCancel"
         << "exportImageSelectingExportFormat"
         << "exportImageSelectFilePath"
         << "exportImageUntitleFileName"
         << "exportImageTitle"
         << "exportImageSavingNewImage"
         << "exportImageFailed"
         << "exportImageFailedOK"
         << "saveDocumentFile"
         << "saveDocumentWindow"
         << "saveDocumentMessage"
         << "saveDocumentLabel"
         << "openDocTitle"
         << "openDocMessage"
         << "openDocMessageLabel"
         << "replacePackageMsg"
         << "replacePackageInformative"
         << "replacePackageYes"
         << "replacePackageNo"
         << "replaceNotPackageMsg"
         << "replaceNotPackageInformative"
         << "replaceUnreadableMsg"
         << "replaceUnreadableInformative"
         << "saveFailedMsg"
         << "saveNotPackage"
         << "saveElsewhere"
         << "saveKeptAside"
         << "saveUnreadable"
         << "saveReplacedMsg"
         << "saveReplacedInformative"
         << "openFailedMsg"
         << "openFailedDamaged"
         << "openFailedMissing"
         << "openFailedChanging"
         << "openFailedTooLarge"
         << "openDocNotPackage"
         << "projectFailureOK"
         << "progressFailedMsg"
         << "openFileTitle"
         << "openFileMessage"
         << "printErrorNSPrintOperation"
         << "preferencesSaveFailed"
         << "preferencesSaveFailedFiles"
         << "preferencesSaveFailedOK";
    keys << "settingsAlertMessage"
         << "settingsAlertFile"
         << "settingsAlertNoHome"
         << "settingsAlertOK"
         << "settingsReasonCannotCreate"
         << "settingsReasonFolderReadOnly"
         << "settingsReasonReadOnly"
         << "settingsReasonLocked"
         << "settingsReasonDamaged";
    return keys;
}

// Texts used as formats: each holds exactly one "%@".
const QStringList kFormats = {"makeMenuAppAbout",      "makeMenuAppHide",      "makeMenuAppQuit",
                              "introductionDescript1", "deletePlanetMsg",      "saveDocumentWindow",
                              "saveDocumentMessage",   "saveDocumentLabel",    "openDocTitle",
                              "openDocMessage",        "openDocMessageLabel",  "printErrorNSPrintOperation",
                              "exportImageFailed",     "replacePackageMsg",    "replacePackageInformative",
                              "saveFailedMsg",         "openFailedMsg",        "preferencesSaveFailedFiles",
                              "openFailedDamaged",     "openFailedTooLarge",   "saveElsewhere",
                              "saveKeptAside",         "replaceUnreadableMsg", "saveReplacedMsg"};
// The settings alert names the file and what is wrong with it; the open
// panel, and the texts of a place that is no package or not the one
// opened, name the place and the program; those of a folder that cannot
// be read name it and the system's reason.
const QStringList kTwoPlaceholderFormats = {"settingsAlertFile",    "openDocNotPackage",
                                            "replaceNotPackageMsg", "replaceNotPackageInformative",
                                            "saveNotPackage",       "replaceUnreadableInformative",
                                            "saveUnreadable",       "saveReplacedInformative"};

} // namespace

TEST(TextTable, EveryLookedUpKeyHasAText)
{
    for (const QString &key : lookedUpKeys()) {
        // Presence is asked for separately, since a missing key still yields a text, the key
        // itself, which would pass the check for emptiness below.
        EXPECT_TRUE(bundle::hasLocalizedString(key)) << key.toStdString();
        // Trimming makes a text of blanks alone count as empty too.
        EXPECT_FALSE(bundle::localizedString(key).trimmed().isEmpty()) << key.toStdString();
    }
}

TEST(TextTable, FormatsHoldOnePlaceholderAndNoOtherTextHoldsOne)
{
    // Matches a percent sign followed by anything but "@", or one that ends the text. "%@" passes,
    // while "%d", "%1", "%%" and "50% done" all fail, so a literal percent sign cannot stand in
    // any text.
    static const QRegularExpression printfLike(QStringLiteral("%[^@]|%$"));
    for (const QString &key : bundle::localizedKeys()) {
        const QString text = bundle::localizedString(key);
        // A key in neither list must hold none. The one-placeholder list is asked first, so a key
        // entered in both would be held to one.
        EXPECT_EQ(text.count(QStringLiteral("%@")), kFormats.contains(key)                 ? 1
                                                    : kTwoPlaceholderFormats.contains(key) ? 2
                                                                                           : 0)
            << key.toStdString();
        // Only "%@" is filled; a printf-style mark would show as it stands.
        EXPECT_FALSE(printfLike.match(text).hasMatch()) << key.toStdString();
    }
}

TEST(TextTable, HoldsNoKeyNobodyLooksUp)
{
    const QStringList used = lookedUpKeys();
    // The comparison is exact, case included, so a key misspelt in the table fails twice: here as
    // unused and in the first test as missing.
    for (const QString &key : bundle::localizedKeys())
        EXPECT_TRUE(used.contains(key)) << "unused key " << key.toStdString();
}
