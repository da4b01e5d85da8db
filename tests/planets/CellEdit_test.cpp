#include "tableView1/TableRig.h"

#include "platform/controls/ColorPanel.h"

#include <QColorDialog>
#include <QTest>
#include <gtest/gtest.h>

using rig::TableRig;
using Col = tableview::PlanetTableView;

namespace {

struct TextCase {
    int column;
    QString text;
    bool accepted;
};

void send(planets::CellEditHandlers &h, int column, const QString &text)
{
    switch (column) {
    case Col::NameColumn:
        h.textChange1_01(text);
        break;
    case Col::XColumn:
        h.textChange1_05(text);
        break;
    case Col::YColumn:
        h.textChange1_06(text);
        break;
    case Col::ZColumn:
        h.textChange1_07(text);
        break;
    case Col::RadiusColumn:
        h.textChange1_08(text);
        break;
    default:
        FAIL() << "not a text column";
    }
}

// The colour dialog of planet 1001, opened from its well in row 1; null
// when it did not open.
QColorDialog *openColourDialogOfRow1(TableRig &t)
{
    t.window.show();
    t.table->selectRowIndexes(1);
    auto *well = t.control<tableview::colorWell1_09>(1, Col::ColorColumn);
    if (!well)
        return nullptr;
    QTest::mouseClick(well, Qt::LeftButton);
    return controls::dialog();
}

} // namespace

TEST(CellEdit, TextColumnsAcceptAndRefuse)
{
    const std::vector<TextCase> cases{
        {Col::NameColumn, "Io", true},    {Col::NameColumn, "  Io \t", true}, {Col::NameColumn, "\n", true},
        {Col::NameColumn, "", false},     {Col::NameColumn, "  \t ", false},  {Col::XColumn, "+.5", true},
        {Col::XColumn, "-0", true},       {Col::XColumn, "-123.25", true},    {Col::XColumn, "5.", false},
        {Col::XColumn, "1e3", false},     {Col::XColumn, ".", false},         {Col::XColumn, "5\n", false},
        {Col::XColumn, "abc", false},     {Col::XColumn, "", false},          {Col::YColumn, "250", true},
        {Col::YColumn, "2,5", false},     {Col::ZColumn, "-7", true},         {Col::ZColumn, " 7", false},
        {Col::RadiusColumn, "0.1", true}, {Col::RadiusColumn, "300", true},   {Col::RadiusColumn, "0.05", false},
        {Col::RadiusColumn, "-5", false}, {Col::RadiusColumn, "abc", false},  {Col::RadiusColumn, "1e3", false},
        {Col::RadiusColumn, "5.", false},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("column %1, text \"%2\"").arg(c.column).arg(c.text).toStdString());
        TableRig t(2);
        t.planets.replace(1, t.planets[1]
                                 .with(planets::planetRecord::StyleIndex, QStringLiteral("7"))
                                 .with(planets::planetRecord::SurfaceIndex, QStringLiteral("3")));
        t.table->reloadData();
        t.table->selectRowIndexes(1);
        ASSERT_TRUE(t.deletePlanetButton1.isEnabled());
        const planets::PlanetRecords before = t.planets.records();
        send(t.handlers, c.column, c.text);
        if (c.accepted) {
            const planets::planetRecord::Key key = Col::columns()[c.column].key;
            EXPECT_EQ(t.planets[1], before[1].with(key, c.text)); // stored exactly as typed
            EXPECT_EQ(t.planets[0], before[0]);
            EXPECT_FALSE(t.statusLabel1.isVisibleTo(&t.window));
            const planets::planetRecord &r = t.planets[1];
            EXPECT_EQ(t.scene.log, QStringList{QStringLiteral("update 1001 #0000ff 7 3 %1 %2 %3 %4")
                                                   .arg(r.xvalue(), r.yvalue(), r.zvalue(), r.radius())});
            // The row stays selected, and so deletion stays offered.
            EXPECT_EQ(t.table->selectedRow(), 1);
            EXPECT_TRUE(t.deletePlanetButton1.isEnabled());
            EXPECT_TRUE(t.planetDelete.isEnabled());
        } else {
            EXPECT_EQ(t.planets.records(), before);
            EXPECT_TRUE(t.statusLabel1.isVisibleTo(&t.window));
            EXPECT_TRUE(t.scene.log.isEmpty());
            EXPECT_TRUE(t.deletePlanetButton1.isEnabled());
        }
    }
}

