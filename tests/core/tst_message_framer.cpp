// Cutting a byte stream into carriage-return-ended messages, with the bound on a message that never ends, as
// the service client, the virtual controller and the remote terminal each need it.

#include <vexa/core/MessageFramer.h>

#include <QtTest>

using vexa::MessageFramer;

class TestMessageFramer : public QObject {
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void bufferStaysBounded();
    void resetForgetsCutMessage_data();
    void resetForgetsCutMessage();
};

// In each row the chunks are fed in order. The expected messages are those gathered over all
// feeds, and the overlong count is the sum of what feed() reports through its out parameter. The
// row also holds the limit and options, and the last column holds the bytes still waiting when the
// feeding ends.
void TestMessageFramer::messages_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("overlong");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("options");
    QTest::addColumn<QByteArray>("partial"); // what still waits for its carriage return at the end

    using L = QList<QByteArray>;
    const int none = MessageFramer::NoOption;
    // The service client: the limit bounds the whole message, a longer one is dropped, empty ones skipped.
    QTest::newRow("two in one chunk")
        << L{"{a}\r{b}\r"} << L{"{a}", "{b}"} << 0 << 1024 << none << QByteArray();
    QTest::newRow("split over three chunks")
        << L{"{a", "bc", "d}\r"} << L{"{abcd}"} << 0 << 1024 << none << QByteArray();
    QTest::newRow("carriage return alone in the next chunk")
        << L{"{a}", "\r", "{b}\r"} << L{"{a}", "{b}"} << 0 << 1024 << none << QByteArray();
    QTest::newRow("empty chunks") << L{"", "{a", "", "}\r", ""} << L{"{a}"} << 0 << 1024 << none
                                  << QByteArray();
    QTest::newRow("bare carriage return") << L{"\r"} << L{} << 0 << 1024 << none << QByteArray();
    QTest::newRow("empty pieces skipped")
        << L{"\r\r{a}\r\r"} << L{"{a}"} << 0 << 1024 << none << QByteArray();
    // "{b" has no carriage return yet, so it stays in the framer until takePartial() hands it out.
    QTest::newRow("tail waits") << L{"{a}\r{b"} << L{"{a}"} << 0 << 1024 << none << QByteArray("{b");
    // Only a carriage return ends a message; a line feed stays in its content.
    QTest::newRow("line feed is content") << L{"{a}\n\r"} << L{"{a}\n"} << 0 << 1024 << none << QByteArray();
    // The limit is inclusive: 8 bytes with a limit of 8 are a whole message.
    QTest::newRow("at the limit") << L{"12345678\r"} << L{"12345678"} << 0 << 8 << none << QByteArray();
    QTest::newRow("at the limit over chunks")
        << L{"1234", "5678\r"} << L{"12345678"} << 0 << 8 << none << QByteArray();
    // 9 bytes over a limit of 8 are dropped and counted once, and the message after them still
    // comes through.
    QTest::newRow("over the limit in one chunk")
        << L{"123456789\r{ok}\r"} << L{"{ok}"} << 1 << 8 << none << QByteArray();
    // The drop runs on through later chunks up to the carriage return and counts once for the
    // whole message, across four chunks.
    QTest::newRow("over the limit over chunks")
        << L{"12345", "6789", "abc", "\r{ok}\r"} << L{"{ok}"} << 1 << 8 << none << QByteArray();
    QTest::newRow("over the limit at its carriage return")
        << L{"12345", "6789\r{ok}\r"} << L{"{ok}"} << 1 << 8 << none << QByteArray();
    QTest::newRow("two overlong") << L{"123456789\r", "abcdefghij\r{ok}\r"} << L{"{ok}"} << 2 << 8 << none
                                  << QByteArray();
    // The first carriage return ends the drop, and the empty piece that follows it is skipped as
    // usual.
    QTest::newRow("drop ends at the first carriage return")
        << L{"123456789", "xx\r\r{ok}\r{n"} << L{"{ok}"} << 1 << 8 << none << QByteArray("{n");

    // The remote terminal: an empty line is a line.
    const int keepEmpty = MessageFramer::KeepEmpty;
    // With KeepEmpty each carriage return yields one message, even with nothing before it, so four
    // carriage returns give four messages.
    QTest::newRow("empty messages kept")
        << L{"\r\r{a}\r\r"} << L{"", "", "{a}", ""} << 0 << 1024 << keepEmpty << QByteArray();
    QTest::newRow("empty message across chunks")
        << L{"{a}\r", "\r", "{b"} << L{"{a}", ""} << 0 << 1024 << keepEmpty << QByteArray("{b");

    // The virtual controller: only bytes left waiting are bounded.
    const int waitingOnly = MessageFramer::LimitWaitingOnly;
    // LimitWaitingOnly measures only what is left waiting after a feed, so a 9-byte message whose
    // carriage return comes in the same chunk is delivered.
    QTest::newRow("long message within one chunk taken")
        << L{"123456789\r{ok}\r"} << L{"123456789", "{ok}"} << 0 << 8 << waitingOnly << QByteArray();
    // "12345" waits at 5 bytes, which is within the limit; the next chunk completes it, and the
    // 9-byte message is taken.
    QTest::newRow("long message completed in the next chunk taken")
        << L{"12345", "6789\r"} << L{"123456789"} << 0 << 8 << waitingOnly << QByteArray();
    // After the first chunk "123456789" waits past the limit, so it is dropped and counted. Its
    // continuation "abc" is skipped up to the carriage return, while "{a}" from before it is
    // delivered.
    QTest::newRow("waiting past the limit dropped")
        << L{"{a}\r123456789", "abc\r{ok}\r"} << L{"{a}", "{ok}"} << 1 << 8 << waitingOnly << QByteArray();

    // The remote terminal: a line that outgrows the limit runs as it is.
    const int deliver = MessageFramer::KeepEmpty | MessageFramer::DeliverOverlong;
    // With DeliverOverlong, bytes that wait past the limit are handed out as a message at once and
    // counted, and what follows them up to the carriage return arrives as a message of its own.
    QTest::newRow("waiting past the limit handed over")
        << L{"123456789", "ab\r"} << L{"123456789", "ab"} << 1 << 8 << deliver << QByteArray();
    // "12345" plus "6789" make 9 waiting bytes, which go out; "a" then starts a new wait.
    QTest::newRow("grown past the limit over chunks")
        << L{"12345", "6789", "a"} << L{"123456789"} << 1 << 8 << deliver << QByteArray("a");
    QTest::newRow("handed over after the lines before it")
        << L{"a\r\r123456789"} << L{"a", "", "123456789"} << 1 << 8 << deliver << QByteArray();
    QTest::newRow("long whole line taken")
        << L{"123456789\r"} << L{"123456789"} << 0 << 8 << deliver << QByteArray();
    // Exactly the limit of bytes may wait without being handed over.
    QTest::newRow("waiting at the limit kept")
        << L{"12345678"} << L{} << 0 << 8 << deliver << QByteArray("12345678");
}

