/*
 * Renders the About box and the introduction window in the dark appearance and measures contrast
 * in the pictures, so a colour change that hides text or a check box fails here. Each test sets
 * the appearance before it builds its window, then shows it, takes a shot and maps widget areas
 * into that picture.
 */
#include "platform/ui/Appearance.h"
#include "shell/AboutBox.h"
#include "shell/IntroductionWindow.h"
#include "support/Contrast.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

using contrast::shot;
using contrast::within;

TEST(Readability, AboutBoxSaysWhatAndReadsWell)
{
    ui::applyDarkAppearance();
    shell::AboutBox box(QStringLiteral("Orrery"), QStringLiteral("About Orrery"));
    box.show();
    EXPECT_GE(box.width(), 360);
    EXPECT_GE(box.height(), 160);
    EXPECT_EQ(box.nameLabel->text(), QStringLiteral("Orrery"));
    EXPECT_TRUE(box.versionLabel->text().contains(QStringLiteral("1.0")));
    EXPECT_FALSE(box.summaryLabel->text().isEmpty());
    EXPECT_TRUE(box.licenceLabel->text().contains(QStringLiteral("GPL-3.0-or-later")));
    EXPECT_TRUE(box.guideLabel->text().contains(QStringLiteral("Help ▸ User Guide")));
    EXPECT_FALSE(shell::AboutBox::icon(64).isNull());
    const QImage img = shot(&box);
    for (QLabel *l : {box.nameLabel, box.versionLabel, box.summaryLabel, box.licenceLabel, box.guideLabel}) {
        // Names the label in a failure, since one check serves all five.
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_GE(contrast::ofText(img, within(&box, l, l->rect())), 4.5);
    }
}

TEST(Readability, TourDoNotShowBoxIsVisible)
{
    ui::applyDarkAppearance();
    shell::IntroductionWindow tour;
    tour.setLaunchStyle();
    tour.show();
    QCheckBox *box = tour.noshowButton7;
    QStyleOptionButton opt;
    opt.initFrom(box);
    // The style tells where the square lies within the whole check box, so the sample comes from
    // the square and not from the label beside it.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    const QImage img = shot(&tour);
    // The box against the window around it.
    const QColor inside = img.pixelColor(within(&tour, box, indicator).center());
    const QColor window = tour.palette().color(QPalette::Window);
    EXPECT_GE(contrast::ratio(inside, window), 3.0);
}
