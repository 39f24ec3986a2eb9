#pragma once

#include <QString>

/*!
 * Well-known nodes of the host that every layer reads: the configuration, the product profile and the
 * terminal. The host fills them at start-up; plug-ins only read them (or set the terminal's show trigger).
 * Paths of nodes owned by a plug-in are declared by that plug-in.
 */
namespace vexa::node {

/// The configuration read from "config.ini"; groups become dotted children.
inline constexpr char Config[] = "vexa.cfg";
/// The product profile read at start-up.
inline constexpr char Profile[] = "vexa.profile";
/// The developer terminal's node.
inline constexpr char Terminal[] = "vexa.terminal";
/// Setting it true shows the developer terminal window.
inline constexpr char TerminalShow[] = "vexa.terminal.show";

/// The path of \a key below the configuration ("vexa.cfg.<key>").
inline QString config(const QString& key) {
    QString path = QLatin1String(Config);
    path += QLatin1Char('.');
    path += key;
    return path;
}
/// The path of \a key below the product profile ("vexa.profile.<key>").
inline QString profile(const QString& key) {
    QString path = QLatin1String(Profile);
    path += QLatin1Char('.');
    path += key;
    return path;
}

} // namespace vexa::node
