/*
 * Drives the tree commands of a terminal session through a SessionProbe against a small module
 * subtree "tt", which init() rebuilds before every test. Each commands() row moves to a start path
 * with goTo, runs one line, and checks three things: the reply text, the session's current path
 * afterwards, and describe(tt()) against an expected picture, where an empty expectation means
 * Initial. Separate tests cover typed set, export and import round trips in every form and letter
 * case, the hexadecimal binary form at large size, and which object an edit names as its sender.
 */
#include "TerminalFixture.h"

#include <vexa/core/ModuleManager.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using vexa::ModuleObject;

namespace {

/// A compact picture of a subtree: name=value, {children} for objects, [children] for lists.
QString describe(const ModuleObject* node) {
    // Builds the picture depth first over the direct children in order: the child's name, then
    // =value when it has one, then its own children in brackets. A child with neither shows as its
    // bare name, as b does after clear -ov.
    QStringList parts;
    for (const ModuleObject* child : node->cmobjs(false)) {
        QString part = child->name();
        if (child->hasValue())
            part += QLatin1Char('=') + child->get().toString();
        // A list is bracketed even when empty, giving name[], while an object with no children
        // gets no braces; the value always comes before the brackets, as in b=bv{x=t,y=2.5}.
        if (child->isList())
            part += QLatin1Char('[') + describe(child) + QLatin1Char(']');
        else if (child->cmobjCount() > 0)
            part += QLatin1Char('{') + describe(child) + QLatin1Char('}');
        parts.append(part);
    }
    // Children are joined by commas with no spaces, and a node without children gives an empty
    // string; the node's own value never appears, only its children's.
    return parts.join(QLatin1Char(','));
}

// The picture init() must produce; rows with an empty after column compare against it, so any
// change to init() must be mirrored here and in every expected after string.
const QString Initial = QStringLiteral("a=1,b=bv{x=t,y=2.5},d{x=u,z=3},list[#0=1,#1=2]");

} // namespace

// One object runs all slots, so m_probe and its session's current path carry over from test to
// test; that is why each test moves with goTo before relying on the path.
class TerminalTreeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void commands_data();
    void commands();
    void setStoresTypes_data();
    void setStoresTypes();
    void roundTrip_data();
    void roundTrip();
    void exportForms();
    void largeBinaryImport();
    void editsNameTheSession();

private:
    // Looked up on each call rather than kept, since init() cancels and registers tt again before
    // every test.
    ModuleObject* tt() const { return vexa::m(QStringLiteral("tt")); }
    // The root's path is empty and is reached with a bare "m"; any other path goes as "m <path>".
    // The reply is discarded, so callers that care check currentPath afterwards.
    void goTo(const QString& path) {
        m_probe.run(path.isEmpty() ? QStringLiteral("m") : QStringLiteral("m ") + path);
    }
    QTemporaryDir m_dir;
    SessionProbe m_probe; // the tree commands need no window
};

void TerminalTreeTest::initTestCase() {
    // Every file export and import below writes into this folder, so a folder that could not be
    // made stops the run here.
    QVERIFY(m_dir.isValid());
}

void TerminalTreeTest::init() {
    // Drops whatever the previous test inserted, removed, reordered or imported under tt, so every
    // test starts from the same tree.
    vexa::m().cancel(this, QStringLiteral("tt"));
    ModuleObject* node = vexa::m().regist(this, QStringLiteral("tt"));
    // Dotted paths create the levels between: b is set first and keeps bv beside its children,
    // while d only ever gets children, which is why it shows as d{...} with no =value.
    node->set(this, QStringLiteral("a"), 1, true);
    node->set(this, QStringLiteral("b"), QStringLiteral("bv"), true);
    node->set(this, QStringLiteral("b.x"), QStringLiteral("t"), true);
    node->set(this, QStringLiteral("b.y"), 2.5, true);
    node->set(this, QStringLiteral("d.x"), QStringLiteral("u"), true);
    node->set(this, QStringLiteral("d.z"), 3, true);
    // list is inserted with the list flag so describe brackets it with []; appending with an empty
    // name yields elements named #0 and #1, as Initial shows.
    node->insert(this, QStringLiteral("list"), true);
    node->c(QStringLiteral("list"))->append(this, QString())->set(this, 1);
    node->c(QStringLiteral("list"))->append(this, QString())->set(this, 2);
    // Guards the fixture itself: if building the tree changes, the failure shows here rather than
    // as a diff in every row.
    QCOMPARE(describe(node), Initial);
}

