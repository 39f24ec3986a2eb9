#pragma once

#include <vexax/BaseSupporter.h>

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

class MobjHandler;

/*!
 * Serves the requests for the morlan controller kind through the controller driver's request nodes below
 * "xsupport.morlan" (see setupTriggers() for the table).
 *
 * Each trigger hands its handler the referenced key child of the request (the input) and the node that
 * receives the answer (the output, the trigger's changer). Answers and codes written to the output:
 *   - a command answer that never came (the response's value is not true): -1;
 *   - the controller's error answer (command 30) with extra value e: e-1 for e below 1, else -(e+1); the
 *     program pointer and the reload write -e instead, the controller's own code, which the operator's
 *     words are read from;
 *   - otherwise what the answer parser writes, or 0 for a command without one (done);
 *   - a panel key: the driver's result for the press (0, or its negative code).
 * Manager requests copy the manager response (or its node at the request's sub-key) into the output.
 * The driver must answer synchronously while the request node is triggered.
 */
class VEXAX_EXPORT MorlanSupporter : public BaseSupporter {
    Q_OBJECT
public:
    /// The controller's command codes used here.
    enum Command {
        Posture = 9,
        ProjectReload = 25,
        ErrorAnswer = 30,
        RoutinePointer = 145,
        RotToQuaternion = 262,
        QuaternionToRot = 263,
    };
    Q_ENUM(Command)

    explicit MorlanSupporter(QObject* parent = nullptr);
    /// With the program language \a grammar (taken over) in place of the morlan grammar.
    MorlanSupporter(BaseGrammar* grammar, QObject* parent);
    ~MorlanSupporter() override;

    /*!
     * Watches the triggers: "g.sys.posture" (command 9), "c.sys.calc.rot2quaternion" (262),
     * "c.sys.calc.quaternion2rot" (263), "c.project.pp.routine" (145), "c.project.reload" (25); the
     * manager methods for "g"/"s" of "sys.toolset", "data.var", "data.toolset", "device.io" and
     * "g.config.io_signal"; "g" of "sys.state", "sys.mode", "sys.power" and "s" of the last two (manager
     * "system.GetState", "GetMode", "GetPower", "SetMode", "SetPower"); the panel keys for
     * "c.project.next", "prev", "start" and "stop". "c.project.pp.main" has no handler (see serves()).
     * The served keys are announced in the service client's key lists so its terminal command knows them.
     */
    void setupTriggers() override;
    bool serves(const QString& triggerKey) const override;

    /// The driver's current task id (manager "task.GetCurrentTaskID").
    int currentTaskId();
    /// The driver's current project folder (manager "task.GetCurrentProject").
    QString currentProjectPath();

private:
    using Handler = std::function<void(vx::Node* in, vx::Node* out)>;

    /// One command request; the functions are optional.
    struct CommandRequest {
        int code = 0;
        std::function<int()> ext;
        std::function<QByteArray(vx::Node* in)> data;
        std::function<void(vx::Node* out, int ext)> error;
        std::function<void(vx::Node* out, const QByteArray& data)> parse;
    };

    void watchTrigger(const QString& key, const Handler& handler);
    void runTrigger(vx::Node* trigger, const Handler& handler);
    void manager(const QString& method, vx::Node* in, vx::Node* out);
    void command(const CommandRequest& request, vx::Node* in, vx::Node* out);
    void panelKey(const QString& key, vx::Node* out);

    vx::Node* node(const QPointer<vx::Node>& p) const;

    MobjHandler* m_handler = nullptr;
    QSet<QString> m_served;
    QPointer<vx::Node> m_trigger;
    QPointer<vx::Node> m_commandRequest;
    QPointer<vx::Node> m_commandResponse;
    QPointer<vx::Node> m_eventRequest;
    QPointer<vx::Node> m_eventResponse;
    QPointer<vx::Node> m_managerRequest;
    QPointer<vx::Node> m_managerResponse;
};
