/*
 * Writes the crash report in the order the handler can afford. writeHead() builds fixed lines in
 * static SignalSafeText buffers and writes them to standard output before anything allocates.
 * report() then arms an alarm, logs the same lines, resolves and prints each stack frame, and
 * saves every top-level node through recordedCopy(), which masks credential values. Only after
 * that, and only for a main-thread crash with a real display, does it show a message box.
 */
#include <vexa/host/CrashReporter.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>
#include <vexa/core/NodePaths.h>
#include <vexa/core/QLog.h>
#include <vexa/platform/CrashHandler.h>
#include <vexa/platform/SignalSafeText.h>
#include <vexa/platform/StackWalker.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <unistd.h>

using platform::SignalSafeText;

namespace {

// Lines written before the heap is touched; logged again once the console has them.
constexpr int kHeadLines = 6;
SignalSafeText s_head[kHeadLines];
// Reset to zero by each writeHead(); the six nextHead() calls there fill exactly kHeadLines slots.
int s_headCount = 0;
// A report that hangs (a lock held by the crashed code) must still end the process.
constexpr unsigned kReportSeconds = 20;

SignalSafeText& nextHead() {
    SignalSafeText& line = s_head[s_headCount++];
    line.clear();
    return line;
}

void writeConsole(const SignalSafeText& line, bool endLine) {
    line.writeTo(STDOUT_FILENO);
    if (endLine)
        SignalSafeText().append('\n').writeTo(STDOUT_FILENO);
}

void writeLine(const QString& text) {
    // Allocates through QString and QByteArray, so it is used only after the heap-free head lines
    // are out.
    const QByteArray bytes = text.toUtf8() + '\n';
    SignalSafeText().append(bytes.constData(), std::size_t(bytes.size())).writeTo(STDOUT_FILENO);
    vexa::logS() << text;
}

void writeHead(const platform::CrashInfo& info) {
    s_headCount = 0;
    nextHead().append("Exceptions:");
    nextHead().append("Exception Code :").appendHex(info.code.code, 8).append(' ');
    SignalSafeText& name = nextHead();
    if (info.code.name)
        name.append(info.code.name).append('(').append(info.code.description).append(')');
    else
        name.append(info.code.description);

    platform::CodeLocation location;
    platform::StackWalker::locate(info.faultAddress, &location);
    nextHead()
        .append("Fault address:  ")
        .appendHex(info.faultAddress, 8, true)
        .append(' ')
        .appendHex(std::uint64_t(location.segment), 2, true)
        .append(':')
        .appendHex(location.offset, 8, true)
        .append(' ')
        .append(location.module ? location.module : "");
    // An empty buffer still counts, so writeConsole() prints only the newline for it.
    nextHead(); // the register line: a line break only
    nextHead().append("Show CallStack:");

    for (int i = 0; i < s_headCount; ++i)
        writeConsole(s_head[i], i != 1); // the code and its name share a console line
}

void writeCallStack(const platform::CrashInfo& info) {
    platform::StackWalker walker;
    for (int i = 0; i < info.frameCount; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(info.frames[i]);
        // The first frame is the faulting instruction itself, the others are return addresses.
        const platform::StackFrame frame = walker.resolve(address, i > 0);
        // Resolution errors get lines of their own before the frame, each with the address and the
        // error code as eight-digit hex.
        if (frame.symbolError != 0)
            writeLine(QStringLiteral("Call dwfl_module_addrname ,Address %1 Error:%2")
                          .arg(address, 8, 16, QLatin1Char('0'))
                          .arg(uint(frame.symbolError), 8, 16, QLatin1Char('0')));
        if (frame.lineError != 0)
            writeLine(QStringLiteral("Call dwfl_module_getsrc ,Address %1 Error:%2")
                          .arg(address, 8, 16, QLatin1Char('0'))
                          .arg(uint(frame.lineError), 8, 16, QLatin1Char('0')));
        writeLine(QStringLiteral("%1:%2 [%3][%4]")
                      .arg(address, 8, 16, QLatin1Char('0'))
                      .arg(frame.function, frame.file)
                      .arg(frame.line));
    }
}

void saveTree() {
    const QList<vexa::ModuleObject*> nodes = vexa::m().rootMobj()->cmobjs();
    for (const vexa::ModuleObject* node : nodes) {
        // One file per child of the root, named after the node: a node named vexa goes to
        // ./crash/vexa.crsx.
        const QString path = QStringLiteral("./crash/%1.crsx").arg(node->name());
        const std::unique_ptr<vexa::ModuleObject> recorded = CrashReporter::recordedCopy(node);
        // The folder is made when missing: a first crash must not lose the tree.
        if (!vexa::ModuleManager::writeToXmlFile(path, recorded.get(), true, true))
            vexa::logE() << "<vexa> crash: cannot write " << path;
    }
}

} // namespace