void TerminalTreeTest::commands_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("path");  // the current path afterwards
    QTest::addColumn<QString>("after"); // the subtree tt afterwards; empty: unchanged

    // Walking: every navigation ends with the prompt of the (possibly unchanged) path.
    QTest::newRow("m to root") << "tt.b"
                               << "m"
                               << "\n>"
                               << ""
                               << "";
    // A successful move replies with a newline, then the new path and >; at the root the prompt is
    // just >.
    QTest::newRow("m full name") << ""
                                 << "m tt.b.x"
                                 << "\ntt.b.x>"
                                 << "tt.b.x"
                                 << "";
    // m on a missing path prints only the error, with no prompt line, and the path stays where it
    // was.
    QTest::newRow("m missing: no prompt") << "tt"
                                          << "m tt.zz"
                                          << "module not exists"
                                          << "tt"
                                          << "";
    // c takes the name of a direct child; -i= picks by position from 0 instead, so under tt (a, b,
    // d, list) index 1 is b.
    QTest::newRow("c name") << "tt"
                            << "c b"
                            << "\ntt.b>"
                            << "tt.b"
                            << "";
    QTest::newRow("c -i=1") << "tt"
                            << "c -i=1"
                            << "\ntt.b>"
                            << "tt.b"
                            << "";
    // Unlike m, a failed c still ends with a blank line and the unchanged prompt.
    QTest::newRow("c -i=5 past the end") << "tt.b"
                                         << "c -i=5"
                                         << "cmobj not exists\n\ntt.b>"
                                         << "tt.b"
                                         << "";
    // A non-numeric index is read as 0 and selects the first child a instead of failing.
    QTest::newRow("c -i= not a number is 0") << "tt"
                                             << "c -i=x"
                                             << "\ntt.a>"
                                             << "tt.a"
                                             << "";
    QTest::newRow("c missing") << "tt"
                               << "c zz"
                               << "cmobj not exists\n\ntt>"
                               << "tt"
                               << "";
    // c does not follow dotted paths; r and cd do, relative to the current node, as the next rows
    // show.
    QTest::newRow("c path is not a child") << "tt"
                                           << "c b.x"
                                           << "cmobj not exists\n\ntt>"
                                           << "tt"
                                           << "";
    QTest::newRow("r relative path") << "tt"
                                     << "r b.x"
                                     << "\ntt.b.x>"
                                     << "tt.b.x"
                                     << "";
    // cd reaches list elements by their #n names.
    QTest::newRow("cd list element") << "tt"
                                     << "cd list.#1"
                                     << "\ntt.list.#1>"
                                     << "tt.list.#1"
                                     << "";
    // r reports its own message, rmobj, for a path that does not resolve.
    QTest::newRow("r missing") << "tt"
                               << "r b.zz"
                               << "rmobj not exists\n\ntt>"
                               << "tt"
                               << "";
    QTest::newRow("cd .. to parent") << "tt.b.x"
                                     << "cd .."
                                     << "\ntt.b>"
                                     << "tt.b"
                                     << "";
    // From a top-level module, .. lands at the root, whose path is empty.
    QTest::newRow("cd .. to root") << "tt"
                                   << "cd .."
                                   << "\n>"
                                   << ""
                                   << "";
    // p n climbs n levels, with no number meaning 1.
    QTest::newRow("p to parent") << "tt.b.x"
                                 << "p"
                                 << "\ntt.b>"
                                 << "tt.b"
                                 << "";
    QTest::newRow("p 1 like p") << "tt.b.x"
                                << "p 1"
                                << "\ntt.b>"
                                << "tt.b"
                                << "";
    QTest::newRow("p 2 grandparent") << "tt.b.x"
                                     << "p 2"
                                     << "\ntt>"
                                     << "tt"
                                     << "";
    // The count must be a positive integer; 0, negatives and words are echoed as unknown options
    // with no prompt.
    QTest::newRow("p 0 refused") << "tt.b"
                                 << "p 0"
                                 << "unknown option: 0"
                                 << "tt.b"
                                 << "";
    QTest::newRow("p -1 refused") << "tt.b"
                                  << "p -1"
                                  << "unknown option: -1"
                                  << "tt.b"
                                  << "";
    QTest::newRow("p word refused") << "tt.b"
                                    << "p up"
                                    << "unknown option: up"
                                    << "tt.b"
                                    << "";
    // Climbing past the root, or more levels than exist, reports pmobj not exists and keeps the
    // path; from tt.b, p 9 would need nine parents.
    QTest::newRow("p above root") << ""
                                  << "p"
                                  << "pmobj not exists\n\n>"
                                  << ""
                                  << "";
    QTest::newRow("p too high") << "tt.b"
                                << "p 9"
                                << "pmobj not exists\n\ntt.b>"
                                << "tt.b"
                                << "";

    // Reading.
    QTest::newRow("ls") << "tt"
                        << "ls"
                        << "a\t b\t d\t list"
                        << "tt"
                        << "";
    // ls above separates names with a tab and a space; names on a node without children prints
    // nothing at all.
    QTest::newRow("names of a leaf") << "tt.a"
                                     << "names"
                                     << ""
                                     << "tt.a"
                                     << "";
    // names and get take no arguments; anything extra is echoed back as an unknown option.
    QTest::newRow("names with option") << "tt"
                                       << "names -x"
                                       << "unknown option: -x"
                                       << "tt"
                                       << "";
    // get shows the stored type name and value; a node without a value, like d, shows both
    // brackets empty.
    QTest::newRow("get int") << "tt.a"
                             << "get"
                             << "type: [int], value: [1]"
                             << "tt.a"
                             << "";
    QTest::newRow("g text") << "tt.b"
                            << "g"
                            << "type: [QString], value: [bv]"
                            << "tt.b"
                            << "";
    QTest::newRow("get no value") << "tt.d"
                                  << "get"
                                  << "type: [], value: []"
                                  << "tt.d"
                                  << "";
    QTest::newRow("get with option") << "tt.a"
                                     << "get x"
                                     << "unknown option: x"
                                     << "tt.a"
                                     << "";

    // Copy and clear pass their two flags as the options say.
    QTest::newRow("cp overlays") << "tt.b"
                                 << "cp tt.d"
                                 << ""
                                 << "tt.b"
                                 << "a=1,b{x=u,y=2.5,z=3},d{x=u,z=3},list[#0=1,#1=2]";
    // Without options cp merges the source's children in, replacing x and adding z but keeping y;
    // -ar makes b's children match d's exactly, so y goes. In both rows b's own value bv is gone
    // from the picture.
    QTest::newRow("cp -ar copies exactly") << "tt.b"
                                           << "cp tt.d -ar"
                                           << ""
                                           << "tt.b"
                                           << "a=1,b{x=u,z=3},d{x=u,z=3},list[#0=1,#1=2]";
    // -nai inserts no new children, so z is not added and only the existing x takes d's value u;
    // bv is still gone.
    QTest::newRow("cp -nai inserts nothing") << "tt.b"
                                             << "cp tt.d -nai"
                                             << ""
                                             << "tt.b"
                                             << "a=1,b{x=u,y=2.5},d{x=u,z=3},list[#0=1,#1=2]";
    // A missing source gives no output and changes nothing, even with -ar.
    QTest::newRow("cp missing source") << "tt.b"
                                       << "cp tt.zz -ar"
                                       << ""
                                       << "tt.b"
                                       << "";
    // Plain clear removes the children and keeps the node's own value.
    QTest::newRow("clear children") << "tt.b"
                                    << "clear"
                                    << ""
                                    << "tt.b"
                                    << "a=1,b=bv,d{x=u,z=3},list[#0=1,#1=2]";
    // -nad keeps the children, so alone it changes nothing. -ov also clears the value, and
    // together with -nad it clears only the value.
    QTest::newRow("clear -nad keeps all") << "tt.b"
                                          << "clear -nad"
                                          << ""
                                          << "tt.b"
                                          << "";
    QTest::newRow("clear -ov children and value") << "tt.b"
                                                  << "clear -ov"
                                                  << ""
                                                  << "tt.b"
                                                  << "a=1,b,d{x=u,z=3},list[#0=1,#1=2]";
    QTest::newRow("clear -nad -ov value only") << "tt.b"
                                               << "clear -nad -ov"
                                               << ""
                                               << "tt.b"
                                               << "a=1,b{x=t,y=2.5},d{x=u,z=3},list[#0=1,#1=2]";

    // Insert and remove.
    QTest::newRow("insert") << "tt"
                            << "insert n"
                            << "n inserted"
                            << "tt" << Initial + ",n";
    // insert takes a dotted path relative to the current node and creates each missing level, here
    // p under d and then q under p.
    QTest::newRow("insert path") << "tt.d"
                                 << "insert p.q"
                                 << "p.q inserted"
                                 << "tt.d"
                                 << "a=1,b=bv{x=t,y=2.5},d{x=u,z=3,p{q}},list[#0=1,#1=2]";
    // Inserting an existing name fails and leaves its value untouched.
    QTest::newRow("insert existing") << "tt"
                                     << "insert a"
                                     << "insert falied"
                                     << "tt"
                                     << "";
    QTest::newRow("remove") << "tt"
                            << "remove a"
                            << "a removed"
                            << "tt"
                            << "b=bv{x=t,y=2.5},d{x=u,z=3},list[#0=1,#1=2]";
    // Removing a list element renumbers the rest, so the element holding 2 becomes #0.
    QTest::newRow("remove list element") << "tt.list"
                                         << "remove #0"
                                         << "#0 removed"
                                         << "tt.list"
                                         << "a=1,b=bv{x=t,y=2.5},d{x=u,z=3},list[#0=2]";
    QTest::newRow("remove missing") << "tt"
                                    << "remove zz"
                                    << "remove falied"
                                    << "tt"
                                    << "";

    // Reorder by index or by names.
    QTest::newRow("reorder from to") << "tt"
                                     << "reorder -from=0 -to=2"
                                     << ""
                                     << "tt"
                                     << "b=bv{x=t,y=2.5},d{x=u,z=3},a=1,list[#0=1,#1=2]";
    // -from/-to move one child by index: moving a from 0 to 2 gives b, d, a, list. Option names
    // ignore case, and spaces after = or at the end are tolerated.
    QTest::newRow("reorder options ignore case") << "tt"
                                                 << "reorder -FROM= 0 -To=2 "
                                                 << ""
                                                 << "tt"
                                                 << "b=bv{x=t,y=2.5},d{x=u,z=3},a=1,list[#0=1,#1=2]";
    // In a list the #n names follow position, so moving element 1 to 0 swaps the values under the
    // same names.
    QTest::newRow("reorder list renames") << "tt.list"
                                          << "reorder -from=1 -to=0"
                                          << ""
                                          << "tt.list"
                                          << "a=1,b=bv{x=t,y=2.5},d{x=u,z=3},list[#0=2,#1=1]";
    // -names moves the named children to the front in the given order; the rest keep their old
    // order.
    QTest::newRow("reorder names") << "tt"
                                   << "reorder -names=list,a"
                                   << ""
                                   << "tt"
                                   << "list[#0=1,#1=2],a=1,b=bv{x=t,y=2.5},d{x=u,z=3}";
    // A non-numeric or negative index is refused before anything moves. An index past the end or
    // an unknown name gets reorder failed instead, and also changes nothing.
    QTest::newRow("reorder to not a number") << "tt"
                                             << "reorder -from=1 -to=x"
                                             << "invalid from index or to index"
                                             << "tt"
                                             << "";
    QTest::newRow("reorder negative") << "tt"
                                      << "reorder -from=-1 -to=0"
                                      << "invalid from index or to index"
                                      << "tt"
                                      << "";
    QTest::newRow("reorder out of range") << "tt"
                                          << "reorder -from=0 -to=9"
                                          << "reorder failed"
                                          << "tt"
                                          << "";
    QTest::newRow("reorder unknown name") << "tt"
                                          << "reorder -names=a,zz"
                                          << "reorder failed"
                                          << "tt"
                                          << "";
    QTest::newRow("reorder unknown option") << "tt"
                                            << "reorder x"
                                            << "unknown option: x"
                                            << "tt"
                                            << "";

    // Import: forms match ignoring case; bad input changes nothing and says so.
    QTest::newRow("import JSON text") << "tt.d"
                                      << "import JSON -d={\"k\":\"v\"}"
                                      << ""
                                      << "tt.d"
                                      << "a=1,b=bv{x=t,y=2.5},d{k=v},list[#0=1,#1=2]";
    // The form name matches ignoring case. A JSON object replaces d's children with its keys, and
    // an array turns d into a list with #n elements.
    QTest::newRow("import json lower case") << "tt.d"
                                            << "import json -d={\"k\":\"v\"}"
                                            << ""
                                            << "tt.d"
                                            << "a=1,b=bv{x=t,y=2.5},d{k=v},list[#0=1,#1=2]";
    QTest::newRow("import JSON array") << "tt.d"
                                       << "import JSON -d=[\"p\",\"q\"]"
                                       << ""
                                       << "tt.d"
                                       << "a=1,b=bv{x=t,y=2.5},d[#0=p,#1=q],list[#0=1,#1=2]";
    // XML import likewise replaces d's children with the single element k holding v.
    QTest::newRow("import XML text") << "tt.d"
                                     << "import xml -d=<d><k t=\"s\">v</k></d>"
                                     << ""
                                     << "tt.d"
                                     << "a=1,b=bv{x=t,y=2.5},d{k=v},list[#0=1,#1=2]";
    // An unknown form echoes the whole rest of the line as the unknown option.
    QTest::newRow("import unknown form") << "tt.d"
                                         << "import CSV -d=a,b"
                                         << "unknown option: CSV -d=a,b"
                                         << "tt.d"
                                         << "";
}

