/*
 * Bridges the planet list to a Qt table view. The model turns the list's signals into Qt's begin
 * and end calls and answers queries from the records, using one static table that ties each column
 * to its record key. The delegate paints a cell straight from the record, unless the view has a
 * live control there. For the selected row the view asks the delegate to create, fill and place
 * those controls. Both halves go through record(), whose null result means there is nothing to
 * show.
 */
#include "tableView1/PlanetTableModel.h"

#include "platform/text/NumberText.h"
#include "tableView1/CellControls.h"
#include "tableView1/PlanetTableView.h"

#include <QApplication>
#include <QPainter>
#include <QStaticText>

namespace tableview {

using Col = PlanetTableModel;

const std::array<PlanetTableModel::ColumnInfo, PlanetTableModel::ColumnCount> &PlanetTableModel::columns()
{
    // The position of an entry is its column number: data(), sizeHint() and createEditor() index
    // this table with index.column(), while the switches use the column constants. Reordering one
    // without the other would pair a column with the wrong key or control.
    static const std::array<ColumnInfo, ColumnCount> table{{
        {QStringLiteral("nameColumn"), 101, planets::planetRecord::Name, QStringLiteral("Name"), 170},
        {QStringLiteral("stateColumn"), 102, planets::planetRecord::State, QStringLiteral("Shown"), 58},
        {QStringLiteral("styleColumn"), 103, planets::planetRecord::StyleIndex, QStringLiteral("Style"), 120},
        {QStringLiteral("surfaceColumn"), 104, planets::planetRecord::SurfaceIndex, QStringLiteral("Surface"), 140},
        {QStringLiteral("xColumn"), 105, planets::planetRecord::XValue, QStringLiteral("X"), 100},
        {QStringLiteral("yColumn"), 106, planets::planetRecord::YValue, QStringLiteral("Y"), 100},
        {QStringLiteral("zColumn"), 107, planets::planetRecord::ZValue, QStringLiteral("Z"), 100},
        {QStringLiteral("radiusColumn"), 108, planets::planetRecord::Radius, QStringLiteral("Radius"), 90},
        {QStringLiteral("colorColumn"), 109, planets::planetRecord::Color, QStringLiteral("Colour"), 70},
    }};
    return table;
}

// An unknown identifier gives -1, which must be checked before it is used as an index into
// columns().
int PlanetTableModel::columnForIdentifier(const QString &identifier)
{
    for (int c = 0; c < ColumnCount; ++c)
        if (columns()[c].identifier == identifier)
            return c;
    return -1;
}

PlanetTableModel::PlanetTableModel(const planets::PlanetList &planets, QObject *parent)
    : QAbstractTableModel(parent), m_planets(planets), m_count(int(planets.size()))
{
    using planets::PlanetList;
    // The row is announced before m_count grows, so views still read the old count inside
    // beginInsertRows() and the new one by endInsertRows(), as Qt requires.
    connect(&planets, &PlanetList::rowAppended, this, [this](int row) {
        beginInsertRows({}, row, row);
        m_count = int(m_planets.size());
        endInsertRows();
    });
    // The range covers the full width of a single row, which lets the view's dataChanged() take
    // its one-row path and refresh that row alone.
    connect(&planets, &PlanetList::rowReplaced, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, Col::ColumnCount - 1)); });
    // Removal needs two signals: views must hear of it while the old count still stands, and
    // m_count drops once the list has let the record go. Each begin call must be matched by the
    // end call below.
    connect(&planets, &PlanetList::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&planets, &PlanetList::rowRemoved, this, [this] {
        m_count = int(m_planets.size());
        endRemoveRows();
    });
    connect(&planets, &PlanetList::aboutToReset, this, [this] { beginResetModel(); });
    connect(&planets, &PlanetList::listReset, this, [this] {
        m_count = int(m_planets.size());
        endResetModel();
    });
}

int PlanetTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table, so the count is 0
    // there.
    return parent.isValid() ? 0 : m_count;
}
int PlanetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Col::ColumnCount;
}

const planets::planetRecord *PlanetTableModel::record(int row) const
{
    // Both bounds matter during a removal. If a list of 5 has shrunk to 4 while m_count is still
    // 5, row 4 passes the first test and is stopped by the second.
    if (row < 0 || row >= m_count || row >= m_planets.size())
        return nullptr;
    return &m_planets[row];
}

