/*
 * Checks that ModuleObject trees survive every stored form: XML text and files, a binary form
 * plain or compressed, JSON values, JSON text and JSON files. fixtures() and jsonFixtures() build
 * named trees into a given node. Each test fills a fresh node, exports it, imports the result into
 * another node and compares the two with sameTree. JSON text written straight from the tree is
 * compared byte for byte with what QJsonDocument writes for exportToJson(). Bad or oversized input
 * must fail without touching the target.
 */
#include <vexa/core/JsonReader.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>

#include <QCborStreamWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using vexa::m;
using vexa::ModuleManager;
using vexa::ModuleObject;

namespace {

using Builder = std::function<void(ModuleObject*)>;

// Appends a child with the given name to parent and sets its value, passing nullptr as the first
// argument of both calls.
void add(ModuleObject* parent, const QString& name, const QVariant& value) {
    parent->append(nullptr, name)->set(nullptr, value);
}

// Trees that together hold every shape the forms must keep.
QMap<QString, Builder> fixtures() {
    // Map keys are sorted, so data rows come in name order. Each builder fills the node it is
    // given.
    QMap<QString, Builder> f;
    f.insert(QStringLiteral("empty node"), [](ModuleObject*) {});
    // One child per kind of value, including a null QVariant, an empty string, a value past 32
    // bits and bytes holding a zero byte and 0xff.
    f.insert(QStringLiteral("every value type"), [](ModuleObject* n) {
        add(n, QStringLiteral("t"), true);
        add(n, QStringLiteral("f"), false);
        add(n, QStringLiteral("i"), 42);
        add(n, QStringLiteral("neg"), -7);
        add(n, QStringLiteral("big"), qlonglong(1) << 40);
        add(n, QStringLiteral("d"), 1.25);
        add(n, QStringLiteral("tiny"), 1e-13);
        add(n, QStringLiteral("third"), 1.0 / 3.0);
        add(n, QStringLiteral("inf"), std::numeric_limits<double>::infinity());
        add(n, QStringLiteral("s"), QStringLiteral("text"));
        add(n, QStringLiteral("empty string"), QString(""));
        add(n, QStringLiteral("null"), QVariant());
        add(n, QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3));
    });
    // Doubles whose bits a text form could lose: negative zero, denormals, the extremes, the value
    // just above 1, infinities and NaN. sameTree compares them bit for bit.
    f.insert(QStringLiteral("exact doubles"), [](ModuleObject* n) {
        using L = std::numeric_limits<double>;
        add(n, QStringLiteral("negative zero"), -0.0);
        add(n, QStringLiteral("smallest denormal"), L::denorm_min());
        add(n, QStringLiteral("negative denormal"), -L::denorm_min() * 3);
        add(n, QStringLiteral("smallest normal"), L::min());
        add(n, QStringLiteral("largest"), L::max());
        add(n, QStringLiteral("lowest"), L::lowest());
        add(n, QStringLiteral("epsilon"), 1.0 + L::epsilon());
        add(n, QStringLiteral("inf"), L::infinity());
        add(n, QStringLiteral("negative inf"), -L::infinity());
        add(n, QStringLiteral("nan"), L::quiet_NaN());
        n->set(nullptr, -0.0); // a value beside children
    });
    // insert with true makes a list child, and appending with an empty name adds its entries.
    // "objects" holds a node with a named child and a list inside the list. "empty" stays a list
    // with no entries.
    f.insert(QStringLiteral("lists"), [](ModuleObject* n) {
        n->insert(nullptr, QStringLiteral("scalars"), true);
        for (int i = 0; i < 3; ++i)
            n->c(QStringLiteral("scalars"))->append(nullptr, QString())->set(nullptr, i);
        n->insert(nullptr, QStringLiteral("empty"), true);
        n->insert(nullptr, QStringLiteral("objects"), true);
        ModuleObject* o = n->c(QStringLiteral("objects"))->append(nullptr, QString());
        add(o, QStringLiteral("x"), 1.5);
        ModuleObject* inner = n->c(QStringLiteral("objects"))->append(nullptr, QString());
        inner->setList(true);
        inner->append(nullptr, QString())->set(nullptr, QStringLiteral("deep"));
    });
    // sameTree compares each child's whole name, so a dotted name must come back as one child and
    // not as a path.
    f.insert(QStringLiteral("dotted names"), [](ModuleObject* n) {
        add(n, QStringLiteral("sys.posture"), 1);
        n->append(nullptr, QStringLiteral("data.var"))->set(nullptr, QStringLiteral("speed"), 100, true);
    });
    f.insert(QStringLiteral("unicode"), [](ModuleObject* n) {
        add(n, QStringLiteral("点位"), QStringLiteral("中文 ✓"));
        add(n, QStringLiteral("Größe"), QStringLiteral("🤖 robot"));
    });
    // Padding, markup characters, line breaks, a control character and a lone space, which the
    // text forms must keep exactly.
    f.insert(QStringLiteral("awkward text"), [](ModuleObject* n) {
        add(n, QStringLiteral("spaces"), QStringLiteral("  padded  "));
        add(n, QStringLiteral("markup"), QStringLiteral("<a href=\"x\">&amp;'</a>"));
        add(n, QStringLiteral("lines"), QStringLiteral("one\ntwo\tthree"));
        add(n, QStringLiteral("crlf"), QStringLiteral("a\r\nb"));
        add(n, QStringLiteral("control"), QStringLiteral("bell\x07"));
        add(n, QStringLiteral("only space"), QStringLiteral(" "));
    });
    // The root holds a value and a child at the same time.
    f.insert(QStringLiteral("value and children"), [](ModuleObject* n) {
        n->set(nullptr, QStringLiteral("own"));
        add(n, QStringLiteral("child"), 2);
    });
    // Names that are awkward as XML element names or in path lookups: a leading digit, a space, a
    // colon, a '#' and a control character. Each child's value repeats its name.
    f.insert(QStringLiteral("odd names"), [](ModuleObject* n) {
        for (const char* name : {"1abc", "has space", "xmlfoo", "_", "item", "#x", "a:b", "ctl\x01"})
            add(n, QString::fromUtf8(name), QString::fromUtf8(name));
    });
    return f;
}

