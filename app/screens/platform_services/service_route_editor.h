#pragma once
// The service route editor: data source, source filter, refresh period, start-on-boot and the
// node of each hop of a service's tunnel and privacy chains, in a dialog. It edits the form of
// the services holder, which the table's Edit fills; nothing reaches the service's settings
// before Save, and Cancel leaves them as they were.

#include <array>

#include <QPointer>
#include <QString>
#include <QWidget>

class PlatformServicesProvider;
class AppRouterProvider;
class PellatineAccessProvider;
class QComboBox;
class QLabel;
class QVButton;
class QVCheckbox;
class QVCollapsible;
class QVInput;
class QVModal;
class QVTextController;

struct ServiceRouteEditorHolders {
    PlatformServicesProvider& services;
    PellatineAccessProvider& access;
    AppRouterProvider& router;
};

class ServiceRouteEditor : public QWidget {
    Q_OBJECT
public:
    // `page`: where a failed save is reported once the dialog has closed.
    ServiceRouteEditor(ServiceRouteEditorHolders holders, QString serviceKey, bool toEdit,
                       QPointer<QWidget> page, QWidget* parent = nullptr);

    const QString& serviceKey() const { return serviceKey_; }
    bool toEdit() const { return toEdit_; }
    // The tunnel panel (0) and the privacy panel (1).
    QVCollapsible* panel(int index) const { return panels_[std::size_t(index)]; }

    QSize sizeHint() const override;

protected:
    // Names the dialog it is shown in by its title.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void selectDataSource();
    void toggle(int index, bool open);
    void save();
    void close();

    PlatformServicesProvider& services_;
    QString serviceKey_;
    bool toEdit_;
    QPointer<QWidget> page_;

    QWidget* content_;
    QLabel* organization_;
    QLabel* name_;
    QVButton* dataSource_;
    QVTextController* sourceFilter_;
    QVInput* sourceFilterInput_;
    QComboBox* refreshPeriod_;
    QLabel* refreshText_;
    QVCheckbox* startOnBoot_;
    QLabel* startOnBootText_;
    QVButton* cancel_;
    QVButton* save_;
    QLabel* routeTitle_;
    std::array<QVCollapsible*, 2> panels_{};
};

// Opens the editor in the dialog host of `parent`'s window (nullptr when there is none); whenever
// it closes, the form's two chains become empty again.
QVModal* openServiceRouteEditor(QWidget* parent, ServiceRouteEditorHolders holders,
                                const QString& serviceKey, bool toEdit);
