#pragma once

#include "Background/SolidBackgroundView.h"

namespace shell {

// The blue (0, 50, 220) bands at the top and the bottom of the tour.
class headerView : public background::solidBackgroundView {
    Q_OBJECT
public:
    explicit headerView(QWidget *parent = nullptr);
};

class footView : public background::solidBackgroundView {
    Q_OBJECT
public:
    explicit footView(QWidget *parent = nullptr);
};

} // namespace shell
