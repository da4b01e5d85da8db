/*
 * Leads the user from the export button to a file path. FileExport1() takes the menu status
 * snapshot and shows the format sheet; endOfAlert10() then either restores the menus or goes on to
 * FileExport2(), which opens the save panel after a delay. m_formatSelection carries the choice
 * between these steps as an index from 0, while the panels and startExport use codes from 1. An
 * accepted path goes to startExport, and a cancelled panel restores the menus through
 * loadMenuStatus.
 */
#include "project/ExportCommand.h"

#include "ui_ExportFormatView.h"
#include "ui_ExportQualityView.h"

#include "platform/bundle/Bundle.h"
#include "platform/files/NestedWait.h"
#include "platform/image/ImageCodecs.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"

#include <QTimer>

namespace project {

namespace {

QString text(const char *key)
{
    return bundle::localizedString(QString::fromLatin1(key));
}

QString percentText(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

} // namespace

ExportCommand::ExportCommand(ExportLinks links, QObject *parent)
    : QObject(parent), m_links(std::move(links)), m_view1(std::make_unique<QWidget>()),
      m_ui1(std::make_unique<Ui::ExportFormatView>()), m_view2(std::make_unique<QWidget>()),
      m_ui2(std::make_unique<Ui::ExportQualityView>())
{
    m_ui1->setupUi(m_view1.get());
    m_ui2->setupUi(m_view2.get());
    m_view1->hide();
    m_view2->hide();
    // The activated signal comes from the user's choice, not from setCurrentIndex(), which is why
    // FileExport1() sets m_formatSelection itself.
    connect(m_ui1->exportPopup1, &QComboBox::activated, this, [this] { dropMenuChange(); });
    connect(m_ui2->compressSlider2, &QSlider::valueChanged, this, &ExportCommand::compress2Changed);
}

// The sheet is deleted in the body, while m_view1, lent to it, still exists; members are destroyed
// after the body.
ExportCommand::~ExportCommand()
{
    // An alert still showing gives the accessory back as it goes.
    delete m_sheet;
}

QComboBox *ExportCommand::exportPopup1() const
{
    return m_ui1->exportPopup1;
}
QCheckBox *ExportCommand::includeButton1() const
{
    return m_ui1->includeButton1;
}
QLabel *ExportCommand::accessoryLabel1() const
{
    return m_ui1->accessoryLabel1;
}
QSlider *ExportCommand::compressSlider2() const
{
    return m_ui2->compressSlider2;
}
QLabel *ExportCommand::compressLabel2() const
{
    return m_ui2->compressLabel2;
}

void ExportCommand::setControlTexts()
{
    m_ui1->accessoryLabel1->setText(text("controlAccessory1Label1"));
}

bool ExportCommand::includeBackground() const
{
    return m_ui1->includeButton1->isChecked();
}

double ExportCommand::compression() const
{
    // Divided in float and only then widened: a slider at 85 gives about 0.850000024, not the
    // double nearest 0.85.
    return double(float(m_ui2->compressSlider2->value()) / 100.f);
}

void ExportCommand::FileExport1()
{
    // One sheet at a time: a second click while it shows does nothing, so the snapshot is not
    // taken twice.
    if (m_sheet)
        return;
    // The snapshot first: an export waiting for its save panel holds it,
    // and its chosen format must stay as it is.
    if (m_links.saveMenuStatus && !m_links.saveMenuStatus())
        return;
    // The stored format, PNG when there is none (the settings read any
    // value outside 0..6 as none).
    const int stored = m_links.exportFormat ? m_links.exportFormat() : 0;
    // Setting codes start at 1 and popup indices at 0: a stored 3 selects index 2 (JPEG), while 0
    // or 7 gives 4 (PNG).
    m_formatSelection = stored >= 1 && stored <= 6 ? stored - 1 : 4;
    m_ui1->exportPopup1->setCurrentIndex(m_formatSelection);

    // 3. The include box: off and disabled over the checkerboard.
    const int backdrop = m_links.currentBackground ? m_links.currentBackground() : 0;
    QCheckBox *include = m_ui1->includeButton1;
    if (backdrop != 0) {
        include->setEnabled(true);
        include->setChecked(m_links.includeBackgroundByDefault && m_links.includeBackgroundByDefault());
    } else {
        include->setEnabled(false);
        include->setChecked(false);
    }

    // 4.-6.
    auto *alert = new ui::Alert(m_links.window);
    alert->setObjectName(QStringLiteral("exportFormatSheet"));
    alert->addButtonWithTitle(text("exportImageNext"));
    alert->addButtonWithTitle(text("exportImageCancel"));
    alert->setMessageText(text("exportImageSelectingExportFormat"));
    alert->setInformativeText(QString());
    alert->setAccessoryView(m_view1.get());
    alert->setAlertStyle(ui::Alert::Style::Warning);
    m_sheet = alert;
    alert->beginSheetModalForWindow(m_links.window, [this](int code) {
        // Cleared before the completion runs, so formatSheet() no longer names an alert that has
        // ended.
        m_sheet = nullptr;
        endOfAlert10(code);
    });
}

void ExportCommand::dropMenuChange()
{
    m_formatSelection = m_ui1->exportPopup1->currentIndex();
}

void ExportCommand::endOfAlert10(int returnCode)
{
    if (returnCode == ui::kAlertFirstButtonReturn) {
        FileExport2();
    } else if (m_links.loadMenuStatus) {
        m_links.loadMenuStatus();
    }
}

void ExportCommand::FileExport2()
{
    using Panel = void (ExportCommand::*)();
    // In the popup's order, so index n leads to the save panel of format code n + 1.
    static constexpr Panel panels[6] = {&ExportCommand::exportAsBMP1,  &ExportCommand::exportAsGIF1,
                                        &ExportCommand::exportAsJPEG1, &ExportCommand::exportAsJ2G1,
                                        &ExportCommand::exportAsPNG1,  &ExportCommand::exportAsTIF1};
    if (m_formatSelection < 0 || m_formatSelection > 5) {
        // No panel follows: the menus must not stay disabled.
        if (m_links.loadMenuStatus)
            m_links.loadMenuStatus();
        return;
    }
    // Picked now and captured by value, so a change of m_formatSelection during the delay cannot
    // switch the panel. With this as the timer's context, the call is dropped if the command is
    // destroyed first.
    const Panel panel = panels[m_formatSelection];
    // Due while a save waits for its folder, the panel opens after it.
    QTimer::singleShot(m_panelDelay, this,
                       [this, panel] { files::NestedWait::afterwards(this, [this, panel] { (this->*panel)(); }); });
}

void ExportCommand::compress2Changed(int value)
{
    m_ui2->compressLabel2->setText(percentText(value));
}

void ExportCommand::runSavePanel(int formatCode)
{
    const auto format = image::encodeFormatFromCode(formatCode);
    if (!format)
        return;
    const bool quality = *format == image::EncodeFormat::JPEG || *format == image::EncodeFormat::JPEG2000;
    if (quality) {
        const int q = m_links.compressionPercent ? m_links.compressionPercent() : 85;
        // setValue() signals only a real change: with the slider already at q, compress2Changed()
        // would not run, so the label is also set directly.
        m_ui2->compressSlider2->setValue(q);
        m_ui2->compressLabel2->setText(percentText(q));
    }
    const QString extension = image::fileExtension(*format);

    ui::FileDialogRequest request;
    request.mode = ui::FileDialogRequest::Mode::Save;
    request.allowedExtensions = image::fileExtensions(*format);
    request.message = text("exportImageSelectFilePath");
    request.directory = m_links.exportFolder ? m_links.exportFolder() : QString();
    request.fileName = text("exportImageUntitleFileName") + QLatin1Char('.') + extension;
    request.title = text("exportImageTitle");
    // The quality slider is offered for JPEG and JPEG 2000 alone; other formats get no accessory.
    request.accessoryView = quality ? m_view2.get() : nullptr;

    const ui::FileDialogResult result = ui::fileDialogs().runModal(m_links.window, request);
    if (result.accepted && !result.path().isEmpty()) {
        const QString path = ui::withAllowedExtension(result.path(), request.allowedExtensions);
        if (m_links.startExport)
            m_links.startExport(formatCode, path);
        // Returns without restoring the menus, because ExportJob::run() does that when the job
        // ends.
        return;
    }
    if (m_links.loadMenuStatus)
        m_links.loadMenuStatus();
}

} // namespace project
