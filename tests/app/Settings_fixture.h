#pragma once

#include "core/settings/SettingsStore.h"
#include "shell/PreferencesView.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A settings store wired to a real preference view, in the test's own HOME.
class SettingsFixture : public testing::Test {
protected:
    SettingsFixture();
    // A new store and view over the same files, as at the next start.
    void restart();
    // openCreateDB0/1/2 then populateDB2, populateDB1, as the start-up does.
    void startUp();

    QString path(int file) const; // Data0.data .. Data2.data

    std::unique_ptr<shell::PreferencesView> view;
    std::unique_ptr<core::SettingsStore> store;
};

namespace settingsdb {

// Rows of a query, each as its column texts ("<null>" for NULL).
QList<QStringList> query(const QString &path, const QString &sql);
// Runs statements on a file, creating it when needed.
void exec(const QString &path, const QString &sql);
QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

} // namespace settingsdb
