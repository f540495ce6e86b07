#pragma once
// The node customisation panel: one button per role of the chain (pu1, pu2, slave, master, vant),
// each fixing that role's node automatically, by continent, by country or by node address through
// two pickers. The base draws the panel and runs the choice; a kind says where the choice is
// stored, how a button reads and when the buttons are locked. The node, country and continent
// lists always come from the Pellatine Access holder.
//
// A new kind (the rule editor's) derives from NodeCustomization, supplies
// getNodeDisplayConstraint, isLocked and store, watches its own holder through watcher(), and
// calls refresh() at the end of its constructor. The "Hide node customizations" link shows only
// on the Pellatine Access and gateway pages.

#include <array>
#include <functional>

#include <QStringList>
#include <QWidget>

#include "models/node_role.h"
#include "models/route.h"
#include "runtime/scheduler.h"

class AppRouterProvider;
class PellatineAccessProvider;
class QLabel;
class QVButton;

namespace qv {
class RefreshOnChange;
}

class NodeCustomization : public QWidget {
    Q_OBJECT
public:
    // The delay between the first picker's choice and the second picker.
    static constexpr qv::Millis SECOND_PICKER_DELAY{50};

    NodeCustomization(PellatineAccessProvider& access, AppRouterProvider& router,
                      QWidget* parent = nullptr);

    // Opens the first picker of the role: "Automatic", "By continent", "By country", "By node IP".
    void selectConstraint(NodeRole role);

    QVButton* roleButton(NodeRole role) const { return buttons_[std::size_t(role)]; }

protected:
    // The text of the role's button.
    virtual QString getNodeDisplayConstraint(NodeRole role) const = 0;
    // The five buttons are disabled while it holds.
    virtual bool isLocked() const = 0;
    // Stores a choice for the role; an empty constraint is "Automatic".
    virtual void store(NodeRole role, QuorvaneNodeConstraint choice) = 0;

    // The second pickers, over the access holder's pools; each stores through store().
    virtual void selectConstraintByIP(NodeRole role);
    virtual void selectConstraintByCountry(NodeRole role);
    virtual void selectConstraintByContinent(NodeRole role);

    // The title of the role's pickers; the current language's by default.
    virtual QString pickerTitle(NodeRole role) const;

    // The holder state onto the existing widgets.
    void refresh();
    // Redraws the panel once per event-loop turn; a kind adds its own holders to it.
    qv::RefreshOnChange& watcher() { return *watcher_; }
    // A chain without an exit node: the vant button and its caption go for good.
    void withoutVant();

    PellatineAccessProvider& access_;
    AppRouterProvider& router_;

private:
    void openList(NodeRole role, QStringList items, std::function<void(int)> onSelect);
    void chooseKind(NodeRole role, int index);

    std::array<QVButton*, 5> buttons_{};
    QLabel* puCaption_;
    QLabel* slaveCaption_;
    QLabel* masterCaption_;
    QLabel* vantCaption_;
    QVButton* hide_;
    qv::RefreshOnChange* watcher_;
    qv::Timer secondPicker_;
};
