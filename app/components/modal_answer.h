#pragma once
// Opens a dialog body that emits answered(std::optional<T>) in the window's modal host and hands
// the caller exactly one answer: the body's, or none when the dialog closed any other way.

#include <functional>
#include <memory>
#include <optional>

#include "app/components/qv_button.h"
#include "app/components/qv_modal.h"
#include "runtime/async.h"

namespace qv {

// A text button of a dialog's action row.
inline QVButton* dialogTextButton(const QString& label, std::function<void()> onPressed,
                                  QWidget* parent) {
    QVButtonParams p;
    p.label = label;
    p.type = QVButtonType::link;
    p.height = 36;
    p.onPressed = std::move(onPressed);
    return new QVButton(std::move(p), parent);
}

template <class T, class Body>
QVModal* openForAnswer(QWidget* caller, QVModal* modal, Body* body,
                       std::function<void(std::optional<T>)> done) {
    auto answer = std::make_shared<std::optional<T>>();
    QObject::connect(body, &Body::answered, modal, [modal, answer](std::optional<T> value) {
        *answer = std::move(value);
        modal->closeModal();
    });
    auto finish = [answer, done = std::move(done)] {
        if (done)
            qv::guard(QStringLiteral("dialog answer"), [&] { done(*answer); });
    };
    QVModalHost* host = QVModalHost::of(caller);
    if (!host) {
        delete modal;
        finish();
        return nullptr;
    }
    host->open(modal, std::move(finish));
    return modal;
}

} // namespace qv