// Checking the start path first makes a row with an unreachable start fail there, not with
// misleading output.
void TerminalTreeTest::commands() {
    QFETCH(QString, start);
    QFETCH(QString, line);
    QFETCH(QString, output);
    QFETCH(QString, path);
    QFETCH(QString, after);
    goTo(start);
    QCOMPARE(m_probe.session.currentPath(), start);
    QCOMPARE(m_probe.run(line), output);
    QCOMPARE(m_probe.session.currentPath(), path);
    // Compares the whole tt subtree, so a command that should change nothing is also caught
    // touching a sibling.
    QCOMPARE(describe(tt()), after.isEmpty() ? Initial : after);
}

// newLine is the second line of set's reply; the first always describes the old int 1 of tt.a.
void TerminalTreeTest::setStoresTypes_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("newLine");
    QTest::newRow("bool TRUE") << "s -bool=TRUE" << QVariant(true) << "new\ttype: [bool], value: [true]";
    // TRUE is read as true, yet yes is stored as false rather than refused.
    QTest::newRow("bool yes is false")
        << "s -bool=yes" << QVariant(false) << "new\ttype: [bool], value: [false]";
    // A non-number for -int stores 0 and still reports the change.
    QTest::newRow("int not a number") << "s -int=x" << QVariant(0) << "new\ttype: [int], value: [0]";
    QTest::newRow("int") << "set -int=42" << QVariant(42) << "new\ttype: [int], value: [42]";
    QTest::newRow("double") << "s -double=2.25" << QVariant(2.25) << "new\ttype: [double], value: [2.25]";
    // Only the -type= options shown set a typed value; any other text, spaces included, is stored
    // whole as a QString.
    QTest::newRow("other key keeps text")
        << "s a=b" << QVariant(QStringLiteral("a=b")) << "new\ttype: [QString], value: [a=b]";
    QTest::newRow("text with spaces") << "s two words" << QVariant(QStringLiteral("two words"))
                                      << "new\ttype: [QString], value: [two words]";
    // -null clears to an invalid QVariant, shown with empty type and value.
    QTest::newRow("null") << "s -null" << QVariant() << "new\ttype: [], value: []";
}