// Names, order, list-ness, value types and values.
bool sameTree(const ModuleObject* a, const ModuleObject* b, QString* why, const QString& at = QString()) {
    // differ records the first mismatch with its path, for example "child count differs at
    // \"/objects\"", and returns false so that callers can return it.
    auto differ = [&](const QString& what) {
        *why = QStringLiteral("%1 differs at \"%2\"").arg(what, at);
        return false;
    };
    // The roots' own names are never compared, so an original and a target with different names
    // can still match. Children are matched by position, so their order must survive too.
    if (a->isList() != b->isList())
        return differ(QStringLiteral("list-ness"));
    // Value types must match exactly, so an int that comes back as a double fails here.
    if (a->get().userType() != b->get().userType())
        return differ(QStringLiteral("value type"));
    if (a->get().userType() == QMetaType::Double) {
        // Bit for bit: as numbers -0.0 equals 0.0 and NaN equals nothing.
        const double x = a->getDouble();
        const double y = b->getDouble();
        // Comparing the 8 bytes makes -0.0 differ from 0.0 and lets a NaN match another NaN with
        // the same bits.
        if (std::memcmp(&x, &y, sizeof x) != 0)
            return differ(QStringLiteral("value"));
    } else if (a->get() != b->get()) {
        return differ(QStringLiteral("value"));
    }
    if (a->cmobjCount() != b->cmobjCount())
        return differ(QStringLiteral("child count"));
    for (int i = 0; i < a->cmobjCount(); ++i) {
        if (a->c(i)->name() != b->c(i)->name())
            return differ(QStringLiteral("child name"));
        if (!sameTree(a->c(i), b->c(i), why, at + QLatin1Char('/') + a->c(i)->name()))
            return false;
    }
    return true;
}

QString utf16(std::initializer_list<ushort> units) {
    // Builds a string from raw UTF-16 units, so lone or reversed surrogates can be made that text
    // literals cannot hold.
    const std::vector<ushort> v(units);
    return QString::fromUtf16(v.data(), int(v.size()));
}