TEST(CellEdit, WithoutASelectedRow)
{
    TableRig t(2);
    const planets::PlanetRecords before = t.planets.records();
    t.handlers.textChange1_05(QStringLiteral("5"));
    t.handlers.stateChange1_02(0);
    t.handlers.styleChange1_03(4);
    t.handlers.colorChange1_09(Qt::red);
    EXPECT_EQ(t.planets.records(), before);
    EXPECT_TRUE(t.scene.log.isEmpty());
    EXPECT_FALSE(t.statusLabel1.isVisibleTo(&t.window));
    // A refused text shows the label all the same.
    t.handlers.textChange1_08(QStringLiteral("0"));
    EXPECT_TRUE(t.statusLabel1.isVisibleTo(&t.window));
}

TEST(CellEdit, StatusLabelHidesAfterThreeSeconds)
{
    TableRig t(1);
    t.window.show();
    t.handlers.textChange1_05(QStringLiteral("x"));
    EXPECT_TRUE(t.statusLabel1.isVisible());
    QTest::qWait(2500);
    EXPECT_TRUE(t.statusLabel1.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !t.statusLabel1.isVisible(); }, 2000));
}

TEST(CellEdit, StateColumnShowsHidesAndFollowsExport)
{
    TableRig t;
    t.planets.append(rig::planet(QStringLiteral("1"), QStringLiteral("0")));
    t.planets.append(rig::planet(QStringLiteral("2"), QStringLiteral("0")));
    t.table->reloadData();
    EXPECT_FALSE(t.exportButton1.isEnabled());
    t.table->selectRowIndexes(1);
    t.handlers.stateChange1_02(1);
    EXPECT_EQ(t.planets[1].state(), QStringLiteral("1"));
    EXPECT_EQ(t.scene.log, QStringList{QStringLiteral("status 2 1")});
    EXPECT_TRUE(t.exportButton1.isEnabled());
    EXPECT_TRUE(t.fileExport.isEnabled());
    EXPECT_TRUE(t.deletePlanetButton1.isEnabled());
    // Its box follows the record.
    ASSERT_TRUE(t.control<tableview::checkButton1_02>(1, Col::StateColumn));
    EXPECT_TRUE(t.control<tableview::checkButton1_02>(1, Col::StateColumn)->isChecked());

    t.handlers.stateChange1_02(0);
    EXPECT_EQ(t.planets[1].state(), QStringLiteral("0"));
    EXPECT_EQ(t.scene.log.last(), QStringLiteral("status 2 0"));
    EXPECT_FALSE(t.exportButton1.isEnabled());
    EXPECT_FALSE(t.fileExport.isEnabled());
}

TEST(CellEdit, StyleSurfaceAndColour)
{
    TableRig t(1);
    t.table->selectRowIndexes(0);
    t.handlers.styleChange1_03(82);
    t.handlers.surfaceChange1_04(48);
    EXPECT_EQ(t.planets[0].styleindex(), QStringLiteral("82"));
    EXPECT_EQ(t.planets[0].surfaceindex(), QStringLiteral("48"));
    t.handlers.styleChange1_03(0);
    t.handlers.surfaceChange1_04(0);
    EXPECT_EQ(t.planets[0].styleindex(), QStringLiteral("0"));
    EXPECT_EQ(t.planets[0].surfaceindex(), QStringLiteral("0"));
    t.handlers.colorChange1_09(QColor::fromHsvF(0, 1, 1)); // any colour model arrives as RGB
    EXPECT_EQ(t.planets[0].color(), (image::RGBColor{1, 0, 0, 1}));
    const QStringList expected{
        "update 1000 #0000ff 82 0 0 0 0 24", "update 1000 #0000ff 82 48 0 0 0 24", "update 1000 #0000ff 0 48 0 0 0 24",
        "update 1000 #0000ff 0 0 0 0 0 24",  "update 1000 #ff0000 0 0 0 0 0 24",
    };
    EXPECT_EQ(t.scene.log, expected);
    // A colour with no RGB form changes nothing.
    t.handlers.colorChange1_09(QColor());
    EXPECT_EQ(t.planets[0].color(), (image::RGBColor{1, 0, 0, 1}));
    EXPECT_EQ(t.scene.log.size(), expected.size());
}

