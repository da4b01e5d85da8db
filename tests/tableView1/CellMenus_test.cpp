/*
 * Checks the cell menus' picture arithmetic and swatches. The first test compares the shared
 * box-fitting rule with worked sizes, then the fixed-size resizers built for 32, 64 and 128; the
 * second compares menu pictures with ones drawn afresh from the gradient library.
 */
#include "gradients/GradientLibrary.h"
#include "platform/image/Image.h"
#include "platform/log/SystemLog.h"
#include "tableView1/CellMenus.h"

#include <gtest/gtest.h>
#include <vector>

TEST(CellMenus, SquareBoxFit)
{
    struct Case {
        QSizeF in;
        double side;
        QSizeF out;
    };
    // The longer side becomes `side` and the other keeps the ratio, enlarging too: 30 x 20 into 64
    // scales by 64/30, so the height is 128/3.
    const std::vector<Case> cases{
        {{200, 100}, 64, {64, 32}},      {{100, 200}, 64, {32, 64}},    {{300, 300}, 64, {64, 64}},
        {{30, 20}, 64, {64, 128.0 / 3}}, {{1024, 512}, 128, {128, 64}}, {{1024, 512}, 32, {32, 16}},
    };
    for (const Case &c : cases) {
        const QSizeF got = image::squareBoxSize(c.in, c.side).value();
        EXPECT_DOUBLE_EQ(got.width(), c.out.width());
        EXPECT_DOUBLE_EQ(got.height(), c.out.height());
    }
    QImage src(200, 100, QImage::Format_ARGB32);
    src.fill(Qt::red);
    EXPECT_EQ(tableview::CellMenu::imageResize64(src).size(), QSize(64, 32));
    // Resizing a picture that already fits must leave its size alone.
    EXPECT_EQ(tableview::CellMenu::imageResize64(tableview::CellMenu::imageResize64(src)).size(), QSize(64, 32));
    EXPECT_EQ(tableview::CellMenu::imageResize32(src).size(), QSize(32, 16));
    EXPECT_EQ(tableview::CellMenu::imageResize128(src).size(), QSize(128, 64));

    syslogx::Capture log;
    EXPECT_TRUE(tableview::CellMenu::imageResize64(QImage()).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid Image")));
}

TEST(CellMenus, SwatchesAreTheLibrarysGradients)
{
    tableview::styleMetalMenu1_03 menu({});
    menu.performActionForItemAtIndex(3); // no handlers: nothing happens
    gradients::gradientLibrary library;
    // The same number picks the menu item and the library gradient, so a shift by one in either
    // fails.
    for (int i : {1, 41, 82}) {
        const image::Gradient g = library.getGradient(i);
        EXPECT_EQ(menu.itemImage(i), tableview::styleMetalMenu1_03::makeGradientImage(&g, QSizeF(64, 64), 270)) << i;
    }
}
