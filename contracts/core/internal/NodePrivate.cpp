#include "NodePrivate.h"

#include "NodeArena.h"

// Qt's private header, for QObjectPrivate: the only way to have a QObject's private part allocated elsewhere
// than by QObject itself. Its layout belongs to one Qt build, so only this file includes it, and the
// configure step checks that these headers are of the Qt the library links.
#include <QtCore/private/qobject_p.h>

namespace vexa {

namespace {

// QObject deletes its private part through QObjectData's virtual destructor, which reaches this class's
// operator delete: the storage goes back to the pool it came from.
class NodePrivate final : public QObjectPrivate {
public:
    static void* operator new(std::size_t size) { return NodeArena::allocateAside(size); }
    static void operator delete(void* storage) { NodeArena::release(storage); }
};

} // namespace

QObjectPrivate& makeNodePrivate() {
    return *new NodePrivate;
}

} // namespace vexa
