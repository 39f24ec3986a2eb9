#include "GrammarFixture.h"

#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QtTest>

using vx::Node;

namespace {

/// Marks an expected child that must not exist after the call.
const QVariant Untouched = QVariant(QStringLiteral("<untouched>"));

} // namespace

class TestGrammarDecompile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void inputs_data();
    void inputs();
    void cartesianDeclaration();
    void writesOnlyItsChildren();
    void compiledLinesReadBack_data();
    void compiledLinesReadBack();

private:
    // Owned by the test object through its QObject parent, and installed once for the whole run.
    MorlanGrammar* m_grammar = nullptr;
};

void TestGrammarDecompile::initTestCase() {
    m_grammar = new MorlanGrammar(this);
    vx::grammar::setActiveGrammar(m_grammar);
}

void TestGrammarDecompile::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
}

void TestGrammarDecompile::inputs_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("tag");
    QTest::addColumn<bool>("result");
    QTest::newRow("declaration with comment")
        << "int"
        << "GLOBAL VAR int count = 5 //loop count" << QVariant("5") << QVariant("loop count") << true;
    QTest::newRow("assignment") << "int"
                                << "count = 5" << QVariant("5") << Untouched << true;
    QTest::newRow("bare value") << "int"
                                << "5" << QVariant("5") << Untouched << true;
    // Without an equals sign, the whole code part becomes the value untrimmed, as the next row
    // shows with its outer blanks.
    QTest::newRow("no equals sign: the whole code part")
        << "int"
        << "VAR int count" << QVariant("VAR int count") << Untouched << true;
    QTest::newRow("no equals sign keeps its spacing") << "int"
                                                      << " 5  6 " << QVariant(" 5  6 ") << Untouched << true;
    // Outside quotes, each run of blanks shrinks to one, so "[ 1,   2 ]" becomes "[ 1, 2 ]".
    QTest::newRow("inner run of blanks collapsed")
        << "tool"
        << "VAR tool t1 = [ 1,   2 ]" << QVariant("[ 1, 2 ]") << Untouched << true;
    QTest::newRow("quoted text keeps its spacing")
        << "string"
        << "VAR string s = \"a  b\"" << QVariant("\"a  b\"") << Untouched << true;
    QTest::newRow("quoted text trimmed at the ends only") << "string"
                                                          << "s =\t \"a \t b\" \n"
                                                          << QVariant("\"a \t b\"") << Untouched << true;
    // The split at // does not look at quotes, so "a//b" leaves the value "a and the tag b".
    QTest::newRow("two slashes in a quoted text start the comment")
        << "string"
        << "s = \"a//b\"" << QVariant("\"a") << QVariant("b\"") << true;
    // The comment is cut off before the equals sign is sought, so the = inside it does not split.
    // The tag keeps its leading blank.
    QTest::newRow("equals sign of the comment is not seen")
        << "int"
        << "x = 1 // a = b" << QVariant("1") << QVariant(" a = b") << true;
    QTest::newRow("empty comment") << "bool"
                                   << "b = TRUE//" << QVariant("TRUE") << QVariant("") << true;
    QTest::newRow("only the first equals sign splits")
        << "pose"
        << "VAR pose p = [[0,0,0], [1,0,0,0]] = x" << QVariant("[[0,0,0], [1,0,0,0]] = x") << Untouched
        << true;
    QTest::newRow("empty text") << "clock"
                                << "" << QVariant("") << Untouched << true;
    // An unknown type still gets its value written; only the return value and the warning differ.
    QTest::newRow("unknown type: value written, result false")
        << "num"
        << "a = b" << QVariant("b") << Untouched << false;
    // Type lookup is case-sensitive, so Int is unknown even though int is known.
    QTest::newRow("type in other case is unknown") << "Int"
                                                   << "a = 1 //t" << QVariant("1") << QVariant("t") << false;
    // The line break between the quoted items survives, as in the other rows with quotes, where
    // only the ends are trimmed.
    QTest::newRow("line break inside the value")
        << "tasks"
        << "t = [\"a\",\n\"b\"]" << QVariant("[\"a\",\n\"b\"]") << Untouched << true;
    // Tab, newline and carriage return count as white space: the ends are trimmed and ",\n "
    // becomes ", ".
    QTest::newRow("white space other than blanks simplified") << "speed"
                                                              << "v =\t[1,\n 2]\r\n"
                                                              << QVariant("[1, 2]") << Untouched << true;
}

// Besides the value, this checks three things. The warning names the type only when the call
// fails. Value and tag are stored as QString even for int or bool types. No define child is
// created from a declaration's header words.
void TestGrammarDecompile::inputs() {
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QVariant, tag);
    QFETCH(bool, result);
    Node node(QStringLiteral("d"));
    node.set(nullptr, QStringLiteral("type"), type, true);
    UnsupportedLog log;
    QCOMPARE(vx::grammar::decompile(text, &node), result);
    QCOMPARE(log.types(), result ? QStringList() : QStringList{type});
    QCOMPARE(node.c(QStringLiteral("value"))->get(), value);
    QCOMPARE(node.c(QStringLiteral("value"))->get().userType(), int(QMetaType::QString));
    if (tag == Untouched) {
        QVERIFY(!node.hasCmobj(QStringLiteral("tag")));
    } else {
        QCOMPARE(node.c(QStringLiteral("tag"))->get(), tag);
        QCOMPARE(node.c(QStringLiteral("tag"))->get().userType(), int(QMetaType::QString));
    }
    QVERIFY(!node.hasCmobj(QStringLiteral("define")));
}

