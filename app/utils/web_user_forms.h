#pragma once
// The checks of the web-mode users' two forms (password change, new user) and the requests they
// lead to. Passwords leave these only as digests.

#include <optional>
#include <vector>

#include <QString>

#include "models/identity.h"

// A password's length, as the forms count it: UTF-16 code units.
inline constexpr int kWebPasswordMinLength = 12;

struct PasswordChangeRequest {
    QString username;
    QString oldPasswordHash;
    QString newPasswordHash;
};

// What a form's checks came to: the notice of the first check that failed, or the request to
// send. Neither means the form is fine but cannot be sent (no current user's entry).
template <class Request> struct WebFormCheck {
    std::optional<QString> notice;
    std::optional<Request> request;
};

// The password change of the signed-in user, whose entry is the first of `users` with that exact
// name. The old-password proof is the digest of the typed current password, never the stored one.
WebFormCheck<PasswordChangeRequest>
checkPasswordChange(const QString& current, const QString& next, const QString& confirmation,
                    const std::optional<QString>& currentUserName,
                    const std::vector<WebAuthCredentials>& users);

// A new user; the name is trimmed, the passwords are taken as typed.
WebFormCheck<WebAuthCredentials> checkNewUser(const QString& username, const QString& password,
                                              const QString& confirmation, bool isAdmin,
                                              const std::vector<WebAuthCredentials>& users);
