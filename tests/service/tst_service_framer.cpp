// Cutting the service's byte stream into messages, with the bound on a message that never ends.

#include "internal/MessageFramer.h"

#include <QtTest>

using vx::Internal::MessageFramer;

class TestServiceFramer : public QObject {
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void bufferStaysBounded();
    void resetForgetsCutMessage();
};

// Each row feeds its chunks in turn to a framer with the given byte limit. It then compares the
// collected messages and the number of pieces that went over the limit.
void TestServiceFramer::messages_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("overlong");
    QTest::addColumn<int>("limit");

    using L = QList<QByteArray>;
    // A piece ends at a carriage return, and empty pieces or an unterminated tail give nothing.
    // With limit 8, "12345678" passes, while a 9-byte piece is dropped and counted. The message
    // after it still arrives, also when the overlong bytes span four chunks, 12 bytes in all.
    QTest::newRow("two in one chunk") << L{"{a}\r{b}\r"} << L{"{a}", "{b}"} << 0 << 1024;
    QTest::newRow("split over three chunks") << L{"{a", "bc", "d}\r"} << L{"{abcd}"} << 0 << 1024;
    QTest::newRow("bare carriage return") << L{"\r"} << L{} << 0 << 1024;
    QTest::newRow("empty pieces skipped") << L{"\r\r{a}\r\r"} << L{"{a}"} << 0 << 1024;
    QTest::newRow("tail waits") << L{"{a}\r{b"} << L{"{a}"} << 0 << 1024;
    QTest::newRow("line feed is content") << L{"{a}\n\r"} << L{"{a}\n"} << 0 << 1024;
    QTest::newRow("at the limit") << L{"12345678\r"} << L{"12345678"} << 0 << 8;
    QTest::newRow("over the limit in one chunk") << L{"123456789\r{ok}\r"} << L{"{ok}"} << 1 << 8;
    QTest::newRow("over the limit over chunks")
        << L{"12345", "6789", "abc", "\r{ok}\r"} << L{"{ok}"} << 1 << 8;
    QTest::newRow("two overlong") << L{"123456789\r", "abcdefghij\r{ok}\r"} << L{"{ok}"} << 2 << 8;
}

void TestServiceFramer::messages() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, overlong);
    QFETCH(int, limit);

    // feed returns the messages completed by the chunk and stores in n how many pieces crossed the
    // limit during that call.
    MessageFramer framer(limit);
    QList<QByteArray> got;
    int crossed = 0;
    for (const QByteArray& chunk : chunks) {
        int n = 0;
        got.append(framer.feed(chunk, &n));
        crossed += n;
    }
    QCOMPARE(got, expected);
    QCOMPARE(crossed, overlong);
}

void TestServiceFramer::bufferStaysBounded() {
    MessageFramer framer(1024 * 1024);
    const QByteArray junk(64 * 1024, 'x');
    int crossed = 0;
    // 200 chunks of 64 KiB add up to 12.5 MiB against a 1 MiB limit. The pending bytes never
    // exceed the limit, and the one endless message is counted once.
    for (int i = 0; i < 200; ++i) { // 12.5 MiB without a carriage return
        int n = 0;
        QVERIFY(framer.feed(junk, &n).isEmpty());
        crossed += n;
        QVERIFY(framer.pendingBytes() <= framer.maxMessageBytes());
    }
    QCOMPARE(crossed, 1);
    // The first carriage return ends the dropped message, so "tail" is discarded with it and the
    // next message is delivered.
    QCOMPARE(framer.feed("tail\r{\"id\":1}\r"), QList<QByteArray>{"{\"id\":1}"});
}

void TestServiceFramer::resetForgetsCutMessage() {
    MessageFramer framer;
    // reset discards the unterminated start, so the next piece is not prefixed with it.
    QVERIFY(framer.feed("{\"id\":\"x\",").isEmpty());
    framer.reset();
    QCOMPARE(framer.feed("{b}\r"), QList<QByteArray>{"{b}"});
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestServiceFramer)
#include "tst_service_framer.moc"
