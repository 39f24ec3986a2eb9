/*
 * Terminal command "xnav <path>". execute() writes the trimmed path to "xnav._current", which
 * makes the navigation module show it. candidates() feeds both complete() and hint(): it lists the
 * child names that match the last dotted segment, under the centre-widget pages first and under
 * the module factory's nodes when that finds nothing.
 */
#include "XNavCommand.h"

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/CenterWidget.h>
#include <vexa/zuno/Factory.h>

using vx::Node;

namespace vx::Internal {

XNavCommand::XNavCommand(QObject* parent)
    : vexa::BaseCommand(QStringLiteral("xnav"), false, parent) {}

namespace {

// Looked up at every use: the centre widget may come and go while the command lives.
Node* itemsTree() {
    return vexa::m(QLatin1String(zuno::CenterWidget::ItemPath));
}

} // namespace

QString XNavCommand::usage() const {
    return QStringLiteral("xnav <path>");
}

QString XNavCommand::description() const {
    return QStringLiteral("Navigate to a local page");
}

bool XNavCommand::execute(Node*, const QString& text) {
    const QString key = text.trimmed();
    // A blank argument writes nothing and reports the usage line as the error.
    if (key.isEmpty()) {
        emit error(usage());
        return false;
    }
    // The notice only informs: the key is written whether or not the page already exists.
    if (itemsTree()->hasRmobj(key))
        emit output(QStringLiteral("switch to existed page"));
    vexa::m().rootMobj()->set(this, QStringLiteral("xnav._current"), key, true);
    return true;
}

QStringList XNavCommand::candidates(const QString& text) const {
    const QString path = text.trimmed();
    // Example: "a.b.ma" splits at the last dot into parent "a.b" and start "ma". With no dot, dot
    // is -1, so the parent path is empty and the whole text is the start.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString parentPath = dot < 0 ? QString() : path.left(dot);
    const QString start = path.mid(dot + 1);

    Node* parent = itemsTree()->r(parentPath);
    if (parent->isEmptyMobj())
        parent = zuno::bfactory().mobj()->r(parentPath);
    QStringList names;
    for (const QString& name : parent->cmobjNames()) {
        if (name.startsWith(start))
            names.append(name);
    }
    return names;
}

void XNavCommand::complete(Node*, const QString& text) {
    const QStringList names = candidates(text);
    if (names.isEmpty())
        return;
    // Emits only the untyped rest of the first match: for "a.b.ma" and the match "main" it emits
    // "in".
    const QString start = text.trimmed().mid(text.trimmed().lastIndexOf(QLatin1Char('.')) + 1);
    emit input(names.first().mid(start.size()));
}

void XNavCommand::hint(Node*, const QString& text) {
    const QStringList names = candidates(text);
    if (names.isEmpty())
        emit output(usage());
    else
        emit output(names.join(QLatin1Char(' ')));
}

} // namespace vx::Internal