std::unique_ptr<vexa::ModuleObject> CrashReporter::recordedCopy(const vexa::ModuleObject* node) {
    auto copy = std::make_unique<vexa::ModuleObject>(node->name(), node->isList());
    copy->copyFrom(nullptr, node, true, true);
    // Only the copy of the node named vexa holds the credential paths; other top-level nodes are
    // returned unmasked.
    if (copy->name() != QLatin1String("vexa"))
        return copy;
    // Paths below "vexa": the profile's root digests and the settings that make them.
    const QString prefix = QLatin1String(vexa::node::Profile).mid(int(qstrlen("vexa.")));
    const QString hidden = QLatin1String(Hidden);
    const QStringList secrets{prefix + QStringLiteral(".root"), prefix + QStringLiteral(".credential.pad"),
                              prefix + QStringLiteral(".credential.salt")};
    for (const QString& path : secrets) {
        vexa::ModuleObject* secret = copy->r(path);
        if (secret->isEmptyMobj())
            continue;
        // Both the secret's own value and the value of each child returned by cmobjs(true) are
        // replaced.
        if (secret->hasValue())
            secret->set(nullptr, QVariant(hidden));
        for (vexa::ModuleObject* child : secret->cmobjs(true))
            if (child->hasValue())
                child->set(nullptr, QVariant(hidden));
    }
    return copy;
}

bool CrashReporter::install() {
    return platform::CrashHandler::install(&CrashReporter::report);
}

bool CrashReporter::canAsk(const platform::CrashInfo& info) {
    // A QMessageBox needs a QApplication on the main thread; a plain QCoreApplication or a crash
    // on another thread gets no box.
    if (!info.mainThread || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no screen for anyone to answer on.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void CrashReporter::report(const platform::CrashInfo& info) {
    writeHead(info);

    // SIGALRM's default action ends the process if logging, symbol lookup or saving the tree
    // blocks for over 20 seconds; alarm(0) cancels it before the message box, which may wait on
    // the user.
    alarm(kReportSeconds);
    QCoreApplication* app = QCoreApplication::instance();
    vexa::logE() << "crash thread: " << static_cast<const void*>(QThread::currentThread())
                 << ", main thread: " << static_cast<const void*>(app ? app->thread() : nullptr);
    // The head lines reach the log only now, converted from their raw bytes.
    for (int i = 0; i < s_headCount; ++i)
        vexa::logS() << QString::fromUtf8(s_head[i].data(), int(s_head[i].size()));
    writeCallStack(info);
    saveTree();
    alarm(0);

    if (canAsk(info)) {
        QMessageBox::critical(
            nullptr, tr("Vexa Program Crash"),
            tr("Program is terminated unexpectly (0x%1).\nWe are very sorry about this error, "
               "would you like to record runtime data for further analysis?")
                .arg(info.code.code, 8, 16, QLatin1Char('0')),
            QMessageBox::Ok | QMessageBox::Cancel);
    }
}
