#pragma once
// The kit's one accessibility factory: every control of the kit that paints itself speaks the
// desktop's accessibility bus as Qt's own widgets do, and no hidden password reaches the bus
// (secret_text.h). Installed once, after the QApplication is made.

namespace qv::a11y {

void installFactory();

} // namespace qv::a11y
