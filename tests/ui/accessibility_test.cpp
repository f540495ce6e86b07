// The kit's controls as the accessibility bus sees them: reached only through QAccessible.
#include <memory>

#include <QAccessible>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/accessibility/secret_text.h"
#include "app/components/layout_centered.h"
#include "app/components/map/qv_map.h"
#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_chip.h"
#include "app/components/qv_collapsible.h"
#include "app/components/qv_date_picker.h"
#include "app/components/qv_error_text.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_sidebar.h"
#include "app/components/qv_switch.h"
#include "app/components/qv_tab_bar.h"
#include "app/components/qv_table.h"
#include "app/components/qv_time_picker.h"
#include "app/components/qv_topbar.h"
#include "app/screens/common/hover_container.h"
#include "i18n/locale_settings.h"
#include "tests/support/virtual_scheduler.h"
#include "tests/ui/ui_support.h"

namespace {

// EXPECT_NE records a missing interface without leaving the function, which has to return a value
// and so cannot use ASSERT_NE. Qt's accessibility cache owns the interface: callers must not
// delete it.
QAccessibleInterface* face(QObject* o) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    EXPECT_NE(i, nullptr);
    return i;
}

QString nameOf(QAccessibleInterface* i) {
    return i->text(QAccessible::Name);
}

// An interface that offers no actions gives an empty list, so callers check for emptiness before
// they take the first name.
QStringList actionsOf(QAccessibleInterface* i) {
    return i->actionInterface() ? i->actionInterface()->actionNames() : QStringList();
}

// Calls doAction() whether or not the action is on offer, which lets a test try a disabled
// control. A failed ASSERT_NE leaves this helper alone; the calling test goes on.
void act(QAccessibleInterface* i, const QString& action) {
    ASSERT_NE(i->actionInterface(), nullptr);
    i->actionInterface()->doAction(action);
}

QVInputParams field(QVInputType type, const QString& label) {
    QVInputParams p;
    p.type = type;
    p.label = label;
    return p;
}

QVNotice notice(const QString& message) {
    QVNotice n;
    n.message = message;
    return n;
}

// Qt's own action identifiers, not translated texts, so they compare equal in whichever language a
// test has set.
const QString kPress = QAccessibleActionInterface::pressAction();
const QString kToggle = QAccessibleActionInterface::toggleAction();

void setLanguage(const char16_t* raw) {
    LocaleSettings::instance().setLocaleRaw(raw);
}

// The events the kit raises, as the bus would get them.
class EventLog {
public:
    // The sink is a static function with no log object to write to, so the entries sit in one
    // static list. Clearing it here drops what an earlier log heard, and a log counts just what is
    // raised after it was built. Two logs alive at once would share the list, and the first to go
    // would silence both.
    EventLog() {
        entries().clear();
        qv::a11y::setEventSink(&EventLog::record);
    }
    ~EventLog() { qv::a11y::setEventSink(nullptr); }
    int count(QObject* object, QAccessible::Event type) const {
        return int(std::count_if(entries().begin(), entries().end(), [&](const Entry& e) {
            return e.object == object && e.type == type;
        }));
    }
    // The children whose state changed, in order.
    QList<int> stateChildren(QObject* object) const {
        QList<int> out;
        for (const Entry& e : entries())
            if (e.object == object && e.type == QAccessible::StateChanged)
                out.append(e.child);
        return out;
    }

private:
    // Holds copies of the event's fields, so an entry does not depend on how long the event lives.
    // The object pointer is compared and not dereferenced, so it may outlive the widget it came
    // from.
    struct Entry {
        QObject* object;
        QAccessible::Event type;
        int child;
    };
    static QList<Entry>& entries() {
        static QList<Entry> list;
        return list;
    }
    static void record(QAccessibleEvent* e) {
        entries().append({e->object(), e->type(), e->child()});
    }
};

class Accessibility : public qvtest::UiTest {
protected:
    // The language belongs to a process-wide object and some tests leave it on German. Resetting
    // it here rather than at the end of a test also covers a test that stops at a failed ASSERT.
    void TearDown() override { setLanguage(u"en"); }
};

// One kit control: how its owner makes it (counting the click's effect) and disables it, and what
// the bus must hear.
struct ControlCase {
    const char* what;
    // Returns the widget whose interface is tested, which may be a part inside the component that
    // was built, such as a menu entry or a chip's button. The callbacks keep the effects pointer,
    // so the counter must outlive the host.
    std::function<QWidget*(QWidget* host, int* effects)> make;
    QAccessible::Role role;
    QString name;
    QString action;
    // Receives the widget that make() returned, so it may have to reach from that part to the one
    // that is really switched off.
    std::function<void(QWidget*)> disable;
    // The state a click changes (absent: none).
    std::function<bool(const QAccessible::State&)> changes = {};
};

QVButton* button(QWidget* host, int* effects, QVButtonType type, const QString& label) {
    QVButtonParams p;
    p.label = label;
    p.type = type;
    p.onPressed = [effects] { ++*effects; };
    return new QVButton(p, host);
}

// The owners of boxes and switches take the asked value at once.
QWidget* checkbox(QWidget* host, int* effects) {
    // The callback goes into the constructor before there is a box to point to, so it reads the
    // pointer from a shared cell that is filled once the constructor has returned. Capturing the
    // cell by value keeps it alive for as long as the callback exists.
    auto self = std::make_shared<QVCheckbox*>();
    auto* box = new QVCheckbox(
        false,
        [self, effects](bool v) {
            ++*effects;
            (*self)->setValue(v);
        },
        true, host);
    *self = box;
    // No text goes to the constructor, so the name that the case expects has to be set here.
    box->setAccessibleName(QStringLiteral("Kill switch"));
    return box;
}