void TerminalTreeTest::setStoresTypes() {
    QFETCH(QString, line);
    QFETCH(QVariant, value);
    QFETCH(QString, newLine);
    goTo(QStringLiteral("tt.a"));
    // set replies with the old value on an ori line and the new one on a new line, each
    // tab-separated from its label.
    QCOMPARE(m_probe.run(line), QStringLiteral("ori\ttype: [int], value: [1]\n") + newLine);
    const QVariant stored = vexa::m(QStringLiteral("tt.a"))->get();
    // Validity is compared first because an invalid QVariant has no type worth comparing. For
    // valid values the type must match too, so 42 stored as a double or a string would fail.
    QCOMPARE(stored.isValid(), value.isValid());
    if (value.isValid()) {
        QCOMPARE(stored.userType(), value.userType());
        QCOMPARE(stored, value);
    }
}

// Each form in three letter cases, each once through a file and once as text in the reply: 12
// rows.
void TerminalTreeTest::roundTrip_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("file");
    for (const char* form : {"JSON", "XML", "BIN", "json", "Xml", "bin"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 file").arg(QLatin1String(form))))
            << QString::fromLatin1(form) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 text").arg(QLatin1String(form))))
            << QString::fromLatin1(form) << false;
    }
}

void TerminalTreeTest::roundTrip() {
    QFETCH(QString, form);
    QFETCH(bool, file);
    goTo(QStringLiteral("tt.d"));
    // Taken before exporting so the checks below show both that b received d's children and that d
    // itself was not changed by the export.
    const QString expected = describe(vexa::m(QStringLiteral("tt.d")));
    QString source;
    if (file) {
        // The file name carries the form, so each row writes its own file in the shared folder.
        const QString path = m_dir.filePath(QStringLiteral("d.") + form);
        QCOMPARE(m_probe.run(QStringLiteral("export %1 -p=%2").arg(form, path)),
                 QStringLiteral("export to %1 succeed").arg(path));
        source = QStringLiteral("-p=") + path;
    } else {
        // The compact forms fit one line; the binary form travels as spaced hexadecimal pairs.
        source = QStringLiteral("-d=") + m_probe.run(QStringLiteral("export %1 -c").arg(form));
    }
    // Importing into b must leave b's children equal to d's.
    goTo(QStringLiteral("tt.b"));
    // A successful import prints nothing.
    QCOMPARE(m_probe.run(QStringLiteral("import %1 %2").arg(form, source)), QString());
    QCOMPARE(describe(vexa::m(QStringLiteral("tt.b"))), expected);
    QCOMPARE(describe(vexa::m(QStringLiteral("tt.d"))), expected);

    // What does not parse changes nothing and says so.
    const QString before = describe(tt());
    // Two bad inputs per form: a file that does not exist, and text no form parses. Each must
    // reply import failed and leave tt as it was.
    const QString missing = m_dir.filePath(QStringLiteral("missing.") + form);
    const QStringList bad = {QStringLiteral("import %1 -p=%2").arg(form, missing),
                             QStringLiteral("import %1 -d=%2").arg(form, QStringLiteral("{<zz 1"))};
    for (const QString& line : bad) {
        QVERIFY2(m_probe.run(line).startsWith(QLatin1String("import failed: ")), qPrintable(line));
        QCOMPARE(describe(tt()), before);
    }
}

