#pragma once

#include "planets/model/PlanetList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace tableview {

class PlanetTableView;

// The rows of the planet table: one per record of the planet list, kept
// in step with the list's own announcements of each change.
class PlanetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PlanetTableModel(const planets::PlanetList &planets, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The record of a row, or null.
    const planets::planetRecord *record(int row) const;

private:
    const planets::PlanetList &m_planets;
    // The rows the views know of; it differs from the list's size only
    // while a change is being announced.
    int m_count = 0;
};

// Paints every cell from its record and makes the live controls of the
// selected row.
class PlanetCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PlanetCellDelegate(PlanetTableView *table);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // The controls behave as plain controls: no commit on focus loss, no
    // closing on Escape, Tab moves focus as in any form.
    bool eventFilter(QObject *, QEvent *) override { return false; }

private:
    QPixmap cellIcon(int column, int index) const;
    void drawCellText(QPainter &painter, const QStyleOptionViewItem &option, const QRect &rect,
                      const QString &text) const;
    PlanetTableView *m_table;
    mutable QHash<int, QPixmap> m_icons; // column * 1000 + item index
    mutable QHash<QString, QStaticText> m_texts;
};

} // namespace tableview