QWidget* toggleSwitch(QWidget* host, int* effects) {
    // The same late-filled cell as in checkbox(): a click asks for a value, and the callback sets
    // it on the switch.
    auto self = std::make_shared<QVSwitch*>();
    auto* s = new QVSwitch(
        false,
        [self, effects](bool v) {
            ++*effects;
            (*self)->setValue(v);
        },
        host);
    *self = s;
    s->setAccessibleName(QStringLiteral("Enable log timestamp"));
    return s;
}

QWidget* collapsibleHeader(QWidget* host, int* effects) {
    auto self = std::make_shared<QVCollapsible*>();
    auto* panel = new QVCollapsible(
        new QWidget,
        [self, effects](bool open) {
            ++*effects;
            (*self)->setOpen(open, false);
        },
        host);
    *self = panel;
    panel->setTexts(QStringLiteral("Customize nodes"), QStringLiteral("(Click here to expand)"));
    // The case tests the header but disables its parent, the panel: Qt hands a disabled state down
    // to child widgets, so the header has to report it without being disabled itself.
    return panel->header();
}

QWidget* sidebarEntry(QWidget* host, int* effects) {
    const NavItem access{3, QStringLiteral("Access"), QStringLiteral("assets/icons/icon_bulb.png")};
    const NavItem services{4, QStringLiteral("Services"),
                           QStringLiteral("assets/icons/icon_ghost.png")};
    // Access starts as the selected item and the entry under test is Services, at index 1. A press
    // therefore has a selected state to change, from false to true.
    auto* bar = new QVSidebar({access, services}, {}, access, {}, host);
    // Set after construction because the handler needs the finished bar: it has to move the
    // selection itself, as an owner would.
    bar->setOnSelect([bar, effects](const NavItem& item) {
        ++*effects;
        bar->setSelectedItem(item);
    });
    return bar->topEntries().at(1);
}

QWidget* menuEntry(QWidget* host, int* effects) {
    QVTopbarParams p;
    p.userName = QStringLiteral("ada");
    // Counts the settings item alone, so an entry wired to the wrong item leaves the counter at 0
    // and fails the case.
    p.onItemSelected = [effects](QVTopbarItem item) {
        if (item == QVTopbarItem::settings)
            ++*effects;
    };
    p.menuLabels = [] {
        return QStringList{"My account", "Settings", "Change language", "Report a bug", "Sign out"};
    };
    auto* bar = new QVTopbar(p, host);
    bar->openMenu();
    return bar->menu()->entry(QVTopbarItem::settings);
}

QWidget* userButton(QWidget* host, int* effects) {
    QVTopbarParams p;
    p.userName = QStringLiteral("ada");
    // Filler labels that all read "x" cannot be mistaken for the expected name "ada", which has to
    // come from userName.
    p.menuLabels = [] { return QStringList(5, QStringLiteral("x")); };
    auto* bar = new QVTopbar(p, host);
    // The effect counted here is Qt's own clicked() signal, so the bus's press must go the same
    // way as a mouse click.
    QObject::connect(bar->userButton(), &QAbstractButton::clicked, [effects] { ++*effects; });
    return bar->userButton();
}

QWidget* languageLink(QWidget* host, int* effects) {
    LayoutCenteredParams p;
    p.footerText = QStringLiteral("Version 1.0");
    p.changeLanguageLabel = QStringLiteral("Change language");
    p.onChangeLanguage = [effects] { ++*effects; };
    auto* layout = new LayoutCentered(p, host);
    return layout->changeLanguageLink();
}

QWidget* chipDelete(QWidget* host, int* effects) {
    QVChipParams p = QVChip::tinted(Qt::black, {}, QStringLiteral("10.0.0.1"));
    p.onDelete = [effects] { ++*effects; };
    return (new QVChip(p, host))->deleteButton();
}

// A row of a list of choices whose owner marks the chosen one.
QWidget* listRow(QWidget* host, int* effects) {
    // Shared by the two callbacks: the press sets it and the selection test reads it. It lives
    // until the row has dropped both of them, well after this function has returned.
    auto chosen = std::make_shared<bool>(false);
    auto* label = new QLabel(QStringLiteral("Deutsch"));
    auto* row = new HoverContainer(
        label,
        [chosen, effects] {
            ++*effects;
            *chosen = true;
        },
        host);
    // The row gets a question to ask, not a value, so its selected state must be worked out when
    // it is needed: false before the press, true after it.
    row->setSelectedWhen([chosen] { return *chosen; });
    return row;
}

