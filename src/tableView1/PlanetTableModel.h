#pragma once

#include "planets/PlanetRecord.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

class PlanetTableView;

// The rows of the planet table: a view of the planet list at its last
// count. Asking for a row at or beyond that count gives nothing.
class PlanetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PlanetTableModel(const PlanetList &planets, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The record of a row at the last count, or null.
    const planetRecord *record(int row) const;
    // Counts again and rebuilds the rows when the count changed; returns
    // whether it did.
    bool reload();

private:
    const PlanetList &m_planets;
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