void TerminalTreeTest::exportForms() {
    goTo(QStringLiteral("tt.b"));
    // Without -c the binary form is lower-case hex byte pairs separated by single spaces, the
    // shape the expression enforces.
    const QString bin = m_probe.run(QStringLiteral("export BIN"));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{2}( [0-9a-f]{2})*$")).match(bin).hasMatch(),
             qPrintable(bin));
    // Compact JSON of b holds only its children, not b's own value bv.
    QCOMPARE(m_probe.run(QStringLiteral("export JSON -c")), QStringLiteral("{\"x\":\"t\",\"y\":2.5}"));
    // XML export must equal the node's own exportToXmlStr, with 4 without -c and -1 with it, so
    // the terminal adds no formatting of its own.
    QCOMPARE(m_probe.run(QStringLiteral("export XML")),
             vexa::m(QStringLiteral("tt.b"))->exportToXmlStr(4, false));
    QCOMPARE(m_probe.run(QStringLiteral("export xml -c")),
             vexa::m(QStringLiteral("tt.b"))->exportToXmlStr(-1, false));
    // Unknown forms echo the rest of the line, options included.
    QCOMPARE(m_probe.run(QStringLiteral("export yaml")), QStringLiteral("unknown option: yaml"));
    QCOMPARE(m_probe.run(QStringLiteral("export yaml -p=x")), QStringLiteral("unknown option: yaml -p=x"));
    // A path whose file cannot be created reports failed with the path instead of succeed.
    QCOMPARE(m_probe.run(QStringLiteral("export JSON -p=/proc/vexa/none.json")),
             QStringLiteral("export to /proc/vexa/none.json failed"));

    // Leaves export as a typed value in JSON.
    goTo(QStringLiteral("tt.a"));
    // A leaf without children exports its typed value in JSON; the int 1 comes back as double,
    // since JSON numbers carry no integer type.
    QCOMPARE(m_probe.run(QStringLiteral("export JSON")), QStringLiteral("type: [double], value: [1]"));
    goTo(QStringLiteral("tt.d"));
    // A freshly inserted node has neither children nor value, so its JSON is null.
    m_probe.run(QStringLiteral("insert e"));
    goTo(QStringLiteral("tt.d.e"));
    QCOMPARE(m_probe.run(QStringLiteral("export JSON")), QStringLiteral("type: [null], value: []"));
}

