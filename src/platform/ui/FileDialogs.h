#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QWidget;

// Open and save panels behind a service that tests replace. The default
// service runs a non-native QFileDialog in a modal loop of its own, as the
// panels of the program expect.
namespace ui {

struct FileDialogRequest {
    enum class Mode { OpenFile, OpenFolder, Save };
    Mode mode = Mode::OpenFile;
    QString title;
    QString message;   // a line over the panel's controls; none when empty
    QString prompt;    // the accept button's text; Qt's own when empty
    QString directory; // where the panel starts
    QString fileName;  // proposed name (Save)
    // Extensions without the dot ("png", "qdx"); empty allows every file. A
    // saved name that ends in none of them gets the first one.
    QStringList allowedExtensions;
    // Folders with these extensions are chosen as a whole, like files,
    // rather than entered ("qdx" project packages).
    QStringList packageExtensions;
    // What an open panel says when the name chosen is a plain file that only
    // wears a package's extension (given the file's name).
    std::function<QString(const QString &)> notPackageText;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = true;
    // Whether a save panel asks before a file of the name chosen is
    // replaced; off for a caller that asks, or refuses, itself.
    bool confirmsOverwrite = true;
    // Shown under the panel's own controls; the caller keeps it.
    QWidget *accessoryView = nullptr;
};

struct FileDialogResult {
    bool accepted = false;
    QStringList paths; // absolute paths; the first is the choice
    QString directory; // the folder the panel showed last
    QString path() const { return paths.isEmpty() ? QString() : paths.first(); }
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogResult runModal(QWidget *parent, const FileDialogRequest &request) = 0;
};

// `path` as a save panel gives it back: unchanged when its name ends in one
// of `allowed` (in any case), else with the first one added.
QString withAllowedExtension(const QString &path, const QStringList &allowed);

// The service in use (the QFileDialog one unless replaced).
FileDialogService &fileDialogs();
// Replaces the service; null restores the default. The caller keeps ownership.
void setFileDialogService(FileDialogService *service);

// The QFileDialog panels.
class QtFileDialogService : public FileDialogService {
public:
    FileDialogResult runModal(QWidget *parent, const FileDialogRequest &request) override;
};

// For tests: answers queued in advance and every request kept. With no
// answer queued a request is cancelled.
class ScriptedFileDialogs : public FileDialogService {
public:
    ScriptedFileDialogs() { setFileDialogService(this); }
    ~ScriptedFileDialogs() override { setFileDialogService(nullptr); }

    void answer(const QString &path) { m_answers.push_back({true, {path}, {}}); }
    void answer(FileDialogResult result) { m_answers.push_back(std::move(result)); }
    void cancel() { m_answers.push_back({}); }
    // Runs while the panel would be showing (to look at the accessory view...).
    std::function<void(const FileDialogRequest &)> onRequest;

    FileDialogResult runModal(QWidget *parent, const FileDialogRequest &request) override;

    QList<FileDialogRequest> requests;

private:
    std::deque<FileDialogResult> m_answers;
};

} // namespace ui
