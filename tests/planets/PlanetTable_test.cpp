/*
 * Drives the planet table through real Qt events and checks three things: what its cells show,
 * which row holds live controls, and what those controls send. TableRig supplies the planet list,
 * the table, its window and the buttons that depend on the selection and the row count. MockedRow
 * adds a strict mock of the handlers, so a test can also prove that nothing was sent. Most of the
 * checks rest on one rule: cells are painted from the model, and real widgets exist only in the
 * selected row. Tests that depend on keyboard focus first wait for the window to become active,
 * because Qt gives focus only there.
 */
#include "planets/TableRig.h"

#include "tableView1/PlanetTableModel.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using rig::TableRig;
using Col = tableview::PlanetTableModel;

namespace {

// The first nine handlers receive a value and no row. colorChangeAt also carries the row, and it
// is the one the colour tests expect. Under a strict mock, a call to colorChange1_09 would
// therefore fail them.
class MockHandlers : public tableview::PlanetCellHandlers {
public:
    MOCK_METHOD(void, textChange1_01, (const QString &), (override));
    MOCK_METHOD(void, stateChange1_02, (int), (override));
    MOCK_METHOD(void, styleChange1_03, (int), (override));
    MOCK_METHOD(void, surfaceChange1_04, (int), (override));
    MOCK_METHOD(void, textChange1_05, (const QString &), (override));
    MOCK_METHOD(void, textChange1_06, (const QString &), (override));
    MOCK_METHOD(void, textChange1_07, (const QString &), (override));
    MOCK_METHOD(void, textChange1_08, (const QString &), (override));
    MOCK_METHOD(void, colorChange1_09, (const QColor &), (override));
    MOCK_METHOD(void, colorChangeAt, (int, const QColor &), (override));
};

// One planet, its row selected, its controls sending to a strict mock.
struct MockedRow : TableRig {
    // Strict means that a call without an expectation fails the test, so a test that sets none
    // proves that its actions send nothing.
    testing::StrictMock<MockHandlers> mock;
    // The handlers are in place before row 0 is selected, since selecting is what brings the
    // controls. The count must be at least 1, or there is no row 0 to select.
    explicit MockedRow(int count = 1) : TableRig(count)
    {
        table->setHandlers(&mock);
        window.show();
        table->selectRowIndexes(0);
    }
};

// Runs the widget's paint code into an image without needing a screen. A new QImage has undefined
// pixels, so it is filled before anything is drawn on it.
QImage render(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img);
    return img;
}

} // namespace

// Two separate conditions are followed through four lists. The show-all button needs at least one
// planet, while export needs at least one that is shown. The lists are: empty, one hidden, one
// hidden plus one shown, and empty again.
TEST(PlanetTable, RowCountDrivesTheShowAllButtonAndExport)
{
    TableRig t;
    EXPECT_EQ(t.table->rowCount(), 0);
    EXPECT_FALSE(t.allButton1.isEnabled());
    EXPECT_FALSE(t.exportButton1.isEnabled());
    EXPECT_FALSE(t.fileExport.isEnabled());

    // The second argument is the state, and "0" makes the planet hidden. The planet added further
    // down leaves it out and counts as shown, which is what turns export on.
    t.planets.append(rig::planet(QStringLiteral("10"), QStringLiteral("0")));
    t.table->reloadData();
    EXPECT_EQ(t.table->rowCount(), 1);
    EXPECT_TRUE(t.allButton1.isEnabled());
    EXPECT_FALSE(t.exportButton1.isEnabled()); // the only planet is hidden

    t.planets.append(rig::planet(QStringLiteral("11")));
    t.table->reloadData();
    EXPECT_TRUE(t.exportButton1.isEnabled());
    EXPECT_TRUE(t.fileExport.isEnabled());

    t.planets.clear();
    t.table->reloadData();
    EXPECT_EQ(t.table->rowCount(), 0);
    EXPECT_FALSE(t.allButton1.isEnabled());
    EXPECT_FALSE(t.exportButton1.isEnabled());
}

