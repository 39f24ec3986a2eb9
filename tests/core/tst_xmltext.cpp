// XML files are written straight from the tree. Their bytes must be the tree's XML export (the stored-file
// comparisons of the dashboard depend on them), also where a straight writer is most likely to differ:
// numbers at the edges of their text forms, characters XML escapes or cannot carry, names that are no XML
// names, depth, and files written from parts of the open tree with run-time children left out.
#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>

#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

using vexa::ModuleManager;
using vexa::ModuleObject;

namespace {

using Builder = std::function<void(ModuleObject*)>;

// Appends a child called name under parent and stores value on that child, since append returns
// the new child rather than parent.
void add(ModuleObject* parent, const QString& name, const QVariant& value) {
    parent->append(nullptr, name)->set(nullptr, value);
}

// Builds the string from raw UTF-16 units with an explicit length, so a 0 unit does not end the
// text and lone surrogates such as 0xd800 reach the tree unchanged.
QString utf16(std::initializer_list<ushort> units) {
    const std::vector<ushort> v(units);
    return QString::fromUtf16(v.data(), int(v.size()));
}

// Walks down depth new children, all named "k", and puts the value 1 on the deepest one. With
// depth 3 under root, the 1 sits at root.k.k.k; with depth 0 the loop does nothing and the 1 lands
// on at itself.
void addChain(ModuleObject* at, int depth) {
    for (int i = 0; i < depth; ++i)
        at = at->append(nullptr, QStringLiteral("k"));
    at->set(nullptr, 1);
}

// Copies the 64 bits into a double unchanged, so random bit patterns yield every class of double:
// subnormals, infinities, and NaNs of either sign with any payload.
double fromBits(quint64 bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Each builder fills an empty root. The map is rebuilt on every call, and its keys come back
// sorted, which fixes the order of the data rows.
QMap<QString, Builder> fixtures() {
    QMap<QString, Builder> f;
    // A root with neither children nor value.
    f.insert(QStringLiteral("empty node"), [](ModuleObject*) {});
    f.insert(QStringLiteral("value types"), [](ModuleObject* n) {
        add(n, QStringLiteral("t"), true);
        add(n, QStringLiteral("f"), false);
        add(n, QStringLiteral("int"), -7);
        // The signed and unsigned 64-bit extremes.
        add(n, QStringLiteral("long min"), std::numeric_limits<qlonglong>::min());
        add(n, QStringLiteral("long max"), std::numeric_limits<qlonglong>::max());
        add(n, QStringLiteral("ulong max"), std::numeric_limits<qulonglong>::max());
        // 4000000000 lies above the signed 32-bit range, so only an unsigned reading prints it
        // right.
        add(n, QStringLiteral("uint"), uint(4000000000u));
        // Short, char and uchar travel as their own QVariant types, not as int.
        add(n, QStringLiteral("short"), QVariant::fromValue<short>(-3));
        add(n, QStringLiteral("char"), QVariant::fromValue<char>('x'));
        add(n, QStringLiteral("uchar"), QVariant::fromValue<uchar>(200));
        // Stored as a float, not a double.
        add(n, QStringLiteral("float"), 0.1f);
        add(n, QStringLiteral("qchar"), QChar(0x263a));
        add(n, QStringLiteral("string"), QStringLiteral("text"));
        // An empty but non-null string next to the invalid QVariant of "null", so the two must
        // stay apart in the output.
        add(n, QStringLiteral("empty string"), QString(""));
        add(n, QStringLiteral("null"), QVariant());
        // Three bytes including a zero byte and 0xff.
        add(n, QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3));
        add(n, QStringLiteral("empty bytes"), QByteArray(""));
        add(n, QStringLiteral("date"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC));
        add(n, QStringLiteral("url"), QUrl(QStringLiteral("http://example.com/a b")));
        // A QObject pointer value, here pointing to the root itself.
        add(n, QStringLiteral("pointer"), QVariant::fromValue<QObject*>(n));
        add(n, QStringLiteral("list of variants"), QVariantList{1, 2});
    });
    // Doubles at every edge of the shortest text: positional down to 1e-4 and up to five places past the
    // last digit, the exponent's digit count, zero's sign, the extremes and the numbers that are no numbers.
    f.insert(QStringLiteral("doubles"), [](ModuleObject* n) {
        // The doubles go in as unnamed elements of a list, so the output keeps their order.
        n->setList(true);
        using L = std::numeric_limits<double>;
        const QList<double> values{0.0,
                                   -0.0,
                                   1.0,
                                   -2.5,
                                   0.1,
                                   0.3,
                                   0.1 + 0.2,
                                   412.35,
                                   -0.0007,
                                   999999999999999.0,
                                   123456789012345.6,
                                   1e15,
                                   1.0 / 3.0,
                                   2.0 / 3.0,
                                   1e-4,
                                   0.00012345,
                                   9.9999999999999e-5,
                                   1e-5,
                                   -1e-5,
                                   100000,
                                   1e6,
                                   1200000,
                                   1.2e7,
                                   123456789012.5,
                                   1234567890123456.8,
                                   12345678901234567000.0,
                                   1.2345678901234567e21,
                                   1e21,
                                   1e22,
                                   1e23,
                                   9007199254740993.0,
                                   1e100,
                                   -1e300,
                                   1e-99,
                                   1e-100,
                                   L::max(),
                                   L::lowest(),
                                   L::min(),
                                   L::denorm_min(),
                                   -L::denorm_min() * 3,
                                   L::infinity(),
                                   -L::infinity(),
                                   L::quiet_NaN(),
                                   -L::quiet_NaN()};
        for (double d : values)
            n->append(nullptr, QString())->set(nullptr, d);
    });
    f.insert(QStringLiteral("random doubles"), [](ModuleObject* n) {
        n->setList(true);
        // A fixed seed gives the same 9000 values (three per pass, 3000 passes) on every run, so a
        // failing row fails again.
        QRandomGenerator random(20240229);
        for (int i = 0; i < 3000; ++i) {
            n->append(nullptr, QString())->set(nullptr, fromBits(random.generate64()));
            // Short decimals, as people type them, at every scale.
            const double typed =
                double(random.bounded(-999999, 999999)) * std::pow(10.0, random.bounded(-12, 24));
            n->append(nullptr, QString())->set(nullptr, typed);
            // Decimals of up to 15 digits as a controller reads them back: the 15th digit and the point's
            // every place.
            const int digits = int(random.bounded(1, 16));
            // digits runs from 1 to 15, and the modulo keeps whole below 10 to the digits. That is
            // at most 999999999999999, which a double holds exactly. For example, digits 5 may
            // give whole 12345, which a divisor of 10 to the 2 turns into 123.45.
            const double whole = double(random.generate64() % quint64(std::pow(10.0, digits)));
            n->append(nullptr, QString())->set(nullptr, whole / std::pow(10.0, random.bounded(0, 20)));
        }
    });
    f.insert(QStringLiteral("escapes"), [](ModuleObject* n) {
        // Every character XML reserves, plus the "]]>" sequence that may not appear raw in element
        // text.
        add(n, QStringLiteral("markup"), QStringLiteral("<a href=\"x\">&amp;'</a> ]]>"));
        add(n, QStringLiteral("tab and line"), QStringLiteral("one\ntwo\tthree"));
        add(n, QStringLiteral("crlf"), QStringLiteral("a\r\nb"));
        // BEL and NUL lie outside the characters XML 1.0 allows; DEL on the following line lies
        // inside that range.
        add(n, QStringLiteral("bell"), QStringLiteral("bell\x07"));
        add(n, QStringLiteral("nul"), utf16({'a', 0, 'b'}));
        add(n, QStringLiteral("delete"), QStringLiteral("\x7f"));
        // Surrogates without their partner: a high one mid-text, a low one at the end, and a high
        // one as the last unit.
        add(n, QStringLiteral("lone high"), utf16({'a', 0xd800, 'b'}));
        add(n, QStringLiteral("lone low"), utf16({'a', 0xdc00}));
        add(n, QStringLiteral("high at end"), utf16({'a', 0xdbff}));
        // A well-formed surrogate pair, one character above U+FFFF, followed by ASCII.
        add(n, QStringLiteral("pair"), utf16({0xd83e, 0xdd16, '!'}));
        // U+FFFE and U+FFFF fall outside XML's character range. U+FDD0 falls inside it, and U+FFFD
        // is the replacement character itself.
        add(n, QStringLiteral("non-characters"), utf16({0xfffe}));
        add(n, QStringLiteral("ffff"), utf16({'x', 0xffff}));
        add(n, QStringLiteral("fdd0 is carried"), utf16({0xfdd0, 0xfffd}));
        // Code points on each side of the UTF-8 one-, two- and three-byte boundaries and on both
        // sides of the surrogate block.
        add(n, QStringLiteral("two and three bytes"), utf16({0x7f, 0x80, 0x7ff, 0x800, 0xd7ff, 0xe000}));
        add(n, QStringLiteral("cjk"), QStringLiteral("中文 ✓ Größe"));
        // Leading and trailing spaces that must survive unchanged.
        add(n, QStringLiteral("spaces"), QStringLiteral("  padded  "));
        // The same texts as the value of a node with children go into an attribute, where line ends and
        // tabs are escaped too.
        for (const QString& text :
             {QStringLiteral("<\"&'>"), QStringLiteral("one\ntwo\tthree"), QStringLiteral("a\r\nb"),
              utf16({'a', 0xd800}), QString(""), QStringLiteral("中文")}) {
            // The name counts the children so far. Sixteen plain texts precede the loop, so the
            // parents are named attr16 to attr21, one per text.
            ModuleObject* parent = n->append(nullptr, QStringLiteral("attr%1").arg(n->cmobjCount()));
            parent->set(nullptr, text);
            add(parent, QStringLiteral("child"), 1);
        }
    });
    f.insert(QStringLiteral("values beside children"), [](ModuleObject* n) {
        // Nine kinds of value, from bool to the invalid QVariant, each placed on a node that also
        // gets a child. The nodes are named v0 to v8.
        const QVariantList values{true,          -3,
                                  qulonglong(7), 2.5,
                                  -0.0,          QByteArray("\x01"),
                                  QByteArray(),  QVariant::fromValue<QObject*>(n),
                                  QVariant()};
        for (int i = 0; i < values.size(); ++i) {
            ModuleObject* parent = n->append(nullptr, QStringLiteral("v%1").arg(i));
            parent->set(nullptr, values.at(i));
            add(parent, QStringLiteral("child"), i);
        }
    });
    f.insert(QStringLiteral("names"), [](ModuleObject* n) {
        // These names break XML name rules in different ways: a leading digit, a space, the
        // reserved "xml" prefix in both cases, a colon, markup and control characters, a lone
        // surrogate, a leading dash. Valid names sit beside them, and each name is also stored as
        // its own value.
        for (const QString& name :
             {QStringLiteral("1abc"), QStringLiteral("has space"), QStringLiteral("xmlfoo"),
              QStringLiteral("XMLbar"), QStringLiteral("_"), QStringLiteral("item"), QStringLiteral("#x"),
              QStringLiteral("a:b"), QStringLiteral("a.b-c_d"), QStringLiteral("<&\">"),
              QStringLiteral("tab\tin"), QStringLiteral("line\nin"), QStringLiteral("ctl\x01"),
              utf16({'h', 0xd800}), QStringLiteral("点位"), QStringLiteral("é"), QStringLiteral("-dash")})
            add(n, name, name);
        // A named list with no elements.
        n->append(nullptr, QStringLiteral("named list"))->setList(true);
    });
    f.insert(QStringLiteral("lists"), [](ModuleObject* n) {
        // Five elements of different shapes: a plain value, an object, a nested list holding one
        // string, an empty list, and a node with neither children nor value.
        n->setList(true);
        n->append(nullptr, QString())->set(nullptr, 1);
        ModuleObject* object = n->append(nullptr, QString());
        add(object, QStringLiteral("x"), 1.5);
        ModuleObject* inner = n->append(nullptr, QString());
        inner->setList(true);
        inner->append(nullptr, QString())->set(nullptr, QStringLiteral("deep"));
        n->append(nullptr, QString())->setList(true);
        n->append(nullptr, QString());
    });
    // Written in several pieces, some of them cut inside an element.
    f.insert(QStringLiteral("larger than the write buffer"), [](ModuleObject* n) {
        // For i from 0 to 11999, every seventh entry (p0, p7, p14, …) gets a tag holding control
        // character U+0001 instead of the text with markup and CJK characters. This puts refused
        // and escaped characters at many offsets.
        for (int i = 0; i < 12000; ++i) {
            ModuleObject* entry = n->append(nullptr, QStringLiteral("p%1").arg(i));
            add(entry, QStringLiteral("tag"),
                i % 7 ? QStringLiteral("point %1 <中>").arg(i) : utf16({'x', 0x1}));
            add(entry, QStringLiteral("x"), 0.001 * i);
        }
    });
    // A chain of 64 "k" nodes below the root.
    f.insert(QStringLiteral("depth 64 is indented"), [](ModuleObject* n) { addChain(n, 64); });
    // The same chain under an extra "deep" node, one level lower, beside a shallow sibling.
    f.insert(QStringLiteral("depth 65 is compact"), [](ModuleObject* n) {
        add(n, QStringLiteral("first"), 1);
        addChain(n->append(nullptr, QStringLiteral("deep")), 64);
    });
    // A chain of 300 levels.
    f.insert(QStringLiteral("depth 300"), [](ModuleObject* n) { addChain(n, 300); });
    return f;
}

// A dashboard document as it is open: blocks carry a run-time link to their graphics item in "_p.ref".
void openDocument(ModuleObject* dash, int points) {
    ModuleObject* define = dash->append(nullptr, QStringLiteral("define"));
    define->append(nullptr, QStringLiteral("var"));
    // c looks a child up by name, so var must already exist here.
    add(define->c(QStringLiteral("var")), QStringLiteral("count"), QStringLiteral("3"));
    ModuleObject* point = define->append(nullptr, QStringLiteral("point"));
    for (int i = 0; i < points; ++i) {
        // Each point gets a three-number trans whose first number grows with i (0.0003 for p3),
        // and a tag whose angle brackets need escaping.
        ModuleObject* p = point->append(nullptr, QStringLiteral("p%1").arg(i));
        p->insert(nullptr, QStringLiteral("trans"), true);
        for (double x : {0.0001 * i, 0.2, -0.3})
            p->c(QStringLiteral("trans"))->append(nullptr, QString())->set(nullptr, x);
        add(p, QStringLiteral("tag"), QStringLiteral("point <%1>").arg(i));
    }
    define->append(nullptr, QStringLiteral("toolset"));
    ModuleObject* pages = dash->append(nullptr, QStringLiteral("pages"));
    pages->setList(true);
    // Two pages of three blocks each, six blocks in all.
    for (int page = 0; page < 2; ++page) {
        ModuleObject* entry = pages->append(nullptr, QString());
        add(entry, QStringLiteral("title"), QStringLiteral("page %1").arg(page));
        ModuleObject* modules = entry->append(nullptr, QStringLiteral("modules"));
        modules->setList(true);
        for (int i = 0; i < 3; ++i) {
            ModuleObject* module = modules->append(nullptr, QString());
            add(module, QStringLiteral("key"), QStringLiteral("move"));
            ModuleObject* p = module->append(nullptr, QStringLiteral("_p"));
            // Block 1 gets no level, so its _p holds only ref. Once ref is skipped, that _p is
            // empty, the case removeMatching drops.
            if (i != 1)
                add(p, QStringLiteral("level"), i);
            // A link deeper than any file would be indented: only the copy without it counts.
            addChain(p->append(nullptr, QStringLiteral("ref")), i == 2 ? 80 : 0);
            p->c(QStringLiteral("ref"))->set(nullptr, QVariant::fromValue<QObject*>(dash));
            // A ref at block level, not under _p, which skip paths ending in _p.ref must leave
            // alone.
            add(module, QStringLiteral("ref"), QStringLiteral("not a run-time link"));
        }
    }
    // trigger is not among the parts written in partsAreTheCopiedDocument, so it never reaches
    // that file.
    dash->append(nullptr, QStringLiteral("trigger"))->set(nullptr, QStringLiteral("reload"), 1, true);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // An unreadable file yields marker bytes rather than an empty array, so the comparison fails
    // and the message shows why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QString shown(const QByteArray& bytes) {
    // Keeps the first 4000 bytes and percent-encodes everything but letters, digits, -._~ and the
    // listed characters. Control and non-ASCII bytes then appear as %XX in the failure message.
    return QString::fromLatin1(bytes.left(4000).toPercentEncoding(" \n<>/=\"")); // the start is enough to see
}

} // namespace

