#pragma once
// Where the keyboard goes when a page opens: the control the page names as its first (the
// sign-in's e-mail, the Access page's Connect), else its first control in Tab order.

class QWidget;

namespace qv {

// The page names its first control.
void setFirstFocus(QWidget* page, QWidget* first);
// The page's first control takes the keyboard focus, unless a dialog is open over it or the focus
// is already inside the page. False when the page has no control to take it.
bool giveFirstFocus(QWidget* page);
// The page's first control takes the focus, wherever the focus is.
bool focusFirstControl(QWidget* page);
// The same as giveFirstFocus, now or, for a page still waiting for its content, once a control of
// it shows.
void giveFirstFocusWhenReady(QWidget* page);

} // namespace qv
