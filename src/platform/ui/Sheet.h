#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <functional>

// Sheets: window-modal dialogs that hang from the top of a window, opened
// with open() and ended through a completion callback. Qt's own Qt::Sheet
// works on macOS only, so the sheet is placed here, by us, and follows its
// window when the window moves or resizes. A click on what a sheet blocks
// (its window, a popover of it, a sheet beneath) leaves the keyboard with
// the sheet's focused control, or with the modal window on top of the sheet.
namespace ui {

// Results that sheets, alerts and panels answer.
constexpr int kModalResponseCancel = 0;
constexpr int kModalResponseOK = 1;
constexpr int kAlertFirstButtonReturn = 1000;
constexpr int kAlertSecondButtonReturn = 1001;
constexpr int kAlertThirdButtonReturn = 1002;

using SheetCompletion = std::function<void(int returnCode)>;

// The window's say over where its sheets go. `proposed` is in the window's
// own coordinates with the origin at the bottom left and y upward: x and
// width span the window, y is the window's top edge, height 0. The sheet
// hangs centred on the returned rectangle, its top edge at the returned y.
using SheetPositioner = std::function<QRectF(QWidget *window, QWidget *sheet, const QRectF &proposed)>;

// One positioner per window; an empty function restores the plain placement.
void setSheetPositioner(QWidget *window, SheetPositioner positioner);

// The rectangle a sheet of `window` is proposed before the positioner.
QRectF proposedSheetRect(const QWidget *window);

// Where `sheet` goes on `window`, in global (top-left) coordinates, at the
// sheet's present size.
QRect sheetGeometry(QWidget *window, QWidget *sheet);

// Opens any dialog as a sheet of `window`: window-modal, placed by the
// window's positioner, kept in place while it shows. `completion` runs once
// with the dialog's result when the dialog finishes (done / accept / reject).
void beginSheet(QDialog *sheet, QWidget *window, SheetCompletion completion = {});
// Ends a sheet with a result: runs its completion and hides it.
void endSheet(QDialog *sheet, int returnCode = kModalResponseOK);

// The sheets showing on a window, oldest first.
QList<QDialog *> attachedSheets(QWidget *window);
QDialog *attachedSheet(QWidget *window);

// A sheet around a content view that its owner keeps: the sheet lays the
// view out to fill it and never deletes it; takeContentView() hands it back
// (reparented to nothing, hidden) so that it survives the sheet.
// Escape and close requests go to the cancel handler; without one they are
// ignored, so a sheet ends only through its owner's own buttons.
class Sheet : public QDialog {
    Q_OBJECT
public:
    explicit Sheet(QWidget *window = nullptr);
    ~Sheet() override;

    void setContentView(QWidget *content);
    QWidget *contentView() const { return m_content; }
    QWidget *takeContentView();

    void setCancelHandler(std::function<void()> handler) { m_cancel = std::move(handler); }

    // beginSheet / endSheet on this sheet.
    void begin(QWidget *window, SheetCompletion completion = {});
    void end(int returnCode = kModalResponseOK);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QPointer<QWidget> m_content;
    std::function<void()> m_cancel;
};

} // namespace ui
