#include "shell/mainWindow.h"

#include "shell/IntroductionWindow.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BorderlessFrame.h"
#include "platform/ui/LargeImages.h"
#include "platform/ui/WindowEvents.h"
#include "platform/ui/WindowFrame.h"
#include "shell/mainView.h"
#include "shell/mainWindowController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *panelButton(const QString &outlet, const QString &title, const QString &accessible)
{
    auto *b = new QPushButton(title);
    b->setObjectName(outlet);
    b->setAccessibleName(accessible);
    b->setFocusPolicy(Qt::TabFocus);
    b->setAutoDefault(false);
    return b;
}

QLineEdit *sizeField(const QString &outlet, const QString &accessible)
{
    auto *f = new QLineEdit;
    f->setObjectName(outlet);
    f->setAccessibleName(accessible);
    f->setAlignment(Qt::AlignRight);
    f->setFixedWidth(58);
    f->setMaxLength(6);
    return f;
}

QLabel *panelLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setForegroundRole(QPalette::WindowText);
    return l;
}

QWidget *separator()
{
    auto *line = new QWidget;
    line->setFixedSize(1, 18);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255, 40));
    line->setPalette(p);
    return line;
}

} // namespace

DocumentArea::DocumentArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topView1"));
    setAccessibleName(QStringLiteral("Document"));
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DocumentArea::addLayer(QWidget *layer)
{
    if (!layer)
        return;
    m_layers.removeAll(QPointer<QWidget>());
    layer->setParent(this);
    layer->setGeometry(documentRect());
    layer->raise();
    layer->show();
    m_layers.append(layer);
}

void DocumentArea::resizeEvent(QResizeEvent *)
{
    for (const auto &layer : m_layers)
        if (layer)
            layer->setGeometry(documentRect());
}

void DocumentArea::paintEvent(QPaintEvent *)
{
    // Only the rim: the layers cover the rest, and with none the main
    // view's black shows through.
    QPainter p(this);
    p.setPen(QColor(86, 86, 90));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

mainWindow::mainWindow(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    ui::applyDarkAppearance();
    ui::reuseLargeImageMemory();
    setObjectName(QStringLiteral("window"));
    setAccessibleName(QStringLiteral("Main window"));
    setWindowTitle(bundle::infoValue(QStringLiteral("CFBundleExecutable")));
    // The main view paints every pixel of the window, so an alpha visual
    // (and its cost with OpenGL children) would buy nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    // The smallest window holds the smallest document the size fields accept.
    setMinimumSize(mainWindowController::kMinWidth + 2 + kExtraWidth,
                   mainWindowController::kMinHeight + 2 + kExtraHeight);
    resize(1000 + 2 + kExtraWidth, 600 + 2 + kExtraHeight);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    mainview = new mainView;
    outer->addWidget(mainview);

    // The menu bar spans the window under the title band; the document
    // area, the table and the panel stand 20 points in from each side.
    auto *rows = new QVBoxLayout(mainview);
    rows->setContentsMargins(0, kTitleBand, 0, 0);
    rows->setSpacing(0);
    m_menuBarArea = new QWidget;
    m_menuBarArea->setObjectName(QStringLiteral("menuBarArea"));
    m_menuBarArea->setFixedHeight(kMenuBarHeight);
    auto *menuRow = new QHBoxLayout(m_menuBarArea);
    menuRow->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_menuBarArea);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(kExtraWidth / 2, 4, kExtraWidth / 2, 14);
    column->setSpacing(0);
    rows->addLayout(column, 1);

    topView1 = new DocumentArea;
    column->addWidget(topView1, 1);
    column->addSpacing(8);

    m_tableArea = new QWidget;
    m_tableArea->setObjectName(QStringLiteral("tableArea"));
    m_tableArea->setFixedHeight(kTableHeight);
    auto *tableBox = new QVBoxLayout(m_tableArea);
    tableBox->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tableArea);
    column->addSpacing(8);

    column->addWidget(buildPanel());

    m_events = new ui::WindowEvents(this);
    m_frame = new ui::BorderlessFrame(this, m_events);
    m_frame->setShowsResizeIndicator(true);
    ui::BorderlessFrame::setMouseDownCanMoveWindow(mainview, true);

    ensurePolished();
    layout()->activate();
    mainview->awakeFromNib();
}

mainWindow::~mainWindow() = default;

void mainWindow::keyPressEvent(QKeyEvent *e)
{
    // The full-screen button hides with the title bar: F11 is the way back.
    // A menu item with the same shortcut takes the key first, so the two
    // never both toggle.
    if (e->key() == Qt::Key_F11 && e->modifiers() == Qt::NoModifier) {
        toggleFullScreen();
        return;
    }
    QWidget::keyPressEvent(e);
}

