#pragma once

#include <vexa/core/ModuleObject.h>

#include <QByteArray>
#include <QString>

/*!
 * The counter block kind apart from its item: its template, the program line a block of it builds and the
 * declaration of its variable, all made from the block's entry ("param.name", "param.value").
 */
class CounterKind {
public:
    static constexpr char Key[] = "counter";

    /// What the counter's template changes in the common block template.
    static QByteArray overlay();
    /// "Incr <name>", or empty with \a error saying why the name cannot reach the program.
    static QString programLine(const vx::Node* entry, QString* error);
    /// The declaration of the counter's variable, starting at the block's number.
    static QString declaration(const vx::Node* entry, QString* error);
    /// What the block shows under its note: the variable and the number.
    static QString detail(const vx::Node* entry);
};
