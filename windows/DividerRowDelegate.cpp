#include "windows/DividerRowDelegate.h"

#include <QAbstractItemView>
#include <QComboBox>

DividerRowDelegate::DividerRowDelegate(QComboBox* popup)
    : QAbstractItemDelegate(popup), rows_(popup->itemDelegate()) {
    connect(rows_, &QAbstractItemDelegate::sizeHintChanged, this,
            &QAbstractItemDelegate::sizeHintChanged);
    // Set on the view: the pop-up's own setter would delete the delegate this one hands rows to.
    popup->view()->setItemDelegate(this);
}

QModelIndex DividerRowDelegate::shown(const QModelIndex& index) const {
    if (index.data(Qt::AccessibleDescriptionRole).toString() != QStringLiteral("separator"))
        return index;
    // The same row number, flags and data, so the style sees the row as it is but for its text.
    if (textless_.rowCount() <= index.row()) textless_.setRowCount(index.row() + 1);
    auto* copy = new QStandardItem;
    copy->setFlags(index.flags());
    textless_.setItem(index.row(), copy);
    const QModelIndex textless = textless_.index(index.row(), 0);
    QMap<int, QVariant> roles = index.model()->itemData(index);
    roles.remove(Qt::DisplayRole);
    roles.remove(Qt::EditRole);
    textless_.setItemData(textless, roles);
    return textless;
}

void DividerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    rows_->paint(painter, option, shown(index));
}

QSize DividerRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return rows_->sizeHint(option, shown(index));
}

bool DividerRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    return rows_->editorEvent(event, model, option, index);
}

bool DividerRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    return rows_->helpEvent(event, view, option, index);
}
