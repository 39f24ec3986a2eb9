/*
 * Runs the insertion or removal of one element in a list of the document as a Qt undo step. redo
 * and undo call putIn and takeOut in opposite order, depending on the direction chosen at
 * construction. Each call finds the list again by its path from the root. While the element is out
 * of the list, m_element owns it. If a lookup or a change fails, the step marks itself obsolete so
 * the undo stack drops it.
 */
#include "ListInsertCommand.h"

using vx::Node;

namespace xcustom::Internal {

ListInsertCommand::ListInsertCommand(Node* root, const QString& listPath, int index,
                                     std::unique_ptr<Node> element, QObject* changer, const QString& text)
    : QUndoCommand(text)
    , m_root(root)
    , m_listPath(listPath)
    , m_index(index)
    , m_direction(Inserts)
    , m_element(std::move(element))
    , m_changer(changer) {}

ListInsertCommand::ListInsertCommand(Node* root, const QString& listPath, int index, QObject* changer,
                                     const QString& text)
    : QUndoCommand(text)
    , m_root(root)
    , m_listPath(listPath)
    , m_index(index)
    , m_direction(Removes)
    , m_changer(changer) {}

ListInsertCommand::~ListInsertCommand() = default;

Node* ListInsertCommand::list() const {
    return m_root ? m_root->r(m_listPath) : nullptr;
}

void ListInsertCommand::redo() {
    if (m_direction == Inserts)
        putIn();
    else
        takeOut();
    // The document changed under the step (from the terminal): the stack drops it rather than guess.
    setObsolete(m_failed);
}

void ListInsertCommand::undo() {
    if (m_direction == Inserts)
        takeOut();
    else
        putIn();
    setObsolete(m_failed);
}

void ListInsertCommand::putIn() {
    Node* target = list();
    // An index past the end fails, but a negative one passes and means append: with 3 elements,
    // index 3 inserts last and index 4 fails.
    m_failed = !target || target->isEmptyMobj() || !m_element || m_index > target->cmobjCount();
    if (m_failed)
        return;
    // Storing the resolved index lets takeOut remove the same slot: -1 with 3 elements becomes 3.
    if (m_index < 0)
        m_index = target->cmobjCount();
    // Ownership passes to the list only if insert succeeds; on refusal it comes back to m_element.
    Node* element = m_element.release();
    if (!target->insert(m_changer, element, false, m_index)) {
        m_element.reset(element);
        m_failed = true;
    }
}

void ListInsertCommand::takeOut() {
    Node* target = list();
    // An index outside the list leaves element null, which fails the step.
    Node* element = target && m_index >= 0 && m_index < target->cmobjCount() ? target->c(m_index) : nullptr;
    m_failed = !element || element->isEmptyMobj();
    if (m_failed)
        return;
    m_element.reset(target->take(m_changer, element));
}

} // namespace xcustom::Internal
