/*
 * Checks a document's definitions against what the controller language accepts, and writes the
 * definitions module that a build puts beside the document. problems() walks the define node's var
 * and point lists. For each entry it runs the name, value and point checks first, and the note,
 * scope and storage checks only if those pass, so each entry yields at most one line. moduleText()
 * compiles each entry through the grammar on a scratch copy, then closes the module with the text
 * that blockPrograms() collects from the registered program writers. removeTemporaries() and
 * writeFile() handle the files around a build.
 */
#include <xcustom/Definitions.h>

#include <xcustom/ProgramWriters.h>

#include <vexa/core/FileCommit.h>
#include <vexax/Grammar.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cmath>

using vx::Node;

// Glob handed to QDir in removeTemporaries(), where it is matched case-sensitively.
const char* const Definitions::TemporaryPattern = "_xc_*";

namespace {

// Every character a reader of program text may take for the end of a line, and every other control
// character (NUL among them): none is part of what a user writes in a name, a value or a note, and a reader
// may stop at or drop any of them. A tab is text.
bool hasLineBreak(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // 0x7F to 0x9F covers DEL and the C1 controls; U+2028 and U+2029 are the Unicode line and
        // paragraph separators.
        if ((u < 0x20 && u != '\t') || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

bool isAsciiLetter(ushort c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ASCII letters, digits and '_', starting with a letter. A regular expression per name would cost a build of
// ten thousand points more than checking them all does.
bool isNameText(QStringView name) {
    // An empty name fails here, before the loop; the first character is tested again inside the
    // loop, and it passes there.
    if (name.isEmpty() || !isAsciiLetter(name.front().unicode()))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!isAsciiLetter(u) && !(u >= '0' && u <= '9') && u != '_')
            return false;
    }
    return true;
}

/// Why the word at "<field>" of the entry's \a define is none of \a words (any case); empty when it is one or
/// absent. \a what names the entry, and is made only when there is something to say.
template <typename What>
QString wordProblem(const What& what, const Node* define, const QString& field, const QStringList& words) {
    const Node* node = define->c(field);
    // An absent field, or one that holds no value, raises nothing.
    if (node->isEmptyMobj() || !node->hasValue())
        return QString();
    const QString word = node->getString().trimmed();
    // Compared trimmed and upper-cased, so "local " passes as LOCAL; a blank word also passes.
    if (word.isEmpty() || words.contains(word.toUpper()))
        return QString();
    // Only the first 40 characters of the word are quoted in the reason.
    return Definitions::tr("%1: the %2 \"%3\" is none of %4")
        .arg(what(), field, word.left(40), words.join(QStringLiteral(", ")));
}

template <typename What> QString declarationProblemOf(const Node* entry, const What& what) {
    static const QString Tag = QStringLiteral("tag");
    static const QString Scope = QStringLiteral("scope");
    static const QString Storage = QStringLiteral("storage");
    static const QStringList Scopes{QStringLiteral("GLOBAL"), QStringLiteral("LOCAL"),
                                    QStringLiteral("TASK")};
    static const QStringList Storages{QStringLiteral("VAR"), QStringLiteral("PERS"), QStringLiteral("CONST")};
    static const QString Define = QStringLiteral("define");
    // The note is checked before the define part; without a define node, scope and storage are not
    // checked at all.
    if (hasLineBreak(entry->c(Tag)->getString()))
        return Definitions::tr("%1: the note cannot hold a line break or a control character").arg(what());
    const Node* define = entry->c(Define);
    if (define->isEmptyMobj())
        return QString();
    // Scope is checked before storage, and only the first problem found is returned.
    QString problem = wordProblem(what, define, Scope, Scopes);
    if (problem.isEmpty())
        problem = wordProblem(what, define, Storage, Storages);
    return problem;
}

/// Every element of \a list is a finite number (an absent list is padded by the grammar).
bool finiteNumbers(const Node* list) {
    for (int i = 0, count = list->cmobjCount(); i < count; ++i) {
        const QVariant value = list->c(i)->get();
        bool ok = true;
        // What a loaded or taught point holds, read in place.
        const double number = value.userType() == QMetaType::Double
                                  ? *static_cast<const double*>(value.constData())
                                  : value.toDouble(&ok);
        // A value that does not convert, or is NaN or an infinity, fails the whole list; an empty
        // list passes.
        if (!ok || !std::isfinite(number))
            return false;
    }
    return true;
}

} // namespace

bool Definitions::isControllerName(const QString& name) {
    // Length is checked before the characters, so a 33-character name fails however it is spelled.
    return name.size() <= MaxNameLength && isNameText(name);
}

QString Definitions::variableProblem(const QString& name, const QString& type, const QString& value,
                                     bool checkName) {
    // With checkName false only the value is checked.
    if (checkName && !isControllerName(name))
        return tr("variable \"%1\": the controller reads only names of letters, digits and _ that start with "
                  "a "
                  "letter, at most %2 long")
            .arg(name)
            .arg(MaxNameLength);
    const QString text = value.trimmed();
    bool ok = true;
    if (type == QLatin1String("int")) {
        // An empty int passes; " 12 " passes because the text is trimmed; "1.5" fails to convert.
        if (!text.isEmpty())
            text.toInt(&ok);
        if (!ok)
            return tr("variable \"%1\": \"%2\" is not an int").arg(name, value);
    } else if (type == QLatin1String("double")) {
        // A blank double reads as 0.0; a text that converts to an infinity or NaN still fails the
        // finiteness test.
        const double number = text.isEmpty() ? 0.0 : text.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return tr("variable \"%1\": \"%2\" is not a double").arg(name, value);
    } else if (type == QLatin1String("string")) {
        // Tested on the untrimmed value, so characters around the text count too.
        if (value.contains(QLatin1Char('"')) || hasLineBreak(value))
            return tr("variable \"%1\": a string cannot hold a double quote, a line break or a control "
                      "character")
                .arg(name);
    } else if (hasLineBreak(value) || value.contains(QLatin1String("//"))) {
        // Written as it stands: a line break or a comment marker would end the declaration early.
        return tr("variable \"%1\": the value cannot hold a line break, a control character or \"//\"")
            .arg(name);
    }
    return QString();
}

QString Definitions::declarationProblem(const Node* entry, const QString& what) {
    return declarationProblemOf(entry, [&what] { return what; });
}

// A 30-character name passes and a 31-character one fails, as 31 + 2 exceeds MaxNameLength.
QString Definitions::pointNameProblem(const QString& name) {
    // Read with "_p" and "_j" added, which keep a good name good.
    if (name.size() + 2 > MaxNameLength || !isNameText(name))
        return tr("point \"%1\": the controller reads only names of letters, digits and _ that start with a "
                  "letter, at most %2 long with _p or _j added")
            .arg(name)
            .arg(MaxNameLength);
    return QString();
}

QString Definitions::pointProblem(const Node* point) {
    const QString name = point->name();
    const QString nameProblem = pointNameProblem(name);
    if (!nameProblem.isEmpty())
        return nameProblem;
    // The lists are checked in this order, and the first one holding a non-number is named.
    static const QString Lists[] = {QStringLiteral("trans"), QStringLiteral("rot"), QStringLiteral("near")};
    for (const QString& list : Lists) {
        if (!finiteNumbers(point->c(list)))
            return tr("point \"%1\": %2 holds something that is not a number").arg(name, list);
    }
    return QString();
}

QStringList Definitions::problems(const Node* define) {
    QStringList lines;
    // Variables are reported before points, each in document order.
    for (const Node* var : define->c(QStringLiteral("var"))->cmobjs()) {
        QString problem = variableProblem(var->name(), var->c(QStringLiteral("type"))->getString(),
                                          var->c(QStringLiteral("value"))->getString());
        if (problem.isEmpty())
            problem = declarationProblemOf(var, [var] { return tr("variable \"%1\"").arg(var->name()); });
        if (!problem.isEmpty())
            lines.append(problem);
    }
    for (const Node* point : define->c(QStringLiteral("point"))->cmobjs()) {
        QString problem = pointProblem(point);
        if (problem.isEmpty())
            problem = declarationProblemOf(point, [point] { return tr("point \"%1\"").arg(point->name()); });
        if (!problem.isEmpty())
            lines.append(problem);
    }
    return lines;
}

// Compiles a throwaway int declaration; an empty result means the active language writes no
// declarations.
bool Definitions::languageWrites() {
    Node probe(QStringLiteral("probe"));
    probe.set(nullptr, QStringLiteral("type"), QStringLiteral("int"), true);
    probe.set(nullptr, QStringLiteral("value"), 0, true);
    return !vx::grammar::compile(&probe).isEmpty();
}

QString Definitions::fileName(const QString& documentPath) {
    // For "/work/cell.v2.xc" the base name is "cell", giving "_xcdef_cell.mod".
    return QStringLiteral("_xcdef_") + QFileInfo(documentPath).baseName() + QStringLiteral(".mod");
}

QString Definitions::moduleText(const Node* define, const QString& baseName, QStringList* errors,
                                const QString& blockPrograms) {
    // For base "cell" the module opens as "MODULE _xcdef_cell_module".
    QString text = QStringLiteral("MODULE %1_module\n").arg(QStringLiteral("_xcdef_") + baseName);
    // err is shared by every compile below; a value in it marks the current compile as failed.
    Node err;
    // The declared name and kind go on a copy: the document holds what the user wrote, not what a build
    // derived from it.
    Node declared(QStringLiteral("entry"));
    // A null kind keeps the entry's own type, as for variables; points pass "cart" or "joint".
    auto compile = [&](const Node* entry, const QString& name, const char* kind) {
        declared.copyFrom(nullptr, entry, true, true);
        if (kind)
            declared.set(nullptr, QStringLiteral("type"), QLatin1String(kind), true);
        declared.set(nullptr, QStringLiteral("define.name"), name, true);
        const QString declaration = vx::grammar::compile(&declared, &err);
        // A failed entry is left out of the text, so the module still holds all the others.
        if (declaration.isEmpty() || err.hasValue()) {
            if (errors) {
                const QString reason = err.getString();
                // An empty declaration with no reason is reported as a type the language lacks.
                errors->append(reason.isEmpty()
                                   ? tr("%1: the controller language has no type \"%2\"")
                                         .arg(name, declared.c(QStringLiteral("type"))->getString())
                                   : tr("%1: %2").arg(name, reason));
            }
            return;
        }
        text += declaration;
    };
    for (const Node* var : define->c(QStringLiteral("var"))->cmobjs())
        compile(var, var->name(), nullptr);
    for (const Node* point : define->c(QStringLiteral("point"))->cmobjs()) {
        // Each point is declared twice, so its own name may be at most MaxNameLength - 2
        // characters long, as pointNameProblem() requires.
        compile(point, point->name() + QStringLiteral("_p"), "cart");
        compile(point, point->name() + QStringLiteral("_j"), "joint");
    }
    // Block programs go after all declarations and before ENDMODULE.
    text += blockPrograms + QStringLiteral("ENDMODULE");
    return text;
}

QString Definitions::blockPrograms(const Node* pages, QStringList* errors) {
    // Matches a PROC header at the start of any line, in any case, with an optional GLOBAL or
    // LOCAL before it; group 1 is the routine name.
    static const QRegularExpression routine(QStringLiteral("^\\s*(?:GLOBAL\\s+|LOCAL\\s+)?PROC\\s+(\\w+)"),
                                            QRegularExpression::MultilineOption |
                                                QRegularExpression::CaseInsensitiveOption);
    QString text;
    QSet<QString> routines;
    for (const Node* page : pages->cmobjs()) {
        for (const Node* entry : page->c(QStringLiteral("modules"))->cmobjs()) {
            const xcustom::ProgramWriter writer =
                xcustom::programWriters().value(entry->c(QStringLiteral("key"))->getString());
            if (!writer)
                continue;
            QString error;
            const QString written = writer(entry, &error);
            // A block whose writer reports an error adds neither text nor routine names.
            if (!error.isEmpty()) {
                errors->append(error);
                continue;
            }
            for (auto it = routine.globalMatch(written); it.hasNext();) {
                const QString name = it.next().captured(1);
                // A duplicate is reported each time it repeats, but its text is still appended.
                if (routines.contains(name))
                    errors->append(
                        tr("Two blocks write the routine %1: give them different names.").arg(name));
                routines.insert(name);
            }
            text += written;
        }
    }
    return text;
}

bool Definitions::removeTemporaries(const QString& folder, QStringList* failed) {
    QDir dir(folder);
    // Regular files only: a link is never followed out of the folder, nor removed.
    const QFileInfoList files =
        dir.entryInfoList({QLatin1String(TemporaryPattern)},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::CaseSensitive);
    // The move-to module does not match TemporaryPattern, so it is added by hand; it bypasses the
    // NoSymLinks filter, hence the check in the loop.
    QFileInfoList candidates = files;
    const QFileInfo moveTo(dir.filePath(QLatin1String(MoveToModule)));
    if (moveTo.exists())
        candidates.append(moveTo);
    // Stays true for an empty folder or when no file matches.
    bool all = true;
    for (const QFileInfo& file : qAsConst(candidates)) {
        if (file.isSymLink() || !file.isFile())
            continue;
        if (!QFile::remove(file.absoluteFilePath())) {
            all = false;
            if (failed)
                failed->append(file.fileName());
        }
    }
    return all;
}

bool Definitions::writeFile(const QString& path, const QString& text, QString* error) {
    // QSaveFile keeps the new data away from path until it is committed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    QString why;
    // A short write fails as well as a failed commit; commitWhole's reason is preferred, else
    // QSaveFile's own error string.
    if (file.write(bytes) != bytes.size() || !vexa::commitWhole(file, &why)) {
        if (error)
            *error = why.isEmpty() ? file.errorString() : why;
        return false;
    }
    return true;
}
