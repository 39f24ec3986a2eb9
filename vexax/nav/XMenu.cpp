/*
 * Builds the main window's title bar. Left to right it holds back, hidden forward and refresh
 * buttons, and a stack that swaps between the top menu and a search field. Then come the
 * connection, controller-state and Stop items and the window buttons. prepareSearching() and
 * navToUrl() flip the stack and record d->lastShown to return to. When neither the windowed nor
 * the maximized profile setting holds, the constructor wires minimise, maximise and close and
 * frames the central widget. The mouse handlers move the window by the bar, restoring it from
 * maximised first.
 */
#include <vexax/XMenu.h>

#include <vexax/ConnectionStatus.h>
#include <vexax/ControllerStatus.h>
#include <vexax/ControllerStop.h>

#include <vexa/core/NodePaths.h>

#include <vexax/Nav.h>
#include <vexax/Theme.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/BModule.h>
#include <vexa/zuno/TopMenu.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// The "color@…" values are left for vx::xtheme::stylizeQss, which the constructor runs this sheet
// through; SearchStyle and CloseStyle are set as written.
const char MenuStyle[] = R"(QWidget{ outline: none; }
QWidget#XMenu{ background: "color@sys.background"; max-height: 30px; }
QPushButton{ border: none; background: transparent; min-width: 44px; min-height: 30px; icon-size: 16px; }
QPushButton:hover{ background: #3b3b3b; }
QPushButton:pressed{ background: #222222; }
QPushButton#btnMinimize, QPushButton#btnMaximize, QPushButton#btnClose{ icon-size: 12px; }
QWidget#topmenu{ background: transparent; }
QLabel{ color: "color@sys.foreground"; }
QToolButton#btnControllerState{ color: "color@sys.foreground"; border: none; padding: 0 8px; min-height: 30px; }
QToolButton#btnControllerState::menu-indicator{ image: none; }
QToolButton#btnControllerState:hover{ background: #3b3b3b; }
QMenuBar{ background: transparent; border: none; height: 30px; }
QMenuBar::item{ spacing: 0px; margin: 0px; padding: 0 12px; color: "color@sys.foreground"; border: none; }
QMenuBar::item:selected{ background: #444444; }
)";

const char SearchStyle[] = "QLineEdit{ border: none; border-radius: 12px; background: #444444; color: white; "
                           "padding: 0 12px; min-height: 24px; }";

const char CloseStyle[] =
    "QPushButton:hover{ background: #cc2323; } QPushButton:pressed{ background: brown; }";

// Appended to the central widget's own sheet; its layout gets 1-pixel margins so that the border
// has room.
const char FrameRule[] = "QWidget#vexa{ border: 1px solid #444444; }";

QPushButton* makeButton(QWidget* parent, const char* name, const QString& icon, int minimumWidth = 44) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // With 0 no minimum is set in code, which leaves the size to the style sheet (close and
    // refresh use this).
    if (minimumWidth > 0)
        button->setMinimumSize(minimumWidth, 30);
    button->setIcon(QIcon(vx::xtheme::pixmap(icon)));
    return button;
}

} // namespace

struct XMenu::Private {
    // A guarded pointer that becomes null if the window goes away; each window action checks it
    // first.
    QPointer<QMainWindow> window;
    QStackedWidget* stack = nullptr;
    QWidget* search = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* maximize = nullptr;
    // Also guarded, so a destroyed page is never made current again.
    QPointer<QWidget> lastShown;
    // A null point means no drag is in progress; press and release set and reset it.
    QPoint dragStart;
};

