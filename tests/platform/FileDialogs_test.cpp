#include "platform/ui/FileDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A folder with a package, a plain folder, a plain file that only wears the
// package's extension and a picture.
QString makeFolder()
{
    QString dir = testenv::scratch() + "/panel";
    QDir().mkpath(dir + "/orbit.qdx");
    QDir().mkpath(dir + "/plain");
    for (const char *name : {"/orbit.qdx/data1.xml", "/fake.qdx", "/picture.png"}) {
        QFile f(dir + name);
        f.open(QIODevice::WriteOnly);
    }
    return dir;
}

ui::FileDialogRequest openRequest(const QString &dir)
{
    ui::FileDialogRequest r;
    r.mode = ui::FileDialogRequest::Mode::OpenFile;
    r.directory = dir;
    r.allowedExtensions = {"qdx"};
    r.packageExtensions = {"qdx"};
    return r;
}

// Runs the real panel; `drive` acts on it once it shows, then the panel is
// cancelled if it is still open.
ui::FileDialogResult runPanel(const ui::FileDialogRequest &request, const std::function<void(QFileDialog *)> &drive)
{
    QTimer::singleShot(0, [drive] {
        QFileDialog *d = nullptr;
        (void)QTest::qWaitFor([&] { return (d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); },
                              5000);
        if (!d)
            return;
        QPointer<QFileDialog> panel(d);
        drive(d);
        if (panel && panel->isVisible())
            panel->reject();
    });
    ui::QtFileDialogService service;
    return service.runModal(nullptr, request);
}

// The names the panel's list shows in its present folder, once loaded.
QStringList shownNames(QFileDialog *d, const QString &waitFor)
{
    auto *list = d->findChild<QListView *>("listView");
    QStringList names;
    (void)QTest::qWaitFor(
        [&] {
            names.clear();
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r)
                names << list->model()->index(r, 0, root).data().toString();
            return names.contains(waitFor);
        },
        5000);
    return names;
}

void typeAndReturn(QFileDialog *d, const QString &text)
{
    auto *edit = d->findChild<QLineEdit *>("fileNameEdit");
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

TEST(OpenPanel, OffersPackagesAndFoldersOnly)
{
    const QString dir = makeFolder();
    QStringList names;
    runPanel(openRequest(dir), [&](QFileDialog *d) { names = shownNames(d, "orbit.qdx"); });
    names.sort();
    EXPECT_EQ(names, QStringList({"orbit.qdx", "plain"}));
}

// Return on a package, or a double-click, opens it as one item; a plain
// folder is entered, never returned; a plain file with the extension is no
// package.
TEST(OpenPanel, ChoosesAPackageAsOneItemAndEntersPlainFolders)
{
    const QString dir = makeFolder();
    auto byReturn = runPanel(openRequest(dir), [](QFileDialog *d) {
        shownNames(d, "orbit.qdx");
        typeAndReturn(d, "orbit.qdx");
    });
    EXPECT_TRUE(byReturn.accepted);
    EXPECT_EQ(byReturn.paths, QStringList{dir + "/orbit.qdx"});
    EXPECT_EQ(byReturn.directory, dir);

    auto byDoubleClick = runPanel(openRequest(dir), [](QFileDialog *d) {
        shownNames(d, "orbit.qdx");
        auto *list = d->findChild<QListView *>("listView");
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r) {
            const QModelIndex i = list->model()->index(r, 0, root);
            if (i.data().toString() == "orbit.qdx") {
                list->scrollTo(i);
                const QPoint at = list->visualRect(i).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            }
        }
    });
    EXPECT_TRUE(byDoubleClick.accepted);
    EXPECT_EQ(byDoubleClick.path(), dir + "/orbit.qdx");

    QString enteredFolder;
    ui::FileDialogRequest request = openRequest(dir);
    request.notPackageText = [](const QString &name) { return "no package: " + name; };
    auto plain = runPanel(request, [&](QFileDialog *d) {
        shownNames(d, "plain");
        typeAndReturn(d, "plain");
        enteredFolder = d->directory().absolutePath();
        EXPECT_EQ(d->findChild<QLabel *>("panelRefusal"), nullptr);
        // Typed as a path or as a name: the panel stays and says why.
        for (const QString &typed : {dir + "/fake.qdx", QString("../fake.qdx")}) {
            typeAndReturn(d, typed);
            EXPECT_TRUE(d->isVisible());
            auto *refusal = d->findChild<QLabel *>("panelRefusal");
            ASSERT_NE(refusal, nullptr);
            EXPECT_TRUE(refusal->isVisible());
            EXPECT_EQ(refusal->text(), "no package: fake.qdx");
            d->findChild<QLineEdit *>("fileNameEdit")->setText("orbit");
            EXPECT_FALSE(refusal->isVisible()) << "a new name clears it";
        }
    });
    EXPECT_EQ(enteredFolder, dir + "/plain");
    EXPECT_FALSE(plain.accepted);
}

