/*
 * Builds a time field with a Cancel and an OK button and shows it in a modal dialog. Each button
 * emits answered, Cancel with no value and OK with the edited time. showTimePicker gives both
 * buttons to the modal as its actions, then passes picker, modal and callback to openForAnswer.
 */
#include "app/components/qv_time_picker.h"

#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/components/focus_ring.h"
#include "app/components/modal_answer.h"
#include "app/components/qv_button.h"
#include "app/components/theme.h"

using namespace qv::theme;

QVTimePicker::QVTimePicker(const QVTimePickerParams& params, QWidget* parent)
    : QWidget(parent), edit_(new qv::focus::Ringed<QTimeEdit>(8, qv::focus::Surface::light, this)),
      cancel_(qv::dialogTextButton(
          params.cancelLabel, [this] { emit answered(std::nullopt); }, this)),
      ok_(qv::dialogTextButton(
          params.okLabel,
          [this] {
              // Built again from hour and minute alone, which keeps the signal's promise of zero
              // seconds.
              const QTime t = edit_->time();
              emit answered(QTime(t.hour(), t.minute()));
          },
          this)) {
    setObjectName(QStringLiteral("timePicker"));
    edit_->setObjectName(QStringLiteral("timePickerEdit"));
    // The dialog's title says which time this is.
    edit_->setAccessibleName(params.title);
    cancel_->setObjectName(QStringLiteral("timePickerCancel"));
    ok_->setObjectName(QStringLiteral("timePickerOk"));

    edit_->setDisplayFormat(QStringLiteral("HH:mm"));
    // Seconds are dropped on the way in too: an initial 09:41:37 starts as 09:41.
    edit_->setTime(QTime(params.initial.hour(), params.initial.minute()));
    // Stepping past an end comes round: one step up from hour 23 gives 00.
    edit_->setWrapping(true);
    edit_->setAlignment(Qt::AlignCenter);
    edit_->setFont(manrope(32, 600));
    edit_->setFixedHeight(64);
    edit_->setStyleSheet(
        QStringLiteral("QTimeEdit { color: %1; border: 1px solid %2;"
                       " border-radius: 8px; padding: 4px 12px;"
                       " selection-background-color: %3; }")
            .arg(QColor(kNavy).name(), QColor(kGrey).name(), QColor(kCyan).name()));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 0, 24, 12);
    col->addWidget(edit_);
    col->addSpacing(12);
}

QVModal* showTimePicker(QWidget* caller, const QVTimePickerParams& params,
                        std::function<void(std::optional<QTime>)> done) {
    auto* body = new QVTimePicker(params);
    auto* modal = new QVModal(params.title, body);
    modal->setObjectName(QStringLiteral("timePickerDialog"));
    // The buttons were made with the picker as parent; here the modal is given them as its
    // actions.
    modal->setActions({body->cancelButton(), body->okButton()});
    return qv::openForAnswer<QTime>(caller, modal, body, std::move(done));
}
