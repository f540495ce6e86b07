#pragma once
// The reaction to the service's verdict that the token is no longer valid.

#include <QObject>

#include <qcoro/qcorotask.h>

class TokenValidityProvider : public QObject {
    Q_OBJECT
public:
    // Set after an invalid token was handled while signed in; the platform pages show their
    // session-expired view while it holds.
    bool isChanged() const { return changed_; }
    // Notifies only when the value changes.
    void setChanged(bool value);

    // While signed in with an invalid token: the notice, then (outside the modes that run without
    // a user) the sign-out.
    QCoro::Task<> checkTokenValidity();
    // True in the modes whose routes run without a signed-in user.
    QCoro::Task<bool> bypassTokenCheck();
    QCoro::Task<> signout();

signals:
    void changed();

private:
    bool changed_ = false;
};
