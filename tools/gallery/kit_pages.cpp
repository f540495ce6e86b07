// Gallery pages of the control kit: every control in each of its states, and the three layouts.

#include <tuple>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/components/assets.h"
#include "app/components/layout_2_columns.h"
#include "app/components/layout_centered.h"
#include "app/components/layout_main.h"
#include "app/components/qv_button.h"
#include "app/components/qv_card.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_chip.h"
#include "app/components/qv_collapsible.h"
#include "app/components/qv_countdown_button.h"
#include "app/components/qv_date_picker.h"
#include "app/components/qv_dropdown.h"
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
#include "app/components/spacing.h"
#include "app/components/widget_util.h"
#include "app/screens/common/hover_container.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "tools/gallery/gallery.h"

using gallery::Context;
using gallery::Sheet;

namespace {

// Paints the ground through the palette, which needs autoFillBackground on a child widget to show
// at all. Returns its argument, so it can wrap a `new` expression.
QWidget* white(QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    return w;
}

// The label has no parent yet; the layout or container it is put into takes it over. Plain text
// keeps Qt from reading a string with angle brackets as markup.
QLabel* text(const QString& t, int size = 14, int weight = 400) {
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    l->setFont(qv::theme::manrope(size, weight));
    qv::setTextColor(l, QColor(qv::theme::kNavy));
    return l;
}

QStringList menuLabels(const Context& c) {
    return {c.tr("My account", "Mein Konto"), c.tr("Settings", "Einstellungen"),
            c.tr("Change language", "Sprache ändern"), c.tr("Report a bug", "Fehler melden"),
            c.tr("Sign out", "Abmelden")};
}

// Only the first entry takes `dot`. Callers also index the result to name the selected entry: [0]
// is Access, [1] is Services.
QList<NavItem> navItems(bool dot) {
    return {{3, QStringLiteral("Access"), QStringLiteral("assets/icons/icon_bulb.png"), dot},
            {4, QStringLiteral("Services"), QStringLiteral("assets/icons/icon_ghost.png"), false}};
}

void buttons(Context& c) {
    auto* sheet = new Sheet(3);
    const QString connect = c.tr("Connect", "Verbinden");
    const struct {
        QVButtonType type;
        const char* name;
    } types[] = {{QVButtonType::primary, "primary"},
                 {QVButtonType::secondary, "secondary"},
                 {QVButtonType::select, "select"},
                 {QVButtonType::link, "link"}};
    // Four types in three states make 12 samples, so on a sheet of 3 columns each type fills one
    // row. Another number of states would break that alignment and needs another column count.
    for (const auto& t : types) {
        for (int state = 0; state < 3; ++state) {
            QVButtonParams p;
            p.type = t.type;
            p.width = 200;
            p.height = 44;
            // The select type shows a prompt to choose something, the other three an action.
            p.label = t.type == QVButtonType::select
                          ? c.tr("Select data source", "Datenquelle wählen")
                          : connect;
            // State 0 leaves both flags false, 1 disables and 2 loads. The names[] array below
            // follows the same order, so the two have to change together.
            p.disabled = state == 1;
            p.loading = state == 2;
            const char* names[] = {"enabled", "disabled", "loading"};
            sheet->add(
                QStringLiteral("%1 %2").arg(QLatin1String(t.name), QLatin1String(names[state])),
                new QVButton(p));
        }
    }
    QVButtonParams icon;
    icon.type = QVButtonType::primary;
    icon.width = 200;
    icon.label = c.tr("Add rule", "Regel hinzufügen");
    icon.icon = MaterialIcon::add;
    sheet->add(QStringLiteral("primary with icon"), new QVButton(icon));
    // Starts as a copy of `icon`, so width, label and glyph are the same and only the type and the
    // text size differ.
    QVButtonParams sec = icon;
    sec.type = QVButtonType::secondary;
    sec.textStyle = qv::theme::TextStyle{14, {}, {}, {}, {}};
    sheet->add(QStringLiteral("secondary, icon, text 14"), new QVButton(sec));
    QVButtonParams info;
    info.type = QVButtonType::secondary;
    info.width = 44;
    info.child = new QVIcon(MaterialIcon::infoOutline, 22, QColor(qv::theme::kNavy));
    auto* infoButton = new QVButton(info);
    // An icon-only button is named by what it does, as the screens name theirs.
    infoButton->setAccessibleName(c.tr("Show filter format", "Filterformat anzeigen"));
    sheet->add(QStringLiteral("secondary, child only"), infoButton);
    QVButtonParams colored = icon;
    colored.type = QVButtonType::secondary;
    // This copy is taken from `icon` and not from `sec`, so it has no text style of its own; the
    // glyph is dropped to leave colour and border as what is on show.
    colored.icon.reset();
    colored.color = QColor(0xFFE3F2FD);
    colored.border = QVBorder{QColor(qv::theme::kCyan), 2};
    sheet->add(QStringLiteral("secondary, colour and border"), new QVButton(colored));
    // Only the first element spells out std::pair: the list's element type is deduced from it,
    // with the literal decayed to const char*, and the other two convert to that type. The three
    // literals have different array lengths, so they could not agree on a type without the decay.
    for (auto [align, name] : {std::pair{QVTextAlign::left, "left"},
                               {QVTextAlign::center, "center"},
                               {QVTextAlign::right, "right"}}) {
        QVButtonParams link;
        link.type = QVButtonType::link;
        link.width = 200;
        link.height = 30;
        link.textAlign = align;
        link.label = c.tr("Generate Token.", "Token erzeugen.");
        // The tinted frame is exactly as wide as the link, 200, so the eye can judge where the
        // text sits between the two edges.
        auto* frame = new QWidget;
        frame->setFixedWidth(200);
        frame->setStyleSheet(QStringLiteral("background: #F4F6FB;"));
        auto* l = new QVBoxLayout(frame);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QVButton(link));
        sheet->add(QStringLiteral("link aligned %1").arg(QLatin1String(name)), frame);
    }
    c.shot(QStringLiteral("buttons"), sheet);
}

