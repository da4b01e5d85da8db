#pragma once

#include "core/settings/NamedSettings.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
struct sqlite3;

namespace core {

struct SettingsTable; // one of the three tables, with its statements

// Why the settings of this run cannot be kept: the file at fault (empty for
// NoHome) and what stands in the way.
struct SettingsProblem {
    enum class Kind { NoHome, CannotCreate, FolderReadOnly, ReadOnly, Locked, Damaged };
    Kind kind = Kind::Damaged;
    QString path;
};

// The controls of the preference sheet that the readers fill. The sheet owns
// them; the store only writes into them and reads the check boxes back, since
// their states are the live values of the general options.
struct PreferenceControls {
    QLineEdit *openField1p = nullptr;
    QLineEdit *destField2p = nullptr;
    QComboBox *systempopup1p = nullptr;
    QComboBox *systempopup2p = nullptr;
    QComboBox *exportPopup1p = nullptr;
    QSlider *compressSlider2p = nullptr;
    QLabel *compressLabel2p = nullptr;
    std::array<QCheckBox *, 12> generalCheckboxes{}; // generalCheckbox01p .. generalCheckbox12p
};

// The settings store: three SQLite files in the application folder, one
// key/value table in each, read whole into ordered lists of texts.
//   Data0.data  Windows      12 rows  Width0 .. Top2
//   Data1.data  Preferences  99 rows  Value01 .. Value99
//   Data2.data  General      24 rows  Value01 .. Value24
// No connection stays open: every operation opens its file and closes it
// before it returns. A file that is missing, empty, damaged or from someone
// else never crashes anything and is never rewritten or removed: values that
// cannot be read count as "0" and take their fallbacks, and the first such
// problem of the run is reported. Without a home folder the store keeps the
// defaults in memory.
class SettingsStore {
public:
    static constexpr int kWindowRows = 12;
    static constexpr int kPreferenceRows = 99;
    static constexpr int kGeneralRows = 24;
    static constexpr int kDefaultCompression = 85;

    SettingsStore(QString appName, PreferenceControls controls);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Create the file with its table and all default rows when it is missing
    // (or left empty by an earlier open); an existing file is left alone.
    // Emptiness is decided under SQLite's write lock, so that programs
    // starting together fill a new file exactly once.
    void openCreateDB0();
    void openCreateDB1();
    void openCreateDB2();

    // Appends the values of Windows to windowArray, padded to its 12 rows.
    // False when the table could not be read; the frame store then leaves
    // the main window where it is.
    bool populateDB0();
    // Appends Preferences to preferenceArray, resolves the two folders and
    // fills the folder, format and compression controls.
    void populateDB1();
    // Appends General to checkboxArray and sets the twelve check boxes.
    void populateDB2();
    // Nothing observes it; kept so that callers follow the documented order.
    void setMain() {}

    // Update one row: value first, then the row's key. A key that names no
    // row changes nothing. A statement that cannot be prepared is written to
    // the system log; nothing is stored and the program goes on.
    // True when the row reached the file (also when no row has the key).
    bool saveData0(const QString &value, const QString &field);
    bool saveData1(const QString &value, const QString &field);
    bool saveData2(const QString &value, const QString &field);

    // In-memory replacement of one entry; an index outside the list is ignored.
    void editData1(qint64 index, const QString &text);
    void editData2(qint64 index, const QString &text);

    // A named setting by name. A general option reads as the live state of
    // its check box (the list entry when the box is missing); setting one
    // sets its box and stores its row. A preference reads as its raw entry
    // ("" when the list is short); setting one replaces the entry and
    // stores its row.
    bool option(GeneralOption option) const;
    void setOption(GeneralOption option, bool on);
    QString preference(Preference preference) const;
    void setPreference(Preference preference, const QString &value);

    // The preferences as their readers use them, from preferenceArray.
    QString openFolder() const;     // the resolved folder
    QString exportFolder() const;   // the resolved folder
    int exportFormat() const;       // 0 (none: PNG preselected) .. 6
    int compressionPercent() const; // 1 .. 100, 85 when unset

    // The general options: the live states of their check boxes.
    bool centerWindowAtLaunch() const { return option(GeneralOption::CenterWindowAtLaunch); }
    bool hideIntroductionAtLaunch() const { return option(GeneralOption::HideIntroductionAtLaunch); }
    bool deleteWithoutConfirmation() const { return option(GeneralOption::DeleteWithoutConfirmation); }
    bool includeBackgroundByDefault() const { return option(GeneralOption::IncludeBackgroundByDefault); }
    bool newSystemWithoutConfirmation() const { return option(GeneralOption::NewSystemWithoutConfirmation); }

    // The first problem of the run, if any.
    const std::optional<SettingsProblem> &problem() const { return m_problem; }

    const QString &appName() const { return m_appName; }
    const PreferenceControls &controls() const { return m_controls; }

    // The ordered lists of values, addressed by position. Callers that read a
    // table again empty its list first.
    QStringList windowArray;
    QStringList preferenceArray;
    QStringList checkboxArray;

    // Shared rules for a stored text: "0" or empty is unset; the integer value
    // is the leading decimal integer.
    static bool isUnset(const QString &value);
    static int exportFormatIndex(const QString &value);
    static int compressionFromText(const QString &value);

private:
    void create(const SettingsTable &table);
    bool read(const SettingsTable &table, QStringList &list);
    bool update(const SettingsTable &table, const QString &value, const QString &field);
    bool open(const QString &path, bool create = false);
    void close();
    // Records what keeps `path` from being kept, logs it once per file, and
    // notes that a locked file is not to be waited for again; what it was
    // waited for comes off the run's wait.
    void noteProblem(SettingsProblem::Kind kind, const QString &path);
    // SQLite's busy handler: sleeps while the open file may still wait.
    static int busyWait(void *context, int attempt);
    void noteResult(int rc, const QString &path);
    QString resolveFolder(Preference folder) const;

    QString m_appName;
    PreferenceControls m_controls;
    sqlite3 *m_connection = nullptr; // the one handle slot, open only inside an operation
    std::optional<SettingsProblem> m_problem;
    QSet<QString> m_loggedPaths;
    QSet<QString> m_lockedPaths;    // found locked: not waited for again until they answer
    qint64 m_waitLeftMs;            // what the run may still wait for locked files
    qint64 m_waitAllowedMs = 0;     // what the open file may wait
    QElapsedTimer m_waitedThisOpen; // since its first wait
};

// A folder popup of the preference sheet: item 0 the folder (its last path
// component and its icon), item 1 the text of `otherKey`, which asks for
// another folder; item 0 is shown.
void fillFolderPopup(QComboBox *popup, const QString &folder, const char *otherKey);

} // namespace core
