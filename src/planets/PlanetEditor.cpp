/*
 * Runs the commands that add, remove or hide planets and keeps the table, the scene and the panel
 * in step with the list. A command that opens a sheet or alert first takes the menu status
 * snapshot and gives it back when that sheet or alert ends; a command that runs without asking
 * takes none, which is what the `confirmed` flag passed along records. The creation form is a
 * single widget that moves between a hidden holder and a fresh sheet at each opening. Text changes
 * enter through one slot, which serves the name field itself and passes the rest to the popovers.
 */
#include "planets/PlanetEditor.h"

#include "core/helpers/SharedHelpers.h"
#include "planets/model/Validators.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"
#include "shell/PanelControls.h"
#include "shell/mainWindow.h"

#include "ui_PlanetCreationView.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace planets {
namespace {

constexpr int kSheetWidth = 340;
constexpr int kSheetHeight = 168;
constexpr int kDetachDelayMs = 500;

} // namespace

// The popovers read `m_links.scene`, not the moved-from parameter; this works because `m_links` is
// declared before `m_popovers` and is therefore initialised first. The holder is never shown: it
// only owns the form while no sheet does.
PlanetEditor::PlanetEditor(PlanetEditorLinks links, QObject *parent)
    : QObject(parent), m_links(std::move(links)), m_popovers(std::make_unique<ScenePopovers>(m_links.scene)),
      m_nibHolder(std::make_unique<QWidget>()), m_ui(std::make_unique<Ui::PlanetCreationView>())
{
    m_accessoryView3 = new QWidget(m_nibHolder.get());
    m_ui->setupUi(m_accessoryView3);
    m_accessoryView3->resize(kSheetWidth, kSheetHeight);
    // The box's title may be coloured through the box's palette; the label
    // inside keeps the ordinary text colour.
    m_ui->nameLabel3->setForegroundRole(QPalette::ButtonText);
    connect(m_ui->createButton3, &QAbstractButton::clicked, this, &PlanetEditor::create3Clicked);
    connect(m_ui->cancelButton3, &QAbstractButton::clicked, this, &PlanetEditor::cancel3Clicked);
}

PlanetEditor::~PlanetEditor()
{
    // The content outlives every sheet; hand it back before a sheet goes.
    if (m_accessoryView3)
        m_accessoryView3->setParent(m_nibHolder.get());
    delete m_planetAddSheet.data(); // hands its content view back
    delete m_planetAddView.data();
}

QWidget *PlanetEditor::accessoryView3() const
{
    return m_accessoryView3;
}
QGroupBox *PlanetEditor::titlebox3() const
{
    return m_ui->titlebox3;
}
QLineEdit *PlanetEditor::nameField3() const
{
    return m_ui->nameField3;
}
QPushButton *PlanetEditor::createButton3() const
{
    return m_ui->createButton3;
}
QPushButton *PlanetEditor::cancelButton3() const
{
    return m_ui->cancelButton3;
}

void PlanetEditor::setLaunchStyle()
{
    // The platform's blue as a dark appearance draws it: pure blue on the
    // sheet's dark grey is barely readable.
    QPalette p = m_ui->titlebox3->palette();
    p.setColor(QPalette::WindowText, QColor(64, 156, 255));
    m_ui->titlebox3->setPalette(p);
}

void PlanetEditor::connectPanelButtons(const shell::mainWindow &window)
{
    connect(window.createPlanetButton1, &QPushButton::clicked, this, &PlanetEditor::planetCreateClicked);
    connect(window.deletePlanetButton1, &QPushButton::clicked, this, &PlanetEditor::planetDeleteClicked);
    connect(window.allButton1, &QPushButton::clicked, this, &PlanetEditor::all1Clicked);
    // The button pointers are copied into the lambdas as the popovers' anchors, so `window` itself
    // need not outlive this call.
    QPushButton *show1 = window.showButton1;
    QPushButton *show1b = window.showButton1b;
    connect(show1, &QPushButton::clicked, this, [this, show1] { m_popovers->show1Clicked(show1); });
    connect(show1b, &QPushButton::clicked, this, [this, show1b] { m_popovers->show1bClicked(show1b); });
}

