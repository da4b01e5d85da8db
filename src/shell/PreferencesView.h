#pragma once

#include "core/settings/SettingsStore.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace Ui {
class PreferencesView;
}

namespace shell {

// The preference sheet's content view (accessoryView1p), as laid out in
// PreferencesView.ui: a tab view (General, Folders, Exporting) and the
// Close and Save buttons. The sheet that shows it and its actions live
// elsewhere; this class only makes the controls and hands them out.
// Every control's objectName is its outlet name.
class PreferencesView : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesView(QWidget *parent = nullptr);
    ~PreferencesView() override;

    QTabWidget *tabView1p() const;
    QCheckBox *generalCheckbox(int number) const; // 1 .. 12: generalCheckbox01p .. generalCheckbox12p
    QGroupBox *openBox1p() const;
    QLabel *boxLabel1p() const;
    QLineEdit *openField1p() const;
    QComboBox *systempopup1p() const;
    QPushButton *defaultButton1p() const;
    QGroupBox *exportBox1p() const;
    QLabel *boxLabel2p() const;
    QLineEdit *destField2p() const;
    QComboBox *systempopup2p() const;
    QPushButton *defaultButton2p() const;
    QGroupBox *exportingBox1p() const;
    QLabel *exportingLabel1p() const;
    QLabel *exportingLabel2p() const;
    QComboBox *exportPopup1p() const;
    QSlider *compressSlider2p() const;
    QLabel *compressLabel2p() const;
    QPushButton *closeButton1p() const;
    QPushButton *saveButton1p() const;
    QLabel *somechangesLabel1() const;

    // The interface texts of the sheet, from the localised text table, in
    // the order the launch sets them: buttons, note, check boxes, tabs,
    // folder groups, export group.
    void setControlTexts();

    // The controls that the settings store's readers fill.
    core::PreferenceControls settingsControls() const;

private:
    std::unique_ptr<Ui::PreferencesView> m_ui;
};

} // namespace shell
