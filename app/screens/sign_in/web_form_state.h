#pragma once
// The users page's two forms, kept by the page so that a dialog closed without Cancel opens
// again with what was typed.

#include "app/components/qv_text_controller.h"

struct ChangePasswordForm {
    QVTextController current;
    QVTextController next;
    QVTextController confirmation;
    bool showCurrent = false;
    bool showNext = false;
    bool showConfirmation = false;

    void clear() {
        current.clear();
        next.clear();
        confirmation.clear();
        showCurrent = showNext = showConfirmation = false;
    }
};

struct AddUserForm {
    QVTextController username;
    QVTextController password;
    QVTextController confirmation;
    bool isAdmin = false;
    bool showPassword = false;
    bool showConfirmation = false;

    void clear() {
        username.clear();
        password.clear();
        confirmation.clear();
        isAdmin = showPassword = showConfirmation = false;
    }
};
