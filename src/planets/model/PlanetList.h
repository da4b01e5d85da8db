#pragma once

#include "planets/model/PlanetRecord.h"

#include <QObject>

namespace planets {

// planetArray: the planet records in table row order, with the only
// writers the list has. Each writer announces its change row by row, so
// the table model, the export readiness and anything else that mirrors the
// list follow it without comparing copies.
class PlanetList : public QObject {
    Q_OBJECT
public:
    explicit PlanetList(QObject *parent = nullptr) : QObject(parent) {}

    const PlanetRecords &records() const { return m_records; }
    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const planetRecord &at(qsizetype row) const { return m_records.at(row); }
    const planetRecord &operator[](qsizetype row) const { return m_records.at(row); }
    const planetRecord &first() const { return m_records.first(); }
    const planetRecord &last() const { return m_records.last(); }
    PlanetRecords::const_iterator begin() const { return m_records.cbegin(); }
    PlanetRecords::const_iterator end() const { return m_records.cend(); }
    bool contains(qsizetype row) const { return row >= 0 && row < m_records.size(); }
    // Whether some record's "state" is exactly "1".
    bool anyShown() const;

    // The writers. A row outside the list changes nothing and announces nothing.
    void append(planetRecord record);
    void replace(qsizetype row, planetRecord record);
    void removeAt(qsizetype row);
    void clear();
    void reset(PlanetRecords records);

signals:
    void rowAppended(int row);
    void rowReplaced(int row);
    // Before and after the record at `row` leaves the list.
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // Before and after the whole list is replaced (emptied, or loaded anew).
    void aboutToReset();
    void listReset();

private:
    PlanetRecords m_records;
};

} // namespace planets