// Ties the identifier, the tag and the column number together. The ids are listed in the order of
// the column constants, so moving a column means moving its entry here too.
TEST(PlanetTable, ColumnsHaveTheirIdentifiersAndTags)
{
    const QStringList ids{"nameColumn", "stateColumn", "styleColumn",  "surfaceColumn", "xColumn",
                          "yColumn",    "zColumn",     "radiusColumn", "colorColumn"};
    for (int c = 0; c < Col::ColumnCount; ++c) {
        EXPECT_EQ(Col::columns()[c].identifier, ids[c]);
        // Tags start at 101: the name column (0) has 101 and the colour column (8) has 109. The
        // live controls carry the same numbers in their "tag" property.
        EXPECT_EQ(Col::columns()[c].tag, 101 + c);
        EXPECT_EQ(Col::columnForIdentifier(ids[c]), c);
    }
    EXPECT_EQ(Col::columnForIdentifier(QStringLiteral("tsecsColumn")), -1);
}

// Records hold text, and this test fixes how each cell reads it. The planets are appended in case
// order, so row r shows cases[r].
TEST(PlanetTable, CellsShowTheRecords)
{
    TableRig t;
    struct Case {
        QString state, style, surface;
        Qt::CheckState box;
        int styleItem, surfaceItem;
    };
    // Only the exact text "1" ticks the box: "01" and "yes" do not. Menu indexes take the leading
    // number, so "5x" gives 5 and "abc" gives 0. A number outside the menu, such as -3 or 90, is
    // kept as it is and not clamped.
    const std::vector<Case> cases{
        {"1", "0", "0", Qt::Checked, 0, 0},
        {"0", "82", "48", Qt::Unchecked, 82, 48},
        {"yes", "5x", "abc", Qt::Unchecked, 5, 0},
        {"01", "-3", "90", Qt::Unchecked, -3, 90},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        t.planets.append(rig::planet(QString::number(i + 1), cases[i].state)
                             .with(planets::planetRecord::StyleIndex, cases[i].style)
                             .with(planets::planetRecord::SurfaceIndex, cases[i].surface)
                             .with(planets::planetRecord::XValue, QStringLiteral("+.5")));
    t.table->reloadData();
    QAbstractItemModel *m = t.table->model();
    for (int r = 0; r < int(cases.size()); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(m->index(r, Col::NameColumn).data().toString(), t.planets[r].name());
        EXPECT_EQ(m->index(r, Col::StateColumn).data(Qt::CheckStateRole).toInt(), cases[r].box);
        EXPECT_EQ(m->index(r, Col::StyleColumn).data().toInt(), cases[r].styleItem);
        EXPECT_EQ(m->index(r, Col::SurfaceColumn).data().toInt(), cases[r].surfaceItem);
        // Coordinates are shown as stored, so "+.5" is not rewritten as 0.5. The radius 24 and the
        // blue below are what rig::planet fills in, since no case sets them.
        EXPECT_EQ(m->index(r, Col::XColumn).data().toString(), QStringLiteral("+.5"));
        EXPECT_EQ(m->index(r, Col::RadiusColumn).data().toString(), QStringLiteral("24"));
        EXPECT_EQ(m->index(r, Col::ColorColumn).data().value<QColor>(), QColor(Qt::blue));
    }
    // Out-of-menu indexes show their number, selected or not.
    t.window.show();
    t.table->selectRowIndexes(3);
    auto *style = t.control<tableview::CellPopupButton>(3, Col::StyleColumn);
    auto *surface = t.control<tableview::CellPopupButton>(3, Col::SurfaceColumn);
    ASSERT_TRUE(style && surface);
    // Neither -3 nor 90 is an item, as the styles end at 82 and the surfaces at 48. The button
    // therefore has no current item, and the number appears as its placeholder text.
    EXPECT_EQ(style->currentIndex(), -1);
    EXPECT_EQ(style->placeholderText(), QStringLiteral("-3"));
    EXPECT_EQ(surface->placeholderText(), QStringLiteral("90"));
    // Painting the whole window runs the drawing of the plain cells and of the live controls
    // together, with the out-of-menu numbers among them.
    EXPECT_FALSE(render(&t.window).isNull());
}

TEST(PlanetTable, OnlyTheSelectedRowHasLiveControls)
{
    TableRig t(3);
    t.window.show();
    // With nothing selected no cell has a widget, so controlAt gives null for each of the 27
    // cells.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < Col::ColumnCount; ++c)
            EXPECT_EQ(t.table->controlAt(r, c), nullptr);
    EXPECT_FALSE(t.planetDelete.isEnabled());
    EXPECT_FALSE(t.deletePlanetButton1.isEnabled());

    // A click in a row selects it and brings its nine controls.
    const QRect cell = t.table->visualRect(t.table->model()->index(1, Col::XColumn));
    // An item view receives its mouse events on the viewport, and visualRect is in viewport
    // coordinates, so the click is sent there and not to the table.
    QTest::mouseClick(t.table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(t.table->selectedRow(), 1);
    EXPECT_TRUE(t.planetDelete.isEnabled());
    EXPECT_TRUE(t.deletePlanetButton1.isEnabled());
    // Expected classes in column order. className() includes the namespace, which is why the
    // comparison puts "tableview::" in front.
    const QStringList classes{"textField1_01",
                              "checkButton1_02",
                              "styleMetalPopupButton1_03",
                              "surfaceMetalPopupButton1_04",
                              "textField1_05",
                              "textField1_06",
                              "textField1_07",
                              "textField1_08",
                              "colorWell1_09"};
    for (int c = 0; c < Col::ColumnCount; ++c) {
        QWidget *w = t.table->controlAt(1, c);
        ASSERT_NE(w, nullptr) << c;
        EXPECT_EQ(QString::fromLatin1(w->metaObject()->className()), "tableview::" + classes[c]);
        EXPECT_EQ(w->property("tag").toInt(), 101 + c);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(t.control<QLineEdit>(1, Col::NameColumn)->text(), QStringLiteral("P1001"));
    EXPECT_TRUE(t.control<tableview::checkButton1_02>(1, Col::StateColumn)->isChecked());
    EXPECT_EQ(t.control<QComboBox>(1, Col::StyleColumn)->currentIndex(), 0);
    EXPECT_EQ(t.control<QComboBox>(1, Col::StyleColumn)->currentText(), QStringLiteral("- Select one -"));
    EXPECT_EQ(t.control<tableview::colorWell1_09>(1, Col::ColorColumn)->color(), QColor(Qt::blue));

    // Another row takes the controls; the old row has none left.
    t.table->selectRowIndexes(2);
    // A widget released with deleteLater stays a child of its parent until this event is handled.
    // Without the flush, fields of the old row could still be found by the findChildren count
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(t.table->controlAt(1, Col::NameColumn), nullptr);
    EXPECT_NE(t.table->controlAt(2, Col::NameColumn), nullptr);
    // Five text fields belong to one row: name, x, y, z and radius. Ten would mean that the
    // previous row's fields were still there.
    EXPECT_EQ(t.table->viewport()->findChildren<QLineEdit *>().size(), 5);

    t.table->deselectAll();
    EXPECT_EQ(t.table->controlAt(2, Col::NameColumn), nullptr);
    EXPECT_FALSE(t.planetDelete.isEnabled());
    EXPECT_FALSE(t.deletePlanetButton1.isEnabled());
}

// The rule for reloadData: controls are refilled from the records, text that was never sent is
// lost, and the selection stays as long as its row still exists.
TEST(PlanetTable, ReloadRefillsTheControlsAndKeepsTheSelection)
{
    TableRig t(3);
    t.window.show();
    t.table->selectRowIndexes(1);
    QLineEdit *x = t.control<QLineEdit>(1, Col::XColumn);
    ASSERT_TRUE(x);
    // Set by code and never sent, so the record knows nothing of it. The reload must replace it
    // with the record's new value, 7.
    x->setText(QStringLiteral("typed, not sent"));
    t.planets.replace(1, t.planets[1].with(planets::planetRecord::XValue, QStringLiteral("7")));
    t.table->reloadData();
    EXPECT_EQ(t.control<QLineEdit>(1, Col::XColumn), x); // same count: same controls, refilled
    EXPECT_EQ(x->text(), QStringLiteral("7"));

    // A new planet keeps the selected row selected, with its controls.
    t.planets.append(rig::planet(QStringLiteral("2000")));
    t.table->reloadData();
    EXPECT_EQ(t.table->selectedRow(), 1);
    // The control is looked up again here instead of going through x, because the pointer is only
    // checked to survive a reload that leaves the row count unchanged.
    ASSERT_TRUE(t.control<QLineEdit>(1, Col::XColumn));
    EXPECT_EQ(t.control<QLineEdit>(1, Col::XColumn)->text(), QStringLiteral("7"));

    // Removing the selected last row clears the selection and its controls.
    t.table->selectRowIndexes(3);
    // Four planets are in the list by now, so row 3 is the last one and no planet moves up into
    // its place. The selection has nowhere to go and becomes -1.
    t.planets.removeAt(t.planets.size() - 1);
    t.table->reloadData();
    EXPECT_EQ(t.table->selectedRow(), -1);
    EXPECT_FALSE(t.deletePlanetButton1.isEnabled());
}

// No reloadData is called here: the table has to follow each change of the list by itself. Append,
// remove and replace keep the selection on its row number, and reset drops it.
TEST(PlanetTable, RowsFollowTheListsChanges)
{
    TableRig t(4);
    t.window.show();
    QAbstractItemModel *m = t.table->model();

    // A removed selected row hands the selection and the controls to the
    // planet that takes its place.
    t.table->selectRowIndexes(1);
    // The list is P1000 to P1003. Taking out index 1 moves P1002 up to row 1, so the selected
    // number stays the same while the planet behind it changes, and the name field must be
    // refilled.
    t.planets.removeAt(1);
    EXPECT_EQ(t.table->rowCount(), 3);
    EXPECT_EQ(m->index(1, Col::NameColumn).data().toString(), QStringLiteral("P1002"));
    EXPECT_EQ(t.table->selectedRow(), 1);
    ASSERT_TRUE(t.control<QLineEdit>(1, Col::NameColumn));
    EXPECT_EQ(t.control<QLineEdit>(1, Col::NameColumn)->text(), QStringLiteral("P1002"));

    // A planet added at the end leaves the selection where it is.
    t.planets.append(rig::planet(QStringLiteral("5000")));
    EXPECT_EQ(t.table->rowCount(), 4);
    EXPECT_EQ(m->index(3, Col::NameColumn).data().toString(), QStringLiteral("P5000"));
    EXPECT_EQ(t.table->selectedRow(), 1);

    // A replaced record shows at once, in its cells and its live controls.
    t.planets.replace(1, t.planets[1].with(planets::planetRecord::Name, QStringLiteral("Renamed")));
    EXPECT_EQ(m->index(1, Col::NameColumn).data().toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(t.control<QLineEdit>(1, Col::NameColumn)->text(), QStringLiteral("Renamed"));

    // A list loaded anew leaves nothing selected, and deletion off.
    t.planets.reset({rig::planet(QStringLiteral("1")), rig::planet(QStringLiteral("2"))});
    EXPECT_EQ(t.table->rowCount(), 2);
    EXPECT_EQ(t.table->selectedRow(), -1);
    EXPECT_EQ(t.table->controlAt(1, Col::NameColumn), nullptr);
    EXPECT_FALSE(t.deletePlanetButton1.isEnabled());
    EXPECT_FALSE(t.planetDelete.isEnabled());
}

// A text cell sends its text only on Return or Enter. The strict mock guards the other half of the
// rule: no typed letter, cursor key, Escape, Tab or change of focus may send.
TEST(PlanetTable, TextCellsSendOnReturnOnly)
{
    MockedRow t(2);
    auto &mock = t.mock;

    QLineEdit *name = t.control<QLineEdit>(0, Col::NameColumn);
    ASSERT_TRUE(name);
    name->setFocus();
    name->selectAll();
    // selectAll came first, so the typed name replaces the old one. Backspace then takes off the
    // last letter, which leaves "Vulca" as the text that Return sends later.
    QTest::keyClicks(name, QStringLiteral("Vulcan"));
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Left);
    QTest::keyClick(name, Qt::Key_Right);
    QTest::keyClick(name, Qt::Key_Escape);
    QTest::keyClick(name, Qt::Key_Tab); // moves on, sends nothing
    EXPECT_EQ(name->text(), QStringLiteral("Vulca"));
    testing::Mock::VerifyAndClearExpectations(&mock);

    EXPECT_CALL(mock, textChange1_01(QString("Vulca"))).Times(1);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_CALL(mock, textChange1_05(QString("1"))).Times(1);
    EXPECT_CALL(mock, textChange1_06(QString("2"))).Times(1);
    EXPECT_CALL(mock, textChange1_07(QString("3"))).Times(1);
    EXPECT_CALL(mock, textChange1_08(QString("4"))).Times(1);
    // The columns are in the order of handlers 05 to 08, and field i gets the text i + 1. A field
    // wired to the wrong handler would arrive there with the wrong number.
    const int cols[] = {Col::XColumn, Col::YColumn, Col::ZColumn, Col::RadiusColumn};
    for (int i = 0; i < 4; ++i) {
        QLineEdit *f = t.control<QLineEdit>(0, cols[i]);
        ASSERT_TRUE(f);
        f->setText(QString::number(i + 1));
        QTest::keyClick(f, Qt::Key_Enter); // the keypad's Enter is Return too
    }
    // Tab goes through the row's controls from left to right.
    QWidget *w = t.table->controlAt(0, Col::NameColumn);
    for (int c = 1; c < Col::ColumnCount; ++c) {
        // The focus chain can also hold widgets that Tab skips, such as inner parts of a control.
        // The inner loop passes over those until it reaches one that accepts Tab.
        w = w->nextInFocusChain();
        while (w && !(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        EXPECT_EQ(w, t.table->controlAt(0, c)) << c;
    }
    // Losing focus sends nothing.
    t.control<QLineEdit>(0, Col::XColumn)->setFocus();
    // textChange1_05 has already had its one expected call, so another one from the x field as it
    // loses the focus would fail the test.
    t.control<QLineEdit>(0, Col::YColumn)->setFocus();
}

// Tab out of a text cell sends nothing and the cell shows its planet's
// value again; the keys typed next stay with the control Tab moved to, even
// letters it has no use for (the check box, the colour well): the table
// does not hand them to another cell.
TEST(PlanetTable, LeavingATextCellWithTabShowsItsRecordAndTheKeysStayWhereTabWent)
{
    MockedRow t; // strict: anything sent fails
    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    // The three cells cover different neighbours: Tab goes from the name to the check box, from x
    // to another text field, and from the radius to the colour well. Each case needs a column to
    // its right, so the last column cannot be added here.
    const struct {
        int column;
        const char *typed;
        QString shown;
    } cases[] = {
        {Col::NameColumn, "Vulcan", t.planets[0].name()},
        {Col::XColumn, "7", t.planets[0].xvalue()},
        {Col::RadiusColumn, "5", t.planets[0].radius()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        auto *field = t.control<QLineEdit>(0, c.column);
        ASSERT_TRUE(field);
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        ASSERT_EQ(field->text(), QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Tab);
        QWidget *next = t.table->controlAt(0, c.column + 1);
        ASSERT_EQ(QApplication::focusWidget(), next);
        EXPECT_EQ(field->text(), c.shown);
        // Qt passes a key that a widget ignores on to its parent, which here leads up to the
        // table. An item view may answer letters by searching its rows or starting an edit, and
        // that would move the focus or change a cell.
        QTest::keyClicks(next, QStringLiteral("ab"));
        EXPECT_EQ(QApplication::focusWidget(), next);
        EXPECT_EQ(field->text(), c.shown);
        for (int col = 0; col < Col::ColumnCount; ++col) {
            // The control that now has the focus is left out, because after x it is the y field
            // and rightly holds the typed "ab". Columns without a text field give null and are
            // skipped.
            if (auto *other = t.control<QLineEdit>(0, col); other && other != next) {
                EXPECT_EQ(other->text(), t.table->model()->index(0, col).data().toString()) << col;
            }
        }
    }
}

// A window that comes up over the table (a popover, a dialog) leaves the
// typed text in the cell: Return sends it once the user is back.
TEST(PlanetTable, AnotherWindowTakingTheKeyboardKeepsTheTypedText)
{
    MockedRow t;
    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    auto *radius = t.control<QLineEdit>(0, Col::RadiusColumn);
    ASSERT_TRUE(radius);
    radius->setFocus(Qt::MouseFocusReason);
    radius->selectAll();
    QTest::keyClicks(radius, QStringLiteral("5"));
    // Activating a second window takes the focus from the field as Tab does, but for another
    // reason. Only leaving the cell inside its own window may bring back the record's value.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(radius->text(), QStringLiteral("5"));
    other.close();
    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    // Qt gives the focus back to the widget that had it when the window becomes active again. The
    // expectation is set only after this, so a send during the switch would have failed.
    ASSERT_EQ(QApplication::focusWidget(), radius);
    EXPECT_CALL(t.mock, textChange1_08(QString("5"))).Times(1);
    QTest::keyClick(radius, Qt::Key_Return);
}

// The planet starts as shown, so the first click switches it off and sends 0, and the second sends
// 1. The sequence makes the order count as well as the values.
TEST(PlanetTable, CheckBoxSendsItsNewState)
{
    MockedRow t;
    auto &mock = t.mock;
    auto *box = t.control<tableview::checkButton1_02>(0, Col::StateColumn);
    ASSERT_TRUE(box);
    testing::InSequence seq;
    EXPECT_CALL(mock, stateChange1_02(0));
    EXPECT_CALL(mock, stateChange1_02(1));
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
}

// Each flag controls one square: enabled the outer, highlighted the middle, on the inner. The
// drawing function is static and is called directly, so neither a table nor a live control is
// needed.
TEST(PlanetTable, CheckBoxDrawsThreeSquares)
{
    struct Case {
        bool enabled, highlighted, on;
        QRgb outer, middle, inner;
    };
    const QRgb white = qRgb(255, 255, 255), dark = qRgb(85, 85, 85), grey6 = qRgb(153, 153, 153),
               grey3 = qRgb(77, 77, 77), green = qRgb(0, 200, 0);
    const std::vector<Case> cases{
        {true, false, false, white, grey6, grey6}, {true, false, true, white, grey6, green},
        {true, true, true, white, grey3, green},   {false, false, false, dark, grey6, grey6},
        {false, false, true, dark, grey6, green},
    };
    for (const Case &c : cases) {
        // No case uses magenta, so a pixel that is still magenta was not drawn on.
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        QPainter p(&img);
        tableview::checkButtonStyle1_02::drawImage(p, QRectF(0, 0, 20, 20), c.enabled, c.highlighted, c.on);
        p.end();
        EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 255)); // the box image itself is not drawn
        // The probes go inwards along the diagonal: (1, 1) lies outside, (2, 2) in the outer
        // square, (4, 4) in the middle one and (10, 10) in the inner. The last probe, (5, 10), is
        // still middle, so the inner square must start to the right of x = 5.
        EXPECT_EQ(img.pixel(2, 2), c.outer);
        EXPECT_EQ(img.pixel(4, 4), c.middle);
        EXPECT_EQ(img.pixel(10, 10), c.inner);
        EXPECT_EQ(img.pixel(5, 10), c.middle);
    }
}

// Item 0 is the "- Select one -" line, so the 82 styles give 83 items and the 48 surfaces give 49.
// The index sent is the item's position, with nothing subtracted for that line.
TEST(PlanetTable, PopupsSendTheChosenIndex)
{
    MockedRow t;
    auto &mock = t.mock;
    auto *style = t.control<QComboBox>(0, Col::StyleColumn);
    auto *surface = t.control<QComboBox>(0, Col::SurfaceColumn);
    ASSERT_TRUE(style && surface);
    EXPECT_EQ(style->count(), 83);
    EXPECT_EQ(surface->count(), 49);
    testing::InSequence seq;
    EXPECT_CALL(mock, styleChange1_03(82));
    EXPECT_CALL(mock, styleChange1_03(0));
    EXPECT_CALL(mock, surfaceChange1_04(48));
    EXPECT_CALL(mock, surfaceChange1_04(0));
    // End and Home work on the closed box and count as choices by the user. Both menus start at 0,
    // so End has to come first for Home to be a change.
    QTest::keyClick(style, Qt::Key_End);
    QTest::keyClick(style, Qt::Key_Home);
    QTest::keyClick(surface, Qt::Key_End);
    QTest::keyClick(surface, Qt::Key_Home);
}

// Changes are sent while the dialog is still open, one call for each colour and not just the last.
// Each call names row 0, the row the well belongs to.
TEST(PlanetTable, ColourWellSendsEveryChange)
{
    MockedRow t;
    auto &mock = t.mock;
    auto *well = t.control<tableview::colorWell1_09>(0, Col::ColorColumn);
    ASSERT_TRUE(well);
    QTest::mouseClick(well, Qt::LeftButton);
    ASSERT_TRUE(well->colorPanel());
    EXPECT_TRUE(well->colorPanel()->isVisible());
    testing::InSequence seq;
    EXPECT_CALL(mock, colorChangeAt(0, QColor(Qt::red)));
    EXPECT_CALL(mock, colorChangeAt(0, QColor(10, 20, 30)));
    well->colorPanel()->setCurrentColor(Qt::red);
    well->colorPanel()->setCurrentColor(QColor(10, 20, 30));
    EXPECT_EQ(well->color(), QColor(10, 20, 30));
}

TEST(PlanetTable, ColourDialogHasCancelThatRestores)
{
    MockedRow t;
    auto &mock = t.mock;
    auto *well = t.control<tableview::colorWell1_09>(0, Col::ColorColumn);
    ASSERT_TRUE(well);
    // Taken before the dialog opens, since the well follows each colour tried in it and could not
    // tell the first one afterwards.
    const QColor start = well->color();
    QTest::mouseClick(well, Qt::LeftButton);
    QColorDialog *panel = well->colorPanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->testOption(QColorDialog::NoButtons));
    testing::InSequence seq;
    EXPECT_CALL(mock, colorChangeAt(0, QColor(Qt::red)));
    EXPECT_CALL(mock, colorChangeAt(0, start)); // Cancel sends the first colour once more
    panel->setCurrentColor(Qt::red);
    panel->reject();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(well->color(), start);
    // After a cancel the well no longer gives out a dialog, so code that keeps the pointer from
    // colorPanel() must not count on it once the dialog has closed.
    EXPECT_FALSE(well->colorPanel());
}

// An unselected row is only painted, so one click has three jobs: select the row, bring its
// controls, and act on the control that now stands under the pointer. Without the last, each
// control would need two clicks.
TEST(PlanetTable, OneClickOnAPaintedRowActsOnItsControl)
{
    MockedRow t(3);
    auto &mock = t.mock;
    QWidget *viewport = t.table->viewport();
    // Works out the position at each call, so it stays right if an earlier step has moved the
    // rows.
    auto cellCentre = [&](int row, int column) {
        return t.table->visualRect(t.table->model()->index(row, column)).center();
    };

    // The Shown box of an unselected row: selected and switched off at once.
    EXPECT_CALL(mock, stateChange1_02(0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(1, Col::StateColumn));
    EXPECT_EQ(t.table->selectedRow(), 1);
    testing::Mock::VerifyAndClearExpectations(&mock);

    // The colour well opens its dialog for the row it was clicked in.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(2, Col::ColorColumn));
    EXPECT_EQ(t.table->selectedRow(), 2);
    auto *well = t.control<tableview::colorWell1_09>(2, Col::ColorColumn);
    ASSERT_TRUE(well);
    ASSERT_TRUE(well->colorPanel());
    // Hiding puts the dialog away without accepting or cancelling. No colour is expected here, so
    // the strict mock would report one being sent.
    well->colorPanel()->hide();

    // A style menu opens its list at the first press.
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(0, Col::StyleColumn));
    EXPECT_EQ(t.table->selectedRow(), 0);
    auto *style = t.control<QComboBox>(0, Col::StyleColumn);
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->view()->isVisible());
    style->hidePopup();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(0, Col::StyleColumn));
}

TEST(PlanetTable, SelectingByCodeLeavesTheKeyboardWhereItWas)
{
    TableRig t(3);
    QLineEdit outside(&t.window);
    t.window.layout()->addWidget(&outside);
    t.window.show();
    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    outside.setFocus();
    ASSERT_TRUE(outside.hasFocus());
    t.table->selectRowIndexes(1);
    EXPECT_EQ(t.table->selectedRow(), 1);
    EXPECT_TRUE(outside.hasFocus());
    // The keys go to whichever widget has the focus. Had selecting the row moved it to the name
    // field, "zz" would turn up there and the next check would fail.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
    EXPECT_EQ(t.control<QLineEdit>(1, Col::NameColumn)->text(), t.planets[1].name());

    // With the focus in the row that goes, the table itself keeps it.
    t.control<QLineEdit>(1, Col::NameColumn)->setFocus();
    // The focused field goes away with its row. The table must take the focus itself, or the
    // keyboard would end up wherever Qt moves it next.
    t.table->selectRowIndexes(2);
    EXPECT_EQ(QApplication::focusWidget(), t.table);
}

// A click on the half-shown last row selects that row where it stands: the
// table does not scroll, so a second click lands on the same row. The
// program (and with it the keyboard) may still scroll a row into view.
TEST(PlanetTable, AClickSelectsTheRowUnderThePointerWithoutScrolling)
{
    for (const int column : {int(Col::NameColumn), int(Col::StateColumn), int(Col::XColumn)}) {
        SCOPED_TRACE(column);
        TableRig t(8);
        // Too low for eight rows, so one of them is cut off by the lower edge of the viewport.
        t.window.resize(1100, 150);
        t.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
        QWidget *viewport = t.table->viewport();
        // The last row that shows at all, only partly.
        int half = -1;
        for (int r = 0; r < t.table->rowCount(); ++r) {
            const QRect cell = t.table->visualRect(t.table->model()->index(r, column));
            // The row's top is visible and its bottom is not. In a viewport 100 high the visible
            // lines are 0 to 99: a cell from 90 to 113 counts, and one that ends at 99 is fully
            // shown and does not.
            if (cell.top() < viewport->height() && cell.bottom() >= viewport->height())
                half = r;
        }
        ASSERT_GE(half, 1) << "the table must show a row only partly";
        const QRect cell = t.table->visualRect(t.table->model()->index(half, column));
        // Halfway between the row's top and the viewport's lower edge, so inside the visible part:
        // a top of 90 and a height of 100 give y = 95.
        const QPoint at(cell.left() + 6, (cell.top() + viewport->height()) / 2);
        const int scroll = t.table->verticalScrollBar()->value();

        // The view would scroll the pressed row into sight once a double
        // click can no longer come: look past that moment.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        const int later = QApplication::doubleClickInterval() + 400;
        // qWaitFor returns false when the time runs out, so false is the good result: the scroll
        // bar stayed put for the whole wait. The check takes its full time, twice for each column.
        EXPECT_FALSE(QTest::qWaitFor([&] { return t.table->verticalScrollBar()->value() != scroll; }, later));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_EQ(t.table->selectedRow(), half);
        EXPECT_EQ(t.table->verticalScrollBar()->value(), scroll);
        EXPECT_EQ(t.table->indexAt(at).row(), half) << "the row stays under the pointer";
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        EXPECT_FALSE(QTest::qWaitFor([&] { return t.table->verticalScrollBar()->value() != scroll; }, later));
        EXPECT_EQ(t.table->selectedRow(), half);

        // The keyboard still scrolls to the row it moves to.
        QTest::keyClick(t.table, Qt::Key_Down);
        // Needs a row below the half-shown one. That row is out of sight, so showing it must raise
        // the scroll value.
        EXPECT_EQ(t.table->selectedRow(), half + 1);
        EXPECT_GT(t.table->verticalScrollBar()->value(), scroll) << "the row the keyboard chose is shown";
    }
}

TEST(CellMenus, ItemsTitlesAndImages)
{
    TableRig t;
    tableview::styleMetalMenu1_03 &style = t.table->styleMenu();
    tableview::surfaceMetalMenu1_04 &surface = t.table->surfaceMenu();
    ASSERT_EQ(style.count(), 83);
    ASSERT_EQ(surface.count(), 49);
    for (tableview::CellMenu *menu :
         {static_cast<tableview::CellMenu *>(&style), static_cast<tableview::CellMenu *>(&surface)}) {
        EXPECT_EQ(menu->items()->item(0)->text(), QStringLiteral("- Select one -"));
        EXPECT_TRUE(menu->itemImage(0).isNull());
        for (int i = 1; i < menu->count(); ++i)
            EXPECT_EQ(menu->items()->item(i)->text(), QString::number(i));
    }
    // One screen of scale 1 here: 64-point swatches and thumbnails.
    ASSERT_FALSE(tableview::CellMenu::isRetina());
    EXPECT_EQ(style.itemImage(1).size(), QSize(64, 64));
    EXPECT_EQ(style.itemImage(82).size(), QSize(64, 64));
    for (int i = 1; i <= 48; ++i)
        EXPECT_EQ(surface.itemImage(i).size(), QSize(64, 32)) << i;
    // The menus are the table's own, built once.
    EXPECT_EQ(&t.table->styleMenu(), &style);
}