void TestMessageFramer::messages() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, overlong);
    QFETCH(int, limit);
    QFETCH(int, options);
    QFETCH(QByteArray, partial);

    MessageFramer framer(limit, MessageFramer::Options(options));
    QList<QByteArray> got;
    int crossed = 0;
    for (const QByteArray& chunk : chunks) {
        int n = 0;
        got.append(framer.feed(chunk, &n));
        crossed += n;
        // The bound must hold after every single feed, in every mode, not only at the end.
        QVERIFY(framer.pendingBytes() <= limit);
    }
    QCOMPARE(got, expected);
    QCOMPARE(crossed, overlong);
    // Whatever still waits must equal the row's partial bytes, and takePartial() must hand them
    // out and leave the framer empty.
    QCOMPARE(framer.pendingBytes(), partial.size());
    QCOMPARE(framer.takePartial(), partial);
    QCOMPARE(framer.pendingBytes(), 0);
}

void TestMessageFramer::bufferStaysBounded() {
    // Default options with a 1 MiB limit: after 16 chunks of 64 KiB the next one crosses the
    // limit, and the drop then goes on for the rest.
    MessageFramer framer(1024 * 1024);
    const QByteArray junk(64 * 1024, 'x');
    int crossed = 0;
    for (int i = 0; i < 200; ++i) { // 12.5 MiB without a carriage return
        int n = 0;
        QVERIFY(framer.feed(junk, &n).isEmpty());
        crossed += n;
        QVERIFY(framer.pendingBytes() <= framer.maxMessageBytes());
    }
    // 200 chunks without a carriage return are still one dropped message, reported once.
    QCOMPARE(crossed, 1);
    // "tail\r" ends the dropped message, so only the message after it comes out.
    QCOMPARE(framer.feed("tail\r{\"id\":1}\r"), QList<QByteArray>{"{\"id\":1}"});
}

void TestMessageFramer::resetForgetsCutMessage_data() {
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<int>("limit");
    QTest::newRow("message cut off") << QByteArray("{\"id\":\"x\",") << 0;
    // A new connection does not go on skipping what the old one left unfinished.
    QTest::newRow("message being dropped") << QByteArray("123456789") << 8;
}

void TestMessageFramer::resetForgetsCutMessage() {
    QFETCH(QByteArray, cut);
    QFETCH(int, limit);
    MessageFramer framer(limit);
    // Both rows leave bytes pending: a cut-off message in the first and a message being dropped in
    // the second.
    QVERIFY(framer.feed(cut).isEmpty());
    // Without reset() the second row's "{b}\r" would be taken as the end of the message being
    // dropped and would be lost.
    framer.reset();
    QCOMPARE(framer.feed("{b}\r"), QList<QByteArray>{"{b}"});
}

QTEST_APPLESS_MAIN(TestMessageFramer)
#include "tst_message_framer.moc"
