#include <xcustom/MotionSession.h>

#include <xcustom/ControllerAnswers.h>
#include <xcustom/Definitions.h>
#include <xcustom/PostureShape.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/BaseSupporter.h>
#include <vexax/Grammar.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

using vx::Node;

namespace {

// The motion program is written whole beside its place and renamed over it, so the controller never reads
// half of one; it is not flushed to disk: it serves this one motion and is worthless after a power cut, and a
// flush here would hold the window up behind whatever else the disk is writing.
bool writeThrowaway(const QString& path, const QByteArray& bytes, QString* error) {
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // Readable by the controller like any file written here (a temporary file starts as the owner's alone).
    if (!file.open() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) !=
        0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setAutoRemove(false); // it is the motion program now
    return true;
}

} // namespace

const char MotionSession::TargetName[] = "tmp";
const char MotionSession::RoutineName[] = "xc_moveto";

namespace {

const QString HoldKey = QStringLiteral("project.hold");
const QString AliveKey = QStringLiteral("project.alive");
const QString StopKey = QStringLiteral("project.stop");
const QString PointerKey = QStringLiteral("project.pp");
const QString RoutineKey = QStringLiteral("project.pp.routine");
const QString ReloadKey = QStringLiteral("project.reload");

/// Sessions whose motion is prepared: their routine holds the controller's program pointer.
int g_prepared = 0;
/// Monitor ticks after a stop: the answer to the last read lands one tick after it was asked.
constexpr int SettleTicks = 3;

} // namespace

MotionSession::MotionSession(XService* client, const QString& name, Node* definition,
                             const QString& temporaryPath, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_name(name)
    , m_definition(definition ? definition : vexa::m().emptyMobj())
    , m_tempPath(temporaryPath)
    , m_monitor(new QTimer(this))
    , m_stopRetry(new QTimer(this))
    , m_keepAlive(new QTimer(this))
    , m_handler(new MobjHandler(this)) {
    m_monitor->setObjectName(QStringLiteral("monitor"));
    m_stopRetry->setObjectName(QStringLiteral("stopRetry"));
    m_stopRetry->setInterval(StopRetryMs);
    m_keepAlive->setObjectName(QStringLiteral("keepAlive"));
    m_keepAlive->setInterval(KeepAliveMs);
    m_keepAlive->setTimerType(Qt::PreciseTimer);
    connect(m_monitor, &QTimer::timeout, this, &MotionSession::monitorPosture);
    connect(m_stopRetry, &QTimer::timeout, this, &MotionSession::retryStop);
    connect(m_keepAlive, &QTimer::timeout, this, &MotionSession::keepAlive);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_moving || m_stopPending)
            release();
    });
    if (!m_client)
        return;
    // The held step, its keep-alives and the repeated stops are sent without waiting; their answers land
    // here, and a refused step or a hold the controller ended must stop the session at once.
    m_handler->watchChanged(m_client->commandNode(HoldKey),
                            [this](Node* answer) { holdAnswered(answer, HoldKey); });
    m_handler->watchChanged(m_client->commandNode(AliveKey),
                            [this](Node* answer) { holdAnswered(answer, AliveKey); });
    m_handler->watchChanged(m_client->commandNode(StopKey), [this](Node* answer) { stopAnswered(answer); });
    m_handler->watchChanged(vexa::m(QLatin1String(XService::ConnectedPath)), [this](Node* connected) {
        if (!connected->getBool())
            connectionLost();
    });
}

MotionSession::~MotionSession() {
    // Replaced, closed, or the program quitting, maybe with the button held: the robot stops first, and
    // the controller gets its own project back.
    leave();
}

const QList<int>& MotionSession::speeds() {
    static const QList<int> values{5,   10,  25,  30,  40,   50,   60,   80,   100,  150,  200,  300,
                                   400, 500, 600, 800, 1000, 1500, 2000, 3000, 4000, 5000, 6000, 7000};
    return values;
}

bool MotionSession::anyPrepared() {
    return g_prepared > 0;
}

