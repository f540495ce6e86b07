/*
 * Shows a text field filled with the present log folder and answers with the typed text or with
 * nothing. The widget does not judge the text: Save emits it as it stands, and checking is left to
 * whoever receives it. showLogFolderDialog() places the widget in a modal, filters out the empty
 * answer of Cancel and moves the focus to the field once the modal is open.
 */
#include "app/screens/logs/log_folder_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/modal_answer.h"
#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

QIcon folderIcon() {
    // A 24-pixel icon with a margin of 6 on each side makes 36. The pixmap has to be cleared
    // first, as a new one holds undefined pixels.
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    qv::paintIcon(p, QRectF(6, 6, 24, 24), MaterialIcon::folder, QColor(kGrey));
    return QIcon(pm);
}

} // namespace

// The texts are read once, here, so a dialog that is already open keeps its language.
LogFolderDialog::LogFolderDialog(const QString& current, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), field_(new QLineEdit(this)),
      current_(new QLabel(this)), cancel_(new QVButton(QVButtonParams{}, this)),
      save_(new QVButton(QVButtonParams{}, this)) {
    setObjectName(QStringLiteral("logFolderDialog"));
    field_->setObjectName(QStringLiteral("logFolderField"));
    current_->setObjectName(QStringLiteral("logFolderCurrent"));
    cancel_->setObjectName(QStringLiteral("logFolderCancel"));
    save_->setObjectName(QStringLiteral("logFolderSave"));
    const auto& a = t().audit_log;

    label_->setTextFormat(Qt::PlainText);
    label_->setFont(manrope(12, 600));
    qv::setTextColor(label_, QColor(kGrey));
    label_->setText(a.log_directory_path());

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    field_->setFont(mono);
    field_->setText(current);
    field_->setPlaceholderText(QStringLiteral("/var/log/quorvane"));
    field_->addAction(folderIcon(), QLineEdit::LeadingPosition);
    field_->setMinimumHeight(44);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px;"
                       " padding: 0 8px; color: %2; }"
                       "QLineEdit:focus { border: 2px solid %3; }")
            .arg(QColor(kGrey).name(), QColor(kNavy).name(), QColor(kCyan).name()));

    current_->setTextFormat(Qt::PlainText);
    current_->setFont(manrope(12));
    current_->setWordWrap(true);
    qv::setTextColor(current_, QColor(kGrey));
    // With an empty folder the field shows its placeholder, and this line says that none is
    // configured instead of ending after the colon.
    current_->setText(a.current() + QStringLiteral(": ") +
                      (current.isEmpty() ? a.not_configured() : current));

    QVButtonParams cancel;
    cancel.label = a.cancel();
    cancel.type = QVButtonType::link;
    cancel.height = 40;
    cancel.onPressed = [this] { emit answered(std::nullopt); };
    cancel_->apply(std::move(cancel));
    QVButtonParams save;
    save.label = a.save();
    save.width = 120;
    save.height = 40;
    // Sent untrimmed, and even when unchanged. An empty field still answers with a value, an empty
    // string, which differs from the missing value of Cancel.
    save.onPressed = [this] { emit answered(field_->text()); };
    save_->apply(std::move(save));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 0, 24, 16);
    col->setSpacing(0);
    col->addWidget(label_);
    col->addSpacing(4);
    col->addWidget(field_);
    col->addSpacing(8);
    col->addWidget(current_);
    col->addSpacing(20);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    actions->addWidget(cancel_);
    actions->addSpacing(8);
    actions->addWidget(save_);
    col->addLayout(actions);
    setMinimumWidth(460);
    // The field first, so that the dialog opens with it focused.
    setTabOrder(field_, cancel_);
    setTabOrder(cancel_, save_);
}

QVModal* showLogFolderDialog(QWidget* caller, const QString& current,
                             std::function<void(QString typed)> onSave) {
    auto* body = new LogFolderDialog(current);
    auto* modal = new QVModal(t().audit_log.change_log_path(), body);
    modal->setObjectName(QStringLiteral("logFolderModal"));
    QVModal* shown = qv::openForAnswer<QString>(
        caller, modal, body, [onSave = std::move(onSave)](std::optional<QString> typed) {
            // Cancel ends here: onSave is not called at all, so the opener needs no case for it.
            if (typed && onSave)
                onSave(*typed);
        });
    // Opening can yield null, and the body is touched only when it did not.
    if (shown)
        body->field()->setFocus(Qt::OtherFocusReason);
    return shown;
}
