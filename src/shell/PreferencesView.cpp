/*
 * Builds the preference controls from the generated form and hands out plain pointers to them. The
 * constructor creates the controls, so every accessor works from then on, and setControlTexts can
 * fill in the localised texts at a later time. settingsControls bundles the subset that the
 * settings store works on, so the store needs no knowledge of this class. The pointers are
 * borrowed: the controls belong to this widget and go with it.
 */
#include "shell/PreferencesView.h"

#include "ui_PreferencesView.h"

#include "platform/bundle/Bundle.h"

namespace shell {

// setupUi makes the controls as descendants of this widget, so Qt deletes them with it; m_ui owns
// just the structure that holds their pointers.
PreferencesView::PreferencesView(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::PreferencesView>())
{
    m_ui->setupUi(this);
}

// Defined here because the header only forward declares the generated form class, which unique_ptr
// must see complete to delete.
PreferencesView::~PreferencesView() = default;

QTabWidget *PreferencesView::tabView1p() const
{
    return m_ui->tabView1p;
}

QCheckBox *PreferencesView::generalCheckbox(int number) const
{
    QCheckBox *const boxes[12] = {
        m_ui->generalCheckbox01p, m_ui->generalCheckbox02p, m_ui->generalCheckbox03p, m_ui->generalCheckbox04p,
        m_ui->generalCheckbox05p, m_ui->generalCheckbox06p, m_ui->generalCheckbox07p, m_ui->generalCheckbox08p,
        m_ui->generalCheckbox09p, m_ui->generalCheckbox10p, m_ui->generalCheckbox11p, m_ui->generalCheckbox12p,
    };
    // Numbers start at 1, so 1 gives boxes[0] and 12 gives boxes[11], while 0 and 13 give null.
    // The loops over 1 to 12 can therefore use the result unchecked.
    return number >= 1 && number <= 12 ? boxes[number - 1] : nullptr;
}

QGroupBox *PreferencesView::openBox1p() const
{
    return m_ui->openBox1p;
}
QLabel *PreferencesView::boxLabel1p() const
{
    return m_ui->boxLabel1p;
}
QLineEdit *PreferencesView::openField1p() const
{
    return m_ui->openField1p;
}
QComboBox *PreferencesView::systempopup1p() const
{
    return m_ui->systempopup1p;
}
QPushButton *PreferencesView::defaultButton1p() const
{
    return m_ui->defaultButton1p;
}
QGroupBox *PreferencesView::exportBox1p() const
{
    return m_ui->exportBox1p;
}
QLabel *PreferencesView::boxLabel2p() const
{
    return m_ui->boxLabel2p;
}
QLineEdit *PreferencesView::destField2p() const
{
    return m_ui->destField2p;
}
QComboBox *PreferencesView::systempopup2p() const
{
    return m_ui->systempopup2p;
}
QPushButton *PreferencesView::defaultButton2p() const
{
    return m_ui->defaultButton2p;
}
QGroupBox *PreferencesView::exportingBox1p() const
{
    return m_ui->exportingBox1p;
}
QLabel *PreferencesView::exportingLabel1p() const
{
    return m_ui->exportingLabel1p;
}
QLabel *PreferencesView::exportingLabel2p() const
{
    return m_ui->exportingLabel2p;
}
QComboBox *PreferencesView::exportPopup1p() const
{
    return m_ui->exportPopup1p;
}
QSlider *PreferencesView::compressSlider2p() const
{
    return m_ui->compressSlider2p;
}
QLabel *PreferencesView::compressLabel2p() const
{
    return m_ui->compressLabel2p;
}
QPushButton *PreferencesView::closeButton1p() const
{
    return m_ui->closeButton1p;
}
QPushButton *PreferencesView::saveButton1p() const
{
    return m_ui->saveButton1p;
}
QLabel *PreferencesView::somechangesLabel1() const
{
    return m_ui->somechangesLabel1;
}

// The structure is returned by value, but its pointers refer to this view's controls and are valid
// only as long as the view.
core::PreferenceControls PreferencesView::settingsControls() const
{
    core::PreferenceControls c;
    c.openField1p = openField1p();
    c.destField2p = destField2p();
    c.systempopup1p = systempopup1p();
    c.systempopup2p = systempopup2p();
    c.exportPopup1p = exportPopup1p();
    c.compressSlider2p = compressSlider2p();
    c.compressLabel2p = compressLabel2p();
    // The array is filled from index 0: check box 1 goes to slot 0 and check box 12 to slot 11.
    for (int n = 1; n <= 12; ++n)
        c.generalCheckboxes[n - 1] = generalCheckbox(n);
    return c;
}

void PreferencesView::setControlTexts()
{
    const auto text = [](const char *key) { return bundle::localizedString(QLatin1String(key)); };
    m_ui->closeButton1p->setText(text("controlPreferencesClose1"));
    m_ui->saveButton1p->setText(text("controlPreferencesSave1"));
    m_ui->somechangesLabel1->setText(text("controlPreferencesSomeLabel"));
    // The number in the key has no leading zero, unlike the control names: box 1 reads
    // controlPreferencesGeneral1, although its control is generalCheckbox01p.
    for (int n = 1; n <= 12; ++n)
        generalCheckbox(n)->setText(bundle::localizedString(QStringLiteral("controlPreferencesGeneral%1").arg(n)));
    // Tab keys count from 0 like the tab indexes, so the first tab reads
    // controlPreferencesTabName0. The tab order in the form must match these keys.
    for (int tab = 0; tab < 3; ++tab)
        m_ui->tabView1p->setTabText(tab,
                                    bundle::localizedString(QStringLiteral("controlPreferencesTabName%1").arg(tab)));
    m_ui->openBox1p->setTitle(text("controlPreferencesOpenfolderTitle"));
    m_ui->boxLabel1p->setText(text("controlPreferencesOpenfolderLabel"));
    m_ui->defaultButton1p->setText(text("controlPreferencesOpenfolderDefault"));
    m_ui->exportBox1p->setTitle(text("controlPreferencesExportfolderTitle"));
    m_ui->boxLabel2p->setText(text("controlPreferencesExportfolderLabel"));
    m_ui->defaultButton2p->setText(text("controlPreferencesExportfolderDefault"));
    m_ui->exportingBox1p->setTitle(text("controlPreferencesExportingBox"));
    m_ui->exportingLabel1p->setText(text("controlPreferencesExportingLabel1"));
    m_ui->exportingLabel2p->setText(text("controlPreferencesExportingLabel2"));
}

} // namespace shell
