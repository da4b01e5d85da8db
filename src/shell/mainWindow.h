#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace ui {
class BorderlessFrame;
class WindowEvents;
} // namespace ui

namespace shell {

class mainView;

// The document area (topView1): the backdrop and scene layers, stacked in
// the order they are added, each filling the area inside its one-point rim,
// so the document itself is the area's size minus 2 each way.
class DocumentArea : public QWidget {
    Q_OBJECT
public:
    explicit DocumentArea(QWidget *parent = nullptr);

    // Adds a layer above those added before; the area lays it out.
    void addLayer(QWidget *layer);
    const QList<QPointer<QWidget>> &layers() const { return m_layers; }
    // Where the layers go: the area inside the rim.
    QRect documentRect() const { return rect().adjusted(1, 1, -1, -1); }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QList<QPointer<QWidget>> m_layers;
};

// The main window: borderless and resizable by its edges, spanned by
// mainView, which paints its background and holds the drawn title bar.
// It makes what the interface file made: the place of the menu bar under
// the title bar, the document area, the place of the planet table and the
// main panel with its buttons, the status label and the document size
// fields. The window is the document area plus (40, 262).
class mainWindow : public QWidget {
    Q_OBJECT
public:
    explicit mainWindow(QWidget *parent = nullptr);
    ~mainWindow() override;

    static constexpr int kExtraWidth = 40;
    static constexpr int kExtraHeight = 262;
    // Heights of the rows around the document area (they add up to 262).
    static constexpr int kTitleBand = 28;
    static constexpr int kMenuBarHeight = 22;
    static constexpr int kTableHeight = 150;
    static constexpr int kPanelHeight = 28; // one row of the panel
    // The smallest document a project package may hold (over 400 by 300).
    static constexpr int kSmallestDocumentWidth = 401;
    static constexpr int kSmallestDocumentHeight = 301;

    // --- outlets ----------------------------------------------------------
    mainView *mainview = nullptr;
    DocumentArea *topView1 = nullptr;
    QLineEdit *widthField1 = nullptr;
    QLineEdit *heightField1 = nullptr;
    QPushButton *createPlanetButton1 = nullptr;
    QPushButton *deletePlanetButton1 = nullptr;
    QPushButton *allButton1 = nullptr; // checkable: on while all are shown
    QPushButton *exportButton1 = nullptr;
    QPushButton *showButton1 = nullptr;  // the light popover's button
    QPushButton *showButton1b = nullptr; // the camera popover's button
    QLabel *statusLabel1 = nullptr;      // hidden until a refused cell edit

    // The menu bar goes under the drawn title bar; the window shows it.
    void setMenuBar(QMenuBar *menuBar);
    // The launch's style: the delete and All buttons' titles in white in the
    // system font at its regular size.
    void setLaunchStyle();
    QMenuBar *menuBar() const { return m_menuBar; }
    QWidget *menuBarArea() const { return m_menuBarArea; }
    // The planet table goes between the document area and the main panel.
    void setPlanetTable(QWidget *table);
    QWidget *tableArea() const { return m_tableArea; }

    // --- the window's own operations ----------------------------------------
    ui::WindowEvents *events() const { return m_events; }
    ui::BorderlessFrame *frame() const { return m_frame; }
    bool canBecomeKeyWindow() const { return true; }
    bool becomeFirstResponder() const { return true; }
    void miniaturize();
    void zoom();
    // Every shown window raised, this one in front.
    void bringAllToFront();
    void toggleFullScreen();
    bool isInFullScreen() const;
    bool isZoomed() const;
    void setMovableByWindowBackground(bool movable);
    bool isMovableByWindowBackground() const;
    // The frame with its origin at the bottom left, y upward (see ui::windowFrame).
    QRectF frameRect() const;
    void setFrame(const QRectF &frame, bool display);
    // Kept for callers that set it; a window without a frame draws no border.
    void setContentBorderThickness(double thickness, Qt::Edge edge);
    double contentBorderThickness(Qt::Edge edge) const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *buildPanel();

    ui::WindowEvents *m_events = nullptr;
    ui::BorderlessFrame *m_frame = nullptr;
    QWidget *m_menuBarArea = nullptr;
    QWidget *m_tableArea = nullptr;
    QMenuBar *m_menuBar = nullptr;
    double m_bottomBorder = 0;
    double m_topBorder = 0;
};

} // namespace shell
