#pragma once

#include <vexa/core/ModuleObject.h>

#include <QPointer>
#include <QUndoCommand>

#include <memory>

namespace xcustom::Internal {

/*!
 * An element that comes into (or, made with Removes, goes out of) a list of the document: a page, a block, a
 * point or variable of a table. The list is named by its path below the document's node and the element by
 * its index, so the step still finds both after the steps around it were undone and done again. The element
 * itself is kept while it is out, never copied: a block coming back is the block that went.
 */
class ListInsertCommand : public QUndoCommand {
public:
    enum Direction { Inserts, Removes };

    /// Inserts \a element (owned from here on) at \a index of the list at \a listPath below \a root.
    ListInsertCommand(vx::Node* root, const QString& listPath, int index, std::unique_ptr<vx::Node> element,
                      QObject* changer, const QString& text);
    /// Removes the element at \a index of the list at \a listPath below \a root.
    ListInsertCommand(vx::Node* root, const QString& listPath, int index, QObject* changer,
                      const QString& text);
    ~ListInsertCommand() override;

    void redo() override;
    void undo() override;

private:
    vx::Node* list() const;
    void putIn();
    void takeOut();

    QPointer<vx::Node> m_root;
    QString m_listPath;
    int m_index;
    Direction m_direction;
    std::unique_ptr<vx::Node> m_element;
    QPointer<QObject> m_changer;
    bool m_failed = false;
};

} // namespace xcustom::Internal
