#pragma once

#include <vexax/VexaxGlobal.h>

#include <QWidget>

#include <memory>

/*!
 * The 30-pixel title bar of the main window (interface unit "xmenu"): a back button, the top menu with the
 * window title or, after the search button, a field that navigates to the page key typed into it, the
 * controller connection (ConnectionStatus), and,
 * for a frameless window, minimise, maximise and close buttons. A frameless window is dragged by the bar
 * and maximised by a double-click on it.
 *
 * Settings from the profile: "vexa.profile.size.windowed" (default true) and "vexa.profile.size.maximized"
 * (default false); the window buttons are shown only when both are false.
 */
class VEXAX_EXPORT XMenu : public QWidget {
    Q_OBJECT
public:
    explicit XMenu(QWidget* parent = nullptr);
    ~XMenu() override;

public slots:
    /// Toggles between the top menu and the search field.
    void prepareSearching();
    /// Navigates to the text of the search field, then returns to the top menu.
    void navToUrl();
    void minimizeWnd();
    /// Maximises the main window, or restores it when it is maximised.
    void maximizeWnd();
    /// Closes every top-level window.
    void closeWnd();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