QString MotionSession::speedProblem(const QString& speed) {
    static const QRegularExpression word(QStringLiteral("^v(\\d+(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch match = word.match(speed);
    if (speed.isEmpty())
        return tr("No speed is chosen.");
    if (!match.hasMatch() || !(match.captured(1).toDouble() > 0.0))
        return tr("The speed \"%1\" is not one the controller language can write (v5, v100, ...).")
            .arg(speed);
    return QString();
}

void MotionSession::setPrepared(bool prepared) {
    if (m_prepared == prepared)
        return;
    m_prepared = prepared;
    g_prepared += prepared ? 1 : -1;
}

Node* MotionSession::target() {
    Node* definition = m_definition ? m_definition.data() : vexa::m().emptyMobj();
    if (!definition->isEmptyMobj())
        return definition;
    if (!m_fetched) {
        m_fetched = std::make_unique<Node>(QStringLiteral("posture"));
        if (m_client)
            m_client->getAt(this, QStringLiteral("data.var"), m_name, m_fetched.get());
        xcustom::toDashboardPosture(m_fetched.get());
    }
    return m_fetched.get();
}

void MotionSession::readPosture() {
    if (!m_client)
        return;
    auto posture = std::make_shared<Node>(QStringLiteral("posture"));
    m_client->getAsync(this, QStringLiteral("sys.posture"), QString(), posture.get(),
                       [this, posture](Node* answer) {
                           if (xcustom::failed(answer, xcustom::Needs::Value))
                               return; // the monitor reads on while the robot moves
                           xcustom::toDashboardPosture(posture.get());
                           emit postureChanged(posture.get());
                       });
}

QString MotionSession::moduleText(const Choice& choice, QString* why) {
    const QString tool =
        m_client ? m_client->get(this, QStringLiteral("sys.toolset"))->c(QStringLiteral("key"))->getString()
                 : QString();
    return composeModule(choice, target(), tool, why);
}

QString MotionSession::composeModule(const Choice& choice, Node* node, const QString& tool, QString* why) {
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    if (xcustom::failed(node, xcustom::Needs::Value) || (node->cmobjCount() == 0))
        return refuse(tr("The point %1 is neither in the document nor in the controller.").arg(m_name));
    const QString name = QLatin1String(TargetName);
    // The grammar writes the declaration from a copy: the stored point keeps its own name and type. LOCAL:
    // the motion line resolves the name in this module first, whatever the controller's project declares.
    Node declaration(name);
    declaration.copyFrom(nullptr, node, true, true);
    declaration.set(nullptr, QStringLiteral("define.name"), name, true);
    declaration.set(nullptr, QStringLiteral("define.scope"), QStringLiteral("LOCAL"), true);
    declaration.set(nullptr, QStringLiteral("define.storage"), QStringLiteral("VAR"), true);
    declaration.set(nullptr, QStringLiteral("type"),
                    choice.joint ? QStringLiteral("joint") : QStringLiteral("cart"), true);
    // The point comes from a document, and documents come from other people: nothing in it may change
    // what the module does.
    QString problem = Definitions::pointProblem(&declaration);
    if (problem.isEmpty())
        problem = Definitions::declarationProblem(&declaration, m_name);
    if (!problem.isEmpty())
        return refuse(tr("The target of %1 cannot be written: %2").arg(m_name, problem));
    const QString declared = vx::grammar::compile(&declaration);
    static const QRegularExpression declares(QStringLiteral("^LOCAL\\s+VAR\\s+\\w+\\s+%1\\b").arg(name),
                                             QRegularExpression::MultilineOption);
    if (declared.isEmpty() || !declares.match(declared).hasMatch())
        return refuse(tr("The target of %1 cannot be written in the controller's program language: this "
                         "controller kind has no program language.")
                          .arg(m_name));
    QStringList fields;
    for (int i = 0; i < 6; ++i) {
        const QString text = choice.offsets.value(i).trimmed();
        bool ok = text.isEmpty();
        const double value = ok ? 0.0 : text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return refuse(tr("The offset %1 is not a number: %2").arg(QStringLiteral("XYZABC").at(i), text));
        fields << (text.isEmpty() ? QStringLiteral("0") : text);
    }
    QString moveTarget = name;
    if (!choice.joint && choice.offset == Offset::Xyz)
        moveTarget = QStringLiteral("Offs(%1,%2,%3,%4)").arg(name, fields.at(0), fields.at(1), fields.at(2));
    else if (!choice.joint && choice.offset == Offset::XyzAbc)
        moveTarget = QStringLiteral("Reltool(%1,%2,%3,%4,%5,%6,%7)")
                         .arg(name, fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4),
                              fields.at(5));
    // No motion line with an empty or foreign argument: the speed the operator chose, the controller's tool.
    const QString speedWhy = speedProblem(choice.speed);
    if (!speedWhy.isEmpty())
        return refuse(speedWhy);
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(tool).hasMatch())
        return refuse(tool.isEmpty()
                          ? tr("The controller did not name its current tool.")
                          : tr("The controller did not name its current tool (\"%1\").").arg(tool));
    QString text = QStringLiteral("MODULE xc_move_to_posture\n");
    text += declared;
    text += QStringLiteral("GLOBAL PROC %1()\n").arg(QLatin1String(RoutineName));
    text += (choice.joint ? QStringLiteral("MoveAbsJ ") : QStringLiteral("MoveL ")) + moveTarget +
            QStringLiteral(",%1,fine,%2\n").arg(choice.speed, tool);
    text += QStringLiteral("ENDPROC\nENDMODULE");
    return text;
}

