#pragma once

#include <QAbstractItemDelegate>
#include <QStandardItemModel>

class QComboBox;

// Draws the divider rows of a pop-up (those whose Qt::AccessibleDescriptionRole is "separator")
// as the style draws a separator with no text: a divider's own text, which the pop-up still
// reports for the row, does not show beside the line. Every row, the dividers included, goes to
// the pop-up's own delegate, so the rows look as the style makes them.
class DividerRowDelegate : public QAbstractItemDelegate {
public:
    // Takes the place of the delegate of `popup`, which it keeps and hands the rows to.
    explicit DividerRowDelegate(QComboBox* popup);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The row as the pop-up's delegate is to see it: a divider becomes a copy without its text,
    // at the same row number.
    QModelIndex shown(const QModelIndex& index) const;

    QAbstractItemDelegate* rows_;
    mutable QStandardItemModel textless_;
};
