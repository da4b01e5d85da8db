#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include <vector>

namespace ui {
namespace {

FileDialogService *g_service = nullptr;

QString filterFor(const QStringList &extensions)
{
    QStringList globs;
    for (const QString &e : extensions)
        globs << QStringLiteral("*.") + e;
    return globs.join(QLatin1Char(' '));
}

bool isPackage(const QString &path, const QStringList &packageExtensions)
{
    const QFileInfo info(path);
    return info.isDir() && packageExtensions.contains(info.suffix(), Qt::CaseInsensitive);
}

// The message goes over everything else the panel shows.
void addMessage(QFileDialog &dialog, const QString &message)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid || message.isEmpty())
        return;
    struct Placed {
        QLayoutItem *item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(grid->count() - 1, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid->takeAt(grid->count() - 1);
        placed.push_back(p);
    }
    for (const Placed &p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
    auto *label = new QLabel(message);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, grid->columnCount());
}

} // namespace

QString withAllowedExtension(const QString &path, const QStringList &allowed)
{
    if (path.isEmpty() || allowed.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty() && allowed.contains(suffix, Qt::CaseInsensitive))
        return path;
    return path + (path.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) + allowed.first();
}

FileDialogService &fileDialogs()
{
    static QtFileDialogService qtService;
    return g_service ? *g_service : qtService;
}

void setFileDialogService(FileDialogService *service)
{
    g_service = service;
}

FileDialogResult QtFileDialogService::runModal(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!request.directory.isEmpty() && QFileInfo(request.directory).isDir())
        dialog.setDirectory(request.directory);
    else
        dialog.setDirectory(QDir::homePath());

    using Mode = FileDialogRequest::Mode;
    switch (request.mode) {
    case Mode::OpenFile:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case Mode::OpenFolder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case Mode::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.allowedExtensions.isEmpty())
            dialog.setDefaultSuffix(request.allowedExtensions.first());
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        break;
    }
    QStringList allowed = request.allowedExtensions;
    for (const QString &e : request.packageExtensions)
        if (!allowed.contains(e, Qt::CaseInsensitive))
            allowed << e;
    if (!allowed.isEmpty() && request.mode != Mode::OpenFolder)
        dialog.setNameFilter(filterFor(allowed));
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    addMessage(dialog, request.message);

    // A package is chosen, not entered: entering one picks it.
    QString packageChoice;
    if (!request.packageExtensions.isEmpty()) {
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&](const QString &dir) {
            if (isPackage(dir, request.packageExtensions)) {
                packageChoice = QFileInfo(dir).absoluteFilePath();
                static_cast<QDialog &>(dialog).done(QDialog::Accepted);
            }
        });
    }

    QPointer<QWidget> accessory = request.accessoryView;
    QWidget *accessoryParent = accessory ? accessory->parentWidget() : nullptr;
    if (accessory) {
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        accessory->show();
    }

    FileDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    if (result.accepted)
        result.paths = packageChoice.isEmpty() ? dialog.selectedFiles() : QStringList{packageChoice};
    if (result.accepted && result.paths.isEmpty())
        result.accepted = false;
    if (result.accepted && request.mode == Mode::Save && !request.allowedExtensions.isEmpty())
        result.paths.first() = withAllowedExtension(result.paths.first(), request.allowedExtensions);
    result.directory = dialog.directory().absolutePath();

    // The accessory outlives the panel.
    if (accessory) {
        accessory->hide();
        accessory->setParent(accessoryParent);
    }
    return result;
}

FileDialogResult ScriptedFileDialogs::runModal(QWidget *, const FileDialogRequest &request)
{
    requests.append(request);
    if (onRequest)
        onRequest(request);
    if (m_answers.empty())
        return {};
    FileDialogResult r = std::move(m_answers.front());
    m_answers.pop_front();
    if (r.accepted && r.directory.isEmpty() && !r.paths.isEmpty())
        r.directory = QFileInfo(r.paths.first()).absolutePath();
    return r;
}

} // namespace ui