// All tests write into one temporary folder that lives as long as the test object. Rows of a test
// reuse one file name and overwrite it.
class TestXmlText : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void fileIsTheExport_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("indent");
        // Each fixture gives two rows, indented and compact: twelve fixtures make 24 rows.
        for (const QString& name : fixtures().keys()) {
            for (bool indent : {true, false})
                QTest::newRow(qPrintable(
                    name + (indent ? QStringLiteral(" / indented") : QStringLiteral(" / compact"))))
                    << name << indent;
        }
    }
    void fileIsTheExport() {
        QFETCH(QString, fixture);
        QFETCH(bool, indent);
        ModuleObject root(QStringLiteral("root"));
        fixtures().value(fixture)(&root);
        const QString path = dir.filePath(QStringLiteral("tree.xml"));
        // The writer takes indentation as a bool, the export as 4 spaces or -1 for compact, so the
        // two sides are mapped to the same form.
        QVERIFY(ModuleManager::writeToXmlFile(path, &root, indent));
        const QByteArray expected = root.exportToXmlStr(indent ? 4 : -1, true).toUtf8();
        const QByteArray written = readAll(path);
        QVERIFY2(
            written == expected,
            qPrintable(QStringLiteral("\nwritten:  %1\nexpected: %2").arg(shown(written), shown(expected))));
        // And the file reads back as the tree.
        ModuleObject back(QStringLiteral("root"));
        // Reads into a fresh node with the original's name, so names cannot cause a difference.
        QVERIFY(ModuleManager::readFromXmlFile(nullptr, &back, path));
        // Both sides are compared as compact exports with the same flags, so only content counts,
        // not layout.
        QCOMPARE(back.exportToXmlStr(-1, false), root.exportToXmlStr(-1, false));
    }

    // A root is written under its own name, also as an element of a list or without an XML name.
    void rootKeepsItsOwnName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inList");
        QTest::newRow("plain") << "xc_file_node" << false;
        QTest::newRow("no XML name") << "has space" << false;
        // An unnamed element of a list as root.
        QTest::newRow("element of a list") << "" << true;
        QTest::newRow("named element of a list") << "kept" << true;
    }
    void rootKeepsItsOwnName() {
        QFETCH(QString, name);
        QFETCH(bool, inList);
        // Only the inList rows put root under this list.
        ModuleObject list(QStringLiteral("list"), true);
        auto* root = new ModuleObject(name);
        add(root, QStringLiteral("x"), 1);
        ModuleObject alone;
        // Only the list insert is checked; the result of the plain insert is not.
        if (inList)
            QVERIFY(list.insert(nullptr, root));
        else
            alone.insert(nullptr, root);
        const QString path = dir.filePath(QStringLiteral("root.xml"));
        QVERIFY(ModuleManager::writeToXmlFile(path, root, true));
        // The file must equal the root's own indented export, so the root's name comes out the
        // same whether it is empty, no XML name, or inside a list.
        QCOMPARE(readAll(path), root->exportToXmlStr(4, true).toUtf8());
    }

    // A file written from parts of the open tree is the file of a copy of them without the skipped nodes.
    void partsAreTheCopiedDocument_data() {
        QTest::addColumn<QStringList>("skip");
        QTest::addColumn<bool>("indent");
        for (bool indent : {true, false}) {
            const QString form = indent ? QStringLiteral(" / indented") : QStringLiteral(" / compact");
            // "*" matches any one name; the path has six segments, from pages down to ref.
            QTest::newRow(qPrintable("every block's link" + form))
                << QStringList{"pages.*.modules.*._p.ref"} << indent;
            QTest::newRow(qPrintable("nothing skipped" + form)) << QStringList() << indent;
            QTest::newRow(qPrintable("one page by position" + form))
                << QStringList{"pages.#1.modules.*._p.ref"} << indent;
            QTest::newRow(qPrintable("whole block state and a point" + form))
                << QStringList{"pages.*.modules.*._p", "define.point.p1"} << indent;
            // None of these paths exists in the document, so the file must equal the full copy.
            QTest::newRow(qPrintable("paths that meet nothing" + form))
                << QStringList{"pages.*.modules.*._p.ref.none", "nothing", "define.*.*.trans.#7"} << indent;
            // "define.*" removes var, point and toolset. define is then empty, holds no value and
            // sits under a non-list, so removeMatching drops it too, leaving version, pages and
            // logo.
            QTest::newRow(qPrintable("every child of a part" + form)) << QStringList{"define.*"} << indent;
        }
    }
    void partsAreTheCopiedDocument() {
        QFETCH(QStringList, skip);
        QFETCH(bool, indent);
        ModuleObject dash(QStringLiteral("dashboard"));
        openDocument(&dash, 40);
        ModuleObject version(QStringLiteral("version"));
        version.set(nullptr, QStringLiteral("1.0"));
        // Four parts in this order. logo has no node, so only its name reaches the file.
        const QVector<ModuleManager::XmlPart> parts{
            {QStringLiteral("version"), &version},
            {QStringLiteral("define"), dash.c(QStringLiteral("define"))},
            {QStringLiteral("pages"), dash.c(QStringLiteral("pages"))},
            {QStringLiteral("logo"), nullptr}};
        const QString path = dir.filePath(QStringLiteral("parts.xml"));
        QVERIFY(ModuleManager::writeToXmlFile(path, QStringLiteral("xc_file_node"), parts, skip, indent));

        // What the file held before: the parts copied into a throwaway tree, the skipped nodes removed.
        ModuleObject file(QStringLiteral("xc_file_node"));
        for (const ModuleManager::XmlPart& part : parts) {
            ModuleObject* copy = file.append(nullptr, part.name);
            // A part without a node stays an empty element in the copy.
            if (part.node)
                copy->copyFrom(nullptr, part.node, true, true);
        }
        for (const QString& path : skip)
            removeMatching(&file, path.split(QLatin1Char('.')));
        const QByteArray expected = file.exportToXmlStr(indent ? 4 : -1, true).toUtf8();
        const QByteArray written = readAll(path);
        QVERIFY2(
            written == expected,
            qPrintable(QStringLiteral("\nwritten:  %1\nexpected: %2").arg(shown(written), shown(expected))));
        // The open tree is left as it was.
        QCOMPARE(dash.r(QStringLiteral("pages.#0.modules.#0._p.ref"))->get().value<QObject*>(), &dash);
    }

    // Written uncommitted, the file leaves the old one in place until its commit, which may come from another
    // thread; dropped uncommitted, it leaves nothing behind.
    void uncommittedFileWaitsForItsCommit() {
        ModuleObject define(QStringLiteral("define"));
        add(&define, QStringLiteral("x"), 1);
        const QVector<ModuleManager::XmlPart> parts{{QStringLiteral("define"), &define}};
        const QString path = dir.filePath(QStringLiteral("pending.xml"));
        const QString reference = dir.filePath(QStringLiteral("reference.xml"));
        // A committed file of the same parts gives the bytes the pending file must end up with.
        QVERIFY(ModuleManager::writeToXmlFile(reference, QStringLiteral("doc"), parts));
        // Puts the bytes "old" at the target, as the file that must survive until the commit.
        QVERIFY(ModuleManager::writeToBin(path, QByteArrayLiteral("old")));

        // QSaveFile writes into a temporary file and replaces the target only on commit().
        std::unique_ptr<QSaveFile> file =
            ModuleManager::writeToXmlFileUncommitted(path, QStringLiteral("doc"), parts);
        QVERIFY(file);
        QCOMPARE(readAll(path), QByteArray("old"));
        bool committed = false;
        // The join comes before committed is read, so the flag is read only after the thread has
        // set it.
        std::thread committer([&file, &committed] { committed = file->commit(); });
        committer.join();
        QVERIFY(committed);
        QCOMPARE(readAll(path), readAll(reference));

        file = ModuleManager::writeToXmlFileUncommitted(dir.filePath(QStringLiteral("dropped.xml")),
                                                        QStringLiteral("doc"), parts);
        QVERIFY(file);
        // Destroying a QSaveFile that was never committed discards its temporary file.
        file.reset();
        // The pattern also matches names that begin with dropped.xml, so a leftover temporary file
        // would show up here.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("dropped.xml*")}, QDir::Files), QStringList());
        // Bad input is refused before any file is made.
        QVERIFY(!ModuleManager::writeToXmlFileUncommitted(path, QStringLiteral("doc"), parts,
                                                          {QStringLiteral("a..b")}));
        // The refused call leaves the committed file untouched.
        QCOMPARE(readAll(path), readAll(reference));
    }

    void malformedSkipPathsAreRefused_data() {
        QTest::addColumn<QStringList>("skip");
        QTest::newRow("empty path") << QStringList{""};
        QTest::newRow("empty name") << QStringList{"pages..ref"};
        QTest::newRow("trailing dot") << QStringList{"pages."};
        QStringList many;
        for (int i = 0; i < 65; ++i)
            many.append(QStringLiteral("p%1").arg(i));
        // 65 paths, p0 to p64, each well formed alone; only their count must be refused.
        QTest::newRow("65 paths") << many;
    }
    void malformedSkipPathsAreRefused() {
        QFETCH(QStringList, skip);
        ModuleObject define(QStringLiteral("define"));
        add(&define, QStringLiteral("x"), 1);
        const QString path = dir.filePath(QStringLiteral("refused.xml"));
        // Each row's skip list is malformed, so the write must fail whatever define holds.
        QVERIFY(!ModuleManager::writeToXmlFile(path, QStringLiteral("doc"),
                                               {{QStringLiteral("define"), &define}}, skip));
        // The refusal must come before any file is created.
        QVERIFY(!QFile::exists(path));
    }

private:
    // Removes every node at a skip path, "*" standing for any one name.
    static void removeMatching(ModuleObject* node, const QStringList& segments) {
        // An empty segment list matches nothing and removes nothing.
        if (segments.isEmpty())
            return;
        // Walking from the last child down keeps the indices of unvisited children valid after a
        // removal.
        for (int i = node->cmobjCount() - 1; i >= 0; --i) {
            ModuleObject* child = node->c(i);
            if (segments.first() != QLatin1String("*") && segments.first() != child->name())
                continue;
            // The last segment names the nodes themselves, which go with everything under them.
            if (segments.size() == 1) {
                node->remove(nullptr, child, true);
                continue;
            }
            // The count before the recursion tells an element that lost all its children from one
            // that never had any, such as an empty list.
            const int before = child->cmobjCount();
            removeMatching(child, segments.mid(1));
            // An element that held only skipped children goes too, unless it keeps a place in a list.
            if (segments.size() == 2 && before > 0 && child->cmobjCount() == 0 && !child->get().isValid() &&
                !node->isList())
                node->remove(nullptr, child, true);
        }
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot.
QTEST_MAIN(TestXmlText)
#include "tst_xmltext.moc"
