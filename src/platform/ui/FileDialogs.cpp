/*
 * Runs open and save requests either through a customised QFileDialog or from queued answers,
 * behind one replaceable service. The Qt service sets up a PanelDialog from the request, runs it
 * modally and turns its outcome into a result. Package folders are handled in three places that
 * must agree on the same extensions: the proxy model shows them as files, the panel ends as soon
 * as one is chosen or entered, and the result then takes that choice instead of the dialog's own
 * selection. Saved names get their extension both before the overwrite question and in the result.
 */
#include "platform/ui/FileDialogs.h"

#include "platform/files/Files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>

#include <vector>

namespace ui {
namespace {

// Not owned; null means that fileDialogs() falls back to its built-in service.
FileDialogService *g_service = nullptr;

// {"png", "qdx"} becomes "*.png *.qdx", which QFileDialog reads as one filter with two patterns.
QString filterFor(const QStringList &extensions)
{
    QStringList globs;
    for (const QString &e : extensions)
        globs << QStringLiteral("*.") + e;
    return globs.join(QLatin1Char(' '));
}

// The message goes over everything else the panel shows.
void addMessage(QFileDialog &dialog, const QString &message)
{
    // Qt's own dialog is laid out in a grid; with any other layout the message is left out.
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid || message.isEmpty())
        return;
    struct Placed {
        QLayoutItem *item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    // A grid cannot insert a row at the top, so every item is taken out and put back one row
    // lower, which frees row 0. Taking from the end keeps the remaining indexes valid, and the
    // position has to be read before takeAt() forgets it.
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

// Shows package folders as documents and hides plain files that only wear a
// package's extension: they are not packages and cannot be chosen.
class PackageProxy : public QSortFilterProxyModel {
public:
    PackageProxy(QStringList packageExtensions, QObject *parent)
        : QSortFilterProxyModel(parent), m_extensions(std::move(packageExtensions))
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the icon in the name column changes. The index belongs to the proxy and must be
        // mapped before the file system model can look it up.
        if (role == Qt::DecorationRole && index.column() == 0) {
            const QFileInfo info = fileInfo(mapToSource(index));
            if (files::isPackage(info.filePath(), m_extensions))
                return m_icons.icon(QFileIconProvider::File);
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QFileInfo info = fileInfo(sourceModel()->index(row, 0, parent));
        // Folders stay in, packages among them, since rejecting one would hide everything below
        // it. Rows without a path are kept too.
        if (info.filePath().isEmpty() || info.isDir())
            return true;
        return !m_extensions.contains(info.suffix(), Qt::CaseInsensitive);
    }

private:
    // Gives an empty QFileInfo for an invalid index or another kind of model; its empty path is
    // what the row filter tests for.
    QFileInfo fileInfo(const QModelIndex &sourceIndex) const
    {
        auto *model = qobject_cast<QFileSystemModel *>(sourceModel());
        return model && sourceIndex.isValid() ? model->fileInfo(sourceIndex) : QFileInfo();
    }

    QStringList m_extensions;
    QFileIconProvider m_icons;
};

// A panel that takes a package as one item: choosing one (the accept
// button, Return, a double-click that would enter it) ends the panel with
// it; a plain folder is entered, never returned.
class PanelDialog : public QFileDialog {
public:
    PanelDialog(QWidget *parent, const QString &title, QStringList packageExtensions)
        : QFileDialog(parent, title), m_extensions(std::move(packageExtensions))
    {
        // The proxy model and the widgets added to the layout need Qt's own dialog; a native one
        // would show neither.
        setOption(QFileDialog::DontUseNativeDialog);
        if (m_extensions.isEmpty())
            return;
        setProxyModel(new PackageProxy(m_extensions, this));
        // A double-click on a package makes the dialog enter it as a folder. The panel ends at
        // that moment with the package as its choice.
        QObject::connect(this, &QFileDialog::directoryEntered, this, [this](const QString &dir) {
            if (files::isPackage(dir, m_extensions))
                choose(dir);
        });
    }

