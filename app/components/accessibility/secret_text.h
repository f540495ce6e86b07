#pragma once
// Keeps a hidden password's characters off the accessibility bus. Qt's line edit reports every
// edit with the text it inserted or removed, whatever its echo mode, and the bus hands that text
// to every client that listens, a screen reader among them. Those events leave here with bullets
// in place of the characters; once the user shows the password, its edits pass as they are.

class QAccessibleEvent;

namespace qv::a11y {

// Installed once, with the factory.
void installSecretTextFilter();

// Where filtered events go: the bus, unless a test listens (nullptr puts the bus back).
using FilteredSink = void (*)(QAccessibleEvent* event);
void setFilteredSink(FilteredSink sink);

} // namespace qv::a11y