QList<QLineEdit *> PlanetEditor::delegatedTextFields() const
{
    ScenePopovers &p = *m_popovers;
    return {m_ui->nameField3, p.xField4(), p.yField4(), p.zField4(), p.xfovField5(),
            p.yfovField5(),   p.xField5(), p.yField5(), p.zField5()};
}

QString PlanetEditor::newIdentifier(const PlanetRecords &planets, std::uint64_t now)
{
    QString candidate = QString::number(now);
    bool taken = false;
    std::uint64_t largest = 0;
    // One pass finds both whether the present second is taken and the largest number in use. With
    // `now` 50 and identifiers 50 and 70 the result is 71; with 70 alone, 50 is free and is
    // returned. An identifier that is not a number can't raise the largest.
    for (const planetRecord &p : planets) {
        taken = taken || p.tsecs() == candidate;
        bool ok = false;
        const std::uint64_t v = p.tsecs().toULongLong(&ok);
        if (ok && v > largest)
            largest = v;
    }
    if (!taken)
        return candidate;
    return QString::number(std::max(largest, now) + 1);
}

// -- creation sheet ----------------------------------------------------------

void PlanetEditor::planetCreateClicked()
{
    openPlanetCreation();
}

void PlanetEditor::openPlanetCreation()
{
    if (m_planetAddSheet && m_planetAddSheet->isVisible())
        return; // one creation sheet at a time
    // Asked for last, after the check for an open sheet, so an opening that is turned away never
    // holds a snapshot that nobody would give back.
    if (!takeMenuStatus())
        return;
    m_ui->nameField3->setText(QString());
    // Create stays disabled until controlTextDidChange finds a valid name in the emptied field.
    m_ui->createButton3->setEnabled(false);

    // A new window and a new content view at every opening; the previous
    // window goes, its content having been detached or left empty.
    QPointer<ui::Sheet> previous = m_planetAddSheet;
    auto *sheet = new ui::Sheet(m_links.window);
    sheet->setObjectName(QStringLiteral("planetAddSheet"));
    sheet->setFixedSize(kSheetWidth, kSheetHeight);
    // Escape and close requests are Cancel, so the snapshot always comes back.
    sheet->setCancelHandler([this] { cancel3Clicked(); });
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("planetAddView"));
    view->resize(kSheetWidth, kSheetHeight);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    // Adding the form to the layout reparents it, whether it was in the holder or still in the
    // previous opening's view. On a quick reopening this takes it out of the old window before
    // that window is deleted.
    column->addWidget(m_accessoryView3);
    m_accessoryView3->show();
    sheet->setContentView(view);
    m_planetAddSheet = sheet;
    m_planetAddView = view;
    if (previous)
        previous->deleteLater();

    sheet->begin(m_links.window);
    sheet->activateWindow();
    sheet->raise();
    m_ui->nameField3->setFocus();
}

void PlanetEditor::detachLater(QWidget *content)
{
    // The view and sheet of this opening are captured now, since the members may already point at
    // the next opening when the timer fires. Each is a guarded pointer because any of them may be
    // gone by then.
    QPointer<QWidget> view(content);
    QPointer<ui::Sheet> sheet(m_planetAddSheet);
    QPointer<QWidget> accessory(m_accessoryView3);
    QPointer<QWidget> holder(m_nibHolder.get());
    // With the editor as context, the timer's work is dropped if the editor is destroyed first.
    QTimer::singleShot(kDetachDelayMs, this, [view, sheet, accessory, holder] {
        if (!view)
            return;
        // Only that opening's view: a sheet opened since keeps its content.
        if (sheet && sheet->contentView() == view)
            sheet->takeContentView();
        // Deleting the view would delete the form with it, so the form goes back to the holder
        // first. If a newer sheet has taken the form, the view is no longer its ancestor and the
        // form stays where it is.
        if (accessory && view->isAncestorOf(accessory) && holder)
            accessory->setParent(holder);
        view->deleteLater();
    });
}

