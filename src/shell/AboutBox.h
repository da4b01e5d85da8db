#pragma once

#include <QDialog>

class QLabel;

namespace shell {

// The About box: the program's icon, name and version, what it is for, its
// licence and where its user guide is.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const QString &appName, const QString &title, QWidget *parent = nullptr);
    // A box of its own over `parent`, gone once closed.
    static void present(const QString &appName, const QString &title, QWidget *parent);

    // The icon: the bundle's "AppIcon" where it ships one, else a planet
    // drawn at `side` pixels.
    static QPixmap icon(int side, qreal devicePixelRatio = 1.0);

    QLabel *nameLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *summaryLabel = nullptr;
    QLabel *licenceLabel = nullptr;
    QLabel *guideLabel = nullptr;
};

} // namespace shell
