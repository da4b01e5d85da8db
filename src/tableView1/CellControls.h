#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace tableview {

class CellMenu;
class PlanetCellHandlers;

// The handlers of the planet table that holds a control, looked up at every
// edit; nothing when the control is not in a planet table.
PlanetCellHandlers *cellHandlersFor(const QWidget *control);

// A text cell: sends its text to its column's handler on Return only.
// Everything else (Backspace, arrows, Tab, Escape, focus changes) edits and
// moves as in any text field and sends nothing.
class PlanetTextField : public QLineEdit {
    Q_OBJECT
public:
    using Handler = void (PlanetCellHandlers::*)(const QString &);
    PlanetTextField(Handler handler, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Leaving the cell for another control drops what was typed and not
    // sent; a window or menu coming up over it keeps it.
    void focusOutEvent(QFocusEvent *event) override;

private:
    Handler m_handler;
};

class textField1_01 : public PlanetTextField {
    Q_OBJECT
public:
    explicit textField1_01(QWidget *parent = nullptr);
};
class textField1_05 : public PlanetTextField {
    Q_OBJECT
public:
    explicit textField1_05(QWidget *parent = nullptr);
};
class textField1_06 : public PlanetTextField {
    Q_OBJECT
public:
    explicit textField1_06(QWidget *parent = nullptr);
};
class textField1_07 : public PlanetTextField {
    Q_OBJECT
public:
    explicit textField1_07(QWidget *parent = nullptr);
};
class textField1_08 : public PlanetTextField {
    Q_OBJECT
public:
    explicit textField1_08(QWidget *parent = nullptr);
};

// The look of the state check box: three nested squares in place of the
// box image.
class checkButtonStyle1_02 {
public:
    static void drawImage(QPainter &painter, const QRectF &frame, bool enabled, bool highlighted, bool on);
    // The box's frame inside a cell rectangle.
    static QRectF boxFrame(const QRectF &cell);
};

// The state check box: every click sends its new state (1 on, 0 off).
class checkButton1_02 : public QAbstractButton {
    Q_OBJECT
public:
    explicit checkButton1_02(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The colour cell: shows the planet's colour; a click opens a colour dialog
// whose every change is sent to the handler, as it happens. In a planet
// table the dialog edits the planet of the well's row, also once the row's
// controls have moved on (see PlanetTableView::openColorPanel).
class colorWell1_09 : public QAbstractButton {
    Q_OBJECT
public:
    explicit colorWell1_09(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // Shows a colour the user is choosing in the dialog, sending nothing.
    void showChosenColor(const QColor &color);
    // The shared colour dialog while it serves this well's planet, else null.
    QColorDialog *colorPanel() const;
    QSize sizeHint() const override;
    static void drawWell(QPainter &painter, const QRectF &cell, const QColor &color, bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openPanel();
    void userChangedColor(const QColor &color);
    QColor m_color;
};

// The style and surface cells' pop-up buttons: they show the shared item
// list of their menu; choosing an item sends its index through the menu.
class CellPopupButton : public QComboBox {
    Q_OBJECT
public:
    CellPopupButton(CellMenu *menu, QWidget *parent);
    // Selects the item of a record's index; an index outside the menu shows
    // its number with no item selected.
    void showIndex(int index);

protected:
    // A flat button drawn in a few fills: the table repaints it at every
    // reload, and the style's bevelled combo box costs more than a row.
    void paintEvent(QPaintEvent *event) override;

private:
    bool isDown() const;
    CellMenu *m_menu;
};

class styleMetalPopupButton1_03 : public CellPopupButton {
    Q_OBJECT
public:
    styleMetalPopupButton1_03(CellMenu *menu, QWidget *parent = nullptr);
};
class surfaceMetalPopupButton1_04 : public CellPopupButton {
    Q_OBJECT
public:
    surfaceMetalPopupButton1_04(CellMenu *menu, QWidget *parent = nullptr);
};

} // namespace tableview
