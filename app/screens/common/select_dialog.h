#pragma once
// The list picker: one choice among the rows of a list, in a dialog. A tap on a row runs onSelect
// with the row's index and then closes the dialog; a tap outside or Escape closes it and runs
// nothing. It returns no result: the choice reaches the caller only through onSelect.

#include <functional>
#include <type_traits>

#include <QList>
#include <QString>
#include <QStringList>

class QVModal;
class QWidget;

// The content of one row, given whether it is the marked one.
using SelectRowBuilder = std::function<QWidget*(int index, bool marked)>;

// Opens the picker in the dialog host of `parent`'s window; the dialog (objectName
// "selectDialog", rows "selectRow-<index>"), or nullptr when the window has no host. An index
// outside the list marks no row.
QVModal* showSelectDialogRows(QWidget* parent, std::function<void(int)> onSelect, int count,
                              SelectRowBuilder rowBuilder, int selectedIndex, const QString& title);

// Rows of any kind of item.
template <class T>
QVModal*
showSelectDialogGeneric(QWidget* parent, std::function<void(int)> onSelect, QList<T> items,
                        std::type_identity_t<std::function<QWidget*(const T&, bool)>> itemBuilder,
                        int selectedIndex, const QString& title) {
    const int count = int(items.size());
    return showSelectDialogRows(
        parent, std::move(onSelect), count,
        [items = std::move(items), itemBuilder = std::move(itemBuilder)](int i, bool marked) {
            return itemBuilder(items[i], marked);
        },
        selectedIndex, title);
}

// Rows of texts: bold, blue when marked, navy otherwise.
QVModal* showSelectDialog(QWidget* parent, std::function<void(int)> onSelect, QStringList items,
                          const QString& title, int selectedIndex = -1);
// The row of one text.
QWidget* selectTextRow(const QString& text, bool marked);
