#include "app/screens/common/column_parts.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"

namespace qv {

QLabel* columnLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    setTextColor(label, QColor(theme::kNavy));
    return label;
}

QVButton* columnLink(QWidget* parent, std::function<void()> onPressed) {
    QVButtonParams p;
    p.width = kFill;
    p.height = 44;
    p.type = QVButtonType::link;
    p.textAlign = QVTextAlign::left;
    p.onPressed = std::move(onPressed);
    return new QVButton(std::move(p), parent);
}

QWidget* optionRow(QWidget* parent, QVCheckbox* box, QLabel* text) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

} // namespace qv
