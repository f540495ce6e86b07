#include "app/screens/sign_in/auth_card.h"

AuthCard::AuthCard(AuthProvider& auth, AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), auth_(auth), router_(router) {
    setObjectName(QStringLiteral("authCard"));
}
