/*
 * Sets one value at a path below the root as an undo step. redo writes the after value and undo
 * the before value; both do nothing once the root is gone.
 */
#include "ValueCommand.h"

namespace xcustom::Internal {

ValueCommand::ValueCommand(vx::Node* root, const QString& path, const QVariant& before, const QVariant& after,
                           QObject* changer, const QString& text)
    : QUndoCommand(text)
    , m_root(root)
    , m_path(path)
    , m_before(before)
    , m_after(after)
    , m_changer(changer) {}

void ValueCommand::redo() {
    apply(m_after);
}

void ValueCommand::undo() {
    apply(m_before);
}

void ValueCommand::apply(const QVariant& value) {
    if (m_root)
        m_root->set(m_changer, m_path, value, true);
}

} // namespace xcustom::Internal
