#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>

class QWidget;

namespace scene3d {
class SceneWidget;
}

namespace project {

class ProgressSheet;

// What the export job reads and calls in other areas.
struct ExportJobLinks {
    QWidget *window = nullptr;
    scene3d::SceneWidget *sceneView = nullptr;
    std::function<bool()> includeBackground; // the format sheet's include box
    std::function<double()> compression;     // the quality slider over 100
    std::function<int()> currentBackground;  // the backdrop index
    std::function<void()> loadMenuStatus;
    // Runs `f` once the progress sheet has closed (at once when none shows).
    std::function<void(std::function<void()> f)> whenSheetClosed;
};

// The working side of the picture export, one job per format, run on the
// main thread behind the progress sheet: the scene is read back at the
// view's pixel size, laid over the backdrop colour when the include box is
// on, encoded and written in one piece. A write that fails, or a picture
// that cannot be read back, leaves what was at the path as it was and
// tells the user in an alert naming the file and the reason; the menu
// status snapshot is restored in every case.
class ExportJob {
public:
    explicit ExportJob(ExportJobLinks links) : m_links(std::move(links)) {}

    void exportAsBMP3(const QString &path) { run(1, path); }
    void exportAsGIF3(const QString &path) { run(2, path); }
    void exportAsJPEG3(const QString &path) { run(3, path); }
    void exportAsJ2G3(const QString &path) { run(4, path); }
    void exportAsPNG3(const QString &path) { run(5, path); }
    void exportAsTIF3(const QString &path) { run(6, path); }
    // The job of a format code 1..6.
    void run(int formatCode, const QString &path);
    // Makes the six jobs those of the sheet's export entries.
    void installIn(ProgressSheet &sheet);
    // The sheet's entry of a format code 1..6 (the export command's way in).
    static void startIn(ProgressSheet &sheet, int formatCode, const QString &path);

    // The scene alone with its alpha, the right way up, at the view's size
    // in points times the device pixel ratio, each side truncated; null
    // with the reason when it cannot be read back.
    static QImage imageFromSceneKitView(scene3d::SceneWidget &view, QString *error = nullptr);
    // `base` with `over` drawn centred on it, source over.
    static QImage overImage3(QImage base, const QImage &over);
    // The backdrop colour of indices 1..5 as a picture of `size`; null for
    // any other index.
    static QImage backdropImage(int backdropIndex, QSize size);
    // Encodes `image` in the format of `formatCode` (1..6; anything else
    // writes nothing) and writes it to `path` in one piece, replacing what
    // was there only once the whole file is written. `size` plays no part.
    static bool exportImages1(const QImage &image, const QString &path, int formatCode, QSizeF size, double compression,
                              QString *error = nullptr);

private:
    void reportFailure(const QString &path, const QString &reason);

    ExportJobLinks m_links;
};

} // namespace project
