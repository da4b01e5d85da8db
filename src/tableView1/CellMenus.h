#pragma once

#include "platform/image/Gradient.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QStandardItemModel>
#include <functional>

class PlanetCellHandlers;

// The item lists of the style and surface cells' pop-up buttons. Each menu
// builds its items once and every pop-up button of the table shows the same
// list, so a reload or a change of selection builds nothing.
class CellMenu : public QObject {
    Q_OBJECT
public:
    using HandlerLookup = std::function<PlanetCellHandlers *()>;
    explicit CellMenu(HandlerLookup handlers, QObject *parent = nullptr);

    QStandardItemModel *items() { return &m_items; }
    int count() const { return m_items.rowCount(); }
    // The image of an item (null for item 0 and for a missing image) and
    // its size in points.
    QImage itemImage(int index) const;
    QSizeF itemImageSize() const { return QSizeF(m_side, m_side); }
    // Sends the chosen item's index to the column's handler.
    virtual void performActionForItemAtIndex(int index) = 0;

    // The square-box fit in three sizes; nothing for an invalid image.
    static QImage imageResize32(const QImage &image);
    static QImage imageResize64(const QImage &image);
    static QImage imageResize128(const QImage &image);
    // Whether any screen has a backing scale above 1.
    static bool isRetina();
    // The largest backing scale of the screens, at least 1.
    static qreal largestScale();

    static const QString kSelectOne;

protected:
    void appendItem(const QString &title, const QImage &image);
    PlanetCellHandlers *handlers() const { return m_handlers ? m_handlers() : nullptr; }
    HandlerLookup m_handlers;
    QStandardItemModel m_items;
    double m_side = 64;
};

// "- Select one -" and the swatches of gradients 1 to 82.
class styleMetalMenu1_03 : public CellMenu {
    Q_OBJECT
public:
    explicit styleMetalMenu1_03(HandlerLookup handlers, QObject *parent = nullptr);
    static constexpr int kLastStyle = 82;
    // One gradient library serves all the swatches.
    void awakeFromNib();
    void performActionForItemAtIndex(int index) override;
    // The gradient painted across a new image of a point size at an angle.
    static QImage makeGradientImage(const image::Gradient *gradient, QSizeF size, double angle);
};

// "- Select one -" and the 48 surface images as thumbnails.
class surfaceMetalMenu1_04 : public CellMenu {
    Q_OBJECT
public:
    explicit surfaceMetalMenu1_04(HandlerLookup handlers, QObject *parent = nullptr);
    static constexpr int kLastSurface = 48;
    static QString surfaceName(int index); // "Surface%03ld"
    void awakeFromNib();
    void performActionForItemAtIndex(int index) override;
};
