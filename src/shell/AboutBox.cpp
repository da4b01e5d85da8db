/*
 * Builds the About dialog and the program icon it shows. present() puts a dialog on the heap and
 * opens it without waiting; the constructor fills in the labels and layouts, with the version from
 * the bundle and the picture from icon(). icon() is static and needs no dialog: it takes the
 * bundle's image or paints one of the same pixel size.
 */
#include "shell/AboutBox.h"

#include "platform/bundle/Bundle.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace shell {
namespace {

QLabel *textLabel(const QString &text, const QString &name, QWidget *parent)
{
    // Plain text format shows any markup in the text literally, and mouse selection lets the user
    // copy it.
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QPixmap AboutBox::icon(int side, qreal devicePixelRatio)
{
    // Works in device pixels: side 64 at ratio 1.5 gives 96. The floor of 1 keeps a side of 0 from
    // making a null image, which a painter cannot draw on.
    const int px = qMax(1, qRound(side * devicePixelRatio));
    if (bundle::hasImage(QStringLiteral("AppIcon"))) {
        QPixmap p = QPixmap::fromImage(bundle::image(QStringLiteral("AppIcon"), QSize(px, px)));
        p.setDevicePixelRatio(devicePixelRatio);
        return p;
    }
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below uses a 64 x 64 grid whatever the pixel size: at 96 pixels the scale is 1.5
    // and the planet's radius of 20 becomes 30.
    p.scale(px / 64.0, px / 64.0);
    // A lit planet with an orbit around it.
    QRadialGradient shade(QPointF(24, 22), 30);
    shade.setColorAt(0, QColor(120, 180, 255));
    shade.setColorAt(1, QColor(20, 50, 130));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QPointF(32, 32), 20, 20);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 190, 90), 2.5));
    p.drawEllipse(QRectF(4, 22, 56, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 120, 60));
    p.drawEllipse(QPointF(56, 38), 4.5, 4.5);
    p.end();
    QPixmap pix = QPixmap::fromImage(img);
    // With the ratio set, 96 pixels at 1.5 are laid out as 64 units and not as 96.
    pix.setDevicePixelRatio(devicePixelRatio);
    return pix;
}

void AboutBox::present(const QString &appName, const QString &title, QWidget *parent)
{
    // open() returns at once, so the box has to outlive this call; WA_DeleteOnClose frees it when
    // the dialog ends.
    auto *box = new AboutBox(appName, title, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

AboutBox::AboutBox(const QString &appName, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(title);
    setAccessibleName(title);

    auto *iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("aboutIcon"));
    iconLabel->setPixmap(icon(64, devicePixelRatioF()));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    nameLabel = textLabel(appName, QStringLiteral("aboutName"), this);
    QFont big = nameLabel->font();
    big.setPixelSize(20);
    big.setBold(true);
    nameLabel->setFont(big);
    const QString version = bundle::infoValue(QStringLiteral("CFBundleShortVersionString"));
    versionLabel = textLabel(tr("Version %1").arg(version), QStringLiteral("aboutVersion"), this);
    summaryLabel = textLabel(tr("Compose a picture of a planetary system in 3D and export it as an image."),
                             QStringLiteral("aboutSummary"), this);
    licenceLabel = textLabel(tr("Free software under the GNU General Public License, version 3 or later "
                                "(GPL-3.0-or-later)."),
                             QStringLiteral("aboutLicence"), this);
    guideLabel = textLabel(tr("The user guide is at Help ▸ User Guide."), QStringLiteral("aboutGuide"), this);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(nameLabel);
    texts->addWidget(versionLabel);
    texts->addSpacing(6);
    texts->addWidget(summaryLabel);
    texts->addWidget(licenceLabel);
    texts->addWidget(guideLabel);

    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(iconLabel, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addLayout(top);
    layout->addWidget(buttons);
    summaryLabel->setMinimumWidth(300);
    // The width is fixed first, so adjustSize() has only the height of the wrapped labels left to
    // settle. Of 440, the side margins take 40, the icon 64 and the gap 18, which leaves 318 for
    // the texts, above the summary's minimum of 300.
    setFixedWidth(440);
    adjustSize();
}

} // namespace shell