void countdown(Context& c) {
    auto* sheet = new Sheet(2);
    for (int seconds : {5, 1}) {
        QVCountdownButtonParams p;
        // The captured `seconds` lives in the lambda object and not in the coroutine's frame, so
        // the stored callback has to outlive the task it returns. The body awaits nothing and
        // answers at once.
        p.getSeconds = [seconds]() -> QCoro::Task<std::optional<int>> { co_return seconds; };
        p.isDisabled = [] { return false; };
        // The language is copied into a bool, so the label callbacks hold no reference to the
        // page's Context.
        const bool de = c.german();
        p.countdownLabel = [de](int n) {
            return de ? QStringLiteral("Neuer Versuch in %1s").arg(n)
                      : QStringLiteral("Retrying in %1s").arg(n);
        };
        p.readyLabel = [de] {
            return de ? QStringLiteral("Verbinden") : QStringLiteral("Connect");
        };
        p.buttonType = [] { return QVButtonType::primary; };
        p.width = 220;
        p.height = 44;
        sheet->add(QStringLiteral("answer %1").arg(seconds), new QVCountdownButton(p));
    }
    c.shot(QStringLiteral("countdown"), sheet);
}

void inputs(Context& c) {
    auto* sheet = new Sheet(3);
    // Builds one enabled or disabled input of the common width 260. The value goes in through the
    // controller after construction, the same way for each type. Samples that need a suffix or
    // another size are built by hand further down.
    auto field = [&](QVInputType type, const QString& label, const QString& value, bool disabled,
                     bool focus = false) {
        QVInputParams p;
        p.type = type;
        p.label = label;
        p.width = 260;
        p.disabled = disabled;
        auto* input = new QVInput(p);
        input->controller()->setText(value);
        if (focus)
            input->setProperty("galleryFocus", true);
        return input;
    };
    const QString email = c.tr("Email", "E-Mail");
    sheet->add(QStringLiteral("text, empty, focused"), field(QVInputType::text, email, {}, false));
    sheet->add(QStringLiteral("text, filled"),
               field(QVInputType::text, email, QStringLiteral("ada@example.org"), false));
    sheet->add(QStringLiteral("text, disabled"), field(QVInputType::text, email, {}, true));
    auto* hidden = field(QVInputType::password, c.tr("Password", "Passwort"),
                         QStringLiteral("secret12"), false);
    sheet->add(QStringLiteral("password, hidden"), hidden);
    auto* shown = field(QVInputType::password, c.tr("Password", "Passwort"),
                        QStringLiteral("secret12"), false);
    // Reveals the text through the button a user would press, so the picture shows the state the
    // control itself produces. The static_cast is unchecked: for a password input eyeButton() has
    // to return a QAbstractButton.
    static_cast<QAbstractButton*>(shown->eyeButton())->click();
    sheet->add(QStringLiteral("password, shown"), shown);
    sheet->add(QStringLiteral("password, empty"),
               field(QVInputType::password, c.tr("Password", "Passwort"), {}, false));
    sheet->add(QStringLiteral("number"),
               field(QVInputType::number, c.tr("Code", "Code"), QStringLiteral("123456"), false));
    sheet->add(
        QStringLiteral("ipAddr, disabled"),
        field(QVInputType::ipAddr, c.tr("Address", "Adresse"), QStringLiteral("1.1.1.1"), true));
    sheet->add(QStringLiteral("ipAddr, empty"),
               field(QVInputType::ipAddr, c.tr("Address", "Adresse"), {}, false));
    QVInputParams multi;
    multi.type = QVInputType::multiRoute;
    multi.label = c.tr("Enter Source Filter", "Quellfilter eingeben");
    multi.width = 260;
    QVButtonParams suffix;
    suffix.width = 40;
    suffix.height = 40;
    suffix.type = QVButtonType::link;
    suffix.child = new QVIcon(MaterialIcon::info, 20, QColor(qv::theme::kGrey));
    multi.suffix = new QVButton(suffix);
    // The suffix button carries only a glyph, so there is no label to announce and the accessible
    // name has to be given here.
    multi.suffix->setAccessibleName(c.tr("Show filter format", "Filterformat anzeigen"));
    auto* m = new QVInput(multi);
    // Each line is one entry; the line break is what makes this a sample of two lines.
    m->controller()->setText(QStringLiteral("10.0.0.0/8\n192.168.0.0/16"));
    sheet->add(QStringLiteral("multiRoute, two lines, suffix"), m);
    sheet->add(
        QStringLiteral("multiRoute, empty"),
        field(QVInputType::multiRoute, c.tr("Enter rule name", "Regelnamen eingeben"), {}, false));
    // field() fixes the width at 260 and sets no height, so the small variant needs parameters of
    // its own.
    QVInputParams small;
    small.type = QVInputType::ipAddr;
    small.label = c.tr("Address", "Adresse");
    small.width = 110;
    small.height = 40;
    auto* dns = new QVInput(small);
    dns->controller()->setText(QStringLiteral("8.8.8.8"));
    sheet->add(QStringLiteral("ipAddr 110 x 40"), dns);
    c.shot(QStringLiteral("inputs"), sheet);
}

