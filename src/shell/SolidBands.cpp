/*
 * Gives both band views the same blue and their own names through the base class constructor.
 */
#include "shell/SolidBands.h"

namespace shell {
namespace {
constexpr image::RGBColor kBandBlue{0.f, 50.f / 255.f, 220.f / 255.f, 1.f};
} // namespace

headerView::headerView(QWidget *parent) : solidBackgroundView(kBandBlue, "headerView", parent) {}
footView::footView(QWidget *parent) : solidBackgroundView(kBandBlue, "footView", parent) {}

} // namespace shell