// A save panel shows its message and the caller's accessory, gives the
// accessory back when it closes, and ends every name in its extension.
TEST(SavePanel, ShowsMessageAndAccessoryAndEnforcesTheExtension)
{
    const QString dir = testenv::scratch();
    QWidget accessory;
    ui::FileDialogRequest r;
    r.mode = ui::FileDialogRequest::Mode::Save;
    r.directory = dir;
    r.fileName = "Untitled.png";
    r.allowedExtensions = {"png"};
    r.message = "Choose where to save the picture.";
    r.accessoryView = &accessory;
    const struct {
        const char *typed;
        const char *saved;
    } cases[] = {{"pic", "pic.png"}, {"pic.PNG", "pic.PNG"}, {"pic.jpg", "pic.jpg.png"}};
    for (const auto &c : cases) {
        QString message;
        bool accessoryInside = false;
        const auto result = runPanel(r, [&](QFileDialog *d) {
            if (auto *label = d->findChild<QLabel *>("panelMessage"))
                message = label->text();
            accessoryInside = d->isAncestorOf(&accessory) && accessory.isVisible();
            typeAndReturn(d, c.typed);
        });
        EXPECT_TRUE(result.accepted) << c.typed;
        EXPECT_EQ(result.path(), dir + "/" + c.saved);
        EXPECT_EQ(message, r.message);
        EXPECT_TRUE(accessoryInside);
        EXPECT_EQ(accessory.parentWidget(), nullptr);
        EXPECT_FALSE(accessory.isVisible());
    }
}

// A type of several extensions: a name that ends in any of them is saved as
// typed, any other gets the first.
TEST(SavePanel, KeepsEveryExtensionOfItsTypeAsTyped)
{
    const QString dir = testenv::scratch();
    ui::FileDialogRequest r;
    r.mode = ui::FileDialogRequest::Mode::Save;
    r.directory = dir;
    r.fileName = "Untitled.tif";
    r.allowedExtensions = {"tif", "tiff"};
    const struct {
        const char *typed;
        const char *saved;
    } cases[] = {{"pic.tiff", "pic.tiff"},
                 {"pic.TIF", "pic.TIF"},
                 {"pic", "pic.tif"},
                 {"pic.png", "pic.png.tif"},
                 {"my.tiff.png", "my.tiff.png.tif"}};
    for (const auto &c : cases) {
        const auto result = runPanel(r, [&](QFileDialog *d) { typeAndReturn(d, c.typed); });
        EXPECT_TRUE(result.accepted) << c.typed;
        EXPECT_EQ(result.path(), dir + "/" + c.saved);
    }
}

// Saving onto a plain file of the name chosen: the panel asks first, unless
// its caller asks (or refuses) itself; then the name comes back unasked.
TEST(SavePanel, AsksBeforeReplacingAFileUnlessItsCallerDoes)
{
    const QString dir = testenv::scratch() + "/over";
    QDir().mkpath(dir);
    QFile file(dir + "/file.qdx");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const bool confirms : {true, false}) {
        SCOPED_TRACE(confirms ? "the panel asks" : "its caller asks");
        ui::FileDialogRequest r;
        r.mode = ui::FileDialogRequest::Mode::Save;
        r.directory = dir;
        r.allowedExtensions = {"qdx"};
        r.packageExtensions = {"qdx"};
        r.confirmsOverwrite = confirms;
        QString question;
        const auto result = runPanel(r, [&](QFileDialog *d) {
            // The question is a modal box of its own, answered No once it shows.
            QTimer::singleShot(0, d, [&question, d] {
                QMessageBox *box = nullptr;
                (void)QTest::qWaitFor(
                    [&] {
                        box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                        return box || !d->isVisible();
                    },
                    5000);
                if (box) {
                    question = box->text();
                    box->button(QMessageBox::No)->click();
                }
            });
            typeAndReturn(d, "file");
        });
        if (confirms) {
            EXPECT_TRUE(question.contains("file.qdx")) << question.toStdString();
            EXPECT_FALSE(result.accepted);
        } else {
            EXPECT_EQ(question, QString());
            EXPECT_TRUE(result.accepted);
            EXPECT_EQ(result.path(), dir + "/file.qdx");
        }
    }
}