XMenu::XMenu(QWidget* parent)
    : QWidget(parent)
    , d(new Private) {
    // The window is taken from the "vexa" module and may stay null, in which case the window
    // buttons do nothing.
    if (zuno::BModule* host = zuno::bModule(QStringLiteral("vexa")))
        d->window = qobject_cast<QMainWindow*>(host->wgt());

    setObjectName(QStringLiteral("XMenu"));
    // The style first: set on a bar that has its children, it would work theirs out again.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(vx::xtheme::stylizeQss(QLatin1String(MenuStyle)));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    QPushButton* back = makeButton(this, "btnBack", QStringLiteral("direction.left"));
    QPushButton* forward = makeButton(this, "btnForward", QStringLiteral("direction.right"));
    forward->hide();
    QPushButton* refresh = makeButton(this, "btnRefresh", QStringLiteral("refresh"), 0);
    refresh->hide();

    d->stack = new QStackedWidget(this);
    d->stack->setObjectName(QStringLiteral("stkWgt"));
    d->search = new QWidget(d->stack);
    d->search->setObjectName(QStringLiteral("wgtSearch"));
    auto* searchLayout = new QHBoxLayout(d->search);
    searchLayout->setObjectName(QStringLiteral("horizontalLayout"));
    searchLayout->setSpacing(0);
    searchLayout->setContentsMargins(9, 0, 9, 0);
    d->edit = new QLineEdit(d->search);
    d->edit->setObjectName(QStringLiteral("edtNav"));
    d->edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    d->edit->setStyleSheet(QLatin1String(SearchStyle));
    searchLayout->addWidget(d->edit);

    auto* status = new ConnectionStatus(this);
    auto* state = new ControllerStatus(this);
    auto* stop = new ControllerStop(this);
    QPushButton* search = makeButton(this, "btnSearch", QStringLiteral("search"));
    QPushButton* minimize = makeButton(this, "btnMinimize", QStringLiteral("window.min"));
    d->maximize = makeButton(this, "btnMaximize", QStringLiteral("window.max"));
    QPushButton* close = makeButton(this, "btnClose", QStringLiteral("window.close"), 0);
    close->setStyleSheet(QLatin1String(CloseStyle));
    for (QPushButton* button : {minimize, d->maximize, close})
        button->setIconSize(QSize(16, 16));

    // The order added is the order shown on the bar.
    for (QWidget* widget : std::initializer_list<QWidget*>{back, forward, refresh, d->stack, status, state,
                                                           stop, search, minimize, d->maximize, close})
        layout->addWidget(widget);

    // With the defaults (windowed true) the window buttons are hidden and the frame is not drawn.
    const bool windowed = vexa::m(vexa::node::profile(QStringLiteral("size.windowed")))->getBool(true);
    const bool maximized = vexa::m(vexa::node::profile(QStringLiteral("size.maximized")))->getBool(false);

    // An existing top menu is reused; otherwise one is created under the window, or under this bar
    // when there is no window.
    zuno::TopMenu* topMenu = zuno::instantiatedTopMenu();
    if (!topMenu)
        topMenu = new zuno::TopMenu(d->window ? static_cast<QWidget*>(d->window.data()) : this);
    auto* title = new QLabel(topMenu);
    title->setObjectName(vexa::ModuleObject::mName(QStringLiteral("xmenu"), QStringLiteral("title_lbl")));
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    topMenu->addRight(this, title, -1);
    // The title follows the window's title only for a frameless window.
    if (!windowed && d->window) {
        title->setText(d->window->windowTitle());
        connect(d->window, &QWidget::windowTitleChanged, title, &QLabel::setText);
    }

    d->stack->addWidget(topMenu);
    d->stack->addWidget(d->search);
    // The top menu is shown first and is the page that search returns to.
    d->stack->setCurrentWidget(topMenu);
    d->lastShown = topMenu;

    connect(back, &QPushButton::clicked, this,
            [this] { vexa::m().rootMobj()->r(QStringLiteral("xnav.back"))->trigger(this); });
    connect(search, &QPushButton::clicked, this, &XMenu::prepareSearching);
    connect(d->edit, &QLineEdit::returnPressed, this, &XMenu::navToUrl);

    // Returning here skips the window-button connections and the frame.
    if (windowed || maximized) {
        minimize->hide();
        d->maximize->hide();
        close->hide();
        return;
    }
    connect(minimize, &QPushButton::clicked, this, &XMenu::minimizeWnd);
    connect(d->maximize, &QPushButton::clicked, this, &XMenu::maximizeWnd);
    connect(close, &QPushButton::clicked, this, &XMenu::closeWnd);
    if (d->window && d->window->centralWidget()) {
        QWidget* central = d->window->centralWidget();
        central->setStyleSheet(central->styleSheet() + QLatin1String(FrameRule));
        if (central->layout())
            central->layout()->setContentsMargins(1, 1, 1, 1);
    }
}

XMenu::~XMenu() = default;

void XMenu::prepareSearching() {
    // A second press on search returns to the page shown before.
    if (d->stack->currentWidget() == d->search) {
        if (d->lastShown)
            d->stack->setCurrentWidget(d->lastShown);
        return;
    }
    d->lastShown = d->stack->currentWidget();
    d->stack->setCurrentWidget(d->search);
    d->edit->setFocus();
}

void XMenu::navToUrl() {
    // Forced, so any typed key is written to "xnav._current", even one the centre widget does not
    // hold; XNav decides what to show.
    vx::xnav::switchTo(this, d->edit->text(), true);
    if (d->lastShown)
        d->stack->setCurrentWidget(d->lastShown);
    d->edit->clear();
}

void XMenu::minimizeWnd() {
    if (d->window)
        d->window->showMinimized();
}

void XMenu::maximizeWnd() {
    if (!d->window)
        return;
    // The icon shows what the next click will do: "window.normal" while maximised, "window.max"
    // otherwise.
    if (d->window->isMaximized()) {
        d->maximize->setIcon(QIcon(vx::xtheme::pixmap(QStringLiteral("window.max"))));
        d->window->showNormal();
    } else {
        d->maximize->setIcon(QIcon(vx::xtheme::pixmap(QStringLiteral("window.normal"))));
        d->window->showMaximized();
    }
}

void XMenu::closeWnd() {
    QApplication::closeAllWindows();
}

void XMenu::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        d->dragStart = event->pos();
    QWidget::mousePressEvent(event);
}

void XMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        d->dragStart = QPoint();
    QWidget::mouseReleaseEvent(event);
}

void XMenu::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        d->dragStart = QPoint();
        // Clicking the maximise button does nothing while its clicked signal is not connected, as
        // in windowed mode.
        d->maximize->click();
    }
    QWidget::mouseDoubleClickEvent(event);
}

void XMenu::mouseMoveEvent(QMouseEvent* event) {
    // A drag needs the left button held, a recorded press and a window.
    if (!(event->buttons() & Qt::LeftButton) || d->dragStart.isNull() || !d->window) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (d->window->isMaximized()) {
        const int oldWidth = d->window->width();
        d->maximize->click();
        // Pending events are processed so that the restore has resized the window before its new
        // width is read.
        QCoreApplication::processEvents();
        const int newWidth = d->window->width();
        // Keep the grabbed point at the same relative place on the narrower bar.
        if (oldWidth > 0)
            d->dragStart.rx() -= event->pos().x() * (oldWidth - newWidth) / oldWidth;
    }
    // Moves the window by the cursor's offset from the press point, which keeps that point under
    // the cursor.
    d->window->move(d->window->pos() + event->pos() - d->dragStart);
}