TEST(CellEdit, HiddenPlanetStaysHiddenAfterAnEdit)
{
    TableRig t;
    t.planets.append(rig::planet(QStringLiteral("5"), QStringLiteral("0")));
    t.table->reloadData();
    t.table->selectRowIndexes(0);
    t.handlers.textChange1_08(QStringLiteral("30"));
    t.handlers.surfaceChange1_04(2);
    const QStringList expected{"update 5 #0000ff 0 0 0 0 0 30", "status 5 0", "update 5 #0000ff 0 2 0 0 0 30",
                               "status 5 0"};
    EXPECT_EQ(t.scene.log, expected);
    EXPECT_EQ(t.planets[0].state(), QStringLiteral("0"));
}

TEST(CellEdit, ControlsInTheTableReachTheHandlers)
{
    TableRig t(1);
    t.window.show();
    t.table->selectRowIndexes(0);
    QLineEdit *x = t.control<QLineEdit>(0, Col::XColumn);
    ASSERT_TRUE(x);
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("-12.5"));
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(t.planets[0].xvalue(), QStringLiteral("-12.5"));
    EXPECT_EQ(t.scene.log, QStringList{QStringLiteral("update 1000 #0000ff 0 0 -12.5 0 0 24")});
    // The field kept its place and shows the stored text.
    ASSERT_EQ(t.control<QLineEdit>(0, Col::XColumn), x);
    EXPECT_EQ(x->text(), QStringLiteral("-12.5"));

    // A refused text stays in the field until the next reload.
    x->setText(QStringLiteral("abc"));
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(x->text(), QStringLiteral("abc"));
    EXPECT_TRUE(t.statusLabel1.isVisible());
    t.table->reloadData();
    EXPECT_EQ(x->text(), QStringLiteral("-12.5"));

    QTest::mouseClick(t.control<tableview::checkButton1_02>(0, Col::StateColumn), Qt::LeftButton);
    EXPECT_EQ(t.planets[0].state(), QStringLiteral("0"));
    EXPECT_FALSE(t.exportButton1.isEnabled());
}

