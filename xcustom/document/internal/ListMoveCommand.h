#pragma once

#include <vexa/core/ModuleObject.h>

#include <QPointer>
#include <QUndoCommand>

namespace xcustom::Internal {

/// An element of a list of the document moved from one place to another (a block up or down its page).
class ListMoveCommand : public QUndoCommand {
public:
    ListMoveCommand(vx::Node* root, const QString& listPath, int from, int to, QObject* changer,
                    const QString& text);

    void redo() override;
    void undo() override;

private:
    void move(int from, int to);

    QPointer<vx::Node> m_root;
    QString m_listPath;
    int m_from;
    int m_to;
    QPointer<QObject> m_changer;
};

} // namespace xcustom::Internal
