/*
 * Converts profiles between JSON and the binary tree form, and prints root credential digests. A
 * vexa::ModuleObject tree sits in the middle: encode imports JSON and exports binary, and decode
 * imports binary and exports JSON. run picks the command from the first argument and the argument
 * count. Each command writes either out or error and returns the exit code: 0 on success, 1 when a
 * file or its content fails, and 2 for bad usage or an empty user or password.
 */
#include "ProfileTool.h"

#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>

#include <vexa/core/Credential.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString ProfileTool::usage() {
    return QStringLiteral(
        "usage: vexa-profile encode IN.json OUT.profile | decode IN.profile | root USER PASSWORD\n"
        "  encode  writes the binary profile the program reads from a JSON profile\n"
        "  decode  prints a binary profile as JSON\n"
        "  root    prints the root credential digest for the profile's \"root\" list\n");
}

// Only a lone help word counts; "help" followed by more arguments falls through to the usage
// error.
bool ProfileTool::isHelp(const QStringList& arguments) {
    return arguments.size() == 1 &&
           (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h") ||
            arguments.first() == QLatin1String("help"));
}

int ProfileTool::run(const QStringList& arguments, QString* out, QString* error) {
    if (isHelp(arguments)) {
        *out = usage();
        return 0;
    }
    // value(0) gives an empty string for an empty list, so running with no arguments ends in the
    // usage error.
    const QString command = arguments.value(0);
    if (command == QLatin1String("encode") && arguments.size() == 3)
        return encode(arguments.at(1), arguments.at(2), error);
    if (command == QLatin1String("decode") && arguments.size() == 2)
        return decode(arguments.at(1), out, error);
    if (command == QLatin1String("root") && arguments.size() == 3)
        return root(arguments.at(1), arguments.at(2), out, error);
    *error = usage();
    // Exit code 2 separates bad usage from the code 1 of a failed file or profile.
    return 2;
}

int ProfileTool::encode(const QString& input, const QString& output, QString* error) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(input, file.errorString());
        return 1;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    // The offset is the byte position in the file where parsing stopped.
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: not JSON at offset %2: %3")
                     .arg(input)
                     .arg(parse.offset)
                     .arg(parse.errorString());
        return 1;
    }
    // Valid JSON whose top level is an array or a scalar is still refused here.
    if (!document.isObject()) {
        *error = QStringLiteral("%1: a profile is a JSON object").arg(input);
        return 1;
    }
    vexa::ModuleObject tree;
    if (!tree.importFromJson(nullptr, document.object(), true, true, true)) {
        *error = QStringLiteral("%1: cannot be taken into a tree").arg(input);
        return 1;
    }
    // The target folder must exist: a mistyped path should not quietly grow a folder tree.
    const QFileInfo target(output);
    // Checked before writing so a bad path fails with a message naming the missing folder.
    if (!target.absoluteDir().exists()) {
        *error = QStringLiteral("%1: the folder %2 does not exist").arg(output, target.absolutePath());
        return 1;
    }
    // The whole tree is exported to bytes first and then written in a single call.
    if (!vexa::ModuleManager::writeToBin(output, tree.exportToBin())) {
        *error = QStringLiteral("%1: cannot be written").arg(output);
        return 1;
    }
    return 0;
}

int ProfileTool::decode(const QString& input, QString* out, QString* error) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(input, file.errorString());
        return 1;
    }
    vexa::ModuleObject tree;
    // Import failure covers any file that is not a well-formed binary tree, including a truncated
    // one.
    if (!tree.importFromBin(nullptr, file.readAll(), true, true, true)) {
        *error = QStringLiteral("%1: not a profile (bad or truncated binary tree)").arg(input);
        return 1;
    }
    const QJsonValue json = tree.exportToJson(true);
    // QJsonDocument holds only an array or an object; any other value goes through toObject and
    // prints as an empty object.
    const QJsonDocument document =
        json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
    *out = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    return 0;
}

int ProfileTool::root(const QString& user, const QString& password, QString* out, QString* error) {
    // su refuses an empty user or password, so a digest of one could never be used.
    if (user.isEmpty() || password.isEmpty()) {
        *error = QStringLiteral("root: the user and the password must not be empty");
        return 2;
    }
    *out = vexa::Credential::digest(user, password) + QLatin1Char('\n');
    // The digest is followed by a newline so the printed line ends cleanly.
    return 0;
}
