#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/ui/Alert.h"

#include <chrono>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QWidget;

namespace Ui {
class ExportFormatView;
class ExportQualityView;
} // namespace Ui

namespace project {

// What the export command reads and calls in other areas.
struct ExportLinks {
    QWidget *window = nullptr;
    std::function<int()> exportFormat;       // the setting: 0 none, 1..6 a format
    std::function<QString()> exportFolder;   // the folder, resolved at each call
    std::function<int()> compressionPercent; // 1..100
    std::function<bool()> includeBackgroundByDefault;
    std::function<int()> currentBackground; // the backdrop index, 0..5
    std::function<bool()> saveMenuStatus;   // false: another command holds it
    std::function<void()> loadMenuStatus;
    // Hands the chosen path to the progress sheet's entry of the format
    // (1 BMP .. 6 TIFF), which runs the format's job.
    std::function<void(int formatCode, const QString &path)> startExport;
};

// The user's side of the picture export: the format sheet (an alert with
// the format popup and the include-backdrop box), then after half a second
// the save panel of the chosen format, whose path goes to the progress
// sheet. Every way out that starts no job restores the menu status
// snapshot; the job restores it when it ends.
//
// The two accessory views live as long as the command: they are lent to
// each sheet or panel and taken back before it goes, so the job can read
// the include box and the quality slider after the panel has closed.
class ExportCommand : public QObject {
    Q_OBJECT
public:
    explicit ExportCommand(ExportLinks links, QObject *parent = nullptr);
    ~ExportCommand() override;

    // The export button's action; the menu's exportFile does the same.
    void exportClicked() { FileExport1(); }
    // Opens the format sheet.
    void FileExport1();
    // The popup's action: its selected index becomes formatSelection.
    void dropMenuChange();
    // The format sheet's completion: 1000 goes on, anything else cancels.
    void endOfAlert10(int returnCode);
    // Schedules the save panel of formatSelection.
    void FileExport2();
    void exportAsBMP1() { runSavePanel(1); }
    void exportAsGIF1() { runSavePanel(2); }
    void exportAsJPEG1() { runSavePanel(3); }
    void exportAsJ2G1() { runSavePanel(4); }
    void exportAsPNG1() { runSavePanel(5); }
    void exportAsTIF1() { runSavePanel(6); }
    // The quality slider's action: the label follows, nothing is stored.
    void compress2Changed(int value);

    // Sets the accessory label's text from the localised table.
    void setControlTexts();

    // 0 BMP, 1 GIF, 2 JPEG, 3 JPEG 2000, 4 PNG, 5 TIFF.
    int formatSelection() const { return m_formatSelection; }

    // What the job reads when it runs.
    bool includeBackground() const;
    // The slider's value over 100, in single precision as the encoder takes it.
    double compression() const;

    // Outlets.
    QWidget *accessoryView1() const { return m_view1.get(); }
    QComboBox *exportPopup1() const;
    QCheckBox *includeButton1() const;
    QLabel *accessoryLabel1() const;
    QWidget *accessoryView2() const { return m_view2.get(); }
    QSlider *compressSlider2() const;
    QLabel *compressLabel2() const;

    // The format sheet while it shows.
    ui::Alert *formatSheet() const { return m_sheet; }
    // The wait between the format sheet and the save panel.
    void setPanelDelay(std::chrono::milliseconds delay) { m_panelDelay = delay; }

private:
    void runSavePanel(int formatCode);

    ExportLinks m_links;
    int m_formatSelection = 4;
    std::unique_ptr<QWidget> m_view1;
    std::unique_ptr<Ui::ExportFormatView> m_ui1;
    std::unique_ptr<QWidget> m_view2;
    std::unique_ptr<Ui::ExportQualityView> m_ui2;
    QPointer<ui::Alert> m_sheet;
    std::chrono::milliseconds m_panelDelay{500};
};

} // namespace project
