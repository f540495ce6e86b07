#pragma once
// A link opener that answers at once, for tests that record what is handed to the desktop.

#include <functional>
#include <utility>

#include "app/rpc_client/link_opener.h"

namespace qvtest {

inline QCoro::Task<bool> answerWith(std::function<bool(const QUrl&)> answer, QUrl url) {
    co_return answer(url);
}

// answer is asked with each address; what it returns is the opener's answer.
inline LinkOpener answering(std::function<bool(const QUrl&)> answer) {
    return [answer = std::move(answer)](QUrl url) { return answerWith(answer, std::move(url)); };
}

} // namespace qvtest
