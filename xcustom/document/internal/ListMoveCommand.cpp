/*
 * Moves one list element by index as an undo step. redo moves it from m_from to m_to and undo
 * moves it back, each time finding the list by its path below the root.
 */
#include "ListMoveCommand.h"

using vx::Node;

namespace xcustom::Internal {

ListMoveCommand::ListMoveCommand(Node* root, const QString& listPath, int from, int to, QObject* changer,
                                 const QString& text)
    : QUndoCommand(text)
    , m_root(root)
    , m_listPath(listPath)
    , m_from(from)
    , m_to(to)
    , m_changer(changer) {}

void ListMoveCommand::redo() {
    move(m_from, m_to);
}

void ListMoveCommand::undo() {
    move(m_to, m_from);
}

void ListMoveCommand::move(int from, int to) {
    if (!m_root)
        return;
    Node* list = m_root->r(m_listPath);
    // Both indices must lie inside the list, or nothing moves.
    if (from >= 0 && to >= 0 && from < list->cmobjCount() && to < list->cmobjCount())
        list->reorder(m_changer, from, to);
}

} // namespace xcustom::Internal
