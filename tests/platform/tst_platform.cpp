/*
 * Checks the platform helpers one by one: the hotkey object falling back to an application
 * shortcut, the mapping from a signal and its si_code to a named exception code, the fixed-size
 * text buffer that formats numbers without allocating, and the stack walker's function, file and
 * line for each frame. Each test builds its own objects, so no state is shared between them, and
 * the data-driven tests take their cases from the matching _data rows.
 */
#include <vexa/platform/ExceptionCode.h>
#include <vexa/platform/QHotkey.h>
#include <vexa/platform/SignalSafeText.h>
#include <vexa/platform/StackWalker.h>

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <climits>
#include <csignal>

namespace {
// Kept out of line so that it shows up as its own frame: the test expects frame 0 to be this
// function and frame 1 to be its caller.
Q_NEVER_INLINE QList<platform::StackFrame> walkFromHere() {
    platform::StackWalker walker;
    return walker.walk();
}
} // namespace

class TstPlatform : public QObject {
    Q_OBJECT
private slots:
    void hotkeyFallsBackToApplicationShortcut();
    void hotkeyNeedsAKey();
    void exceptionCodes_data();
    void exceptionCodes();
    void signalSafeNumbers_data();
    void signalSafeNumbers();
    void stackHasNamesFilesAndLines();
};

void TstPlatform::hotkeyFallsBackToApplicationShortcut() {
    // The window only gives keyClick a target; the shortcut still fires from it, which is what the
    // "application" backend is expected to do.
    QWidget window;
    QHotkey hotkey(QKeySequence(QStringLiteral("Ctrl+Shift+t")), true);
    QVERIFY(hotkey.isRegistered());
    QCOMPARE(hotkey.backendName(), QStringLiteral("application"));
    QSignalSpy activated(&hotkey, &QHotkey::activated);

    // Only the exact Ctrl+Shift+T chord counts; the next two clicks change the modifiers or the
    // key, so the count must stay at 1.
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(activated.count(), 1);
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(activated.count(), 1);

    // A new sequence takes over while the hotkey stays registered, so F7 alone now fires.
    QVERIFY(hotkey.setShortcut(QKeySequence(QStringLiteral("F7"))));
    QTest::keyClick(&window, Qt::Key_F7);
    QCOMPARE(activated.count(), 2);

    // Once unregistered, the same F7 click leaves the count at 2.
    QVERIFY(hotkey.setRegistered(false));
    QTest::keyClick(&window, Qt::Key_F7);
    QCOMPARE(activated.count(), 2);
}

void TstPlatform::hotkeyNeedsAKey() {
    // An empty sequence cannot be registered, whether at construction or through setRegistered
    // afterwards.
    QHotkey hotkey(QKeySequence(), true);
    QVERIFY(!hotkey.isRegistered());
    QVERIFY(!hotkey.setRegistered(true));
}

void TstPlatform::exceptionCodes_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("siCode");
    QTest::addColumn<bool>("guard");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");
    // The guard flag tells the two SIGSEGV rows apart: a fault on the guard page is reported as
    // STACK_OVERFLOW instead of ACCESS_VIOLATION.
    QTest::newRow("segv") << SIGSEGV << int(SEGV_MAPERR) << false << 0xc0000005u << "ACCESS_VIOLATION";
    QTest::newRow("stack guard") << SIGSEGV << int(SEGV_ACCERR) << true << 0xc00000fdu << "STACK_OVERFLOW";
    QTest::newRow("int divide") << SIGFPE << int(FPE_INTDIV) << false << 0xc0000094u << "INT_DIVIDE_BY_ZERO";
    QTest::newRow("int overflow") << SIGFPE << int(FPE_INTOVF) << false << 0xc0000095u << "INT_OVERFLOW";
    QTest::newRow("float divide") << SIGFPE << int(FPE_FLTDIV) << false << 0xc000008eu
                                  << "FLT_DIVIDE_BY_ZERO";
    QTest::newRow("illegal") << SIGILL << int(ILL_ILLOPC) << false << 0xc000001du << "ILLEGAL_INSTRUCTION";
    QTest::newRow("bus") << SIGBUS << int(BUS_ADRALN) << false << 0x80000002u << "DATATYPE_MISALIGNMENT";
    // SIGTRAP and SIGABRT are looked up with an si_code of 0.
    QTest::newRow("trap") << SIGTRAP << 0 << false << 0x80000003u << "BREAKPOINT";
    QTest::newRow("abort: ours") << SIGABRT << 0 << false << 0x40000015u << "";
}

void TstPlatform::exceptionCodes() {
    QFETCH(int, signal);
    QFETCH(int, siCode);
    QFETCH(bool, guard);
    const platform::ExceptionCode code = platform::exceptionCodeFor(signal, siCode, guard);
    QTEST(uint(code.code), "code");
    QTEST(QString::fromUtf8(code.name), "name");
    // Every code has to come with a non-empty description, including codes whose name is checked
    // as empty.
    QVERIFY(code.description && code.description[0]);
}

void TstPlatform::signalSafeNumbers_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("dec");
    QTest::newRow("zero padded") << qint64(0) << 8 << "00000000"
                                 << "0";
    QTest::newRow("code") << qint64(0xc0000005) << 8 << "c0000005"
                          << "3221225477";
    // A width of 2 is only the minimum: the 10 hex digits are all written and none are cut off.
    QTest::newRow("wider than width") << qint64(0x123456789a) << 2 << "123456789a"
                                      << "78187493530";
    // LLONG_MIN cannot be negated in 64 bits, so the decimal output has to handle it without
    // flipping the sign; cast to unsigned, its hex form is a 1 followed by fifteen zeros.
    QTest::newRow("most negative") << qint64(LLONG_MIN) << 0 << "8000000000000000"
                                   << "-9223372036854775808";
}

void TstPlatform::signalSafeNumbers() {
    QFETCH(qint64, value);
    QFETCH(int, width);
    platform::SignalSafeText hex;
    hex.appendHex(std::uint64_t(value), width);
    QTEST(QString::fromLatin1(hex.data()), "hex");
    platform::SignalSafeText dec;
    dec.appendDec(value);
    QTEST(QString::fromLatin1(dec.data()), "dec");

    // 2000 appends go past the buffer, and the size stops at Capacity instead of growing, which is
    // what keeps the buffer usable inside a signal handler.
    platform::SignalSafeText full;
    for (int i = 0; i < 2000; ++i)
        full.append('x');
    QCOMPARE(full.size(), platform::SignalSafeText::Capacity);
}

void TstPlatform::stackHasNamesFilesAndLines() {
    const QList<platform::StackFrame> frames = walkFromHere();
    QVERIFY(frames.size() >= 2);
    QVERIFY2(frames.at(0).function.contains(QStringLiteral("walkFromHere")),
             qPrintable(frames.at(0).function));
    QVERIFY(frames.at(0).file.endsWith(QStringLiteral("tst_platform.cpp")));
    QVERIFY(frames.at(0).line > 0);
    QVERIFY(frames.at(1).function.contains(QStringLiteral("TstPlatform::stackHasNamesFilesAndLines")));
    // A symbolError of 0 means that resolving the symbol for the frame reported no error.
    QCOMPARE(frames.at(0).symbolError, 0);
}

QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
