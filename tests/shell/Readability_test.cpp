#include "planets/PlanetEditor.h"
#include "platform/ui/Appearance.h"
#include "shell/AboutBox.h"
#include "shell/IntroductionWindow.h"
#include "support/Contrast.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace {

QImage shot(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    w->render(&img);
    return img;
}

QRect within(QWidget *top, QWidget *child, const QRect &r)
{
    return QRect(child->mapTo(top, r.topLeft()), r.size());
}

} // namespace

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
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_GE(contrast::ofText(img, within(&box, l, l->rect())), 4.5);
    }
}

TEST(Readability, CreationSheetTitleMeetsAA)
{
    ui::applyDarkAppearance();
    planets::PlanetEditorLinks links;
    planets::PlanetEditor editor(links);
    editor.setLaunchStyle();
    QWidget *view = editor.accessoryView3();
    view->resize(view->sizeHint().expandedTo(QSize(300, 120)));
    view->show();
    QGroupBox *box = editor.titlebox3();
    const QImage img = shot(view);
    const int titleHeight = box->fontMetrics().height() + 4;
    EXPECT_GE(contrast::ofText(img, within(view, box, QRect(0, 0, box->width(), titleHeight))), 4.5);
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
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    const QImage img = shot(&tour);
    // The box against the window around it.
    const QColor inside = img.pixelColor(within(&tour, box, indicator).center());
    const QColor window = tour.palette().color(QPalette::Window);
    EXPECT_GE(contrast::ratio(inside, window), 3.0);
}
