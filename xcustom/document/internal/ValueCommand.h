#pragma once

#include <vexa/core/ModuleObject.h>

#include <QPointer>
#include <QUndoCommand>
#include <QVariant>

namespace xcustom::Internal {

/// One value of the document set (a page's title): undo sets the value it had.
class ValueCommand : public QUndoCommand {
public:
    ValueCommand(vx::Node* root, const QString& path, const QVariant& before, const QVariant& after,
                 QObject* changer, const QString& text);

    void redo() override;
    void undo() override;

private:
    void apply(const QVariant& value);

    QPointer<vx::Node> m_root;
    QString m_path;
    QVariant m_before;
    QVariant m_after;
    QPointer<QObject> m_changer;
};

} // namespace xcustom::Internal