void MotionSession::prepare(const Choice& choice) {
    if (m_preparing)
        return;
    if (m_moving)
        release();
    setPrepared(false);
    setPreparing(true);
    // The pointer the program had before this session takes it, to be set back when it ends.
    if (m_client && !m_pointerBefore) {
        auto before = std::make_shared<Node>(QStringLiteral("pointer"));
        m_client->getAsync(this, PointerKey, QString(), before.get(), [this, before](Node*) {
            if (m_pointerBefore)
                return;
            if (before->hasValue() || before->cmobjCount() > 0) {
                m_pointerBefore = std::make_unique<Node>(QStringLiteral("pointer"));
                m_pointerBefore->copyFrom(nullptr, before.get(), true, true);
            }
        });
    }
    // The target and the tool come from the controller: each is asked for without holding the window.
    auto withTool = [this, choice] {
        if (!m_client) {
            finishPreparing(choice, QString());
            return;
        }
        m_client->getAsync(this, QStringLiteral("sys.toolset"), QString(), nullptr,
                           [this, choice](Node* answer) {
                               if (m_preparing)
                                   finishPreparing(choice, answer->c(QStringLiteral("key"))->getString());
                           });
    };
    const bool documented = m_definition && !m_definition->isEmptyMobj();
    if (documented || m_fetched || !m_client) {
        withTool();
        return;
    }
    m_fetched = std::make_unique<Node>(QStringLiteral("posture"));
    m_client->getAsync(this, QStringLiteral("data.var"), m_name, m_fetched.get(), [this, withTool](Node*) {
        xcustom::toDashboardPosture(m_fetched.get());
        if (m_preparing)
            withTool();
    });
}