void checkboxes(Context& c) {
    auto* sheet = new Sheet(4);
    // Named as a screen names a box by the label beside it.
    const auto box = [&c](bool checked, bool enabled) {
        // The caption that Sheet puts above a sample is a separate label with no link to the box,
        // so it cannot serve as the accessible name. All four boxes can share one name because
        // they differ only in state.
        auto* b = new QVCheckbox(checked, {}, enabled);
        b->setAccessibleName(c.tr("Start on App Open.", "Beim Öffnen der Anwendung starten."));
        return b;
    };
    sheet->add(QStringLiteral("checked"), box(true, true));
    sheet->add(QStringLiteral("unchecked"), box(false, true));
    sheet->add(QStringLiteral("checked, disabled"), box(true, false));
    sheet->add(QStringLiteral("unchecked, disabled"), box(false, false));
    c.shot(QStringLiteral("checkbox"), sheet);
}

void small(Context& c) {
    auto* sheet = new Sheet(4);
    // A lambda called on the spot builds the row and returns it, which keeps `row` and `l` local,
    // so the next sample can use the same names.
    sheet->add(QStringLiteral("icons"), [] {
        auto* row = new QWidget;
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        for (char16_t g : {MaterialIcon::sync, MaterialIcon::person, MaterialIcon::settings,
                           MaterialIcon::language, MaterialIcon::bugReport, MaterialIcon::logout,
                           MaterialIcon::openInNew, MaterialIcon::lock, MaterialIcon::key})
            l->addWidget(new QVIcon(g, 24, QColor(qv::theme::kNavy)));
        return row;
    }());
    sheet->add(QStringLiteral("loading icon"), new QVLoadingIcon(24, QColor(qv::theme::kNavy)));
    sheet->add(QStringLiteral("status inactive / active / loading"), [] {
        auto* row = new QWidget;
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QVStatusIndicator(12, QVStatusIndicatorState::inactive));
        l->addWidget(new QVStatusIndicator(12, QVStatusIndicatorState::active));
        l->addWidget(new QVStatusIndicator(12, QVStatusIndicatorState::loading));
        // A fourth indicator at twice the size, to show the active state scaled from 12 to 24.
        l->addWidget(new QVStatusIndicator(24, QVStatusIndicatorState::active));
        return row;
    }());
    sheet->add(QStringLiteral("error text"), new QVErrorText(c.tr("Incorrect email or password.",
                                                                  "E-Mail oder Passwort falsch.")));
    auto* cardBody = new QWidget;
    auto* cl = new QVBoxLayout(cardBody);
    cl->setContentsMargins(20, 20, 20, 20);
    cl->addWidget(text(c.tr("A card with some content", "Eine Karte mit Inhalt"), 16, 700));
    cl->addWidget(text(c.tr("Second line of the card.", "Zweite Zeile der Karte.")));
    sheet->add(QStringLiteral("card 300"), new QVCard(cardBody, 300));
    auto* gap = new QWidget;
    auto* gl = new QVBoxLayout(gap);
    gl->setContentsMargins(0, 0, 0, 0);
    // With margins and spacing at 0, the distance between the two texts comes from the widgets
    // between them alone. Default spacing would add to the 20 pixels and spoil the check.
    gl->setSpacing(0);
    gl->addWidget(text(QStringLiteral("above")));
    gl->addWidget(new Spacing(0, 20));
    // An error text without a message should take no room: if it did, the gap in the picture would
    // be larger than the 20 pixels that Spacing gives.
    gl->addWidget(new QVErrorText(QString()));
    gl->addWidget(text(QStringLiteral("below (20 px gap, empty error text between)")));
    sheet->add(QStringLiteral("spacing and an empty error text"), gap);
    c.shot(QStringLiteral("small_controls"), sheet);
}

