#include "shell/mainWindow.h"

#include "shell/IntroductionWindow.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BorderlessFrame.h"
#include "platform/ui/LargeImages.h"
#include "platform/ui/WindowEvents.h"
#include "platform/ui/WindowFrame.h"
#include "shell/mainView.h"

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

#include <algorithm>
#include <functional>
#include <vector>

namespace shell {

namespace {

// A button of the panel, as wide as its widest title and a little more:
// the style's own width (80 at least) would not let the row fit the
// smallest window.
class PanelButton : public QPushButton {
public:
    PanelButton(const QString &title, QStringList titles) : QPushButton(title), m_titles(std::move(titles)) {}

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        int widest = metrics.horizontalAdvance(text());
        for (const QString &t : m_titles)
            widest = std::max(widest, metrics.horizontalAdvance(t));
        return {widest + 2 * kPadding, QPushButton::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    static constexpr int kPadding = 10;
    QStringList m_titles;
};

QPushButton *panelButton(const QString &outlet, const QString &title, const QString &accessible,
                         const QStringList &otherTitles = {})
{
    auto *b = new PanelButton(title, otherTitles);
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

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedSize(1, 18);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255, 40));
    line->setPalette(p);
    return line;
}

// Controls in a row of their own, as wide as they need.
QWidget *group(std::initializer_list<QWidget *> controls)
{
    auto *g = new QWidget;
    auto *row = new QHBoxLayout(g);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (QWidget *c : controls)
        row->addWidget(c);
    g->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return g;
}

// The main panel: its groups of controls in one row while they fit (those
// that belong at the right flush right, the middle one centred between), and
// in as many rows as they need in a narrower window, so that every control
// stays whole; the height the rows need is reported.
class PanelRows : public QWidget {
public:
    enum class Side { Left, Middle, Right };
    std::function<void(int)> heightChanged;

    void addGroup(QWidget *g, Side side, bool separated)
    {
        g->setParent(this);
        m_groups.push_back({g, side, separated ? separator(this) : nullptr});
    }

protected:
    bool event(QEvent *e) override
    {
        // A group shown, hidden or grown: place them again.
        if (e->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    struct Group {
        QWidget *widget;
        Side side;
        QWidget *separator;
    };
    static constexpr int kRowHeight = mainWindow::kPanelHeight;
    static constexpr int kRowGap = 6;
    static constexpr int kGap = 6;
    static constexpr int kSeparatedGap = 21; // 10, the line, 10

    void place()
    {
        const int W = width();
        std::vector<std::vector<const Group *>> rows(1);
        int used = 0;
        // Each change of a child's visibility posts another layout request,
        // which lands here again: only what differs is touched, so that
        // placing the rows twice changes nothing and an idle panel stays idle.
        for (const Group &g : m_groups) {
            if (g.widget->isHidden()) {
                setShownWhereItDiffers(g.separator, false);
                continue;
            }
            const int w = g.widget->sizeHint().width();
            const int gap = g.separator ? kSeparatedGap : kGap;
            if (!rows.back().empty() && used + gap + w > W) {
                rows.emplace_back();
                used = 0;
            }
            used += (rows.back().empty() ? 0 : gap) + w;
            rows.back().push_back(&g);
        }
        int y = 0;
        for (const auto &row : rows) {
            placeRow(row, y);
            y += kRowHeight + kRowGap;
        }
        const int needed = y - kRowGap;
        if (needed != m_height) {
            m_height = needed;
            if (heightChanged)
                heightChanged(needed);
        }
    }

    // Left groups from the left edge, right ones against the right edge, a
    // middle one centred in what is left between them.
    void placeRow(const std::vector<const Group *> &row, int y)
    {
        const auto widthOf = [](const Group *g) { return g->widget->sizeHint().width(); };
        const auto gapOf = [](const Group *g) { return g->separator ? kSeparatedGap : kGap; };
        std::vector<int> xs(row.size());
        int left = 0;
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i]->side == Side::Left) {
                left += i == 0 ? 0 : gapOf(row[i]);
                xs[i] = left;
                left += widthOf(row[i]);
            }
        int right = width();
        for (size_t i = row.size(); i-- > 0;)
            if (row[i]->side == Side::Right) {
                right -= widthOf(row[i]);
                xs[i] = right;
                right -= i == 0 ? 0 : gapOf(row[i]);
            }
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i]->side == Side::Middle) {
                const int from = left + (i == 0 ? 0 : kGap);
                xs[i] = std::max(from, from + (right - from - widthOf(row[i])) / 2);
            }
        for (size_t i = 0; i < row.size(); ++i) {
            QWidget *w = row[i]->widget;
            const int h = w->sizeHint().height();
            const QRect r(xs[i], y + (kRowHeight - h) / 2, widthOf(row[i]), h);
            if (w->geometry() != r)
                w->setGeometry(r);
            // A row's first group needs no line before it.
            if (QWidget *line = row[i]->separator; line && i > 0) {
                const QPoint at(xs[i] - kSeparatedGap / 2 - 1, y + (kRowHeight - line->height()) / 2);
                if (line->pos() != at)
                    line->move(at);
            }
            setShownWhereItDiffers(row[i]->separator, i > 0);
        }
    }

    static void setShownWhereItDiffers(QWidget *w, bool shown)
    {
        if (w && w->isHidden() == shown)
            w->setVisible(shown);
    }

    std::vector<Group> m_groups;
    int m_height = kRowHeight;
};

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
    // The smallest window holds the smallest document a project package
    // may hold, so that every package opens at its own size.
    setMinimumSize(kSmallestDocumentWidth + 2 + kExtraWidth, kSmallestDocumentHeight + 2 + kExtraHeight);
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
    auto *panel = new PanelRows;
    panel->setObjectName(QStringLiteral("mainPanel"));
    panel->setFixedHeight(kPanelHeight);
    // Rows the panel adds take their height from the table, so the window
    // stays the document area plus its allowance.
    panel->heightChanged = [this, panel](int height) {
        panel->setFixedHeight(height);
        m_tableArea->setFixedHeight(kTableHeight + kPanelHeight - height);
    };

    createPlanetButton1 = panelButton(QStringLiteral("createPlanetButton1"), tr("New Planet…"), tr("New planet"));
    deletePlanetButton1 = panelButton(QStringLiteral("deletePlanetButton1"), tr("Delete"), tr("Delete planet"));
    deletePlanetButton1->setEnabled(false);
    allButton1 =
        panelButton(QStringLiteral("allButton1"), tr("Hide All"), tr("Show or hide all planets"), {tr("Show All")});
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

    widthField1 = sizeField(QStringLiteral("widthField1"), tr("Document width"));
    heightField1 = sizeField(QStringLiteral("heightField1"), tr("Document height"));
    exportButton1 = panelButton(QStringLiteral("exportButton1"), tr("Export…"), tr("Export picture"));
    exportButton1->setEnabled(false);

    using Side = PanelRows::Side;
    panel->addGroup(group({createPlanetButton1, deletePlanetButton1, allButton1}), Side::Left, false);
    panel->addGroup(group({showButton1b, showButton1}), Side::Left, true);
    panel->addGroup(statusLabel1, Side::Middle, false);
    statusLabel1->hide();
    panel->addGroup(group({panelLabel(tr("Size")), widthField1, panelLabel(QStringLiteral("×")), heightField1}),
                    Side::Right, false);
    panel->addGroup(group({exportButton1}), Side::Right, true);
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

} // namespace shell