    // Empty unless the panel ended through choose(); an ordinary selection is then read from
    // selectedFiles().
    QString packageChoice() const { return m_choice; }
    void setNotPackageText(std::function<QString(const QString &)> text) { m_notPackageText = std::move(text); }
    // The folder that holds the chosen package, set only together with packageChoice().
    QString folderShown() const { return m_folder; }
    // Names saved end in one of these; set before the panel runs.
    void setSaveExtensions(QStringList extensions) { m_saveExtensions = std::move(extensions); }

    // The order matters: first the name gets its extension, then a package ends the panel, then a
    // plain file posing as a package is refused, and only what is left reaches QFileDialog, which
    // may enter a folder or ask about replacing.
    void accept() override
    {
        // The name gets its extension before the panel asks about replacing
        // a file, so that it asks about the file that will be written.
        if (acceptMode() == QFileDialog::AcceptSave && !m_saveExtensions.isEmpty()) {
            const QStringList chosen = selectedFiles();
            if (chosen.size() == 1) {
                // With "qdx" allowed, "plan.txt" becomes "plan.txt.qdx". The dialog's default
                // suffix does not cover this case, as it is added only to names without one.
                const QString named = withAllowedExtension(chosen.first(), m_saveExtensions);
                if (named != chosen.first())
                    selectFile(QFileInfo(named).fileName());
            }
        }
        if (!m_extensions.isEmpty()) {
            const QStringList chosen = selectedFiles();
            if (chosen.size() == 1 && files::isPackage(chosen.first(), m_extensions)) {
                choose(chosen.first());
                return;
            }
            // A plain file with a package's extension is no package: the
            // panel stays and says so.
            if (acceptMode() == QFileDialog::AcceptOpen)
                for (const QString &path : chosen) {
                    const QFileInfo info(path);
                    // A name that does not exist is left to QFileDialog, which has its own message
                    // for it.
                    if (info.exists() && !info.isDir() && m_extensions.contains(info.suffix(), Qt::CaseInsensitive)) {
                        refuse(info.fileName());
                        return;
                    }
                }
        }
        QFileDialog::accept();
    }

private:
    void refuse(const QString &name)
    {
        // The label is made at the first refusal and reused afterwards, so the row and the
        // connection are added once.
        if (!m_refusal) {
            m_refusal = new QLabel(this);
            m_refusal->setObjectName(QStringLiteral("panelRefusal"));
            m_refusal->setWordWrap(true);
            QPalette warn = m_refusal->palette();
            warn.setColor(QPalette::WindowText, QColor(255, 110, 100));
            m_refusal->setPalette(warn);
            // rowCount() is one past the last row, so the text lands below everything, an
            // accessory view included.
            if (auto *grid = qobject_cast<QGridLayout *>(layout()))
                grid->addWidget(m_refusal, grid->rowCount(), 0, 1, grid->columnCount());
            // Gone again once another name is typed or chosen.
            if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                QObject::connect(name, &QLineEdit::textChanged, m_refusal, &QWidget::hide);
        }
        m_refusal->setText(m_notPackageText ? m_notPackageText(name)
                                            : QObject::tr("\u201c%1\u201d is a file, not a package.").arg(name));
        m_refusal->show();
    }

    // Ends the panel with the package. It can be reached both from accept() and from entering a
    // folder, so the first choice stands and later calls do nothing.
    void choose(const QString &package)
    {
        if (!m_choice.isEmpty())
            return;
        m_choice = QFileInfo(package).absoluteFilePath();
        // For "/home/a/plan.qdx" this is "/home/a".
        m_folder = QFileInfo(m_choice).absolutePath();
        // Goes straight to done(), because accept() would treat the package as a folder to enter.
        QFileDialog::done(QDialog::Accepted);
    }

