#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>
#include <vexax/XNode.h>

#include <QGraphicsScene>
#include <QPointer>

class BaseModule;

/*!
 * One page of the open document as a canvas: the page's background and its modules as a vertical stack of
 * blocks. The page is read over "xcustom.default.page", so a page stores only what differs. The block
 * selected last is the current module and is published in "xcustom.dashboard.cur_module".
 */
class XCUSTOM_EXPORT DashboardScene : public QGraphicsScene {
    Q_OBJECT
public:
    /// Largest canvas side taken from a page; larger (or non-positive) sizes are documents gone wrong.
    static constexpr double MaxCanvas = 100000.0;

    DashboardScene(vx::Node* page, QObject* parent = nullptr);
    ~DashboardScene() override;

    /// Index of the current module's entry among its siblings; -1 when there is none.
    int currentIndex() const;
    BaseModule* currentModule() const;
    vx::Node* page() const;
    /// The page's "modules" list.
    vx::Node* modules() const;

    /// Creates the entry's item and adds it; with \a place it is also positioned.
    void addModule(vx::Node* entry, bool place);
    /// Positions the entry's item as the \a index-th block (a negative index: its own position).
    void place(vx::Node* entry, int index);
    /// Positions every block from the \a index-th to the last.
    void relayoutFrom(int index);
    /// Rebuilds every item of the page, letting the event loop run after each.
    void reloadAll(bool place);
    /// Canvas size and background from the page.
    void applyStyle();

    /// The item of an entry ("_p.ref"), or null.
    static BaseModule* itemOf(const vx::Node* entry);

public slots:
    void selectItem();

private:
    QPointer<vx::Node> m_page;
    XNode m_style;
    BaseModule* m_current = nullptr;
};