// The colour dialog opened from a planet's well stays bound to that planet
// when its row loses the selection (its well is gone then): each change
// and Cancel reach that planet's record and sphere, and no other's.
TEST(CellEdit, TheColourDialogEditsThePlanetItWasOpenedFor)
{
    const QColor green(0, 255, 0);
    const struct {
        const char *what;
        std::function<void(TableRig &)> away; // takes the selection from planet 1001
        int rowAfter;                         // where 1001 stands then
    } cases[] = {
        {"another row selected", [](TableRig &t) { t.table->selectRowIndexes(2); }, 1},
        {"another planet picked", [](TableRig &t) { t.handlers.hitText1Selected(QStringLiteral("1000")); }, 1},
        {"a click beside every planet", [](TableRig &t) { t.handlers.hitText1Selected(QStringLiteral("0")); }, 1},
        {"another planet dragged",
         [](TableRig &t) {
             t.handlers.updateTextPostion(QStringLiteral("1002"), QStringLiteral("5"), QStringLiteral("6"),
                                          QStringLiteral("7"));
         },
         1},
        {"the planet above deleted",
         [](TableRig &t) {
             t.table->selectRowIndexes(2);
             t.planets.removeAt(0);
             t.table->reloadData();
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TableRig t(3);
        QColorDialog *panel = openColourDialogOfRow1(t);
        ASSERT_TRUE(panel);
        const planets::PlanetRecords before = t.planets.records();

        c.away(t);
        ASSERT_NE(t.table->selectedRow(), c.rowAfter);
        ASSERT_EQ(t.planets[c.rowAfter].tsecs(), QStringLiteral("1001"));
        ASSERT_EQ(controls::dialog(), panel) << "the dialog closed";
        t.scene.log.clear();
        panel->setCurrentColor(green);
        EXPECT_EQ(t.planets[c.rowAfter].color(), image::RGBColor::fromQColor(green));
        EXPECT_EQ(t.scene.log, QStringList{"update 1001 #00ff00 0 0 0 0 0 24"});
        for (int row = 0; row < t.planets.size(); ++row)
            if (row != c.rowAfter)
                EXPECT_EQ(t.planets[row].color(), rig::planet(QStringLiteral("1000")).color()) << row;

        // Cancel gives the same planet its first colour back.
        panel->reject();
        EXPECT_EQ(t.planets[c.rowAfter].color(), before[1].color());
        EXPECT_EQ(t.scene.log.value(1), "update 1001 #0000ff 0 0 0 0 0 24");
        EXPECT_FALSE(controls::dialog());
    }
}

// When the planet the dialog edits leaves the list, the dialog closes and
// sends nothing more.
TEST(CellEdit, TheColourDialogClosesWhenItsPlanetGoes)
{
    const struct {
        const char *what;
        std::function<void(TableRig &)> removal;
    } cases[] = {
        {"deleted while another row is selected",
         [](TableRig &t) {
             t.table->selectRowIndexes(0);
             t.planets.removeAt(1);
             t.table->reloadData();
         }},
        {"deleted while its row is selected",
         [](TableRig &t) {
             t.planets.removeAt(1);
             t.table->reloadData();
         }},
        {"a new system", [](TableRig &t) { t.planets.clear(); }},
        {"another list loaded", [](TableRig &t) { t.planets.reset({rig::planet(QStringLiteral("7"))}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TableRig t(3);
        const QPointer<QColorDialog> panel = openColourDialogOfRow1(t);
        ASSERT_TRUE(panel);

        c.removal(t);
        EXPECT_FALSE(controls::dialog());
        const planets::PlanetRecords left = t.planets.records();
        t.scene.log.clear();
        if (panel) {
            panel->setCurrentColor(Qt::red);
            panel->reject();
        }
        EXPECT_EQ(t.planets.records(), left);
        EXPECT_TRUE(t.scene.log.isEmpty()) << t.scene.log.join(", ").toStdString();
    }
}

TEST(SceneCallbacks, DragRewritesThePositionAndSelectsTheRow)
{
    TableRig t(3);
    t.planets.replace(2, t.planets[2].with(planets::planetRecord::ZValue, QStringLiteral("-4")));
    t.table->reloadData();
    t.handlers.updateTextPostion(QStringLiteral("1002"), QStringLiteral("12.34567"), QStringLiteral("-0.5"),
                                 QStringLiteral("-4"));
    EXPECT_EQ(t.planets[2], rig::planet(QStringLiteral("1002"))
                                .with(planets::planetRecord::XValue, QStringLiteral("12.34567"))
                                .with(planets::planetRecord::YValue, QStringLiteral("-0.5"))
                                .with(planets::planetRecord::ZValue, QStringLiteral("-4")));
    EXPECT_EQ(t.table->selectedRow(), 2);
    EXPECT_TRUE(t.deletePlanetButton1.isEnabled()); // the selection changed
    EXPECT_TRUE(t.scene.log.isEmpty());             // the sphere moved already
    EXPECT_EQ(t.table->model()->index(2, Col::XColumn).data().toString(), QStringLiteral("12.34567"));

    // A planet that is not in the list changes nothing.
    const planets::PlanetRecords before = t.planets.records();
    t.handlers.updateTextPostion(QStringLiteral("999"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(t.planets.records(), before);
    EXPECT_EQ(t.table->selectedRow(), 2);
}

TEST(SceneCallbacks, PickSelectsTheRowOrClearsTheSelection)
{
    TableRig t(4);
    t.planets.replace(3, rig::planet(QStringLiteral("1001"))); // the same identifier twice
    t.table->reloadData();
    t.window.show();
    t.handlers.hitText1Selected(QStringLiteral("1002"));
    EXPECT_EQ(t.table->selectedRow(), 2);
    EXPECT_TRUE(t.planetDelete.isEnabled());
    t.handlers.hitText1Selected(QStringLiteral("1001"));
    EXPECT_EQ(t.table->selectedRow(), 3);
    EXPECT_EQ(t.table->selectionModel()->selectedRows().size(), 1);
    t.handlers.hitText1Selected(QStringLiteral("0"));
    EXPECT_EQ(t.table->selectedRow(), -1);
    EXPECT_FALSE(t.planetDelete.isEnabled());
    EXPECT_FALSE(t.deletePlanetButton1.isEnabled());
}

TEST(SceneCallbacks, PickScrollsTheRowIntoView)
{
    TableRig t(400);
    t.window.show();
    t.handlers.hitText1Selected(QStringLiteral("1390"));
    const QRect r = t.table->visualRect(t.table->model()->index(390, 0));
    EXPECT_TRUE(t.table->viewport()->rect().contains(r));
}
