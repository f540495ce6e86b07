#pragma once
// QVTabBar on the accessibility bus: a page tab list whose tabs are children without widgets.

class QAccessibleInterface;
class QWidget;

namespace qv::a11y {

// `bar` is a QVTabBar.
QAccessibleInterface* tabBarInterface(QWidget* bar);

} // namespace qv::a11y
