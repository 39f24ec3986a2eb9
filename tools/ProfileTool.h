#pragma once

#include <QString>
#include <QStringList>

/*!
 * The profile converter's commands. Each returns the process exit code and writes its result to \a out
 * (standard output) or one line of reason to \a error.
 *
 *   encode IN.json OUT.profile   JSON to the binary form (object keys in JSON's sorted order)
 *   decode IN.profile            the binary form to indented JSON
 *   root USER PASSWORD           the root credential digest of the terminal's su command
 */
class ProfileTool {
public:
    static int run(const QStringList& arguments, QString* out, QString* error);
    static int encode(const QString& input, const QString& output, QString* error);
    static int decode(const QString& input, QString* out, QString* error);
    static int root(const QString& user, const QString& password, QString* out, QString* error);
    static QString usage();
    /// Whether the arguments ask for the usage text ("--help", "-h", "help").
    static bool isHelp(const QStringList& arguments);
};