void PlanetEditor::create3Clicked()
{
    // The slot is public and can be reached without the button, so the name is checked again here.
    // A hidden or missing sheet means there is no creation to finish, and closeSheet relies on the
    // sheet being there.
    if (!m_planetAddSheet || !m_planetAddSheet->isVisible() || !validateCreatePlanet(m_ui->nameField3->text()))
        return;
    const QString tsecs = newIdentifier(m_planets.records(), core::Totalsecs());
    const QString name = m_ui->nameField3->text();
    m_planets.append(planetRecord::newPlanet(tsecs, name));
    call(m_links.reloadTable);
    closeSheet();
    validateExport();
    if (m_links.scene)
        m_links.scene->createPlanet(tsecs, QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0"),
                                    QStringLiteral("24.0"));
}

void PlanetEditor::cancel3Clicked()
{
    // Once the sheet is hidden a second cancel does nothing, so the snapshot isn't given back
    // twice.
    if (!m_planetAddSheet || !m_planetAddSheet->isVisible())
        return;
    closeSheet();
}

void PlanetEditor::closeSheet()
{
    // Scheduled before the sheet ends; both callers have checked that `m_planetAddSheet` is not
    // null.
    detachLater(m_planetAddView);
    m_planetAddSheet->end();
    call(m_links.loadMenuStatus);
}

// -- deletion ----------------------------------------------------------------

void PlanetEditor::planetDeleteClicked()
{
    deletPlanet1();
}

void PlanetEditor::deletPlanet1()
{
    const int row = m_links.selectedRow ? m_links.selectedRow() : -1;
    if (row < 0 || row >= m_planets.size())
        return;
    // No alert means no snapshot was taken, so removeSelected gets false and gives none back.
    if (m_links.deleteWithoutConfirmation && m_links.deleteWithoutConfirmation()) {
        removeSelected(false);
        return;
    }
    // The name is the user's text: it fills "%@" and nothing in it is read as a format.
    askFirst("deletePlanetYes", "deletePlanetNo",
             bundle::fillFormat(bundle::localizedString(QStringLiteral("deletePlanetMsg")), {m_planets.at(row).name()}),
             "deletePlanetInformative", &PlanetEditor::endOfAlertContextInfo20);
}

void PlanetEditor::askFirst(const char *yesKey, const char *noKey, const QString &message, const char *informativeKey,
                            void (PlanetEditor::*completion)(int))
{
    // Each ending of the alert passes through afterAlert, which sees to it that the snapshot taken
    // here is returned.
    if (!takeMenuStatus())
        return;
    auto *alert = new ui::Alert(m_links.window);
    alert->setObjectName(QStringLiteral("alertSheet"));
    alert->setAlertStyle(ui::Alert::Style::Warning);
    // The order of the buttons matters: the first one added answers 1000, which afterAlert takes
    // as the confirmation.
    alert->addButtonWithTitle(bundle::localizedString(QString::fromLatin1(yesKey)));
    alert->addButtonWithTitle(bundle::localizedString(QString::fromLatin1(noKey)));
    alert->setMessageText(message);
    alert->setInformativeText(bundle::localizedString(QString::fromLatin1(informativeKey)));
    // The answer arrives after this method has returned, possibly when the editor no longer
    // exists; the guarded pointer then drops it.
    QPointer<PlanetEditor> self(this);
    alert->beginSheetModalForWindow(m_links.window, [self, completion](int result) {
        if (self)
            (self.data()->*completion)(result);
    });
}

void PlanetEditor::endOfAlertContextInfo20(int result)
{
    afterAlert(result, &PlanetEditor::removeSelected);
}

void PlanetEditor::afterAlert(int result, void (PlanetEditor::*work)(bool confirmed))
{
    // The first button (1000) confirms; any other ending only gives the snapshot back.
    if (result == 1000)
        (this->*work)(true);
    else
        call(m_links.loadMenuStatus);
}