// Trees that push the JSON text writer to its corners: numbers near every format boundary, every escape and
// unpaired surrogates, member order of non-ASCII names, empty containers, depth, values JSON cannot hold.
QMap<QString, Builder> jsonFixtures() {
    // Starts from every round-trip fixture and adds trees aimed at the JSON text writer.
    QMap<QString, Builder> f = fixtures();
    f.insert(QStringLiteral("numbers"), [](ModuleObject* n) {
        // The root is a list with one scalar per entry. two53 is 2^53, above which not every
        // integer is a double, and two64 is 2^64.
        n->setList(true);
        using L = std::numeric_limits<double>;
        const double two53 = 9007199254740992.0;
        const double two64 = 18446744073709551616.0;
        const QVariantList values{0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  -2.5,
                                  0.1,
                                  1.0 / 3.0,
                                  1e-4,
                                  1e-5,
                                  1e-7,
                                  1.5e-5,
                                  123456.5,
                                  1e15,
                                  1e16,
                                  1e17,
                                  1.25e16,
                                  1e20,
                                  1.5e20,
                                  1e21,
                                  1e22,
                                  1e100,
                                  -1e300,
                                  two53 - 1,
                                  two53,
                                  two53 + 2,
                                  -two53 - 2,
                                  9.2233720368547758e18,
                                  two64,
                                  std::nextafter(two64, L::infinity()),
                                  -two64,
                                  1.7976931348623157e308,
                                  L::min(),
                                  L::denorm_min(),
                                  -L::denorm_min(),
                                  L::infinity(),
                                  -L::infinity(),
                                  L::quiet_NaN(),
                                  float(0.1f),
                                  float(-3.25e38f),
                                  3,
                                  -2147483647 - 1,
                                  qlonglong(9007199254740993LL),
                                  qlonglong(-9007199254740993LL),
                                  std::numeric_limits<qlonglong>::max(),
                                  std::numeric_limits<qlonglong>::min(),
                                  qulonglong(9007199254740993ULL),
                                  std::numeric_limits<qulonglong>::max(),
                                  uint(4000000000u),
                                  short(-3),
                                  QVariant::fromValue<char>('x'),
                                  true,
                                  false,
                                  QVariant()};
        // Each value becomes one unnamed entry with its variant type kept. Integer types of every
        // width, a char, bools and a null therefore reach the writer as well.
        for (const QVariant& v : values)
            n->append(nullptr, QString())->set(nullptr, v);
    });
    // Every control character below 0x20, quotes, backslashes, DEL, unpaired and reversed
    // surrogates, and a key that itself needs escaping.
    f.insert(QStringLiteral("escapes"), [](ModuleObject* n) {
        QString controls;
        for (ushort c = 0; c < 0x20; ++c)
            controls += QChar(c);
        add(n, QStringLiteral("controls"), controls);
        add(n, QStringLiteral("quotes"), QStringLiteral("\"quoted\" \\back\\slash/ \x7f"));
        add(n, QStringLiteral("lone high"), utf16({'a', 0xd800, 'b'}));
        add(n, QStringLiteral("lone low"), utf16({'a', 0xdc00, 'b'}));
        add(n, QStringLiteral("high at end"), utf16({'a', 0xdbff}));
        add(n, QStringLiteral("reversed pair"), utf16({0xdc00, 0xd800}));
        add(n, QStringLiteral("two highs then low"), utf16({0xd800, 0xd83e, 0xdd16}));
        add(n, QStringLiteral("non-characters"), utf16({0xfffe, 0xffff, 0xfdd0}));
        add(n, QStringLiteral("separators"), utf16({0x2028, 0x2029, 0x85, 0xa0, 0x7ff, 0x800}));
        add(n, utf16({'k', 0x0, '"', 0xd800}), QStringLiteral("a key that needs escapes"));
    });
    f.insert(QStringLiteral("member order"), [](ModuleObject* n) {
        // Appended out of order; QString order is by UTF-16 unit, so the robot (a surrogate pair) comes
        // before the full-width letter.
        for (const QString& name :
             {QStringLiteral("z"), QStringLiteral("Z"), QStringLiteral("é"), QStringLiteral("e"),
              QStringLiteral("Ａ"), QStringLiteral("🤖"), QStringLiteral("a.b"), QStringLiteral("a"),
              QStringLiteral("#x"), QStringLiteral("10"), QStringLiteral("9")})
            add(n, name, name);
    });
    // A list, a list holding an empty list and an empty node, and a leaf holding an empty string.
    f.insert(QStringLiteral("empty containers"), [](ModuleObject* n) {
        n->insert(nullptr, QStringLiteral("list"), true);
        n->insert(nullptr, QStringLiteral("nested.list"), true);
        n->c(QStringLiteral("nested.list"))->append(nullptr, QString())->setList(true);
        n->c(QStringLiteral("nested.list"))->append(nullptr, QString());
        n->set(nullptr, QStringLiteral("leaf"), QString(), true);
    });
    f.insert(QStringLiteral("empty list"), [](ModuleObject* n) { n->setList(true); });
    // 200 levels, named "k" on even steps and unnamed on odd ones, with a list on every third step
    // (i % 3 == 0), ending in the value 1.5.
    f.insert(QStringLiteral("deep"), [](ModuleObject* n) {
        ModuleObject* at = n;
        for (int i = 0; i < 200; ++i) {
            at = at->append(nullptr, i % 2 ? QString() : QStringLiteral("k"));
            at->setList(i % 3 == 0);
        }
        at->set(nullptr, 1.5);
    });
    // Bytes, a date-time, a URL, an object pointer and a variant list, none of which has a direct
    // JSON type.
    f.insert(QStringLiteral("values JSON cannot hold"), [](ModuleObject* n) {
        add(n, QStringLiteral("bytes"), QByteArray("\x00\xff bin", 6));
        add(n, QStringLiteral("date"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC));
        add(n, QStringLiteral("url"), QUrl(QStringLiteral("http://example.com/a b")));
        add(n, QStringLiteral("pointer"), QVariant::fromValue<QObject*>(n));
        add(n, QStringLiteral("list of variants"), QVariantList{1, 2});
    });
    // The root holds only a value, which the writer must emit as a bare JSON value.
    f.insert(QStringLiteral("leaf"),
             [](ModuleObject* n) { n->set(nullptr, QStringLiteral("only \"a\" value")); });
    f.insert(QStringLiteral("leaf number"), [](ModuleObject* n) { n->set(nullptr, 1e21); });
    return f;
}

// What QJsonDocument writes for \a value: a document for an object or an array, the member's text inside an
// array otherwise.
QByteArray qtJsonText(const QJsonValue& value, bool indented) {
    const auto format = indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(format);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(format);
    // A scalar cannot be a QJsonDocument, so it is written inside a one-element array and the
    // brackets are cut off: ["x"] gives "x". Indented text gets the closing newline that an
    // indented document has.
    const QByteArray inArray = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return inArray.mid(1, inArray.size() - 2) + (indented ? "\n" : "");
}

// A depth of 2 gives "<a><a></a></a>".
QByteArray nestedXml(int depth) {
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// Each step appends three CBOR items: the text "a", undefined, and a number that is 2 on every
// step but the last, where it is 0. The six header bytes in front are the same ones the other
// binary rows use.
QByteArray nestedBin(int depth) {
    QByteArray cbor;
    QCborStreamWriter w(&cbor);
    w.startArray();
    for (int i = 0; i < depth; ++i) {
        w.append(QStringLiteral("a"));
        w.append(QCborSimpleType::Undefined);
        w.append(quint64(i + 1 < depth ? 1 : 0) << 1);
    }
    w.endArray();
    return QByteArray("VXTB\x01\x00", 6) + cbor;
}

} // namespace