QVariant PlanetTableModel::data(const QModelIndex &index, int role) const
{
    const planets::planetRecord *r = record(index.row());
    if (!r || index.column() < 0 || index.column() >= Col::ColumnCount)
        return {};
    const planets::planetRecord::Key key = Col::columns()[index.column()].key;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The value's type depends on the column: a QColor for the colour, an int for style and
        // surface, text for the rest. The shown state has no display value and is answered under
        // CheckStateRole.
        if (key == planets::planetRecord::Color)
            return r->color().toQColor();
        if (key == planets::planetRecord::StyleIndex || key == planets::planetRecord::SurfaceIndex)
            return text::intValue(r->text(key));
        if (key == planets::planetRecord::State)
            return {};
        return r->text(key);
    case Qt::CheckStateRole:
        if (key == planets::planetRecord::State)
            return r->isShown() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        // A colour is read out as its hex name, such as #ff0000 for pure red.
        if (key == planets::planetRecord::Color)
            return r->color().toQColor().name();
        return r->text(key);
    default:
        return {};
    }
}

QVariant PlanetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Col::ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Col::columns()[section].title;
    return {};
}

Qt::ItemFlags PlanetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The view sets NoEditTriggers, so this editable flag does not open an editor on a click or
    // key; the view's openControls() does that.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// ---- delegate --------------------------------------------------------------------

PlanetCellDelegate::PlanetCellDelegate(PlanetTableView *table) : QStyledItemDelegate(table), m_table(table) {}

QPixmap PlanetCellDelegate::cellIcon(int column, int index) const
{
    // Column and item share one integer key: item 7 in column 3 gives 3007. Keys stay distinct as
    // long as item numbers are below 1000.
    const int key = column * 1000 + index;
    auto it = m_icons.constFind(key);
    if (it != m_icons.constEnd())
        return *it;
    CellMenu &menu = column == Col::StyleColumn ? static_cast<CellMenu &>(m_table->styleMenu())
                                                : static_cast<CellMenu &>(m_table->surfaceMenu());
    const QImage image = menu.itemImage(index);
    QPixmap pm;
    if (!image.isNull()) {
        const qreal dpr = m_table->devicePixelRatioF();
        // The box is in logical pixels. At a ratio of 2 a surface image is fitted into 80 by 40
        // device pixels, then marked with that ratio so it draws within 40 by 20.
        const QSize box = column == Col::StyleColumn ? QSize(20, 20) : QSize(40, 20);
        pm = QPixmap::fromImage(image.scaled(box * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pm.setDevicePixelRatio(dpr);
    }
    // A missing image is stored too, as a null pixmap, so the menu is not asked for it again at
    // each paint.
    m_icons.insert(key, pm);
    return pm;
}

void PlanetCellDelegate::drawCellText(QPainter &painter, const QStyleOptionViewItem &option, const QRect &rect,
                                      const QString &text) const
{
    // Laid-out texts are kept: shaping a text costs far more than drawing it,
    // and most cells show the same texts paint after paint.
    if (m_texts.size() > 4096)
        m_texts.clear();
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        st.setPerformanceHint(QStaticText::AggressiveCaching);
        st.prepare(QTransform(), option.font);
        it = m_texts.insert(text, st);
    }
    // This reference points into the hash. It holds for the rest of the call because the clearing
    // and inserting are already done.
    const QStaticText &st = *it;
    const QSizeF size = st.size();
    const QPointF at(rect.left(), rect.top() + (rect.height() - size.height()) / 2);
    // Static text cannot be shortened, so a text wider than its rectangle takes the slower path
    // below, which elides it and clips it to the cell.
    if (size.width() <= rect.width()) {
        painter.drawStaticText(at, st);
        return;
    }
    painter.save();
    painter.setClipRect(rect);
    painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                     option.fontMetrics.elidedText(text, Qt::ElideRight, rect.width()));
    painter.restore();
}

void PlanetCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Row backgrounds are plain fills: the style's item panel costs more
    // than the whole cell.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
    else if (option.features & QStyleOptionViewItem::Alternate)
        painter->fillRect(option.rect, option.palette.brush(QPalette::AlternateBase));

    // The cast requires the view to use PlanetTableModel directly; a proxy model in between would
    // break it here and in setEditorData().
    const auto *model = static_cast<const PlanetTableModel *>(index.model());
    const planets::planetRecord *r = model->record(index.row());
    if (!r || m_table->controlAt(index.row(), index.column()))
        return; // the live control covers the cell
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // Cells outside the selected row are disabled controls: dimmed, but
    // still easy to read.
    QColor textColor = option.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected)
        textColor.setAlphaF(0.6f);
    painter->save();
    painter->setPen(textColor);
    const int column = index.column();
    switch (column) {
    case Col::StateColumn:
        checkButtonStyle1_02::drawImage(*painter, checkButtonStyle1_02::boxFrame(rect), false, false, r->isShown());
        break;
    case Col::ColorColumn:
        colorWell1_09::drawWell(*painter, rect, r->color().toQColor(), false);
        break;
    case Col::StyleColumn:
    case Col::SurfaceColumn: {
        // Item 0 shows the prompt text, 1 to last shows an icon and the number, and a number
        // outside that range is shown without an icon.
        const int item = index.data().toInt();
        const int last =
            column == Col::StyleColumn ? styleMetalMenu1_03::kLastStyle : surfaceMetalMenu1_04::kLastSurface;
        // The margins take 10 pixels off the width, so a cell 100 wide leaves 90 for icon and
        // text.
        QRect textRect = rect.adjusted(6, 0, -4, 0);
        QString text;
        if (item == 0) {
            text = CellMenu::kSelectOne;
        } else if (item > 0 && item <= last) {
            const QPixmap pm = cellIcon(column, item);
            if (!pm.isNull()) {
                const QSizeF s = pm.deviceIndependentSize();
                // QRect::center() rounds down, hence the 1. In a row 30 high starting at 0 the
                // centre is 14, so an icon 20 high starts at 5 and leaves 5 below.
                painter->drawPixmap(QPointF(textRect.left(), rect.center().y() + 1 - s.height() / 2), pm);
                textRect.setLeft(textRect.left() + int(s.width()) + 6);
            }
            text = QString::number(item);
        } else {
            text = QString::number(item);
        }
        drawCellText(*painter, option, textRect, text);
        break;
    }
    default:
        drawCellText(*painter, option, rect.adjusted(6, 0, -4, 0), index.data().toString());
        break;
    }
    painter->restore();
}

QSize PlanetCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The height of 30 matches the default section size the view gives its vertical header.
    return {Col::columns()[index.column()].width, 30};
}

// The control belongs to the parent widget. An unknown column gives null, and openControls() then
// skips that cell.
QWidget *PlanetCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    QWidget *w = nullptr;
    switch (index.column()) {
    case Col::NameColumn:
        w = new textField1_01(parent);
        break;
    case Col::StateColumn:
        w = new checkButton1_02(parent);
        break;
    case Col::StyleColumn:
        // The popup works on the table's shared menu, so opening another row builds a new button
        // but not a new menu.
        w = new styleMetalPopupButton1_03(&m_table->styleMenu(), parent);
        break;
    case Col::SurfaceColumn:
        w = new surfaceMetalPopupButton1_04(&m_table->surfaceMenu(), parent);
        break;
    case Col::XColumn:
        w = new textField1_05(parent);
        break;
    case Col::YColumn:
        w = new textField1_06(parent);
        break;
    case Col::ZColumn:
        w = new textField1_07(parent);
        break;
    case Col::RadiusColumn:
        w = new textField1_08(parent);
        break;
    case Col::ColorColumn:
        w = new colorWell1_09(parent);
        break;
    default:
        return nullptr;
    }
    const auto &info = Col::columns()[index.column()];
    w->setObjectName(info.identifier);
    w->setAccessibleName(info.title);
    w->setProperty("tag", info.tag);
    // The control must hide what lies under it, since paint() still fills the row's background
    // there.
    w->setAutoFillBackground(true);
    return w;
}

// Runs when a control opens and again whenever the view refills it from its record. The casts rely
// on createEditor() having made the matching control for the column.
void PlanetCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const auto *model = static_cast<const PlanetTableModel *>(index.model());
    const planets::planetRecord *r = model->record(index.row());
    if (!r)
        return;
    switch (index.column()) {
    case Col::StateColumn:
        static_cast<checkButton1_02 *>(editor)->setChecked(r->isShown());
        break;
    case Col::StyleColumn:
    case Col::SurfaceColumn:
        static_cast<CellPopupButton *>(editor)->showIndex(index.data().toInt());
        break;
    case Col::ColorColumn:
        static_cast<colorWell1_09 *>(editor)->setColor(r->color().toQColor());
        break;
    default: {
        auto *field = static_cast<QLineEdit *>(editor);
        const QString text = index.data().toString();
        // QLineEdit::setText() moves the cursor to the end and drops the selection and undo
        // history, so a field that already shows the right text is left alone.
        if (field->text() != text)
            field->setText(text);
        break;
    }
    }
}

void PlanetCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    const int column = index.column();
    // The range test relies on the X, Y, Z and radius columns being adjacent. In a cell of 100 by
    // 30 a text field gets 96 by 24, and other controls get 98 by 28.
    const bool field = column == Col::NameColumn || (column >= Col::XColumn && column <= Col::RadiusColumn);
    editor->setGeometry(field ? option.rect.adjusted(2, 3, -2, -3) : option.rect.adjusted(1, 1, -1, -1));
}

} // namespace tableview