void TerminalTreeTest::largeBinaryImport() {
    // Well past 64 KiB of binary form: a hex import of any size up to the line limit works.
    ModuleObject* big = tt()->append(this, QStringLiteral("big"));
    // 3000 children of 40-character strings push the binary form past 100000 bytes, which the next
    // check confirms.
    for (int i = 0; i < 3000; ++i)
        big->append(this, QStringLiteral("n%1").arg(i))->set(this, QString(40, QLatin1Char('v')));
    QVERIFY(big->exportToBin(false).size() > 100000);
    goTo(QStringLiteral("tt.big"));
    // Two digits and a space per byte make this reply roughly three times the binary size, over
    // 300000 characters on one line.
    const QString hex = m_probe.run(QStringLiteral("export BIN"));
    goTo(QStringLiteral("tt.d"));
    // Importing into d must rebuild all 3000 children; the pictures compare names, order and
    // values.
    QCOMPARE(m_probe.run(QStringLiteral("import BIN -d=") + hex), QString());
    QCOMPARE(describe(vexa::m(QStringLiteral("tt.d"))), describe(big));

    // One digit short, or one stray character, is still refused, and nothing changes.
    const QString before = describe(tt());
    // Dropping the last digit leaves a lone digit, and appending g0 adds a pair that is not hex;
    // both are refused with the same message.
    QCOMPARE(m_probe.run(QStringLiteral("import BIN -d=") + hex.left(hex.size() - 1)),
             QStringLiteral("import failed: invalid hexadecimal data"));
    QCOMPARE(m_probe.run(QStringLiteral("import BIN -d=") + hex + QStringLiteral("g0")),
             QStringLiteral("import failed: invalid hexadecimal data"));
    QCOMPARE(describe(tt()), before);
}

void TerminalTreeTest::editsNameTheSession() {
    QObject* seen = nullptr;
    ModuleObject* node = vexa::m(QStringLiteral("tt.a"));
    // Records the third argument of changed, the object the change is credited to.
    connect(node, &ModuleObject::changed, this,
            [&seen](const QVariant&, const QVariant&, QObject* sender) { seen = sender; });
    goTo(QStringLiteral("tt.a"));
    m_probe.run(QStringLiteral("s 5"));
    // The terminal must credit its session, not the probe or the test object; seen stays null if
    // no change fires, so a no-op s 5 also fails.
    QCOMPARE(seen, static_cast<QObject*>(&m_probe.session));
}

QTEST_MAIN(TerminalTreeTest)
#include "tst_terminal_tree.moc"