const QList<ControlCase>& controlCases() {
    // The cast is valid because the cases that use this helper build their widget with button();
    // make() itself promises no more than a QWidget.
    auto setButtonDisabled = [](QWidget* w) { static_cast<QVButton*>(w)->setButtonDisabled(true); };
    auto setDisabled = [](QWidget* w) { w->setEnabled(false); };
    auto checked = [](const QAccessible::State& s) { return bool(s.checked); };
    // Built on the first call and kept. The helpers above capture nothing and are copied in, so
    // the list holds no reference to this call's locals.
    static const QList<ControlCase> cases = {
        {"primary button",
         [](QWidget* h, int* n) { return button(h, n, QVButtonType::primary, "Connect"); },
         QAccessible::Button, "Connect", kPress, setButtonDisabled},
        {"link button",
         [](QWidget* h, int* n) { return button(h, n, QVButtonType::link, "Sign up"); },
         QAccessible::Link, "Sign up", kPress, setButtonDisabled},
        {"loading button",
         [](QWidget* h, int* n) { return button(h, n, QVButtonType::secondary, "Login"); },
         QAccessible::Button, "Login", kPress,
         [](QWidget* w) { static_cast<QVButton*>(w)->setLoading(true); }},
        {"icon button",
         [](QWidget* h, int* n) {
             auto* b = new QVIconButton(
                 MaterialIcon::refresh, 20, Qt::black, [n] { ++*n; }, h);
             // An icon button is given no label, so the expected name "Reload" has to be taken
             // from its tool tip.
             b->setToolTip(QStringLiteral("Reload"));
             return b;
         },
         QAccessible::Button, "Reload", kPress, setDisabled},
        {"check box", checkbox, QAccessible::CheckBox, "Kill switch", kToggle,
         [](QWidget* w) { static_cast<QVCheckbox*>(w)->setCheckboxEnabled(false); }, checked},
        {"switch", toggleSwitch, QAccessible::CheckBox, "Enable log timestamp", kToggle,
         [](QWidget* w) { static_cast<QVSwitch*>(w)->setSwitchEnabled(false); }, checked},
        {"collapsible header", collapsibleHeader, QAccessible::Button, "Customize nodes", kToggle,
         [](QWidget* w) { w->parentWidget()->setEnabled(false); },
         [](const QAccessible::State& s) { return bool(s.expanded); }},
        {"side bar entry", sidebarEntry, QAccessible::PageTab, "Services", kPress, setDisabled,
         [](const QAccessible::State& s) { return bool(s.selected); }},
        {"user menu entry", menuEntry, QAccessible::MenuItem, "Settings", kPress, setDisabled},
        {"user button", userButton, QAccessible::Button, "ada", kPress, setDisabled},
        {"change language link", languageLink, QAccessible::Link, "Change language", kPress,
         setDisabled},
        {"chip's cross", chipDelete, QAccessible::Button, "Remove 10.0.0.1", kPress, setDisabled},
        {"list row", listRow, QAccessible::ListItem, "Deutsch", kPress, setDisabled,
         [](const QAccessible::State& s) { return bool(s.selected); }},
    };
    return cases;
}

} // namespace

TEST_F(Accessibility, EveryControlHasItsRoleNameStateAndTheClicksActionRefusedWhenDisabled) {
    for (const ControlCase& c : controlCases()) {
        SCOPED_TRACE(c.what);
        // Declared before the host and so destroyed after it: the controls' callbacks hold its
        // address until the host deletes them.
        int effects = 0;
        QWidget host;
        QWidget* control = c.make(&host, &effects);
        host.resize(600, 600);
        host.show();
        // Delivers the pending show and layout events, so the control is asked in the state a user
        // would meet.
        qvtest::pumpEvents();
        QAccessibleInterface* i = face(control);
        // face() has only recorded a null interface; the lines below dereference it, so the test
        // must stop here.
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), c.role);
        EXPECT_EQ(nameOf(i), c.name);
        EXPECT_FALSE(i->state().disabled);
        ASSERT_FALSE(actionsOf(i).isEmpty());
        // The list may go on with others, such as Qt's action for setting the focus, so the test
        // fixes just the first place: a client that takes the default action gets the click.
        EXPECT_EQ(actionsOf(i).first(), c.action);

        // The function is tested before the call because an empty std::function throws. A case
        // without a changing state gives false here and skips the comparison below.
        const bool before = c.changes && c.changes(i->state());
        act(i, c.action);
        EXPECT_EQ(effects, 1);
        if (c.changes) {
            EXPECT_NE(c.changes(i->state()), before);
        }

        // The interface fetched before is asked again on purpose: a client keeps its object, so
        // the state must be read live and not be fixed when the interface is made.
        c.disable(control);
        EXPECT_TRUE(i->state().disabled);
        EXPECT_FALSE(actionsOf(i).contains(c.action));
        // Read after the disabling and not before it, so a state that the disabling itself moved
        // would not be blamed on the refused click. For the check box the value goes false, true
        // after the first click, and must still be true after the second.
        const bool held = c.changes && c.changes(i->state());
        // The action has left the list but doAction() is called all the same, so the control
        // itself must refuse it. The counter stays at 1 instead of reaching 2.
        act(i, c.action);
        EXPECT_EQ(effects, 1);
        if (c.changes) {
            EXPECT_EQ(c.changes(i->state()), held);
        }
    }
}

TEST_F(Accessibility, TheKitsOwnNamesSpeakTheCurrentLanguage) {
    QWidget host;
    auto* input = new QVInput(field(QVInputType::password, "Password"), &host);
    QVChipParams chipParams = QVChip::tinted(Qt::black, {}, QStringLiteral("Tor"));
    chipParams.onDelete = [] {};
    auto* chip = new QVChip(chipParams, &host);
    auto* map = new QVMap(&host);
    auto* spinner = new QVLoadingIcon(16, Qt::black, &host);
    QVTopbarParams topbarParams;
    topbarParams.menuLabels = [] { return QStringList(5, QStringLiteral("x")); };
    auto* bar = new QVTopbar(topbarParams, &host);
    host.show();
    bar->openMenu();
    struct Row {
        QWidget* widget;
        QAccessible::Text text;
        const char* en;
        const char* de;
    };
    // Filled after openMenu(), because the rows take their widget pointers at once and the menu is
    // among them.
    const Row rows[] = {
        {input->eyeButton(), QAccessible::Name, "Show password", "Passwort anzeigen"},
        {chip->deleteButton(), QAccessible::Name, "Remove Tor", "Tor entfernen"},
        {map, QAccessible::Name, "Map of the nodes in use", "Karte der verwendeten Knoten"},
        {spinner, QAccessible::Name, "Loading", "Laden"},
        {bar->menu(), QAccessible::Name, "User menu", "Benutzermenü"},
        {bar->userButton(), QAccessible::Description, "User menu", "Benutzermenü"},
        // Without a user's name it is named by what it opens.
        {bar->userButton(), QAccessible::Name, "User menu", "Benutzermenü"},
    };
    // Both languages are asked of the same widgets with nothing rebuilt in between, so a name
    // stored once at construction would fail the German half.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.en);
        setLanguage(u"en");
        // Qt reads the char pointer as UTF-8 when it compares it with a QString, which the umlaut
        // in "Benutzermenü" relies on.
        EXPECT_EQ(face(r.widget)->text(r.text), r.en);
        setLanguage(u"de");
        EXPECT_EQ(face(r.widget)->text(r.text), r.de);
    }
    // The loop leaves German set: roles and state flags must come out the same in whatever
    // language the names are spoken.
    EXPECT_EQ(face(map)->role(), QAccessible::Graphic);
    EXPECT_EQ(face(spinner)->role(), QAccessible::Animation);
    EXPECT_TRUE(face(spinner)->state().busy);
    EXPECT_EQ(face(bar->menu())->role(), QAccessible::PopupMenu);
    EXPECT_TRUE(face(bar->userButton())->state().hasPopup);
}

