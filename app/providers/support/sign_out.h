#pragma once
// The sign-out sequence shared by the user menu and an invalid token.

#include <qcoro/qcorotask.h>

namespace SignOut {

// Stops every route, clears the access holder, pauses 1 second while the table still holds a
// route, starts the service's sign-out, shows the sign-in screen. A failure to stop the routes
// ends the sequence there (the user stays signed in) and reaches the caller. When the service's
// sign-out fails later, the user is told.
QCoro::Task<> run();

} // namespace SignOut