// Only sender's address is used, as the first argument of imports and as a pointer value in
// jsonExportRules.
class TestTreeForms : public QObject {
    Q_OBJECT
    QObject sender;

private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("form");
        // Every fixture is paired with six forms, one row each.
        for (const QString& name : fixtures().keys()) {
            for (const char* form : {"xml", "xml compact", "bin", "bin compressed", "xml file", "bin file"})
                QTest::newRow(qPrintable(name + QStringLiteral(" / ") + QLatin1String(form))) << name << form;
        }
    }
    void roundTrip() {
        QFETCH(QString, fixture);
        QFETCH(QString, form);
        // The original's root name differs from the target's, which sameTree ignores.
        ModuleObject original(QStringLiteral("xc_file_node"));
        fixtures().value(fixture)(&original);
        ModuleObject back(QStringLiteral("target"));
        back.set(nullptr, QStringLiteral("stale.value"), 1, true); // replaced by an exact import
        QTemporaryDir dir;
        bool ok = false;
        // Each branch exports the original and imports it into back through one form. The file
        // forms write under the temporary folder first.
        if (form == QLatin1String("xml"))
            ok = back.importFromXmlStr(&sender, original.exportToXmlStr(4, true));
        else if (form == QLatin1String("xml compact"))
            ok = back.importFromXmlStr(&sender, original.exportToXmlStr(-1, false));
        else if (form == QLatin1String("bin"))
            ok = back.importFromBin(&sender, original.exportToBin(false));
        else if (form == QLatin1String("bin compressed"))
            ok = back.importFromBin(&sender, original.exportToBin(true));
        else if (form == QLatin1String("xml file")) {
            const QString path = dir.filePath(QStringLiteral("sub/doc.xml"));
            // The path's "sub" folder does not exist yet, and the write must still succeed.
            QVERIFY(ModuleManager::writeToXmlFile(path, &original, true, true));
            ok = ModuleManager::readFromXmlFile(&sender, &back, path);
        } else {
            const QString path = dir.filePath(QStringLiteral("tree.bin"));
            QVERIFY(ModuleManager::writeToBin(path, original.exportToBin(), -1, true));
            ok = back.importFromBin(&sender, ModuleManager::readFromBin(path));
        }
        QVERIFY(ok);
        QString why;
        // On failure, the message shows the first difference and the original as indented XML.
        QVERIFY2(sameTree(&original, &back, &why),
                 qPrintable(why + QStringLiteral("\n") + original.exportToXmlStr(2, false)));
    }

    void deepTreesAreWrittenCompact() {
        // A thousand levels indented four spaces each would write megabytes of spaces for a small tree.
        ModuleObject root(QStringLiteral("root"));
        // A chain of 1000 nested nodes named "n", ending in one leaf string.
        ModuleObject* at = &root;
        for (int i = 0; i < 1000; ++i)
            at = at->append(nullptr, QStringLiteral("n"));
        at->set(nullptr, QStringLiteral("leaf"));
        const QString xml = root.exportToXmlStr(4, true);
        // At 4 spaces per level, level i would carry 4 × i spaces on both its opening and closing
        // lines. Over all levels that is about 4 × 500,500 × 2 ≈ 4,000,000 spaces, against a limit
        // of 40 × 1024 = 40,960 characters.
        QVERIFY2(xml.size() < 40 * 1024, qPrintable(QString::number(xml.size())));
        ModuleObject back(QStringLiteral("root"));
        QVERIFY(back.importFromXmlStr(nullptr, xml));
        // The compact forms must match, which shows the reader restored every level.
        QCOMPARE(back.exportToXmlStr(-1, false), root.exportToXmlStr(-1, false));
        // A document of ordinary depth keeps its indentation.
        ModuleObject shallow(QStringLiteral("doc"));
        shallow.append(nullptr, QStringLiteral("a"))->append(nullptr, QStringLiteral("b"))->set(nullptr, 1);
        const QString indented = shallow.exportToXmlStr(4, false);
        // At depth 2, an indent of 4 gives 8 spaces before <b.
        QVERIFY2(indented.contains(QStringLiteral("\n        <b")), qPrintable(indented));
    }

    void xmlRootNamesTheDocument() {
        ModuleObject doc(QStringLiteral("xc_file_node"));
        doc.set(nullptr, QStringLiteral("version"), 1, true);
        const QString xml = doc.exportToXmlStr(4, false);
        QVERIFY2(xml.startsWith(QStringLiteral("<xc_file_node>")), qPrintable(xml));
        // The root element takes the node's name, and an int child carries t="i".
        QVERIFY2(xml.contains(QStringLiteral("<version t=\"i\">1</version>")), qPrintable(xml));
    }

    void jsonImport() {
        ModuleObject n;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(
            R"({"module":[{"path":"vexax"},{"path":"xcustom","ui":[1,2]}],"server":{"port":5059,"enable":true},
               "ratio":0.5,"title":"Vexa","none":null,"sys.posture":{"near":[0,1.5]}})",
            &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(n.importFromJson(&sender, doc.object()));
        // An array becomes a list node whose entries are reached by "#n" positions;
        // "module.#1.path" is the second entry's path.
        QVERIFY(n.c(QStringLiteral("module"))->isList());
        QCOMPARE(n.r(QStringLiteral("module.#1.path"))->getString(), QStringLiteral("xcustom"));
        QVERIFY(n.r(QStringLiteral("module.#1.ui"))->isList());
        // 5059 stays an int and 0.5 stays a double.
        QCOMPARE(n.r(QStringLiteral("server.port"))->get().userType(), int(QMetaType::Int));
        QCOMPARE(n.r(QStringLiteral("server.port"))->getInt(), 5059);
        QCOMPARE(n.r(QStringLiteral("ratio"))->get().userType(), int(QMetaType::Double));
        QVERIFY(n.r(QStringLiteral("server.enable"))->getBool());
        // A JSON null gives a node with no value.
        QVERIFY(!n.r(QStringLiteral("none"))->hasValue());
        QCOMPARE(n.r(QStringLiteral("sys.posture.near.#1"))->getDouble(), 1.5);
        // And back: the same document.
        QCOMPARE(QJsonDocument(n.exportToJson().toObject()), QJsonDocument(doc.object()));

        ModuleObject list;
        // An array at the top turns the node itself into a list.
        QVERIFY(list.importFromJson(&sender, QJsonArray{1, QJsonObject{{"a", true}}}));
        QVERIFY(list.isList());
        QVERIFY(list.r(QStringLiteral("#1.a"))->getBool());
    }

    // Text goes through the one reader with the rules of the QJsonValue import: the same tree, and the same
    // value for callers that want one.
    void jsonTextMatchesValueImport_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("profile") << QByteArray(
            R"({"module":[{"path":"vexax"},{"path":"xcustom","ui":[1,2]}],"server":{"port":5059,"enable":true},
               "ratio":0.5,"title":"Vexa","none":null,"sys.posture":{"near":[0,1.5]}})");
        // Numbers on each side of the 32-bit range, 2^53 + 1, the largest unsigned 64-bit value,
        // denormal and extreme doubles, and an exponent written "E+".
        QTest::newRow("numbers") << QByteArray("[0,-0,-0.0,1.0,2147483647,2147483648,-2147483648,-2147483649,"
                                               "9007199254740993,18446744073709551615,1e20,1e308,5e-324,"
                                               "2.2250738585072014e-308,0.1,-1.5e-7,1E+2]");
        QTest::newRow("strings") << QByteArray(
            R"({"esc":"a\"b\\c\/d\b\f\n\r\t","uni":"\u70b9\ud83e\udd16","raw":"中文 ✓","nul":"a\u0000b","":""})");
        QTest::newRow("unsorted keys") << QByteArray(
            R"({"z":1,"b":{"y":[],"a":{}},"a":null,"é":true,"e":false,"Z":[[],{}],"\ud83e\udd16":0,"中":1})");
        // 1000 levels are accepted here, while 1100 are refused in badInput, so the reader's depth
        // limit lies between the two.
        QTest::newRow("nested 1000") << QByteArray("[").repeated(1000) + QByteArray("]").repeated(1000);
        // 16 bytes × 20 × 65536 = 20,971,520 characters in a single string.
        QTest::newRow("20 MB string")
            << QByteArray(R"({"big":")") + QByteArray("0123456789abcdef").repeated(20 * 65536) + "\"}";
    }
    void jsonTextMatchesValueImport() {
        QFETCH(QByteArray, text);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        ModuleObject viaValue(QStringLiteral("t"));
        ModuleObject viaText(QStringLiteral("t"));
        // Four routes must give one tree: the QJsonValue import, the text import,
        // JsonReader::toValue followed by the value import, and a file read.
        QVERIFY(viaValue.importFromJson(&sender, value));
        QVERIFY(viaText.importFromJsonText(&sender, text));
        QString why;
        QVERIFY2(sameTree(&viaValue, &viaText, &why), qPrintable(why));
        ModuleObject viaReaderValue(QStringLiteral("t"));
        QVERIFY(viaReaderValue.importFromJson(&sender, vexa::JsonReader::toValue(text)));
        QVERIFY2(sameTree(&viaValue, &viaReaderValue, &why), qPrintable(why));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ModuleObject viaFile(QStringLiteral("t"));
        QVERIFY(ModuleManager::readFromJsonFile(&sender, &viaFile, path));
        QVERIFY2(sameTree(&viaValue, &viaFile, &why), qPrintable(why));
    }

    // A key given twice in one object: the last one wins whole, nothing of the earlier value is merged in.
    void jsonTextRepeatedKeyLastWins() {
        const QByteArray text =
            R"({"a":1,"b":{"x":1},"a":2,"b":[3],"c":{"k":{"deep":true},"k":7},"a":{"q":1},"a":3})";
        ModuleObject n;
        n.set(nullptr, QStringLiteral("old"), 1, true);
        // "a" appears four times and ends as 3 with no children. "b" ends as the list [3], and
        // "c.k" ends as 7. The earlier child "old" is removed.
        QVERIFY(n.importFromJsonText(&sender, text));
        QCOMPARE(n.cmobjNames(), (QStringList{"a", "b", "c"}));
        QCOMPARE(n.c(QStringLiteral("a"))->get(), QVariant(3));
        QVERIFY(!n.c(QStringLiteral("a"))->hasCmobj(QString()));
        QVERIFY(n.c(QStringLiteral("b"))->isList());
        QCOMPARE(n.c(QStringLiteral("b"))->cmobjCount(), 1);
        QCOMPARE(n.r(QStringLiteral("b.#0"))->getInt(), 3);
        QCOMPARE(n.r(QStringLiteral("c.k"))->get(), QVariant(7));
        QCOMPARE(n.r(QStringLiteral("c.k"))->cmobjCount(), 0);
        // toValue applies the same rule to the value it returns.
        QCOMPARE(vexa::JsonReader::toValue(text),
                 QJsonValue(QJsonObject{{"a", 3}, {"b", QJsonArray{3}}, {"c", QJsonObject{{"k", 7}}}}));
    }

    // "" and "#2" cannot name a child (lookups read "#2" as a position): such members are dropped, the rest
    // is imported exactly, stale children removed.
    void jsonKeysThatCannotNameAChild() {
        const QByteArray text = R"({"":1,"#2":[3],"#x":4,"b":{"":0,"c":2}})";
        for (bool viaText : {true, false}) {
            ModuleObject n;
            n.set(nullptr, QStringLiteral("a"), 1, true);
            n.set(nullptr, QStringLiteral("b.stale"), 1, true);
            // Both routes drop "" and "#2" and keep "#x". They also remove "a" and "b.stale",
            // which leaves "#x", "b" and "b.c" in the listing with full paths.
            QVERIFY(viaText ? n.importFromJsonText(&sender, text)
                            : n.importFromJson(&sender, QJsonDocument::fromJson(text).object()));
            QCOMPARE(n.cmobjNames(true), (QStringList{"#x", "b", "b.c"}));
            QCOMPARE(n.r(QStringLiteral("b.c"))->getInt(), 2);
        }
    }

    void jsonExportRules() {
        ModuleObject n;
        n.set(nullptr, QStringLiteral("leaf"), 3, true);
        n.set(nullptr, QStringLiteral("both"), QStringLiteral("dropped"), true);
        n.set(nullptr, QStringLiteral("both.kid"), 1, true);
        n.set(nullptr, QStringLiteral("empty"), QVariant(), true);
        n.set(nullptr, QStringLiteral("ptr"), QVariant::fromValue<QObject*>(&sender), true);
        n.set(nullptr, QStringLiteral("bytes"), QByteArray("hi"), true);
        // The plain form writes the children of a node that has both a value and children, and
        // drops the value. It writes null for an empty value, a pointer and bytes.
        const QJsonObject plain = n.exportToJson(false).toObject();
        QCOMPARE(plain.value(QStringLiteral("leaf")).toInt(), 3);
        QCOMPARE(plain.value(QStringLiteral("both")).toObject().value(QStringLiteral("kid")).toInt(), 1);
        QVERIFY(plain.value(QStringLiteral("empty")).isNull());
        QVERIFY(plain.value(QStringLiteral("ptr")).isNull());
        QVERIFY(plain.value(QStringLiteral("bytes")).isNull());
        // The typed form writes bytes as base64, so "hi" becomes "aGk=". A pointer stays null
        // there too.
        QCOMPARE(n.exportToJson(true).toObject().value(QStringLiteral("bytes")).toString(),
                 QStringLiteral("aGk="));
        QVERIFY(n.exportToJson(true).toObject().value(QStringLiteral("ptr")).isNull());
        // The binary export does not carry the pointer's type name.
        QVERIFY(!n.exportToBin().contains("QObject"));
    }

    // The JSON text is written straight from the tree and must be exactly what Qt writes for exportToJson().
    void jsonTextIsQtText_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("typedText");
        QTest::addColumn<bool>("indented");
        // Each JSON fixture gives four rows: typed or plain, and indented or compact.
        for (const QString& name : jsonFixtures().keys()) {
            for (bool typed : {false, true}) {
                for (bool indented : {false, true})
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1 / %2 / %3")
                            .arg(name, typed ? QStringLiteral("typed") : QStringLiteral("plain"),
                                 indented ? QStringLiteral("indented") : QStringLiteral("compact"))))
                        << name << typed << indented;
            }
        }
    }
    void jsonTextIsQtText() {
        QFETCH(QString, fixture);
        QFETCH(bool, typedText);
        QFETCH(bool, indented);
        ModuleObject n(QStringLiteral("root"));
        jsonFixtures().value(fixture)(&n);
        // The expected text is whatever QJsonDocument writes for the tree's JSON value, so any
        // difference in number format, escaping, key order or indentation fails.
        const QByteArray expected = qtJsonText(n.exportToJson(typedText), indented);
        const QByteArray text = n.exportToJsonText(typedText, indented);
        // Both texts are shown percent-encoded except for spaces and newlines, so control bytes
        // and surrogates stay visible.
        QVERIFY2(text == expected,
                 qPrintable(QStringLiteral("\nwritten:  %1\nexpected: %2")
                                .arg(QString::fromLatin1(text.toPercentEncoding(" \n")),
                                     QString::fromLatin1(expected.toPercentEncoding(" \n")))));
    }

    // The text comes back the same after a trip through the reader and the tree.
    void jsonTextRoundTrip_data() {
        QTest::addColumn<QString>("fixture");
        // Leaves are no documents; unpaired surrogates and a whole number written in full below -2^63
        // ("-9223372036854776000") are written as Qt writes them, but the reader refuses them.
        const QStringList notReadable{"empty node", "leaf", "leaf number", "escapes", "numbers"};
        for (const QString& name : jsonFixtures().keys()) {
            if (!notReadable.contains(name))
                QTest::newRow(qPrintable(name)) << name;
        }
    }
    void jsonTextRoundTrip() {
        QFETCH(QString, fixture);
        ModuleObject source;
        jsonFixtures().value(fixture)(&source);
        // The tree is written plain and indented, read back and written again, and the two texts
        // must be identical.
        const QByteArray text = source.exportToJsonText(false, true);
        ModuleObject back;
        QVERIFY(back.importFromJsonText(&sender, text));
        QCOMPARE(back.exportToJsonText(false, true), text);
    }

    void jsonFileIsQtFile() {
        QTemporaryDir dir;
        ModuleObject n;
        jsonFixtures().value(QStringLiteral("every value type"))(&n);
        for (bool indent : {true, false}) {
            const QString viaValue = dir.filePath(QStringLiteral("value.json"));
            const QString viaTree = dir.filePath(QStringLiteral("sub/tree.json"));
            QVERIFY(ModuleManager::writeToJson(viaValue, n.exportToJson(false), indent));
            QVERIFY(ModuleManager::writeToJsonFile(viaTree, &n, indent));
            // Each round writes both files and reads them back with readFromBin, and the results
            // must be equal. The tree write succeeds even though its "sub" folder did not exist.
            QCOMPARE(ModuleManager::readFromBin(viaTree), ModuleManager::readFromBin(viaValue));
        }
        // JSON files hold an object or an array: a leaf is refused and nothing is written.
        ModuleObject leaf;
        leaf.set(nullptr, 3);
        const QString path = dir.filePath(QStringLiteral("leaf.json"));
        QVERIFY(!ModuleManager::writeToJsonFile(path, &leaf));
        QVERIFY(!QFile::exists(path));
    }

    void badInput_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("input");
        // The valid samples come from "every value type", so the truncated rows cut real
        // documents.
        ModuleObject sample(QStringLiteral("s"));
        fixtures().value(QStringLiteral("every value type"))(&sample);
        const QByteArray bin = sample.exportToBin();
        const QByteArray xml = sample.exportToXmlStr(-1, false).toUtf8();

        QTest::newRow("xml empty") << "xml" << QByteArray();
        QTest::newRow("xml garbage") << "xml" << QByteArray("\x01\x02 not xml at all");
        QTest::newRow("xml truncated") << "xml" << xml.left(xml.size() / 2);
        QTest::newRow("xml two roots") << "xml" << QByteArray("<a/><b/>");
        QTest::newRow("xml bad int") << "xml" << QByteArray("<a><b t=\"i\">x</b></a>");
        QTest::newRow("xml bad bool") << "xml" << QByteArray("<a t=\"b\">yes</a>");
        QTest::newRow("xml unknown type") << "xml" << QByteArray("<a t=\"q\">1</a>");
        // The rows from the duplicate child to the position-like name are well-formed XML that the
        // tree cannot take.
        QTest::newRow("xml duplicate child") << "xml" << QByteArray("<a><b/><b/></a>");
        QTest::newRow("xml empty child name") << "xml" << QByteArray("<a><_ n=\"\"/></a>");
        QTest::newRow("xml position as child name")
            << "xml" << QByteArray("<a><_ n=\"#1\" t=\"i\">1</_></a>");
        // 100,000 nested elements and 100,000 attributes on one element push the reader on size
        // rather than syntax.
        QTest::newRow("xml deep 100000") << "xml" << nestedXml(100000);
        QByteArray crowded = "<a";
        for (int i = 0; i < 100000; ++i)
            crowded += " x" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("xml 100000 attributes on one element") << "xml" << crowded + "/>";
        // Three entity levels each expand to repeats of the level above, so the content grows far
        // beyond its text, and the row must still fail.
        QTest::newRow("xml entity bomb")
            << "xml"
            << QByteArray("<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">"
                          "<!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">"
                          "<!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\">]>"
                          "<a t=\"s\">&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;</a>");

        QTest::newRow("bin empty") << "bin" << QByteArray();
        // bin.left(6) is the header alone. The next two rows keep the body and replace those first
        // six bytes.
        QTest::newRow("bin header only") << "bin" << bin.left(6);
        QTest::newRow("bin wrong magic") << "bin" << QByteArray("XXXX\x01\x00", 6) + bin.mid(6);
        QTest::newRow("bin wrong version") << "bin" << QByteArray("VXTB\x09\x00", 6) + bin.mid(6);
        // The truncations run from just past the header to one byte short of the whole export.
        for (int cut : {7, 10, 20, bin.size() / 2, bin.size() - 1})
            QTest::newRow(qPrintable(QStringLiteral("bin truncated at %1").arg(cut)))
                << "bin" << bin.left(cut);
        // A single byte after a valid export must also be refused.
        QTest::newRow("bin trailing data") << "bin" << bin + QByteArray("\x01", 1);
        QTest::newRow("bin garbage") << "bin" << QByteArray("VXTB\x01\x00", 6) + QByteArray(64, '\xff');
        // Each hand-written byte row breaks the rule its name gives, and the explicit length keeps
        // any embedded zero bytes.
        QTest::newRow("bin map instead of node") << "bin" << QByteArray("VXTB\x01\x00\xa1\x61\x61\x01", 10);
        QTest::newRow("bin claims more children")
            << "bin"
            << QByteArray("VXTB\x01\x00\x9f\x61\x61\xf7\x1b\x7f\xff\xff\xff\xff\xff\xff\xfe\xff", 18);
        QTest::newRow("bin deep 100000") << "bin" << nestedBin(100000);
        QTest::newRow("bin empty child name")
            << "bin" << QByteArray("VXTB\x01\x00\x9f\x61\x61\xf7\x02\x60\xf7\x00\xff", 15);
        QTest::newRow("bin position as child name")
            << "bin" << QByteArray("VXTB\x01\x00\x9f\x61\x61\xf7\x02\x62#0\xf7\x00\xff", 17);
        QTest::newRow("bin compressed lies about size")
            << "bin" << QByteArray("VXTB\x01\x01\x7f\xff\xff\xff\x78\x9c\x03\x00", 14);
        QTest::newRow("bin compressed garbage")
            << "bin" << QByteArray("VXTB\x01\x01\x00\x00\x00\x10garbage!", 18);

        QTest::newRow("json garbage") << "json" << QByteArray("{\"a\": [1, 2");
        QTest::newRow("json deep 100000")
            << "json" << QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000);
        // A bare scalar is valid JSON text but is refused as a document to import.
        QTest::newRow("json scalar document") << "json" << QByteArray("42");
        QTest::newRow("json empty") << "json" << QByteArray();
        QTest::newRow("json trailing garbage") << "json" << QByteArray(R"({"a":1} x)");
        QTest::newRow("json two documents") << "json" << QByteArray(R"({"a":1}{"b":2})");
        QTest::newRow("json deep 1100")
            << "json" << QByteArray("[").repeated(1100) + QByteArray("]").repeated(1100);
        QTest::newRow("json number past double") << "json" << QByteArray(R"({"a":1e400})");
        QTest::newRow("json negative number past double") << "json" << QByteArray(R"([-1e400])");
        QTest::newRow("json invalid UTF-8") << "json" << QByteArray("{\"a\":\"\xff\xfe\"}");
        QTest::newRow("json overlong UTF-8") << "json" << QByteArray("{\"a\":\"\xc0\xaf\"}");
        QTest::newRow("json encoded surrogate key") << "json" << QByteArray("{\"\xed\xa0\x80\":1}");
        QTest::newRow("json lone high surrogate") << "json" << QByteArray(R"({"a":"\ud800"})");
        QTest::newRow("json lone low surrogate") << "json" << QByteArray(R"({"a":"\udc00x"})");
        QTest::newRow("json unquoted key") << "json" << QByteArray(R"({a:1})");
        QTest::newRow("json control character in string") << "json" << QByteArray("[\"a\x01b\"]");
    }

    // A reader given bad input fails, says so, and leaves the target exactly as it was.
    void badInput() {
        QFETCH(QString, form);
        QFETCH(QByteArray, input);
        // The target starts as the "lists" tree, and its binary export is the snapshot compared at
        // the end.
        ModuleObject target(QStringLiteral("target"));
        fixtures().value(QStringLiteral("lists"))(&target);
        const QByteArray before = target.exportToBin();
        // The spies sit on the target only, and a failed import must emit none of these signals.
        QSignalSpy changed(&target, &ModuleObject::changed);
        QSignalSpy added(&target, &ModuleObject::added);
        QSignalSpy removed(&target, &ModuleObject::removed);

        QTemporaryDir dir;
        // The same bytes also go to a file, so the file readers are tried as well.
        const QString path = dir.filePath(QStringLiteral("input"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(input);
        file.close();

        if (form == QLatin1String("xml")) {
            // Each form is tried through every route, and all routes must fail.
            QVERIFY(!target.importFromXmlStr(&sender, QString::fromUtf8(input)));
            QVERIFY(!ModuleManager::readFromXmlFile(&sender, &target, path));
        } else if (form == QLatin1String("bin")) {
            QVERIFY(!target.importFromBin(&sender, input));
            QVERIFY(!target.importFromBin(&sender, ModuleManager::readFromBin(path)));
        } else {
            QVERIFY(!target.importFromJsonText(&sender, input));
            QVERIFY(!ModuleManager::readFromJsonFile(&sender, &target, path));
            // readFromJson on a bad file must give a value that the import refuses.
            QVERIFY(!target.importFromJson(&sender, ModuleManager::readFromJson(path)));
            QString error;
            // toTree must fail and also fill in the error text.
            QVERIFY(!vexa::JsonReader::toTree(input, &error));
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(target.exportToBin(), before);
        QCOMPARE(changed.count() + added.count() + removed.count(), 0);
    }

    void oversizedFilesAreRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(300) * 1024 * 1024)); // sparse: nothing is really written
        file.close();
        ModuleObject target;
        // Every reader refuses a file of 300 × 1024 × 1024 = 314,572,800 bytes: empty bytes, an
        // undefined value, or false.
        QVERIFY(ModuleManager::readFromBin(path).isEmpty());
        QVERIFY(!ModuleManager::readFromXmlFile(&sender, &target, path));
        QVERIFY(ModuleManager::readFromJson(path).isUndefined());
        QVERIFY(!ModuleManager::readFromJsonFile(&sender, &target, path));
    }

    void quietImportEmitsNothing() {
        ModuleObject target;
        target.set(nullptr, QStringLiteral("a"), 1, true);
        QSignalSpy changed(target.c(QStringLiteral("a")), &ModuleObject::changed);
        QSignalSpy added(&target, &ModuleObject::added);
        // With the last three arguments true, "a" becomes 2 and "b" is added without any changed
        // or added signal.
        QVERIFY(target.importFromJson(&sender, QJsonObject{{"a", 2}, {"b", 3}}, true, true, true));
        QCOMPARE(changed.count() + added.count(), 0);
        QCOMPARE(target.r(QStringLiteral("a"))->getInt(), 2);
        // With the last two arguments false, changing "a" to 5 emits changed once.
        QVERIFY(target.importFromJson(&sender, QJsonObject{{"a", 5}}, true, false, false));
        QCOMPARE(changed.count(), 1);
    }

    // Wide lists and objects move in without per-child shuffling (a quadratic import would time out here).
    void wideImports() {
        QJsonArray array;
        QJsonObject object;
        for (int i = 0; i < 100000; ++i)
            array.append(i);
        for (int i = 0; i < 50000; ++i)
            object.insert(QStringLiteral("k%1").arg(i), i);
        ModuleObject list;
        QVERIFY(list.importFromJson(&sender, array));
        QCOMPARE(list.cmobjCount(), 100000);
        QCOMPARE(list.c(99999)->getInt(), 99999);
        ModuleObject named;
        QVERIFY(named.importFromJson(&sender, object));
        QCOMPARE(named.cmobjCount(), 50000);
        QCOMPARE(named.c(QStringLiteral("k49999"))->getInt(), 49999);
        // Copying a node onto itself must succeed.
        QVERIFY(named.copyFrom(&sender, &named, true, true));
        ModuleObject copy;
        QVERIFY(copy.copyFrom(&sender, &named, true, true));
        QCOMPARE(copy.cmobjCount(), 50000);
        // Importing the list's binary export replaces the 50,000 named children with 100,000 list
        // entries.
        QVERIFY(copy.importFromBin(&sender, list.exportToBin()));
        QCOMPARE(copy.cmobjCount(), 100000);
    }

    void writesAreAtomic() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.xml"));
        ModuleObject n(QStringLiteral("n"));
        n.set(nullptr, QStringLiteral("v"), 1, true);
        // The first write leaves t.xml in the folder.
        QVERIFY(ModuleManager::writeToXmlFile(path, &n));
        // A folder where the file should be: the write fails and nothing is left half-written.
        QVERIFY(
            !ModuleManager::writeToXmlFile(dir.filePath(QStringLiteral("missing/t.xml")), &n, true, false));
        // Only t.xml is listed afterwards, so the failed write left no file, partial or temporary,
        // in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.xml"});
    }
};

QTEST_GUILESS_MAIN(TestTreeForms)
#include "tst_treeforms.moc"