// The backdrop for the overlay samples. Its size is set before an overlay is attached, and the
// stretch keeps the two lines at the top. The window has no parent; the shot() that ends each
// sample deletes it.
QWidget* window(QSize size) {
    auto* w = white(new QWidget);
    w->resize(size);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(24, 24, 24, 24);
    l->addWidget(text(QStringLiteral("Page content behind the overlay"), 18, 700));
    l->addWidget(text(QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing.")));
    l->addStretch(1);
    return w;
}

// Each block has its own window and host, so no dialog is left over from the one before. The order
// is the same throughout: build the body, show the window, open the modal, take the picture.
// shot() deletes only the window, so what the block made has to hang below it to be freed.
void modal(Context& c) {
    {
        auto* w = window(QSize(600, 720));
        auto* host = new QVModalHost(w);
        auto* body = new QWidget;
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(24, 0, 24, 24);
        bl->addWidget(text(c.tr("Restart the service now to apply the new port?",
                                "Den Dienst jetzt neu starten, um den neuen Port zu übernehmen?")));
        QVButtonParams ok;
        ok.width = qv::kFill;
        ok.label = c.tr("Restart", "Neu starten");
        bl->addSpacing(16);
        bl->addWidget(new QVButton(ok));
        w->show();
        host->open(new QVModal(c.tr("Settings", "Einstellungen"), body));
        // Repeats the size the window already has, so the resize changes nothing. Without a size
        // shot() would call adjustSize(), and the window would shrink to what its content asks
        // for, away from the size the modal was opened at.
        c.shot(QStringLiteral("modal"), w, QSize(600, 720));
    }
    {
        auto* w = window(QSize(600, 720));
        auto* host = new QVModalHost(w);
        auto* list = new QLabel;
        QStringList lines;
        for (int i = 0; i < 80; ++i)
            lines << QStringLiteral("Line %1 of a long body").arg(i + 1);
        list->setText(lines.join(QLatin1Char('\n')));
        list->setContentsMargins(24, 0, 24, 24);
        // A long body scrolls by itself inside the cut dialog.
        auto* scroll = new QScrollArea;
        scroll->setFocusPolicy(Qt::NoFocus); // a sample of the cut, not a place to read
        scroll->setFrameShape(QFrame::NoFrame);
        // The label has its text and margins by now, because setWidget() sizes a widget that has
        // not been resized from its hint at that moment. The scroll area owns the label from here
        // on.
        scroll->setWidget(list);
        // A scroll area is content with little height and would simply fit. The minimum of 2000
        // makes the body ask for more than the 720 the window has, which is what forces the cut.
        scroll->setMinimumHeight(2000);
        w->show();
        host->open(new QVModal(c.tr("A long dialog", "Ein langer Dialog"), scroll));
        c.shot(QStringLiteral("modal_tall_cut"), w, QSize(600, 720));
    }
    {
        // The alert form: no title row, the text, a row of actions at the bottom right.
        auto* w = window(QSize(600, 720));
        auto* host = new QVModalHost(w);
        auto* body = text(c.tr("By clicking 'Send Email', we will automatically redirect you to "
                               "your email app with the log files attached.",
                               "Mit einem Klick auf „E-Mail senden“ öffnet sich Ihre E-Mail-App "
                               "mit den angehängten Protokolldateien."));
        // Without wrapping the label would ask for the width of the whole sentence on one line.
        body->setWordWrap(true);
        // The top margin is 24 here and 0 in the dialogs with a title, since no title row stands
        // above this text to keep it off the edge.
        body->setContentsMargins(24, 24, 24, 8);
        auto* modal = new QVModal(QString(), body);
        QVButtonParams cancel;
        cancel.type = QVButtonType::link;
        cancel.width = 120;
        cancel.label = c.tr("Cancel", "Abbrechen");
        QVButtonParams send;
        send.width = 160;
        send.label = c.tr("Send Email", "E-Mail senden");
        modal->setActions({new QVButton(cancel), new QVButton(send)});
        w->show();
        host->open(modal);
        c.shot(QStringLiteral("modal_alert_without_title"), w, QSize(600, 720));
    }
    {
        // Only its action closes it.
        auto* w = window(QSize(600, 720));
        auto* host = new QVModalHost(w);
        // The line break in the string is kept by the plain text label, and word wrap then breaks
        // each of the two parts where it must.
        auto* body = text(c.tr("You entered a private DNS IP.\nThis may cause DNS leaks when the "
                               "VPN is active.",
                               "Sie haben eine private DNS-IP eingegeben.\nDas kann bei aktivem "
                               "VPN zu DNS-Lecks führen."));
        body->setWordWrap(true);
        body->setContentsMargins(24, 0, 24, 8);
        auto* modal = new QVModal(c.tr("Warning", "Warnung"), body);
        modal->setDismissable(false);
        QVButtonParams ok;
        ok.width = 160;
        ok.label = c.tr("I understand", "Verstanden");
        modal->setActions({new QVButton(ok)});
        w->show();
        host->open(modal);
        c.shot(QStringLiteral("modal_not_dismissable"), w, QSize(600, 720));
    }
    {
        auto* w = window(QSize(600, 720));
        auto* host = new QVModalHost(w);
        auto* body = white(new QWidget);
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(24, 0, 24, 24);
        bl->addWidget(text(c.tr("Users of the web interface", "Benutzer der Weboberfläche")));
        // When the modal is stretched over the window, the body grows with it; the stretch takes
        // the extra height, so the text stays at the top.
        bl->addStretch(1);
        auto* modal = new QVModal(c.tr("Authentication settings", "Authentifizierung"), body);
        // Set before open(), like the actions and the dismissable flag in the blocks above, so the
        // modal is complete when the host first lays it out.
        modal->setFillsWindow(true);
        w->show();
        host->open(modal);
        c.shot(QStringLiteral("modal_fills_the_window"), w, QSize(600, 720));
    }
}

// One bar shows four notices in turn, so each picture has to be taken before the next
// showNotice(). The first three use snap(), which keeps the window; shot() comes last because it
// deletes the window, and the bar is not to be touched after that.
void notices(Context& c) {
    auto* w = window(QSize(600, 300));
    auto* bar = new QVNoticeBar(w);
    w->show();
    // The notice is filled by position: the message and the action's label come first, the fourth
    // value is a colour, the fifth the duration, and the last flag is true only for the floating
    // form. An inserted field would shift the values in all four calls.
    bar->showNotice({c.tr("Please firstly disconnect", "Bitte zuerst trennen"),
                     QStringLiteral("OK"),
                     {},
                     {},
                     qv::theme::kNoticeDuration,
                     false});
    c.snap(QStringLiteral("notice_ok"), w);
    bar->showNotice({c.tr("No app installed to handle this link",
                          "Keine App installiert, die diesen Link öffnen kann"),
                     c.tr("Copy Link", "Link kopieren"),
                     {},
                     {},
                     qv::theme::kNoticeDuration,
                     false});
    c.snap(QStringLiteral("notice_copy_link"), w);
    // No action label this time, but a colour of its own.
    bar->showNotice({c.tr("Log path updated to: /tmp/logs", "Protokollpfad geändert: /tmp/logs"),
                     {},
                     {},
                     QColor(qv::theme::kToolkitGreen),
                     qv::theme::kNoticeDuration,
                     false});
    c.snap(QStringLiteral("notice_green"), w);
    // The floating form goes with its own duration constant as well as the flag, so a copy of this
    // call needs both.
    bar->showNotice({c.tr("User added", "Benutzer hinzugefügt"),
                     {},
                     {},
                     {},
                     qv::theme::kFloatingNoticeDuration,
                     true});
    c.shot(QStringLiteral("notice_floating"), w, QSize(600, 300));
}

// Five rows whose names sort by their characters: a leading blank and the case count for
// nothing, and "10" comes before "9".
const char* const kTableNames[] = {"zeta rule", "Alpha", " beta", "10 hosts", "9 hosts"};

// The texts are looked up once for the language, so the row callbacks can carry a copy and need no
// Context.
struct TableTexts {
    QString connected;
    QString disconnected;
    QString connect;
    // Odd rows are connected: 1 and 3 are, 0, 2 and 4 are not. The text callback and the visible
    // cell both ask here, so what the table reads and what the row shows agree.
    QString status(int row) const { return row % 2 ? connected : disconnected; }
};

// Returns one entry per column, in column order. The name column gets nullptr because its text
// comes from the row source's text callback instead of a widget. `i` indexes kTableNames
// unchecked, so it has to be 0 to 4.
QList<QWidget*> tableRow(const TableTexts& texts, int i) {
    auto* status = new QWidget;
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(6);
    // The same odd or even test as in TableTexts::status(), so the dot matches the word beside it.
    sl->addWidget(new QVStatusIndicator(12, i % 2 ? QVStatusIndicatorState::active
                                                  : QVStatusIndicatorState::inactive));
    auto* label = new QLabel(texts.status(i));
    label->setFont(qv::theme::bodySmall().font());
    sl->addWidget(label);
    QVButtonParams b;
    b.type = QVButtonType::secondary;
    b.height = 30;
    b.label = texts.connect;
    b.textStyle = qv::theme::TextStyle{14, {}, {}, {}, {}};
    // Only row 1, "Alpha", starts checked, which also makes it easy to follow through the sorted
    // pictures.
    auto* box = new QVCheckbox(i == 1, {}, true);
    box->setAccessibleName(QString::fromUtf8(kTableNames[i])); // named by its row, as a screen's
    return {box, nullptr, status, new QVButton(b)};
}

void table(Context& c) {
    auto* holder = white(new QWidget);
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(24, 24, 24, 24);
    auto* all = new QVCheckbox(false, {}, true);
    all->setAccessibleName(c.tr("Select all", "Alle auswählen"));
    // Column 0 has a fixed width for the check box; the other three are given flex weights, with
    // the most for the name. The ids 0 to 3 are the column numbers that the text callback and
    // onSort() use.
    auto* t = new QVTable({{0, QVColumnWidth::fixed(56)},
                           {1, QVColumnWidth::flex(2)},
                           {2, QVColumnWidth::flex(1.5)},
                           {3, QVColumnWidth::flex(1.2)}});
    const TableTexts texts{c.tr("Connected", "Verbunden"), c.tr("Disconnected", "Getrennt"),
                           c.tr("Connect", "Verbinden")};
    QVTableRows rows;
    // The return type is spelled out because `return {}` gives the compiler nothing to deduce it
    // from. The lambda holds its own copy of the texts.
    rows.text = [texts](const QString& key, int column) -> QString {
        // A key is the row's index as text: "3" becomes 3 and names "10 hosts". toInt() gives 0
        // for text that is no number, so a malformed key would pass for row 0.
        const int i = key.toInt();
        if (column == 1)
            return QString::fromUtf8(kTableNames[i]);
        if (column == 2)
            return texts.status(i);
        // Columns 0 and 3 hold a check box and a button and have no text to offer.
        return {};
    };
    rows.make = [texts](const QString& key) { return tableRow(texts, key.toInt()); };
    t->setRowSource(std::move(rows));
    // One header per column. The first is left blank because the "select all" box takes its place
    // just below.
    t->setHeaders({QString(), c.tr("Rule name", "Regelname"), c.tr("Status", "Status"),
                   c.tr("Action", "Aktion")});
    t->setHeaderWidget(0, all);
    QStringList keys;
    // Makes the keys "0" to "4". The count has to match kTableNames, which both callbacks index
    // without a check. The keys come after the row source, since only text and make can turn a key
    // into a row.
    for (int i = 0; i < 5; ++i)
        keys.append(QString::number(i));
    t->setKeys(keys);
    l->addWidget(t);
    l->addStretch(1);
    holder->resize(720, 420);
    holder->show();
    c.snap(QStringLiteral("table_unsorted"), holder);
    // The first call for a column sorts it ascending. With blanks and case ignored the names read
    // "10 hosts", "9 hosts", "Alpha", " beta", "zeta rule", so the keys go from 0 1 2 3 4 to 3 4 1
    // 2 0.
    t->onSort(1);
    c.snap(QStringLiteral("table_sorted_name_ascending"), holder);
    // The same column again turns the order round, to keys 0 2 1 4 3. Each step builds on the one
    // before, so the three pictures cannot be reordered.
    t->onSort(1);
    c.shot(QStringLiteral("table_sorted_name_descending"), holder, QSize(720, 420));
}

QVTopbar* topbar(const Context& c, const QString& name) {
    QVTopbarParams p;
    p.userName = name;
    const QStringList labels = menuLabels(c);
    // The labels are worked out now and captured by value, so the menu does not reach back to the
    // Context when it asks for them.
    p.menuLabels = [labels] { return labels; };
    return new QVTopbar(p);
}

// The parts of the main window, first alone and then assembled. Each block builds a fresh tree
// because the shot() at its end deletes the whole of it.
void frame(Context& c) {
    {
        auto* holder = white(new QWidget);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(topbar(c, QStringLiteral("Ada Lovelace")));
        l->addStretch(1);
        c.shot(QStringLiteral("topbar"), holder, QSize(600, 90));
    }
    {
        // The selected entry comes from a second navItems() call with the dot off, so it differs
        // from its twin in the list in that one flag.
        auto* sidebar = new QVSidebar(navItems(true), {}, navItems(false)[0], {});
        auto* content = white(new QWidget);
        auto* cl = new QVBoxLayout(content);
        cl->addWidget(text(QStringLiteral("Pellatine Access"), 20, 700));
        cl->addStretch(1);
        auto* main = new LayoutMain(topbar(c, QStringLiteral("ada")), sidebar, content);
        main->resize(600, 720);
        main->show();
        // snap() keeps the layout, so the same window can be taken again with its menu open. The
        // closed picture has to come first.
        c.snap(QStringLiteral("layout_main"), main);
        main->topbar()->openMenu();
        c.shot(QStringLiteral("topbar_menu_open"), main, QSize(600, 720));
    }
    {
        auto* sidebar = new QVSidebar(navItems(false), {}, navItems(false)[1], {});
        auto* main = new LayoutMain(topbar(c, QString()), sidebar, white(new QWidget));
        main->resize(600, 720);
        main->show();
        main->topbar()->openMenu();
        c.shot(QStringLiteral("topbar_menu_empty_name_services_selected"), main, QSize(600, 720));
    }
    {
        QList<NavItem> bottom = {
            {7, QStringLiteral("Gateway"), QStringLiteral("assets/icons/icon_bulb.png"), true},
            {8, QStringLiteral("Logs"), QStringLiteral("assets/icons/icon_ghost.png"), false}};
        auto* sidebar = new QVSidebar(navItems(false), bottom, bottom[0], {});
        auto* holder = white(new QWidget);
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        // The bar stands in a plain row here, so its width is pinned to 77 and the stretch takes
        // the rest of the 200.
        sidebar->setFixedWidth(77);
        l->addWidget(sidebar);
        l->addStretch(1);
        c.shot(QStringLiteral("sidebar_bottom_group"), holder, QSize(200, 500));
    }
    {
        auto* card = new QWidget;
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(45, 24, 45, 24);
        auto* logo = new QLabel;
        // Fits the logo inside 350 x 100 without distorting it: a source of 1000 x 200 would come
        // out as 350 x 70.
        logo->setPixmap(qv::assetPixmap(QStringLiteral("assets/quorvane_logo.png"))
                            .scaled(350, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        cl->addWidget(logo, 0, Qt::AlignHCenter);
        cl->addWidget(text(c.tr("Sign in to continue", "Melden Sie sich an"), 18, 700), 0,
                      Qt::AlignHCenter);
        auto* holder = new QVCard(card, 445, 300);
        LayoutCenteredParams p;
        p.child = holder;
        p.background = new LandingBackground;
        p.footerText = c.tr("Version 1.0.0", "Version 1.0.0");
        p.changeLanguageLabel = c.tr("Change language", "Sprache ändern");
        p.showFooter = true;
        c.shot(QStringLiteral("layout_centered"), new LayoutCentered(p), QSize(600, 720));
    }
    {
        auto* left = white(new QWidget);
        auto* ll = new QVBoxLayout(left);
        ll->addWidget(text(c.tr("Left panel, 380 px", "Linke Spalte, 380 px"), 16, 700));
        ll->addStretch(1);
        auto* right = new QWidget;
        // A rule without a selector also applies to the widgets inside, so the label lies on the
        // same tint as the panel.
        right->setStyleSheet(QStringLiteral("background: #EAF6FB;"));
        auto* rl = new QVBoxLayout(right);
        rl->addWidget(text(c.tr("Filling area", "Füllender Bereich"), 16, 700));
        rl->addStretch(1);
        // At a width of 900, the fixed 380 on the left leaves at most 520 for the filling area.
        c.shot(QStringLiteral("layout_2_columns"), new Layout2Columns(left, right, 380),
               QSize(900, 400));
    }
}

// --- the keyboard's focus -----------------------------------------------------------------------

// Gives `target` the focus as Tab gives it (the window may have handed it the focus already, as
// the window's).
void tabTo(QWidget* target) {
    // setFocus() does nothing on a widget that already has the focus, so the Tab reason would
    // never reach it. Clearing the focus first makes sure that a new focus event is sent.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    target->setFocus(Qt::TabFocusReason);
    gallery::settle();
}

// A picture of `root` in a window of its own, padded, the focus brought to `focus` as Tab brings
// it. `ground` is what the control lies on in the program.
QPixmap focused(QWidget* root, QWidget* focus, QColor ground = Qt::white, QSize size = {}) {
    auto* host = new QWidget;
    host->setAutoFillBackground(true);
    QPalette pal = host->palette();
    pal.setColor(QPalette::Window, ground);
    host->setPalette(pal);
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(12, 12, 12, 12);
    l->addWidget(root, 0, Qt::AlignLeft | Qt::AlignTop);
    // A default QSize is invalid, so without a size the window wraps the control and its padding
    // of 12.
    if (size.isValid())
        host->resize(size);
    else
        host->adjustSize();
    host->show();
    // A widget gets the keyboard focus only in the active window, so the window is shown and
    // activated, and the events have run, before tabTo() is called.
    QApplication::setActiveWindow(host);
    gallery::settle();
    tabTo(focus);
    const QPixmap shot = host->grab();
    // `root` went into the window through the layout and dies with it, and so does `focus` when it
    // is inside. The pixmap was taken before and stands on its own. Callers must not use either
    // pointer afterwards.
    delete host;
    return shot;
}

QLabel* picture(const QPixmap& pixmap) {
    auto* l = new QLabel;
    l->setPixmap(pixmap);
    return l;
}

// Only one widget can have the focus at a time, so live controls on one sheet could not all show
// it. Each control is therefore focused and photographed alone, and the sheet holds just the still
// pictures.
void focus(Context& c) {
    auto* sheet = new Sheet(3);
    // `target` is `root` itself or a part inside it. Both are gone when this returns, so each
    // sample is built afresh and its pointers are not used after the call.
    const auto add = [&](const QString& caption, QWidget* root, QWidget* target,
                         QColor ground = Qt::white, QSize size = {}) {
        sheet->add(caption, picture(focused(root, target, ground, size)));
    };
    const QColor navy(qv::theme::kNavy);
    const auto button = [](QVButtonType type, const QString& label, QWidget* child = nullptr) {
        QVButtonParams p;
        p.type = type;
        p.label = label;
        p.child = child;
        return new QVButton(p);
    };
    for (const auto& [caption, type, label] :
         {std::tuple{"primary button", QVButtonType::primary, c.tr("Connect", "Verbinden")},
          std::tuple{"secondary button", QVButtonType::secondary, c.tr("Log in", "Anmelden")},
          std::tuple{"select button", QVButtonType::select, c.tr("Germany", "Deutschland")},
          std::tuple{"link button", QVButtonType::link, c.tr("Sign up", "Registrieren")}}) {
        QVButton* b = button(type, label);
        add(QString::fromLatin1(caption), b, b);
    }
    QVButton* withIcon = button(QVButtonType::link, {},
                                new QVIcon(MaterialIcon::info, 20, QColor(qv::theme::kGrey)));
    withIcon->setFixedSize(40, 40);
    add(QStringLiteral("link button, icon"), withIcon, withIcon);
    auto* icon = new QVIconButton(MaterialIcon::refresh, 20, navy, {});
    add(QStringLiteral("icon button"), icon, icon);
    auto* light = new QVIconButton(MaterialIcon::close, 20, Qt::white, {});
    // A white glyph would vanish on the default white ground, so this one is taken on navy.
    add(QStringLiteral("icon button, dark ground"), light, light, navy);
    QVInputParams password;
    password.type = QVInputType::password;
    password.label = c.tr("Password", "Passwort");
    password.width = 260;
    auto* field = new QVInput(password);
    field->controller()->setText(QStringLiteral("secret12"));
    // The focus goes to the eye and not to the text field, but the picture shows the whole field
    // around it.
    add(QStringLiteral("password field's eye"), field, field->eyeButton());
    for (bool on : {false, true}) {
        auto* box = new QVCheckbox(on, {});
        add(on ? QStringLiteral("check box, checked") : QStringLiteral("check box"), box, box);
    }
    for (bool on : {false, true}) {
        auto* toggle = new QVSwitch(on, {});
        add(on ? QStringLiteral("switch, on") : QStringLiteral("switch, off"), toggle, toggle);
    }
    auto* dropdown = new QVDropdown;
    dropdown->setItems(
        {c.tr("Every 5 seconds", "Alle 5 Sekunden"), c.tr("Every minute", "Jede Minute")});
    // The current entry is given by its text, so the string has to equal one of the items set just
    // before, in the same language.
    dropdown->setCurrent(c.tr("Every 5 seconds", "Alle 5 Sekunden"));
    add(QStringLiteral("drop-down"), dropdown, dropdown);
    auto* tabs = new QVTabBar({{MaterialIcon::info, c.tr("Traffic", "Datenverkehr")},
                               {MaterialIcon::settings, c.tr("Actions", "Aktionen")}},
                              {});
    tabs->setFixedWidth(360);
    add(QStringLiteral("tab bar"), tabs, tabs, QColor(qv::theme::kTopbarGradientStart));
    auto* sidebar = new QVSidebar(navItems(false), {}, navItems(false)[0], {});
    sidebar->setFixedSize(77, 300);
    // Takes the second entry, Services, while the first is the selected one, so the focus mark is
    // seen apart from the mark of the selection. at(1) relies on navItems() giving two entries.
    add(QStringLiteral("side bar entry"), sidebar, sidebar->topEntries().at(1));
    {
        auto* bar = topbar(c, QStringLiteral("Ada Lovelace"));
        bar->setFixedWidth(360);
        add(QStringLiteral("user button"), bar, bar->userButton());
    }
    {
        // focused() does not fit here, because the menu has to be opened between showing the
        // window and moving the focus. The block goes through the same steps by hand, with 400
        // pixels of height to leave room below the bar.
        auto* holder = white(new QWidget);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        QVTopbar* bar = topbar(c, QStringLiteral("ada"));
        l->addWidget(bar);
        l->addStretch(1);
        holder->resize(360, 400);
        holder->show();
        QApplication::setActiveWindow(holder);
        gallery::settle();
        bar->openMenu();
        // Lets the menu finish opening before one of its entries is asked to take the focus.
        gallery::settle();
        tabTo(bar->menu()->entry(QVTopbarItem::settings));
        // grab() paints the holder and its children only, so the menu has to lie inside this
        // window to be in the picture.
        sheet->add(QStringLiteral("user menu entry"), picture(holder->grab()));
        delete holder;
    }
    QLabel* language = text(c.tr("German", "Deutsch"));
    language->setContentsMargins(16, 0, 16, 0);
    auto* row = new HoverContainer(language, {});
    row->setFixedSize(300, 48);
    add(QStringLiteral("list row"), row, row);
    QVChipParams chip = QVChip::tinted(navy, {}, QStringLiteral("10.0.0.1"));
    // A callable that does nothing, unlike the empty {} passed for callbacks elsewhere on this
    // page; the cross itself is the sample.
    chip.onDelete = [] {};
    auto* chipped = new QVChip(chip);
    add(QStringLiteral("chip's cross"), chipped, chipped->deleteButton());
    // The body is an empty widget, as only the header takes part in this picture.
    auto* panel = new QVCollapsible(new QWidget, {});
    panel->setTexts(c.tr("Customize nodes", "Knoten anpassen"),
                    c.tr("(Click here to expand)", "(Zum Aufklappen hier klicken)"));
    panel->setFixedWidth(300);
    add(QStringLiteral("collapsible header"), panel, panel->header());
    {
        LayoutCenteredParams p;
        p.background = new LandingBackground;
        p.footerText = c.tr("Version 1.0.0", "Version 1.0.0");
        p.changeLanguageLabel = c.tr("Change language", "Sprache ändern");
        p.showFooter = true;
        auto* layout = new LayoutCentered(p);
        // No child is set, since only the footer with its link matters; the small fixed size keeps
        // the picture close to it.
        layout->setFixedSize(360, 120);
        add(QStringLiteral("change language link"), layout, layout->changeLanguageLink());
    }
    QVDatePickerParams day;
    // Fixed dates keep the picture the same whatever day the gallery runs. The initial day lies
    // between first and last.
    day.initial = QDate(2024, 5, 15);
    day.first = QDate(2024, 1, 1);
    day.last = QDate(2024, 12, 31);
    day.title = c.tr("Start date", "Startdatum");
    auto* datePicker = new QVDatePicker(day);
    // In a QCalendarWidget the days are drawn by an inner item view, which is the part to focus;
    // it is found by its type. tabTo() uses the pointer unchecked, so the search has to succeed.
    add(QStringLiteral("date picker"), datePicker,
        datePicker->calendar()->findChild<QAbstractItemView*>());
    QVTimePickerParams time;
    time.initial = QTime(9, 30);
    time.title = c.tr("Start time", "Startzeit");
    auto* timePicker = new QVTimePicker(time);
    timePicker->setFixedWidth(300);
    add(QStringLiteral("time picker"), timePicker, timePicker->timeEdit());
    {
        // Done by hand like the user menu, because the action button can be looked up only once
        // the notice has been shown in a live window.
        auto* holder = window(QSize(420, 120));
        auto* bar = new QVNoticeBar(holder);
        holder->show();
        QApplication::setActiveWindow(holder);
        QVNotice n;
        n.message = c.tr("Rule deleted.", "Regel gelöscht.");
        n.actionLabel = c.tr("Undo", "Rückgängig");
        bar->showNotice(n);
        gallery::settle();
        // The button is found by its object name, so renaming it in the bar makes this lookup
        // return null, which tabTo() does not check for.
        tabTo(bar->findChild<QPushButton*>(QStringLiteral("QVNoticeBar.action")));
        sheet->add(QStringLiteral("notice's action"), picture(holder->grab()));
        delete holder;
    }
    c.shot(QStringLiteral("focus"), sheet);
}

} // namespace

// Each line defines a static bool whose initialiser registers the page before main() runs. The
// initialisers of one file run from top to bottom, so the pages keep this order among themselves.
// The variable's name is built from the line number, so two registrations cannot share a line.
QV_GALLERY_PAGE("buttons", buttons);
QV_GALLERY_PAGE("countdown", countdown);
QV_GALLERY_PAGE("inputs", inputs);
QV_GALLERY_PAGE("checkbox", checkboxes);
// The name here is the page's own; file names come from shot() and snap(), so "small" writes
// small_controls.png.
QV_GALLERY_PAGE("small", small);
QV_GALLERY_PAGE("modal", modal);
QV_GALLERY_PAGE("notices", notices);
QV_GALLERY_PAGE("table", table);
QV_GALLERY_PAGE("frame", frame);
QV_GALLERY_PAGE("focus", focus);
