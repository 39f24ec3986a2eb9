#pragma once

#include <vexa/core/ModuleObject.h>

#include <QPointer>
#include <QUndoCommand>

#include <memory>

namespace xcustom::Internal {

/*!
 * A change a form makes to one element of a list (a block's configuration, its graphics, its note), taken
 * down before the form writes it. The element as it was is kept; undo puts it back in place of the element
 * as it is then, which redo brings back. The elements trade places whole, so every view of the list sees an
 * element leave and one arrive, and rebuilds what it shows of it.
 *
 * The keystrokes of one note are one step: a note edit merges into the note edit of the same element right
 * before it.
 */
class EntryEditCommand : public QUndoCommand {
public:
    /// Run-time children of an element that a kept copy leaves out (the link to a block's item).
    static const char* const RunTimeLink;

    EntryEditCommand(vx::Node* root, const QString& listPath, int index, const QString& what,
                     QObject* changer, const QString& text);
    ~EntryEditCommand() override;

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;
    void redo() override;
    void undo() override;

private:
    /// Puts the kept element in place of the one at the index, keeping that one instead.
    void trade();

    QPointer<vx::Node> m_root;
    QString m_listPath;
    int m_index;
    QString m_what;
    std::unique_ptr<vx::Node> m_kept;
    QPointer<QObject> m_changer;
    bool m_done = false;
};

} // namespace xcustom::Internal
