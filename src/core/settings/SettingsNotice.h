#pragma once

#include "core/settings/SettingsStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace core {

// Tells the user, once per run, that the settings cannot be kept and which
// file is at fault, as the start-up found them: a plain alert on the main
// window once it is on screen. The system log has every file.
class SettingsNotice : public QObject {
    Q_OBJECT
public:
    SettingsNotice(SettingsStore &store, QWidget *window);

    // The main window now shows: a problem found before it is told now.
    void windowShown();

    // The alert's texts for a problem.
    static QString messageText();
    static QString informativeText(const SettingsProblem &problem);

private:
    void tell();

    SettingsStore &m_store;
    QPointer<QWidget> m_window;
    bool m_told = false;
};

} // namespace core