// A robtarget line fills the position children and leaves the existing value "keep" alone.
// Coordinates are divided by 1000 (1 gives 0.001), the four rotation numbers become three rot
// entries, and conf and external get 4 and 6 entries. There is no tag because the line has no
// comment, and no near child because near belongs to joints.
void TestGrammarDecompile::cartesianDeclaration() {
    auto node = dataNode(QStringLiteral("p1"), {{"type", "cart"}, {"value", "keep"}});
    QVERIFY(vx::grammar::decompile(
        QStringLiteral("GLOBAL VAR robtarget p1 = p:{{1,2,3},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}"),
        node.get()));
    QCOMPARE(node->c(QStringLiteral("value"))->getString(), QStringLiteral("keep"));
    QCOMPARE(node->r(QStringLiteral("trans.#0"))->getDouble(), 0.001);
    QCOMPARE(node->r(QStringLiteral("trans.#2"))->getDouble(), 0.003);
    QCOMPARE(node->c(QStringLiteral("rot"))->cmobjCount(), 3);
    QCOMPARE(node->c(QStringLiteral("conf"))->cmobjCount(), 4);
    QCOMPARE(node->c(QStringLiteral("external"))->cmobjCount(), 6);
    QVERIFY(!node->hasCmobj(QStringLiteral("tag")));
    QVERIFY(!node->hasCmobj(QStringLiteral("near")));
}

void TestGrammarDecompile::writesOnlyItsChildren() {
    // Every type writes only "tag" and "value", or the position children of its kind.
    const QString text = QStringLiteral("GLOBAL VAR x y = p:{{1,2,3},{1,0,0,0}}{cfg 0,0,0,0}{EJ 1} //c");
    // Sorted child names expected for the position kinds. type appears because the test sets it.
    // Every other type must end with exactly tag, type and value.
    const QHash<QString, QStringList> positions{
        {"cart", {"conf", "external", "rot", "tag", "trans", "type"}},
        {"robtarget", {"conf", "external", "rot", "tag", "trans", "type"}},
        {"joint", {"external", "near", "tag", "type"}},
        {"jointtarget", {"external", "near", "tag", "type"}}};
    // Every known type name, plus the unknown num and the empty type.
    QStringList types = m_grammar->typeMap().keys();
    types << QStringLiteral("num") << QString();
    for (const QString& type : qAsConst(types)) {
        Node node(QStringLiteral("d"));
        node.set(nullptr, QStringLiteral("type"), type, true);
        // The log only keeps the warnings for unknown types out of the output; its contents are
        // not checked here.
        UnsupportedLog log;
        vx::grammar::decompile(text, &node);
        QStringList names = node.cmobjNames();
        names.sort();
        QCOMPARE(names, positions.value(type, {"tag", "type", "value"}));
    }
}

// The value column is the text form the grammar writes and reads back. For example, the string "a
// b" returns with its quotes and both blanks.
void TestGrammarDecompile::compiledLinesReadBack_data() {
    QTest::addColumn<QJsonObject>("children");
    QTest::addColumn<QString>("value");
    // The tag holds an equals sign, which must not move the split point when the line is read
    // back.
    QTest::newRow("int") << QJsonObject{{"type", "int"}, {"value", 17}, {"tag", "t = 1"}} << "17";
    QTest::newRow("double") << QJsonObject{{"type", "double"}, {"value", -0.125}} << "-0.125";
    QTest::newRow("string") << QJsonObject{{"type", "string"}, {"value", "a  b"}} << "\"a  b\"";
    QTest::newRow("bool") << QJsonObject{{"type", "bool"}, {"value", false}} << "false";
    QTest::newRow("load") << QJsonObject{{"type", "load"}, {"value", "[1,[0,0,0.1]]"}} << "[1,[0,0,0.1]]";
}

// The added define makes compile produce a full declaration ending in a newline. Since that
// newline follows the comment, the read-back tag is the source tag plus "\n". Rows without a tag
// expect an invalid tag value.
void TestGrammarDecompile::compiledLinesReadBack() {
    QFETCH(QJsonObject, children);
    QFETCH(QString, value);
    children.insert(QStringLiteral("define"), QJsonObject{{"name", "v"}});
    auto source = dataNode(QStringLiteral("v"), children);
    const QString line = vx::grammar::compile(source.get());
    Node node;
    node.set(nullptr, QStringLiteral("type"), children.value(QStringLiteral("type")).toString(), true);
    QVERIFY(vx::grammar::decompile(line, &node));
    QCOMPARE(node.c(QStringLiteral("value"))->getString(), value);
    QCOMPARE(node.c(QStringLiteral("tag"))->get(),
             source->c(QStringLiteral("tag"))->get().isValid()
                 ? QVariant(source->c(QStringLiteral("tag"))->getString() + '\n')
                 : QVariant());
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestGrammarDecompile)
#include "tst_grammar_decompile.moc"
