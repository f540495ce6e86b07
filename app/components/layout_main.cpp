/*
 * Stacks the top bar over a row that holds the side bar and the page, and lets the page be
 * exchanged later while both bars stay. The row layout is kept in a member because the exchange
 * happens inside it.
 */
#include "app/components/layout_main.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/qv_sidebar.h"
#include "app/components/qv_topbar.h"

LayoutMain::LayoutMain(QVTopbar* topbar, QVSidebar* sidebar, QWidget* content, QWidget* parent)
    : QWidget(parent), topbar_(topbar), sidebar_(sidebar), content_(content) {
    setObjectName(QStringLiteral("LayoutMain"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topbar_);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    sidebar_->setFixedWidth(kSidebarWidth);
    sidebar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row_->addWidget(sidebar_);
    // A null page becomes a blank widget, so content_ is never null and setContent always has an
    // item to replace.
    if (!content_)
        content_ = new QWidget(this);
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row_->addWidget(content_, 1);
    column->addLayout(row_, 1);
}

void LayoutMain::setContent(QWidget* content) {
    if (content == content_)
        return;
    if (!content)
        content = new QWidget(this);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The layout hands back the item that held the old page: it is ours to delete.
    delete row_->replaceWidget(content_, content);
    // Reached only for a different widget: the early return above keeps a page passed twice from
    // being deleted while shown.
    delete content_;
    content_ = content;
    content_->show();
}

void LayoutMain::paintEvent(QPaintEvent*) {
    // The page lies on white.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}
