/*
 * Holds the planet records and ties every change to signals: append and replace announce
 * afterwards, while removal and reset announce both before and after.
 */
#include "planets/model/PlanetList.h"

#include <algorithm>

namespace planets {

bool PlanetList::anyShown() const
{
    return std::any_of(m_records.cbegin(), m_records.cend(), [](const planetRecord &r) { return r.isShown(); });
}

void PlanetList::append(planetRecord record)
{
    m_records.append(std::move(record));
    emit rowAppended(int(m_records.size() - 1));
}

void PlanetList::replace(qsizetype row, planetRecord record)
{
    if (!contains(row))
        return;
    m_records[row] = std::move(record);
    emit rowReplaced(int(row));
}

void PlanetList::removeAt(qsizetype row)
{
    if (!contains(row))
        return;
    // Sent while the record is still in place, so a listener can read it with at(row).
    emit rowAboutToBeRemoved(int(row));
    m_records.removeAt(row);
    emit rowRemoved(int(row));
}

void PlanetList::clear()
{
    reset({});
}

void PlanetList::reset(PlanetRecords records)
{
    emit aboutToReset();
    m_records = std::move(records);
    emit listReset();
}

} // namespace planets