void MotionSession::finishPreparing(const Choice& choice, const QString& tool) {
    auto refuse = [this](const QString& words) {
        setPreparing(false);
        emit refused(words);
    };
    Node* node = m_definition && !m_definition->isEmptyMobj() ? m_definition.data()
                 : m_fetched                                  ? m_fetched.get()
                                                              : vexa::m().emptyMobj();
    QString why;
    const QString text = composeModule(choice, node, tool, &why);
    if (text.isEmpty()) {
        refuse(why);
        return;
    }
    QString error;
    if (!writeThrowaway(m_tempPath, text.toUtf8(), &error)) {
        refuse(tr("The motion program %1 cannot be written: %2").arg(m_tempPath, error));
        return;
    }
    if (!m_client) {
        setPreparing(false);
        return;
    }
    auto reload = std::make_unique<Node>(QStringLiteral("param"));
    reload->set(nullptr, QStringLiteral("path"), QFileInfo(m_tempPath).absolutePath(), true);
    m_client->commandAsync(
        this, QStringLiteral("project.reload"), reload.get(), [this, refuse](Node* answer) {
            if (!m_preparing)
                return;
            if (xcustom::failed(answer, xcustom::Needs::Nothing)) {
                const QString words =
                    tr("The motion program was not loaded: %1.").arg(xcustom::answerWords(answer, m_client));
                if (xcustom::answerCode(answer) != XService::LoadRefusedCode) {
                    refuse(words);
                    return;
                }
                // The controller refused a module of its project: it says where and why.
                m_client->getAsync(
                    this, QLatin1String(XService::LoadErrorKey), QString(), nullptr,
                    [refuse, words](Node* why) {
                        refuse(why->getString().isEmpty()
                                   ? words
                                   : tr("The controller refused its project:\n%1").arg(why->getString()));
                    });
                return;
            }
            Node routine(QStringLiteral("routine"));
            routine.set(nullptr, QStringLiteral("path"), m_tempPath, true);
            routine.set(nullptr, QStringLiteral("func"), QLatin1String(RoutineName), true);
            m_client->commandAsync(this, QStringLiteral("project.pp.routine"), &routine,
                                   [this, refuse](Node* answer) {
                                       if (!m_preparing)
                                           return;
                                       if (xcustom::failed(answer, xcustom::Needs::Nothing)) {
                                           refuse(tr("The program pointer is not on the motion: %1.")
                                                      .arg(xcustom::answerWords(answer, m_client)));
                                           return;
                                       }
                                       setPrepared(true);
                                       setPreparing(false);
                                       emit prepared();
                                   });
        });
}

void MotionSession::setPreparing(bool preparing) {
    if (m_preparing == preparing)
        return;
    m_preparing = preparing;
    emit preparingChanged(preparing);
}

bool MotionSession::press() {
    if (!m_client || !m_prepared)
        return false;
    if (m_stopPending) {
        emit refused(tr("The controller has not confirmed the last stop yet: the robot does not start until "
                        "it does."));
        return false;
    }
    m_overConnection = m_client->isConnected();
    setMoving(true);
    m_asked.invalidate();
    // Old answers must not pass for this hold's.
    xcustom::clearQuietly(this, m_client->commandNode(HoldKey));
    xcustom::clearQuietly(this, m_client->commandNode(AliveKey));
    m_monitor->start(MonitorMs);
    m_keepAlive->start();
    // Without a connection the in-process driver answers at once, maybe with a refusal that ended the hold.
    if (!m_client->postCommand(this, HoldKey, nullptr) && m_moving)
        motionRefused(XService::TimeoutCode);
    return m_moving;
}

void MotionSession::keepAlive() {
    if (!m_client || !m_moving) {
        m_keepAlive->stop();
        return;
    }
    if (!m_client->postCommand(this, AliveKey, nullptr) && m_moving)
        motionRefused(XService::TimeoutCode);
}

void MotionSession::holdAnswered(Node* answer, const QString& key) {
    const Node* result = xcustom::commandResult(answer, key);
    if (m_moving && result->hasValue() && result->getInt(0) < 0)
        motionRefused(result->getInt());
}

void MotionSession::release() {
    m_keepAlive->stop();
    m_stopRetry->stop();
    setMoving(false);
    m_settleTicks = SettleTicks;
    if (!m_client)
        return;
    // Always sent, also when no motion is known to run: a stop costs nothing, a missed one a collision.
    // A fresh id, waited for: it never queues behind a posture read, nor is it refused as a duplicate of a
    // stop still waiting for its answer.
    Node* result = xcustom::commandResult(m_client->command(this, StopKey, QVariant()), StopKey);
    if (!xcustom::failed(result, xcustom::Needs::Nothing)) {
        if (m_stopPending) {
            m_stopPending = false;
            emit stopConfirmed();
        }
        return;
    }
    emit refused(tr("The controller did not confirm the stop (%1): use the emergency stop if the robot "
                    "still moves.")
                     .arg(xcustom::answerWords(result, m_client)));
    // Told at once, and sent again until the controller confirms: the robot may still move.
    m_stopPending = reachable();
    if (m_stopPending)
        m_stopRetry->start();
}