void PlanetEditor::deletPlanet2()
{
    removeSelected(false);
}

void PlanetEditor::removeSelected(bool confirmed)
{
    // The row is read afresh instead of being carried over from the question, so a selection that
    // has gone in the meantime removes nothing.
    const int row = m_links.selectedRow ? m_links.selectedRow() : -1;
    if (row >= 0 && row < m_planets.size()) {
        // The identifier is copied out before the record goes, as the scene needs it afterwards.
        const QString tsecs = m_planets.at(row).tsecs();
        m_planets.removeAt(row);
        call(m_links.reloadTable);
        if (m_links.scene)
            m_links.scene->deletePlanet(tsecs);
        if (m_panel)
            m_panel->afterRemoval();
    }
    // The snapshot taken for the alert is given back whatever the row.
    if (confirmed) {
        call(m_links.loadMenuStatus);
        // The export check follows the return of the snapshot, so that it has the last word on the
        // control.
        validateExport();
    }
}

// -- new system --------------------------------------------------------------

void PlanetEditor::createNewSystem1()
{
    if (m_links.newSystemWithoutConfirmation && m_links.newSystemWithoutConfirmation()) {
        emptySystem(false);
        return;
    }
    askFirst("createNewSystemYes", "createNewSystemCancel",
             bundle::localizedString(QStringLiteral("createNewSystemMsg")), "createNewSystemInformative",
             &PlanetEditor::endOfAlertContextInfo30);
}

void PlanetEditor::endOfAlertContextInfo30(int result)
{
    afterAlert(result, &PlanetEditor::emptySystem);
}

void PlanetEditor::createNewSystem2()
{
    emptySystem(false);
}

void PlanetEditor::emptySystem(bool confirmed)
{
    // The spheres must go before the list is cleared, because their identifiers are read from its
    // records.
    if (m_links.scene)
        for (const planetRecord &p : m_planets)
            m_links.scene->deletePlanet(p.tsecs());
    m_planets.clear();
    call(m_links.reloadTable);
    if (m_panel)
        m_panel->afterEmptying();
    m_popovers->setCameraDefault();
    m_popovers->setLightDefault();
    if (confirmed) {
        call(m_links.loadMenuStatus);
        validateExport();
    }
    call(m_links.forgetPackage);
    if (m_links.setTitleLabel)
        m_links.setTitleLabel(m_links.appName);
}

// -- show or hide all, status label -----------------------------------------

void PlanetEditor::validateExport()
{
    if (m_panel)
        m_panel->validateExport();
}

void PlanetEditor::all1Clicked()
{
    // Without a panel the command shows all planets. For states "1", "0", "1" and show, only the
    // second record is replaced, but the scene is told about all three.
    const bool show = !m_panel || m_panel->allChecked();
    const QString state = show ? QStringLiteral("1") : QStringLiteral("0");
    for (qsizetype i = 0; i < m_planets.size(); ++i) {
        // A record that has the state already would be rebuilt equal to
        // itself: it stays, and nothing needs to repaint it.
        if (m_planets.at(i).state() != state)
            m_planets.replace(i, m_planets.at(i).with(planetRecord::State, state));
        if (m_links.scene)
            m_links.scene->updateStatus(m_planets.at(i).tsecs(), show ? 1 : 0);
    }
    // One reload for the whole list: a reload per planet costs seconds on
    // large systems and shows nothing more.
    if (!m_planets.isEmpty())
        call(m_links.reloadTable);
    validateExport();
}

void PlanetEditor::hideStatus1()
{
    if (m_links.statusLabel1)
        m_links.statusLabel1->hide();
}

// -- text changes ------------------------------------------------------------

void PlanetEditor::controlTextDidChange(QObject *field)
{
    if (field == m_ui->nameField3) {
        // This is the same rule that create3Clicked applies, so an enabled button means a name it
        // will accept.
        m_ui->createButton3->setEnabled(validateCreatePlanet(m_ui->nameField3->text()));
        return;
    }
    m_popovers->textDidChange(field);
}

} // namespace planets