    QStringList m_extensions;
    QStringList m_saveExtensions;
    std::function<QString(const QString &)> m_notPackageText;
    QLabel *m_refusal = nullptr;
    QString m_choice;
    QString m_folder;
};

} // namespace

// With {"png"} allowed, "a.PNG" stays as it is, "a" and "a." both become "a.png", and "a.txt"
// becomes "a.txt.png": a foreign extension is kept as part of the name. An empty path or list
// changes nothing.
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
    // Built at the first call and kept until the program ends, so there is a service to return
    // even if none was ever set.
    static QtFileDialogService qtService;
    return g_service ? *g_service : qtService;
}

void setFileDialogService(FileDialogService *service)
{
    g_service = service;
}

FileDialogResult QtFileDialogService::runModal(QWidget *parent, const FileDialogRequest &request)
{
    PanelDialog dialog(parent, request.title, request.packageExtensions);
    dialog.setNotPackageText(request.notPackageText);
    dialog.setWindowModality(Qt::ApplicationModal);
    // A start folder that is empty or no longer exists falls back to the home folder.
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
        dialog.setSaveExtensions(request.allowedExtensions);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmsOverwrite);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        break;
    }
    // Packages must pass the name filter as well. Allowed {"png"} with packages {"qdx", "PNG"}
    // gives "*.png *.qdx", since duplicates are compared without case.
    QStringList allowed = request.allowedExtensions;
    for (const QString &e : request.packageExtensions)
        if (!allowed.contains(e, Qt::CaseInsensitive))
            allowed << e;
    if (!allowed.isEmpty() && request.mode != Mode::OpenFolder)
        dialog.setNameFilter(filterFor(allowed));
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    // ReadOnly takes away the New Folder button, and renaming and deleting in the panel with it.
    if (!request.canCreateDirectories)
        dialog.setOption(QFileDialog::ReadOnly);
    addMessage(dialog, request.message);

    // Adding the view to the grid makes it a child of the dialog, so its parent is noted first.
    // The QPointer notices if the view is deleted while the panel runs.
    QPointer<QWidget> accessory = request.accessoryView;
    QWidget *accessoryParent = accessory ? accessory->parentWidget() : nullptr;
    if (accessory) {
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        accessory->show();
    }

    FileDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    const QString packageChoice = dialog.packageChoice();
    // A package choice goes first: when the panel ended by entering the package, the dialog's own
    // selection does not stand for it.
    if (result.accepted)
        result.paths = packageChoice.isEmpty() ? dialog.selectedFiles() : QStringList{packageChoice};
    // An accepted result has at least one path from here on, which the call to first() below
    // relies on.
    if (result.accepted && result.paths.isEmpty())
        result.accepted = false;
    if (result.accepted && request.mode == Mode::Save && !request.allowedExtensions.isEmpty())
        result.paths.first() = withAllowedExtension(result.paths.first(), request.allowedExtensions);
    // After a package was entered the dialog's current directory is the package itself, so the
    // folder around it is reported instead.
    result.directory = packageChoice.isEmpty() ? dialog.directory().absolutePath() : dialog.folderShown();

    // The accessory outlives the panel.
    if (accessory) {
        // This must happen before the dialog goes out of scope, since it would delete the view
        // along with its other children.
        accessory->hide();
        accessory->setParent(accessoryParent);
    }
    return result;
}

// The request is recorded and onRequest runs before the queue is looked at, so a callback can
// still queue the answer to the request it was given.
FileDialogResult ScriptedFileDialogs::runModal(QWidget *, const FileDialogRequest &request)
{
    requests.append(request);
    if (onRequest)
        onRequest(request);
    if (m_answers.empty())
        return {};
    FileDialogResult r = std::move(m_answers.front());
    m_answers.pop_front();
    // An answer given as a bare path gets its folder, as from a real panel: "/tmp/a/x.png" gives
    // "/tmp/a".
    if (r.accepted && r.directory.isEmpty() && !r.paths.isEmpty())
        r.directory = QFileInfo(r.paths.first()).absolutePath();
    return r;
}

} // namespace ui
