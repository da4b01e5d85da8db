/*
 * Checks that a planet list signals each change with the right row and at the right moment, and
 * that its answer about shown records stays true through every kind of write. A recorder connected
 * to the list's signals turns them into text lines, which the tests compare with the expected
 * sequence or expect to be empty.
 */
#include "planets/model/PlanetList.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

planets::planetRecord planet(const QString &tsecs, const QString &state = QStringLiteral("1"))
{
    return planets::planetRecord::newPlanet(tsecs, QStringLiteral("P") + tsecs)
        .with(planets::planetRecord::State, state);
}

// Every announcement of a list, in order, as "signal row" lines; each line
// also says what the list held when it came.
struct Announcements {
    QStringList lines;
    explicit Announcements(planets::PlanetList &list)
    {
        using planets::PlanetList;
        // Each connection below copies this lambda, which still points at this recorder and the
        // list. No context object ends the connections early, so the recorder must stay in place
        // and alive while the list can signal.
        auto note = [this, &list](const char *what, int row) {
            lines << QStringLiteral("%1 %2 size %3").arg(QLatin1String(what)).arg(row).arg(list.size());
        };
        QObject::connect(&list, &PlanetList::rowAppended, [=](int row) { note("appended", row); });
        QObject::connect(&list, &PlanetList::rowReplaced, [=](int row) { note("replaced", row); });
        QObject::connect(&list, &PlanetList::rowAboutToBeRemoved, [=](int row) { note("removing", row); });
        QObject::connect(&list, &PlanetList::rowRemoved, [=](int row) { note("removed", row); });
        // A reset concerns no single row, so -1 stands in the row's place.
        QObject::connect(&list, &PlanetList::aboutToReset, [=] { note("resetting", -1); });
        QObject::connect(&list, &PlanetList::listReset, [=] { note("reset", -1); });
    }
};

} // namespace

TEST(PlanetList, EachWriterAnnouncesItsRowAndKeepsTheShownCount)
{
    planets::PlanetList list;
    Announcements seen(list);
    EXPECT_FALSE(list.anyShown());

    list.append(planet("1", "0"));
    EXPECT_FALSE(list.anyShown());
    list.append(planet("2"));
    list.append(planet("3"));
    EXPECT_TRUE(list.anyShown());

    // Shown records go from two to one here, to none with the removal, and back to one with the
    // next replace.
    list.replace(1, planet("2", "0"));
    EXPECT_TRUE(list.anyShown()); // "3" is still shown
    list.removeAt(2);
    EXPECT_FALSE(list.anyShown());
    list.replace(0, planet("1", "1"));
    EXPECT_TRUE(list.anyShown());
    EXPECT_EQ(list.at(0), planet("1", "1"));
    EXPECT_EQ(list.size(), 2);

    list.reset({planet("7", "0"), planet("8", "yes")});
    EXPECT_FALSE(list.anyShown()); // only "1" is shown
    EXPECT_EQ(list.records(), (planets::PlanetRecords{planet("7", "0"), planet("8", "yes")}));
    // Clearing announces itself as a reset: size 2 before, size 0 after.
    list.clear();
    EXPECT_TRUE(list.isEmpty());

    // The whole sequence is compared, so an extra, missing or misplaced signal fails too.
    EXPECT_EQ(seen.lines, (QStringList{
                              "appended 0 size 1",
                              "appended 1 size 2",
                              "appended 2 size 3",
                              "replaced 1 size 3",
                              "removing 2 size 3", // announced while the record is still there
                              "removed 2 size 2",
                              "replaced 0 size 2",
                              "resetting -1 size 2",
                              "reset -1 size 2",
                              "resetting -1 size 2",
                              "reset -1 size 0",
                          }));
}

TEST(PlanetList, RowsOutsideTheListChangeAndAnnounceNothing)
{
    planets::PlanetList list;
    list.append(planet("1"));
    Announcements seen(list);
    // Just below the list, just past its end, and far beyond: 1 << 40 cut to 32 bits would be 0, a
    // valid row.
    for (qsizetype row : {qsizetype(-1), qsizetype(1), qsizetype(1) << 40}) {
        // State "0" makes a stray write visible in anyShown() as well as in the records.
        list.replace(row, planet("9", "0"));
        list.removeAt(row);
    }
    EXPECT_TRUE(seen.lines.isEmpty());
    EXPECT_EQ(list.records(), planets::PlanetRecords{planet("1")});
    EXPECT_TRUE(list.anyShown());
}
