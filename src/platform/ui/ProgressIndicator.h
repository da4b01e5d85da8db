#pragma once

#include <QTimer>
#include <QWidget>

namespace ui {

// A spinning indicator of indeterminate progress: twelve spokes whose
// brightness turns round while the animation runs.
class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace ui
