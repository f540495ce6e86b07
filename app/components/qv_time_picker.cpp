#include "app/components/qv_time_picker.h"

#include <QHBoxLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/components/modal_answer.h"
#include "app/components/qv_button.h"
#include "app/components/theme.h"

using namespace qv::theme;

QVTimePicker::QVTimePicker(const QVTimePickerParams& params, QWidget* parent)
    : QWidget(parent), edit_(new QTimeEdit(this)), cancel_(new QVButton(QVButtonParams{}, this)),
      ok_(new QVButton(QVButtonParams{}, this)) {
    setObjectName(QStringLiteral("timePicker"));
    edit_->setObjectName(QStringLiteral("timePickerEdit"));
    cancel_->setObjectName(QStringLiteral("timePickerCancel"));
    ok_->setObjectName(QStringLiteral("timePickerOk"));

    edit_->setDisplayFormat(QStringLiteral("HH:mm"));
    edit_->setTime(QTime(params.initial.hour(), params.initial.minute()));
    edit_->setWrapping(true);
    edit_->setAlignment(Qt::AlignCenter);
    edit_->setFont(manrope(32, 600));
    edit_->setFixedHeight(64);
    edit_->setStyleSheet(
        QStringLiteral("QTimeEdit { color: %1; border: 1px solid %2;"
                       " border-radius: 8px; padding: 4px 12px;"
                       " selection-background-color: %3; }")
            .arg(QColor(kNavy).name(), QColor(kGrey).name(), QColor(kCyan).name()));

    QVButtonParams cancel;
    cancel.label = params.cancelLabel;
    cancel.type = QVButtonType::link;
    cancel.height = 36;
    cancel.onPressed = [this] { emit answered(std::nullopt); };
    cancel_->apply(std::move(cancel));
    QVButtonParams ok;
    ok.label = params.okLabel;
    ok.type = QVButtonType::link;
    ok.height = 36;
    ok.onPressed = [this] {
        const QTime t = edit_->time();
        emit answered(QTime(t.hour(), t.minute()));
    };
    ok_->apply(std::move(ok));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 0, 24, 12);
    col->addWidget(edit_);
    col->addSpacing(12);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    actions->addWidget(cancel_);
    actions->addSpacing(8);
    actions->addWidget(ok_);
    col->addLayout(actions);
}

QVModal* showTimePicker(QWidget* caller, const QVTimePickerParams& params,
                        std::function<void(std::optional<QTime>)> done) {
    auto* body = new QVTimePicker(params);
    auto* modal = new QVModal(params.title, body);
    modal->setObjectName(QStringLiteral("timePickerDialog"));
    return qv::openForAnswer<QTime>(caller, modal, body, std::move(done));
}
