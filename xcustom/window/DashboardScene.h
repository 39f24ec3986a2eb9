#pragma once

#include <xcustom/BlockScene.h>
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
 *
 * The scene is a view of the page's "modules" list: a block that comes, goes or moves there (an edit, its
 * undo, a terminal line) gets, loses or moves its item. The items are made when the page is first looked
 * at (populate()), so opening a document of many pages makes only what is shown.
 *
 * Its blocks work with the scene's context: the dashboard's, or an empty one for a scene made without.
 */
class XCUSTOM_EXPORT DashboardScene : public QGraphicsScene, public BlockScene {
    Q_OBJECT
    Q_INTERFACES(BlockScene)
public:
    /// Largest canvas side taken from a page; larger (or non-positive) sizes are documents gone wrong.
    static constexpr double MaxCanvas = 100000.0;

    DashboardScene(vx::Node* page, QObject* parent = nullptr);
    /// A page whose blocks work with \a context (the service, the document, the window, the notices).
    DashboardScene(vx::Node* page, BlockContext* context, QObject* parent);
    ~DashboardScene() override;

    /// Index of the current module's entry among its siblings; -1 when there is none.
    int currentIndex() const;
    BaseModule* currentModule() const;
    vx::Node* page() const;
    /// What the page's blocks work with; BlockContext::none() when the scene was given none.
    BlockContext* context() const override;
    /// The page's "modules" list.
    vx::Node* modules() const;

    /// Makes the items the page's blocks do not have yet and places every block; once made, the items
    /// follow the list by themselves.
    void populate();
    /// Whether populate() has made the page's items.
    bool isPopulated() const { return m_populated; }
    /// Positions the entry's item as the \a index-th block (a negative index: its own position).
    void place(vx::Node* entry, int index);
    /// Positions every block from the \a index-th to the last.
    void relayoutFrom(int index);
    /// Makes every item of the page again.
    void reloadAll();
    /// Canvas size and background from the page.
    void applyStyle();

    /// The item of an entry ("_p.ref"), or null.
    static BaseModule* itemOf(const vx::Node* entry);

public slots:
    void selectItem();

private:
    /// Creates the entry's item and adds it, unplaced.
    void addModule(vx::Node* entry);
    void watchModules();
    void blockAdded(const QString& name);
    void blockRemoved(const QString& name);

    QPointer<vx::Node> m_page;
    QPointer<BlockContext> m_context;
    QPointer<vx::Node> m_watched;
    bool m_populated = false;
    XNode m_style;
    BaseModule* m_current = nullptr;
};