QWidget *mainWindow::buildPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("mainPanel"));
    panel->setFixedHeight(kPanelHeight);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    createPlanetButton1 = panelButton(QStringLiteral("createPlanetButton1"), tr("New Planet…"), tr("New planet"));
    deletePlanetButton1 = panelButton(QStringLiteral("deletePlanetButton1"), tr("Delete"), tr("Delete planet"));
    deletePlanetButton1->setEnabled(false);
    allButton1 = panelButton(QStringLiteral("allButton1"), tr("Hide All"), tr("Show or hide all planets"));
    allButton1->setCheckable(true);
    allButton1->setChecked(true);
    allButton1->setEnabled(false);
    // One title per state: on, all are shown and a click hides them.
    connect(allButton1, &QPushButton::toggled, allButton1,
            [b = allButton1](bool on) { b->setText(on ? tr("Hide All") : tr("Show All")); });
    showButton1b = panelButton(QStringLiteral("showButton1b"), tr("Camera"), tr("Camera settings"));
    showButton1 = panelButton(QStringLiteral("showButton1"), tr("Light"), tr("Light settings"));

    statusLabel1 = new QLabel(tr("That value cannot be used."));
    statusLabel1->setObjectName(QStringLiteral("statusLabel1"));
    statusLabel1->setAccessibleName(tr("Status"));
    QPalette warn = statusLabel1->palette();
    warn.setColor(QPalette::WindowText, QColor(255, 110, 100));
    statusLabel1->setPalette(warn);
    statusLabel1->hide();

    widthField1 = sizeField(QStringLiteral("widthField1"), tr("Document width"));
    heightField1 = sizeField(QStringLiteral("heightField1"), tr("Document height"));
    exportButton1 = panelButton(QStringLiteral("exportButton1"), tr("Export…"), tr("Export picture"));
    exportButton1->setEnabled(false);

    row->addWidget(createPlanetButton1);
    row->addWidget(deletePlanetButton1);
    row->addWidget(allButton1);
    row->addSpacing(4);
    row->addWidget(separator());
    row->addSpacing(4);
    row->addWidget(showButton1b);
    row->addWidget(showButton1);
    row->addStretch(1);
    row->addWidget(statusLabel1);
    row->addStretch(1);
    row->addWidget(panelLabel(tr("Size")));
    row->addWidget(widthField1);
    row->addWidget(panelLabel(QStringLiteral("×")));
    row->addWidget(heightField1);
    row->addSpacing(4);
    row->addWidget(separator());
    row->addSpacing(4);
    row->addWidget(exportButton1);
    return panel;
}

void mainWindow::setLaunchStyle()
{
    shell::IntroductionWindow::setLaunchButtonText(deletePlanetButton1);
    shell::IntroductionWindow::setLaunchButtonText(allButton1);
}

void mainWindow::setMenuBar(QMenuBar *menuBar)
{
    if (m_menuBar == menuBar)
        return;
    if (m_menuBar) {
        m_menuBarArea->layout()->removeWidget(m_menuBar);
        m_menuBar->setParent(nullptr);
    }
    m_menuBar = menuBar;
    if (!menuBar)
        return;
    // Inside the window, never the desktop's global menu bar.
    menuBar->setNativeMenuBar(false);
    menuBar->setParent(m_menuBarArea);
    menuBar->setAutoFillBackground(false);
    menuBar->setAttribute(Qt::WA_TranslucentBackground);
    m_menuBarArea->layout()->addWidget(menuBar);
    menuBar->show();
}

void mainWindow::setPlanetTable(QWidget *table)
{
    if (!table)
        return;
    table->setParent(m_tableArea);
    m_tableArea->layout()->addWidget(table);
    table->show();
}

void mainWindow::miniaturize()
{
    m_frame->miniaturize();
}

void mainWindow::zoom()
{
    m_frame->zoom();
}

void mainWindow::bringAllToFront()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->raise();
    activateWindow();
}

void mainWindow::toggleFullScreen()
{
    m_events->toggleFullScreen();
}

bool mainWindow::isInFullScreen() const
{
    return m_events->isFullScreen();
}

bool mainWindow::isZoomed() const
{
    return m_frame->isZoomed();
}

void mainWindow::setMovableByWindowBackground(bool movable)
{
    m_frame->setMovableByWindowBackground(movable);
}

bool mainWindow::isMovableByWindowBackground() const
{
    return m_frame->isMovableByWindowBackground();
}

QRectF mainWindow::frameRect() const
{
    return ui::windowFrame(this);
}

void mainWindow::setFrame(const QRectF &frame, bool display)
{
    ui::setWindowFrame(this, frame);
    if (display)
        update();
}

void mainWindow::setContentBorderThickness(double thickness, Qt::Edge edge)
{
    if (edge == Qt::BottomEdge)
        m_bottomBorder = thickness;
    else if (edge == Qt::TopEdge)
        m_topBorder = thickness;
}

double mainWindow::contentBorderThickness(Qt::Edge edge) const
{
    return edge == Qt::BottomEdge ? m_bottomBorder : edge == Qt::TopEdge ? m_topBorder : 0;
}
