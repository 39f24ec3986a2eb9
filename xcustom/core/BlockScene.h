#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QObject>

class BlockContext;

/*!
 * A scene whose blocks work with a context: the dashboard's page scenes. A block asks its scene through
 * this (qobject_cast<BlockScene*>), so it needs to know no scene class.
 */
class XCUSTOM_EXPORT BlockScene {
public:
    virtual ~BlockScene();
    /// What the scene's blocks work with; never null.
    virtual BlockContext* context() const = 0;
};

Q_DECLARE_INTERFACE(BlockScene, "vexa.xcustom.BlockScene")
