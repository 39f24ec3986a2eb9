#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>
#include <vexax/XNode.h>

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QMetaType>

#include <functional>
#include <memory>

class BlockContext;
class ButtonItem;
class MobjHandler;

/*!
 * A block of the dashboard: a framed bar with a label on the left, a main text and an optional second line,
 * and buttons against its right end. What it shows is read from three layers: the view's own state (what
 * refreshState() derives, the buttons' click triggers), the entry's "_p" (the user's graphics settings),
 * and the kind's template. The view is not part of the document: a save writes what the user set, never
 * what a block derived or the controller's state.
 *
 * While the item lives, the entry's "_p.ref" holds it; the destructor clears that link and, when the block
 * is the current module, "xcustom.dashboard.cur_module" too.
 *
 * Kinds derive from it: build() makes the block's program text, refreshState() recomputes what the block
 * shows from its parameters, and buttons are watched through handler() on buttonNode(i) "clicked".
 *
 * What a block acts with (the controller's client, the document, the window for its dialogs, the notices
 * for the operator) is its scene's context(); a kind that watches the controller starts in contextChanged(),
 * once the block is in its scene.
 */
class XCUSTOM_EXPORT BaseModule : public QGraphicsItem {
    Q_DECLARE_TR_FUNCTIONS(BaseModule)
public:
    enum { Type = UserType + 1 };

    BaseModule(vx::Node* entry, QGraphicsItem* parent = nullptr);
    ~BaseModule() override;

    /// Heading of the block in the configuration frame: the key in upper case.
    virtual QString displayName() const;
    /// Makes the block's program text (setScript) or reports why not (setLog). The base has none.
    virtual bool build();
    /// Recomputes the derived texts and looks from the parameters. The base has nothing to derive.
    virtual void refreshState();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

    vx::Node* mobj() const;
    vx::Node* param() const;
    /// What the block works with: its dashboard scene's context, an empty one outside a dashboard scene.
    BlockContext* context() const;
    /// The view's derived state over the entry's "_p" over the kind template's "_p"; writes go to the view.
    const XNode& graphics() const;
    /// The entry's "_p": the user's own graphics settings, which the document stores.
    vx::Node* ownGraphics() const;
    /// The entry's own node of button \a i ("_p.graphics.buttons.#i"), made when missing.
    vx::Node* ownButtonNode(int i) const;
    MobjHandler* handler() const;
    /// The view's node of button \a i ("graphics.buttons.#i", with its "clicked" trigger), the empty node
    /// when it has none.
    vx::Node* buttonNode(int i) const;
    QList<ButtonItem*> buttons() const;
    ButtonItem* labelItem() const;

    QString key() const;
    QString tag() const;
    QString script() const;
    QString log() const;
    /// Stores the program text; true.
    bool setScript(const QString& text);
    /// Stores the error text; false.
    bool setLog(const QString& text);

    /*!
     * While a request the block sent to the controller is out: its buttons look dimmed and take no press,
     * and the pointer over the block shows the wait. A kind's handlers also refuse a second request then,
     * however it is fired (a click, the terminal).
     */
    void setBusy(bool busy);
    bool isBusy() const;
    /// Whether button \a i still takes presses while the block is busy (a stop must always get through).
    virtual bool worksWhileBusy(int i) const;
    /// Whether button \a i changes the document (re-teaching, calibrating): greyed while it is locked.
    virtual bool editsDocument(int i) const;
    /// Whether the document is locked; when so the operator is told, and a handler that edits refuses.
    bool refusedWhileLocked() const;

    /// Rebuilds the button items from the enabled button definitions, right-aligned.
    void layoutButtons();
    /// refreshState(), layoutButtons(), repaint.
    void refresh();

    /// The two text lines as painted: main text and second line (empty for one line).
    QPair<QString, QString> texts() const;
    /// Where the texts go: from the label's right edge plus spacing to the first button minus spacing.
    QRectF textRect() const;
    /// x of the separator line (the label's right edge).
    qreal labelEdge() const;

    /*!
     * The item a tree value names ("_p.ref", "cur_module"), or null. Copies of an entry carry the link
     * of the item they were copied from, and a file may hold anything: only an item that still exists is
     * given back.
     */
    static BaseModule* fromValue(const QVariant& value);

protected:
    /// The block came into a scene, or left it: context() is the new one. The base does nothing.
    virtual void contextChanged();
    /*!
     * Watches the controller for a block that shows its state, from the first context that brings a client
     * on: \a answered runs once the data \a key has landed, \a connection whenever the service connects or
     * loses the controller. False when there is no client yet or the block watches already.
     */
    bool watchController(const QString& key, const std::function<void()>& answered,
                         const std::function<void(bool)>& connection);
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

Q_DECLARE_METATYPE(BaseModule*)
