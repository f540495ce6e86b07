#include "app/screens/sign_in/need_to_upgrade_card.h"

NeedToUpgradeCard::NeedToUpgradeCard(AuthProvider& auth, GlobalProvider& global,
                                     AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), auth_(auth), global_(global), router_(router) {
    setObjectName(QStringLiteral("needToUpgradeCard"));
}