TEST_F(Accessibility, ThePasswordEyeIsNamedByWhatItsTapDoesAndSaysSoWhenItChanges) {
    // Both settings run against the same expectations, so the setting must not alter the name, the
    // pressed state or what a press does.
    for (const bool showsNextState : {false, true}) {
        SCOPED_TRACE(showsNextState);
        QVInputParams p = field(QVInputType::password, "Password");
        p.eyeShowsNextState = showsNextState;
        QVInput input(p);
        // Created after the field, so nothing raised while building it is counted, and created
        // anew in each pass, so the second pass also expects exactly one name change.
        EventLog events;
        QAccessibleInterface* eye = face(input.eyeButton());
        // A toggle button, pressed while the password shows.
        const auto pressed = [&] {
            const QAccessible::State s = eye->state();
            EXPECT_TRUE(s.checkable);
            EXPECT_EQ(s.checked, s.pressed);
            return bool(s.pressed);
        };
        EXPECT_EQ(eye->role(), QAccessible::Button);
        EXPECT_EQ(nameOf(eye), "Show password");
        EXPECT_FALSE(pressed());
        act(eye, kPress);
        EXPECT_FALSE(input.isTextHidden());
        EXPECT_EQ(nameOf(eye), "Hide password");
        EXPECT_TRUE(pressed());
        // The press turned "Show password" into "Hide password", one change and one event. A
        // reader resting on the button would otherwise keep the old name.
        EXPECT_EQ(events.count(input.eyeButton(), QAccessible::NameChanged), 1);
        act(eye, kPress);
        EXPECT_TRUE(input.isTextHidden());
        EXPECT_EQ(nameOf(eye), "Show password");
        EXPECT_FALSE(pressed());
        // Space, as the keyboard presses it.
        QTest::keyClick(input.eyeButton(), Qt::Key_Space);
        EXPECT_FALSE(input.isTextHidden());
        EXPECT_TRUE(pressed());
        QTest::keyClick(input.eyeButton(), Qt::Key_Space);
        EXPECT_TRUE(input.isTextHidden());
        EXPECT_FALSE(pressed());
        // The password is hidden at this point, so a press that got through the disabled field
        // would reveal it and show up in the check below.
        input.setFieldDisabled(true);
        act(eye, kPress);
        EXPECT_TRUE(input.isTextHidden());
    }
}

TEST_F(Accessibility, TheFloatingLabelFollowsTextHoweverItIsSet) {
    struct Way {
        const char* what;
        std::function<void(QVInput&, const QString&)> set;
    };
    // Each entry puts the same address into an empty field by another route. Typing sends key
    // events and the others do not, so a label that watched the keys alone would stay down in four
    // of the five.
    const Way ways[] = {
        {"typed", [](QVInput& in, const QString& t) { QTest::keyClicks(in.lineEdit(), t); }},
        {"set in code", [](QVInput& in, const QString& t) { in.lineEdit()->setText(t); }},
        {"pasted",
         [](QVInput& in, const QString& t) {
             in.lineEdit()->insert(t); // what a paste does to the editor
         }},
        {"through the bus",
         [](QVInput& in, const QString& t) {
             face(in.lineEdit())->setText(QAccessible::Value, t);
         }},
        {"inserted through the bus",
         [](QVInput& in, const QString& t) {
             QAccessibleEditableTextInterface* edit = face(in.lineEdit())->editableTextInterface();
             // ASSERT_NE leaves this lambda only. The loop goes on, and its text check then fails
             // as well because nothing was inserted.
             ASSERT_NE(edit, nullptr);
             edit->insertText(0, t);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Not shown: the keyboard focus would float the label by itself.
        auto input = std::make_unique<QVInput>(field(QVInputType::text, "Your email"));
        EXPECT_FALSE(input->isLabelFloating());
        way.set(*input, QStringLiteral("demo@example.com"));
        EXPECT_EQ(input->text(), "demo@example.com");
        EXPECT_TRUE(input->isLabelFloating());
        // Emptying the field must bring the label down again, so the state goes false, true, false
        // and follows the text both ways.
        input->lineEdit()->setText(QString());
        EXPECT_EQ(input->text(), "");
        EXPECT_FALSE(input->isLabelFloating());
    }
}

// Qt's page tabs: the current tab is the one it marks focused, and the bar's hidden scroll
// buttons follow the tabs among its children.
TEST_F(Accessibility, TabBarIsAListOfPageTabsThatTheBusCanChoose) {
    // Records what the bar tells its owner. It should hold one entry from the first press to the
    // end: repeats, the owner's own choice and refused presses add nothing.
    QList<int> chosen;
    QVTabBar bar({{MaterialIcon::info, "Action log"}, {MaterialIcon::info, "Traffic log"}},
                 [&](int i) { chosen.append(i); });
    bar.resize(400, QVTabBar::kHeight);
    bar.show();
    QAccessibleInterface* list = face(&bar);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    QList<QAccessibleInterface*> tabs;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i) && list->child(i)->role() == QAccessible::PageTab)
            tabs.append(list->child(i));
    ASSERT_EQ(tabs.size(), 2);
    QAccessibleInterface* first = tabs[0];
    QAccessibleInterface* second = tabs[1];
    EXPECT_EQ(list->child(1), second); // one interface per tab
    EXPECT_EQ(list->indexOfChild(second), 1);
    EXPECT_EQ(second->parent(), list);
    EXPECT_EQ(nameOf(second), "Traffic log");
    // Sizes alone are compared, since an accessible rect is in screen coordinates and tabRect() in
    // those of the bar.
    EXPECT_EQ(second->rect().size(), bar.tabRect(1).size());
    EXPECT_TRUE(first->state().focused);
    EXPECT_FALSE(second->state().focused);
    // The whole list is compared here, so a tab must offer the press and nothing else.
    EXPECT_EQ(actionsOf(second), QStringList{kPress});

    act(second, kPress);
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_FALSE(first->state().focused);
    EXPECT_TRUE(second->state().focused);
    act(second, kPress); // the tab shown already: nothing new
    EXPECT_EQ(chosen, QList<int>{1});
    bar.setCurrentIndex(0); // the owner's choice is not told back to it
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_TRUE(first->state().focused);

    // The tab interfaces were fetched before the relabelling and are still in use, so they have to
    // look their names up instead of keeping a copy.
    bar.setLabels({"Aktionsprotokoll", "Datenverkehrsprotokoll"});
    EXPECT_EQ(nameOf(first), "Aktionsprotokoll");
    bar.setEnabled(false);
    EXPECT_TRUE(second->state().disabled);
    // The owner put the bar back to index 0 above, so a press that got through would show twice:
    // as a second entry in chosen and as current index 1.
    act(second, kPress);
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_EQ(bar.currentIndex(), 0);
}

