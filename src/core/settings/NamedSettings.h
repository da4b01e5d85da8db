#pragma once

#include <QString>

namespace core {

// The settings the program reads by name. Each is one row of its table and
// one entry of that table's list: entry `index` holds the row whose key is
// "Value" and index + 1 in two digits, and a general option's check box on
// the preference sheet carries the same number (generalCheckboxNNp).
struct NamedSetting {
    int index;       // entry of preferenceArray or checkboxArray
    const char *key; // "Value01" ...
    int checkbox;    // 1 .. 12 for a general option, 0 for a preference
    const char *name;
};

enum class Preference { OpenFolder, ExportFolder, ExportFormat, CompressionPercent };

enum class GeneralOption {
    CenterWindowAtLaunch,
    HideIntroductionAtLaunch,
    DeleteWithoutConfirmation,
    IncludeBackgroundByDefault,
    NewSystemWithoutConfirmation,
};

inline constexpr NamedSetting kPreferenceSettings[] = {
    {0, "Value01", 0, "openFolder"},
    {1, "Value02", 0, "exportFolder"},
    {2, "Value03", 0, "exportFormat"},
    {3, "Value04", 0, "compressionPercent"},
};

// The five of the twelve boxes whose options change what the program does;
// the other seven are only loaded and saved.
inline constexpr NamedSetting kGeneralSettings[] = {
    {0, "Value01", 1, "centerWindowAtLaunch"},         {1, "Value02", 2, "hideIntroductionAtLaunch"},
    {2, "Value03", 3, "deleteWithoutConfirmation"},    {3, "Value04", 4, "includeBackgroundByDefault"},
    {4, "Value05", 5, "newSystemWithoutConfirmation"},
};

constexpr const NamedSetting &setting(Preference preference)
{
    return kPreferenceSettings[int(preference)];
}

constexpr const NamedSetting &setting(GeneralOption option)
{
    return kGeneralSettings[int(option)];
}

// The key of the row behind entry `index` of preferenceArray or checkboxArray.
inline QString rowKey(int index)
{
    return QStringLiteral("Value%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

} // namespace core
