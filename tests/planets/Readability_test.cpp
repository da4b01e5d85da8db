/*
 * Renders the creation sheet's group box in the dark appearance and measures the contrast of its
 * title against 4.5, the WCAG AA minimum for normal text.
 */
#include "planets/PlanetEditor.h"
#include "platform/ui/Appearance.h"
#include "support/Contrast.h"

#include <QGroupBox>
#include <gtest/gtest.h>

using contrast::shot;
using contrast::within;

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
    // Limits the measurement to the title strip at the top of the box, so its contents do not
    // count.
    const int titleHeight = box->fontMetrics().height() + 4;
    EXPECT_GE(contrast::ofText(img, within(view, box, QRect(0, 0, box->width(), titleHeight))), 4.5);
}