TEST_F(Accessibility, TableHasHeadersRowsAndCellsAndAHeaderSaysItsSortOrder) {
    QVTable table;
    const QMap<QString, QStringList> rows{{"1", {"beta", "up"}}, {"2", {"alpha", "down"}}};
    QVTableRows source;
    // The table asks by key and column, not by row position, so a sort has just the keys to
    // reorder: key "1", column 0 is "beta" wherever it is shown. An unknown key or column reads as
    // an empty string, as the map is const and value() checks its bounds.
    source.text = [&](const QString& key, int column) { return rows[key].value(column); };
    table.setRowSource(std::move(source));
    table.setHeaders({"Name", "Status"});
    table.setKeys({"1", "2"});
    table.resize(400, 300);
    table.show();
    qvtest::pumpEvents();
    // The grid is the view inside the component, so its interface is taken from there and not from
    // the QVTable around it.
    QAccessibleInterface* t = face(table.view());
    EXPECT_EQ(t->role(), QAccessible::Table);
    QAccessibleTableInterface* grid = t->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->columnDescription(1), "Status");

    // Nothing is sorted yet, so row 0 is the first key handed over, "1", whose name is "beta".
    QAccessibleInterface* cell = grid->cellAt(0, 0);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(nameOf(cell), "beta");
    EXPECT_EQ(cell->parent(), t);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 0);
    EXPECT_EQ(place->columnIndex(), 0);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    QAccessibleInterface* nameHeader = place->columnHeaderCells().first();
    EXPECT_EQ(nameHeader->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(nameOf(nameHeader), "Name");
    EXPECT_EQ(nameHeader->parent(), t);
    // No sort has been chosen, and the header says so by having no description.
    EXPECT_EQ(nameHeader->text(QAccessible::Description), "");
    // Fetches the cell anew on each call, because the model resets sent below may discard cell
    // interfaces that were handed out earlier.
    const auto statusHeader = [&] {
        return grid->cellAt(0, 1)->tableCellInterface()->columnHeaderCells().first();
    };

    // The header is a keyboard stop: Space sorts by the picked column as a tap does, and the
    // cells follow the shown order. Without a bus Qt tells the table's interface nothing: the
    // view's new order reaches it here as it would with one.
    const auto reordered = [&] {
        QAccessibleTableModelChangeEvent change(table.view(),
                                                QAccessibleTableModelChangeEvent::ModelReset);
        grid->modelChange(&change);
    };
    // The header's own stop is a column header, named by the column it picks.
    QAccessibleInterface* stop = face(table.header());
    EXPECT_EQ(stop->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(nameOf(stop), "Name");
    table.header()->setFocus(Qt::TabFocusReason);
    // The picked column starts at 0, as the name read above shows. Right moves it to 1 and Left
    // back to 0, so the Space that follows sorts by Name and brings "alpha" to the top.
    QTest::keyClick(table.header(), Qt::Key_Right);
    EXPECT_EQ(nameOf(stop), "Status");
    QTest::keyClick(table.header(), Qt::Key_Left);
    QTest::keyClick(table.header(), Qt::Key_Space);
    reordered();
    EXPECT_EQ(nameOf(grid->cellAt(0, 0)), "alpha");
    EXPECT_EQ(nameHeader->text(QAccessible::Description), "Sorted ascending");
    // A second Space on the same column turns the order round, so "beta" is back in row 0. The
    // description tells this from the unsorted start, which looked the same.
    QTest::keyClick(table.header(), Qt::Key_Space);
    reordered();
    EXPECT_EQ(nameOf(grid->cellAt(0, 0)), "beta");
    EXPECT_EQ(nameHeader->text(QAccessible::Description), "Sorted descending");
    setLanguage(u"de");
    EXPECT_EQ(nameHeader->text(QAccessible::Description), "Absteigend sortiert");
    // The order is told by the sorted column alone: Status has none to report while the table is
    // sorted by Name.
    EXPECT_EQ(statusHeader()->text(QAccessible::Description), "");

    // An owner that sorts by itself gets the header's keys.
    QList<int> taps;
    table.setHeaderTapHandler([&](int column) { taps.append(column); });
    // The picked column is still 0 from the sorting above. Right moves it to 1 and Return taps it,
    // so the handler hears 1 once; moving alone must not call it.
    QTest::keyClick(table.header(), Qt::Key_Right);
    QTest::keyClick(table.header(), Qt::Key_Return);
    EXPECT_EQ(taps, QList<int>{1});
}

TEST_F(Accessibility, DialogsAndThePickersInThemAreNamedByTheirTitle) {
    QVModal modal(QStringLiteral("Select Refresh period"), new QWidget);
    EXPECT_EQ(face(&modal)->role(), QAccessible::Dialog);
    EXPECT_EQ(nameOf(face(&modal)), "Select Refresh period");
    // The name is asked again after the change, so a title copied into the accessible name at
    // construction would fail here.
    modal.setTitle(QStringLiteral("Aktualisierungsintervall"));
    EXPECT_EQ(nameOf(face(&modal)), "Aktualisierungsintervall");

    QVTimePicker time({QTime(9, 30), "Start Time", "Cancel", "OK"});
    // It is the edit inside the picker that is asked, so the title given to the picker must be
    // passed on to it. The calendar below is held to the same rule.
    EXPECT_EQ(nameOf(face(time.timeEdit())), "Start Time");
    QVDatePicker day(
        {QDate(2026, 3, 14), QDate(2026, 1, 1), QDate(2026, 12, 31), "Start Time", "Cancel", "OK"});
    EXPECT_EQ(nameOf(face(day.calendar())), "Start Time");
}

// The barrier under a dialog is no control; a dialog without one of its own holds the keyboard
// itself, so that a reader names it, Tab leads into it and Escape still closes it.
TEST_F(Accessibility, ADialogWithoutControlsHoldsTheKeyboardItselfAndTheBarrierIsNoStop) {
    auto window = qvtest::hostWindow(nullptr, QSize(600, 720));
    auto* host = new QVModalHost(window.get());
    auto* opener = new QPushButton(QStringLiteral("Open"), window.get());
    opener->show();
    // Takes the focus before a dialog opens, which gives the host something to return it to; the
    // last check of the test depends on this.
    opener->setFocus();
    qvtest::pumpEvents();
    int closed = 0;
    // The label inside takes no keyboard focus, so the dialog has no control to give it to and
    // must take it itself.
    auto* quiet = new QVModal(QStringLiteral("Warning"), new QLabel(QStringLiteral("Read me")));
    host->open(quiet, [&closed] { ++closed; });
    qvtest::pumpEvents();
    // Once opened, the dialog sits inside its barrier, so its parent is the barrier and not the
    // host.
    QWidget* barrier = quiet->parentWidget();
    EXPECT_EQ(barrier->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(face(barrier)->state().focusable);
    // Checked with ASSERT because the rest sends its keys on the strength of who has the focus.
    ASSERT_EQ(QApplication::focusWidget(), quiet);
    EXPECT_EQ(face(quiet)->role(), QAccessible::Dialog);
    EXPECT_TRUE(face(quiet)->state().focused);
    EXPECT_EQ(nameOf(face(quiet)), "Warning");

    // A second dialog over it, Escape from its field: the first one has the keyboard again.
    auto* field = new QLineEdit;
    host->open(new QVModal(QStringLiteral("Settings"), field));
    field->setFocus();
    qvtest::pumpEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    // The key goes to the field and has to travel up to its dialog. It closes the top one alone:
    // the count falls from 2 to 1 and the focus goes back to the dialog beneath, not to the
    // opener.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(host->count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), quiet);

    // Now the dialog itself receives the key. Its callback is the one that counts, and a total of
    // 1 shows that closing the upper dialog did not run it.
    QTest::keyClick(quiet, Qt::Key_Escape);
    EXPECT_EQ(host->count(), 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(QApplication::focusWidget(), opener);
}

TEST_F(Accessibility, ANoticeIsAnAlertRaisedOncePerNotice) {
    // Built before the window, so that it is the scheduler for as long as the bar exists. This
    // test does not advance it, so a timer set through it cannot fire between two checks.
    qvtest::VirtualScheduler clock;
    QWidget window;
    window.resize(600, 400);
    auto* bar = new QVNoticeBar(&window);
    window.show();
    EventLog events;
    bar->showNotice(notice(QStringLiteral("Copied to clipboard")));
    EXPECT_EQ(face(bar)->role(), QAccessible::AlertMessage);
    EXPECT_EQ(nameOf(face(bar)), "Copied to clipboard");
    EXPECT_EQ(events.count(bar, QAccessible::Alert), 1);
    // The same notice in another language is no new one, so the text changes and the alert count
    // stays at 1.
    bar->setTexts(QStringLiteral("In Zwischenablage kopiert"), QString());
    EXPECT_EQ(events.count(bar, QAccessible::Alert), 1);
    // The words equal those of the first notice, yet showing it again counts as a new one. Here
    // the call decides, not the text.
    bar->showNotice(notice(QStringLiteral("Copied to clipboard")));
    EXPECT_EQ(events.count(bar, QAccessible::Alert), 2);
}

TEST_F(Accessibility, AnErrorLineIsSpokenOncePerNewError) {
    QVErrorText error;
    EventLog events;
    struct Step {
        const char* text;
        int alerts; // in all, after the step
    };
    // The alerts follow changes of the text: the repeat adds none, clearing the line adds none, a
    // different error brings the total to 2. The first error then returns after another one and
    // counts again, which gives 3.
    const Step steps[] = {
        {"Please enter a valid email", 1},
        {"Please enter a valid email", 1}, // a refresh with the same words
        {"", 1},
        {"Incorrect email or password.", 2},
        {"Please enter a valid email", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        error.setErrorText(QString::fromUtf8(s.text));
        EXPECT_EQ(events.count(&error, QAccessible::Alert), s.alerts);
        // The name has to follow the text in the silent steps too, down to an empty name for an
        // empty line.
        EXPECT_EQ(nameOf(face(&error)), s.text);
    }
    EXPECT_EQ(face(&error)->role(), QAccessible::AlertMessage);
}

TEST_F(Accessibility, TheUserMenuAnnouncesItsOpeningAndClosing) {
    QVTopbarParams p;
    p.menuLabels = [] { return QStringList(5, QStringLiteral("x")); };
    QWidget window;
    auto* bar = new QVTopbar(p, &window);
    window.show();
    // Starts listening once the bar is built and shown, so the counts cover the opening and the
    // closing alone.
    EventLog events;
    bar->openMenu();
    QVTopbarMenu* menu = bar->menu();
    EXPECT_EQ(events.count(menu, QAccessible::PopupMenuStart), 1);
    menu->dismiss();
    // The pointer serves just as an address to match in the log, so the count does not depend on
    // whether the menu outlives dismiss().
    EXPECT_EQ(events.count(menu, QAccessible::PopupMenuEnd), 1);
}

// The toggles are Qt's buttons, which raise the bus's event with each toggled() (and only while a
// bus listens, so not here).
TEST_F(Accessibility, StateChangesAreAnnouncedOncePerChange) {
    EventLog events;
    QVCheckbox box(false, {});
    QVSwitch toggle(false, {});
    QSignalSpy boxToggled(&box, &QAbstractButton::toggled);
    QSignalSpy switchToggled(&toggle, &QAbstractButton::toggled);
    QVCollapsible panel(new QWidget, {});
    // The first pass changes the three values and the second sets the same ones again. A control
    // that announced calls instead of changes would be counted twice.
    for (int i = 0; i < 2; ++i) {
        box.setValue(true);
        toggle.setValue(true);
        panel.setOpen(true, false);
    }
    EXPECT_EQ(boxToggled.count(), 1);
    EXPECT_EQ(switchToggled.count(), 1);
    // The panel's event is looked up on its header, the part that carries the expanded state, and
    // not on the panel itself.
    EXPECT_EQ(events.count(panel.header(), QAccessible::StateChanged), 1);
}

// What reaches the bus from a password field: Qt's line edit reports each edit with its text, so
// the filter in front of the bus must mask it while the password is hidden.
class SecretText : public Accessibility {
protected:
    // The texts stay empty for an event that carries none, such as a caret move. Both are filled
    // for an update, which replaces one text by another.
    struct Heard {
        QAccessible::Event type;
        QString inserted, removed;
    };
    static QList<Heard>& heard() {
        static QList<Heard> list;
        return list;
    }
    static void record(QAccessibleEvent* e) {
        // Accessible events are no QObjects, so their type() decides which cast is valid. The
        // texts are copied out because the events sent by these tests live on the stack of their
        // sender.
        Heard h{e->type(), {}, {}};
        if (e->type() == QAccessible::TextInserted)
            h.inserted = static_cast<QAccessibleTextInsertEvent*>(e)->textInserted();
        if (e->type() == QAccessible::TextRemoved)
            h.removed = static_cast<QAccessibleTextRemoveEvent*>(e)->textRemoved();
        if (e->type() == QAccessible::TextUpdated) {
            h.inserted = static_cast<QAccessibleTextUpdateEvent*>(e)->textInserted();
            h.removed = static_cast<QAccessibleTextUpdateEvent*>(e)->textRemoved();
        }
        heard().append(h);
    }
    void SetUp() override {
        // The list is static and would otherwise still hold what the previous test heard. This
        // sink takes the events behind the filter, so the tests see what would go on to the bus.
        heard().clear();
        qv::a11y::setFilteredSink(&SecretText::record);
    }
    void TearDown() override {
        qv::a11y::setFilteredSink(nullptr);
        // This override replaces the one in Accessibility, so that one has to be called by hand or
        // the language would not be reset.
        Accessibility::TearDown();
    }
    // The handler Qt calls with every event while a bus listens: without a bus Qt calls none,
    // so the test calls the installed one itself.
    static QAccessible::UpdateHandler installed() {
        // Qt hands out the current handler just when another is installed, so it is swapped for
        // null and put straight back. Between the two calls there is no handler at all.
        QAccessible::UpdateHandler h = QAccessible::installUpdateHandler(nullptr);
        QAccessible::installUpdateHandler(h);
        return h;
    }
    // The three edits Qt reports, each with the text it sends.
    static void sendEdits(QLineEdit* line) {
        QAccessible::UpdateHandler handler = installed();
        // A failure here leaves this helper alone, and the size checks in the calling tests then
        // stop them before they index an empty list.
        ASSERT_NE(handler, nullptr);
        // The three texts differ in length so that their masks can be told apart: 4 inserted, 2
        // removed, then 2 replaced by 7. The update event takes the old text before the new one.
        QAccessibleTextInsertEvent insert(line, 0, QStringLiteral("s3cr"));
        handler(&insert);
        QAccessibleTextRemoveEvent remove(line, 2, QStringLiteral("cr"));
        handler(&remove);
        QAccessibleTextUpdateEvent update(line, 0, QStringLiteral("s3"), QStringLiteral("hunter2"));
        handler(&update);
    }
};

TEST_F(SecretText, AHiddenPasswordsEditsReachTheBusMaskedAndAShownOnesAsTheyAre) {
    auto* input = new QVInput(field(QVInputType::password, QStringLiteral("Password")));
    auto window = qvtest::hostWindow(input);
    QLineEdit* line = input->lineEdit();
    ASSERT_TRUE(input->isTextHidden());

    const QString bullet(QChar(0x2022));
    // The mask keeps the length and hides the characters: "s3cr" becomes four bullets, "cr" two,
    // and the update turns "s3" and "hunter2" into two and seven. Both halves of the update
    // matter, since the removed one would give the password away as well.
    sendEdits(line);
    // A caret move carries no text and passes unchanged.
    QAccessibleTextCursorEvent caret(line, 3);
    // Goes through the same installed handler as the edits, so it is the filter that lets it by
    // and not a shorter path.
    installed()(&caret);
    // The checks below index the list, so its size has to be certain first: three edits and the
    // caret move.
    ASSERT_EQ(heard().size(), 4);
    EXPECT_EQ(heard()[0].type, QAccessible::TextInserted);
    EXPECT_EQ(heard()[0].inserted, bullet.repeated(4));
    EXPECT_EQ(heard()[1].type, QAccessible::TextRemoved);
    EXPECT_EQ(heard()[1].removed, bullet.repeated(2));
    EXPECT_EQ(heard()[2].type, QAccessible::TextUpdated);
    EXPECT_EQ(heard()[2].removed, bullet.repeated(2));
    EXPECT_EQ(heard()[2].inserted, bullet.repeated(7));
    EXPECT_EQ(heard()[3].type, QAccessible::TextCaretMoved);

    // Shown by the user: reading it aloud is their choice.
    heard().clear();
    act(face(input->eyeButton()), kPress);
    ASSERT_FALSE(input->isTextHidden());
    // The same line edit and the same handler as before, with only the eye pressed in between. The
    // filter must therefore ask whether the field is hidden at each event and not remember an
    // earlier answer.
    sendEdits(line);
    ASSERT_EQ(heard().size(), 3);
    EXPECT_EQ(heard()[0].inserted, QStringLiteral("s3cr"));
    EXPECT_EQ(heard()[1].removed, QStringLiteral("cr"));
    EXPECT_EQ(heard()[2].inserted, QStringLiteral("hunter2"));
}

TEST_F(SecretText, AnOrdinaryFieldsEditsPassUnchanged) {
    auto* input = new QVInput(field(QVInputType::text, QStringLiteral("Your email")));
    auto window = qvtest::hostWindow(input);
    // The filter stands in front of the bus for this field too. Masking it would leave a screen
    // reader user hearing bullets for what they type in the open.
    sendEdits(input->lineEdit());
    ASSERT_EQ(heard().size(), 3);
    EXPECT_EQ(heard()[0].inserted, QStringLiteral("s3cr"));
    EXPECT_EQ(heard()[1].removed, QStringLiteral("cr"));
    EXPECT_EQ(heard()[2].removed, QStringLiteral("s3"));
}

// A stack of pages is no stop on the way to a control: a screen reader passes a filler over,
// where it says "layered pane" before every first control. It holds the page it shows alone.
TEST_F(Accessibility, APageStackIsAFillerThatHoldsTheShownPageAlone) {
    auto window = qvtest::hostWindow(nullptr, QSize(600, 400));
    auto* stack = new QStackedWidget(window.get());
    auto* first = new QPushButton(QStringLiteral("First"));
    auto* second = new QPushButton(QStringLiteral("Second"));
    stack->addWidget(first);
    stack->addWidget(second);
    stack->show();
    qvtest::pumpEvents();
    QAccessibleInterface* pages = face(stack);
    // Qt's Client role stands for the filler here; a change of role would put the stack back among
    // the things a reader announces.
    EXPECT_EQ(pages->role(), QAccessible::Client);
    for (QPushButton* page : {first, second}) {
        SCOPED_TRACE(page->text().toStdString());
        // A QStackedWidget shows the first page added to it, so the first pass changes nothing and
        // tests the state at the start; the second tests a real switch.
        stack->setCurrentWidget(page);
        qvtest::pumpEvents();
        ASSERT_EQ(pages->childCount(), 1);
        // The index on the bus is not the one in the stack: the second page is at 1 in the stack
        // and still child 0 here, as the page shown.
        EXPECT_EQ(pages->child(0)->object(), page);
        EXPECT_EQ(pages->indexOfChild(face(page)), 0);
        // The way up must agree with the way down, or a reader that climbs from the button would
        // come out somewhere else.
        EXPECT_EQ(face(page)->parent()->object(), stack);
    }
    // The loop ends on the second page, so it is the first that is asked about; a hidden page is
    // no child and gives -1.
    EXPECT_EQ(pages->indexOfChild(face(stack->currentIndex() == 0 ? second : first)), -1);
}

// A field's frame passes the keyboard to its editor: only the editor is focused on the bus, so that
// a screen reader looking for the focus in a new window reads the field with its role.
TEST_F(Accessibility, OnlyAFieldsEditorIsFocusedOnTheBus) {
    auto window = qvtest::hostWindow(nullptr, QSize(600, 400));
    for (const QVInputType type : {QVInputType::text, QVInputType::password}) {
        SCOPED_TRACE(int(type));
        auto* input = new QVInput(field(type, "Your email"), window.get());
        input->show();
        // The focus is given to the frame on purpose: it has to arrive at the editor, which the
        // next checks ask about.
        input->setFocus(Qt::OtherFocusReason);
        qvtest::pumpEvents();
        ASSERT_TRUE(input->editor()->hasFocus());
        EXPECT_TRUE(face(input->editor())->state().focused);
        EXPECT_EQ(face(input->editor())->role(), QAccessible::EditableText);
        // In Qt, hasFocus() is also true for a widget whose focus proxy has the focus. A frame
        // that took its state from there would be reported as focused beside its editor, and a
        // reader could stop at the frame.
        EXPECT_FALSE(face(input)->state().focused);
        EXPECT_FALSE(face(input)->state().focusable);
        // Removed before the next type is tried, so that two fields do not share the window and
        // its focus.
        delete input;
    }
}