void MotionSession::retryStop() {
    if (!m_stopPending || !m_client || !reachable()) {
        m_stopRetry->stop();
        m_stopPending = false;
        return;
    }
    // An old answer (of the waited stop, whose section holds the key) must not pass for this one's.
    xcustom::clearQuietly(this, m_client->commandNode(StopKey));
    m_client->postCommand(this, StopKey, nullptr);
}

void MotionSession::stopAnswered(Node* answer) {
    if (!m_stopPending)
        return;
    const Node* result = xcustom::commandResult(answer, StopKey);
    if (xcustom::failed(result, xcustom::Needs::Nothing))
        return; // refused again: the next retry goes out at its pace
    m_stopRetry->stop();
    m_stopPending = false;
    emit stopConfirmed();
}

void MotionSession::motionRefused(int code) {
    release();
    emit refused(tr("The robot does not move: %1.").arg(xcustom::codeWords(code, m_client)));
}

void MotionSession::connectionLost() {
    if (!m_overConnection || (!m_moving && !m_stopPending))
        return;
    // Nothing reaches the controller any more; it stops the motion of a client it lost on its own.
    m_keepAlive->stop();
    m_stopRetry->stop();
    m_monitor->stop();
    setMoving(false);
    m_stopPending = false;
    emit refused(tr("The connection to the controller was lost: the controller stops the robot on its own; "
                    "use the emergency stop if the robot still moves."));
}

bool MotionSession::reachable() const {
    if (!m_client)
        return false;
    if (m_client->isConnected())
        return true;
    if (m_overConnection)
        return false; // the connection the motion ran over is gone
    const BaseSupporter* supporter = XSupport::supporter();
    return supporter && supporter->serves(QStringLiteral("c.") + StopKey);
}

void MotionSession::monitorPosture() {
    // After a stop the monitor reads on for a few ticks, so it shows where the robot came to rest.
    if (!m_moving && --m_settleTicks <= 0)
        m_monitor->stop();
    xcustom::pollPosture(m_client, this, &m_asked, [this](Node* posture) { emit postureChanged(posture); });
}

void MotionSession::leave() {
    if (m_moving || m_stopPending)
        release();
    // A preparation still under way ends here: its answers must not load the module after it is gone.
    const bool wasPrepared = m_prepared;
    setPreparing(false);
    setPrepared(false);
    // Back to the controller's own project once the temporary one is gone.
    bool reloaded = false;
    if (QFile::exists(m_tempPath) && QFile::remove(m_tempPath) && m_client) {
        m_client->execCommand(this, ReloadKey, nullptr);
        reloaded = true;
    }
    if (wasPrepared || reloaded)
        restorePointer(reloaded);
}

void MotionSession::restorePointer(bool reloaded) {
    const std::unique_ptr<Node> before = std::move(m_pointerBefore);
    if (!m_client)
        return;
    if (before && before->hasValue() && before->getInt(0) < 0)
        return; // no pointer was set before: none is missed now
    const QString file = before ? before->c(QStringLiteral("file"))->getString() : QString();
    const QString routine = before ? before->c(QStringLiteral("routine"))->getString() : QString();
    if (!file.isEmpty() && !routine.isEmpty() && QFileInfo(file) != QFileInfo(m_tempPath)) {
        Node param(QStringLiteral("routine"));
        param.set(nullptr, QStringLiteral("path"), file, true);
        param.set(nullptr, QStringLiteral("func"), routine, true);
        m_client->postCommand(this, RoutineKey, &param);
        return;
    }
    if (reloaded)
        emit pointerCleared(tr("The move-to is closed and the controller reloaded its project: the program "
                               "pointer is cleared. Set it again before a test run."));
}

void MotionSession::setMoving(bool moving) {
    if (m_moving == moving)
        return;
    m_moving = moving;
    emit movingChanged(moving);
}
