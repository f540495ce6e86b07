#pragma once
// The rule editor: name, data source, source and destination filters, refresh period,
// start-on-boot and the node of each hop of a platform rule, in a dialog. It edits the rule form
// of the platform holder, two ways: typing writes the form, a change of the form shows in the
// fields without moving the cursor. Editing a stored rule first fills the form from the rule; Save
// stays unusable until the fill is in.

#include <cstdint>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/screens/common/fade.h"

#include <qcoro/qcorotask.h>

class PlatformAccessNodeCustomization;
class PlatformAccessProvider;
class AppRouterProvider;
class PellatineAccessProvider;
class QComboBox;
class QLabel;
class QVButton;
class QVCheckbox;
class QVInput;
class QVModal;
class QVTextController;

struct RuleEditorHolders {
    PlatformAccessProvider& platform;
    PellatineAccessProvider& access;
    AppRouterProvider& router;
};

class RuleEditorDialog : public QWidget {
    Q_OBJECT
public:
    // `routeKey`: the edited rule (none for a new one); `toEdit`: a stored rule is edited.
    RuleEditorDialog(RuleEditorHolders holders, std::optional<std::int64_t> routeKey, bool toEdit,
                     QWidget* parent = nullptr);

    std::optional<std::int64_t> routeKey() const { return routeKey_; }
    bool toEdit() const { return toEdit_; }
    // The red line under the dialog; none while nothing went wrong.
    const std::optional<QString>& errorText() const { return errorText_; }
    static constexpr qv::Millis ERROR_FADE{300};
    // How far the red line has faded in, 0 to 1.
    double errorOpacity() const { return errorFade_.level(); }
    // The form is being filled from the edited rule.
    bool isFilling() const { return filling_; }

    QSize sizeHint() const override;

protected:
    // Names the dialog it is shown in by its title.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showErrorLevel();
    void bindField(QVTextController* controller, void (PlatformAccessProvider::*set)(QString));
    void syncField(QVTextController* controller, const QString& formText);
    void selectDataSource();
    void showFilterHelp();
    void save();
    void cancel();
    void close();
    QCoro::Task<> fill(std::int64_t key);
    QCoro::Task<> saveNow();

    PlatformAccessProvider& platform_;
    PellatineAccessProvider& access_;
    std::optional<std::int64_t> routeKey_;
    bool toEdit_;
    std::optional<QString> errorText_;
    bool filling_ = false;
    bool fillFailed_ = false;
    bool saving_ = false;

    QWidget* content_;
    QLabel* title_;
    QVTextController* name_;
    QVTextController* sourceFilter_;
    QVTextController* destinationFilter_;
    QVInput* nameInput_;
    QVInput* sourceFilterInput_;
    QVInput* destinationFilterInput_;
    QVButton* dataSource_;
    QComboBox* refreshPeriod_;
    QLabel* refreshText_;
    QVCheckbox* startOnBoot_;
    QLabel* startOnBootText_;
    QVButton* cancel_;
    QVButton* save_;
    QLabel* routeTitle_;
    PlatformAccessNodeCustomization* nodes_;
    QLabel* error_;
    // The red line fades in when it appears.
    qv::Fade errorFade_;
};

// Opens the editor in the dialog host of `parent`'s window (nullptr when there is none); whenever
// it closes, the form's route constraint becomes empty again.
QVModal* openRuleEditor(QWidget* parent, RuleEditorHolders holders,
                        std::optional<std::int64_t> routeKey, bool toEdit);
