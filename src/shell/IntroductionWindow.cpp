#include "shell/IntroductionWindow.h"

#include "platform/bundle/Bundle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace shell {

IntroductionWindow::IntroductionWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("introductionWindow"));
    setAccessibleName(QStringLiteral("introductionWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(30, 30, 30));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        w->setAccessibleName(QLatin1String(name));
    };
    introView7 = new QLabel(this);
    named(introView7, "introView7");
    introView7->setAlignment(Qt::AlignCenter);
    introView7->setMinimumSize(560, 320);
    // The window opens on page 1's picture; the launch sets only the badge
    // and the text.
    const QImage page1 = bundle::image(QStringLiteral("01_intro"));
    if (!page1.isNull())
        introView7->setPixmap(QPixmap::fromImage(page1));
    countView7 = new QLabel(this);
    named(countView7, "countView7");
    countView7->setFixedSize(32, 32);
    introductionLabel7 = new QLabel(this);
    named(introductionLabel7, "introductionLabel7");
    introductionLabel7->setWordWrap(true);
    introductionLabel7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    introductionLabel7->setMinimumHeight(72);
    noshowButton7 = new QCheckBox(this);
    named(noshowButton7, "noshowButton7");

    auto *text = new QHBoxLayout;
    text->addWidget(countView7, 0, Qt::AlignTop);
    text->addSpacing(12);
    text->addWidget(introductionLabel7, 1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->addWidget(introView7, 1);
    column->addSpacing(12);
    column->addLayout(text);
    column->addSpacing(8);
    column->addWidget(noshowButton7, 0, Qt::AlignLeft);
    resize(600, 500);
}

QImage IntroductionWindow::stringImage7(const QString &text, const QColor &color)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = bundle::font(QStringLiteral("Univercity"), QStringLiteral("otf"), 18);
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(text);
    // Centre the ink, then lift it 1 point (y grows downward here).
    const qreal x = (32 - metrics.horizontalAdvance(text)) / 2.0;
    const qreal y = (32 - ink.height()) / 2.0 - ink.top() - 1.0;
    p.drawText(QPointF(x, y), text);
    return image;
}

QImage IntroductionWindow::roundCorners7(const QImage &image, QSizeF radii)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), radii.width(), radii.height());
    p.setClipPath(clip);
    p.drawImage(0, 0, image);
    return out;
}

void IntroductionWindow::setButtonText(const QColor &color, const QString &fontName, qreal size,
                                       QAbstractButton *button)
{
    if (!button)
        return;
    QFont font(fontName);
    font.setPixelSize(qMax(1, qRound(size)));
    button->setFont(font);
    QPalette pal = button->palette();
    // The disabled look stays the palette's: a disabled button must read as one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            pal.setColor(group, role, color);
    button->setPalette(pal);
}

void IntroductionWindow::setLaunchButtonText(QAbstractButton *button)
{
    // The small system font (deletePlanetButton1's) is the same family here.
    const QFont system = QApplication::font();
    setButtonText(Qt::white, system.family(), QFontInfo(system).pixelSize(), button);
}

void IntroductionWindow::setLaunchStyle()
{
    setLaunchButtonText(noshowButton7);
    // The box itself light with a dark check, so it stands out from the
    // dark window; the label keeps its white text.
    QPalette pal = noshowButton7->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, QColor(236, 236, 236));
        pal.setColor(group, QPalette::Text, QColor(30, 30, 32));
    }
    noshowButton7->setPalette(pal);
}

void IntroductionWindow::showFirstPage(const QString &appName)
{
    countView7->setPixmap(
        QPixmap::fromImage(roundCorners7(stringImage7(QStringLiteral("1"), QColor(255, 128, 0)), QSizeF(16, 16))));
    introductionLabel7->setText(
        bundle::fillFormat(bundle::localizedString(QStringLiteral("introductionDescript1")), {appName}));
}

} // namespace shell
