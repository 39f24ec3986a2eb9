#pragma once

#include <vexa/core/ModuleObject.h>
#include <vexa/zuno/BModule.h>

#include <QByteArray>
#include <QJsonValue>
#include <QPointer>

#include <memory>

namespace vsim {
class RobotModel;
}

/*!
 * The virtual controller reached in-process: module "vexa-morlan-driver". It answers the request nodes
 * below "xsupport.morlan" synchronously, while they are triggered, from its own robot model, whose project
 * folder is the program's working folder (the workspace).
 *
 * Command requests ("hmicmd.request": "cmd", "ext", "data") fill "hmicmd.response" with "cmd", "ext",
 * "data" and the value true:
 *   - 9 posture: the 208-byte posture record (near, external, trans in mm, rot as quaternion, conf);
 *   - 25 reload: "ext" the task id, "data" the project folder (UTF-8); empty data reloads the own project;
 *   - 145 program pointer: "data" the 168-byte routine record (task id, path, routine name);
 *   - 262: three angles in degrees (24 bytes) to a quaternion w, x, y, z (32 bytes);
 *   - 263: a quaternion (32 bytes) to three angles in degrees (24 bytes).
 * Anything else, a record of the wrong size or a failing model answers the error command 30 with "ext" the
 * positive error number: 1 unknown command, 2 not found, 3 invalid parameter, 4 busy, 5 unreachable,
 * 6 no program, 7 power off.
 *
 * Manager requests ("manager.request.<group>.<method>") write their result to "manager.response":
 *   - coder.GetVar, io.GetSignalValue: one child per name the request names (all without names), each the
 *     variable's data node or the signal's value, -2 for an unknown name;
 *   - coder.SetVar, io.SetSignalValue, toolset.SetToolset: the request's children (name to value or node)
 *     are written; one result code per name and the first failure (or 0) as the value;
 *   - toolset.GetCurrent / SetCurrent (a name as value or in "key"), toolset.GetToolset (every tool),
 *     io.GetIoModelName, io.GetSignalContent (signal name to "DI" or "DO"), task.GetCurrentProject,
 *     task.GetCurrentTaskID (1);
 *   - system.GetState ("idle" or "busy"), system.GetMode ("manual" or "auto"), system.GetPower ("on" or
 *     "off"): the word;
 *   - system.SetMode, system.SetPower: the request's own value is the word; the result code (0, or -3 for
 *     any other word). Power off stops a motion that runs, and a jog;
 *   - jog.Start: the request's children are the jog ("mode" joint|cart, "axis" 1..6 or X, Y, Z, A, B, C,
 *     "dir" 1|-1, "frame" base|tool, "step" 0|0.1|1|10, "speed" 1..100, as the service's "jog.start");
 *     jog.Alive, the keep-alive a continuous jog needs every 100 ms (without one for 250 ms it stops);
 *     jog.Stop. Each answers the result code: 0, or -3 invalid parameter, -4 busy, -5 a limit or a pose
 *     out of reach, -7 power off, -8 auto mode; jog.Alive once the code that ended the jog (-9 when its
 *     keep-alive stopped coming). Detaching the driver stops a jog and a program;
 *   - project.Hold, project.Alive: the held step of a move-to and its keep-alive, as the service's
 *     "project.hold" and "project.alive" (the same codes; -9 once its keep-alive stopped coming);
 *     project.GetPointer: the program pointer as the service's "project.pp" reads it ("module", "file",
 *     "routine", "line", "text"), or -6 without one; project.GetError: why the last load was refused
 *     ("file:line: reason" a line; empty when it loaded), as the service's "project.error". A refused load
 *     answers the reload with the error command, ext 12.
 * Panel keys ("event.request.thinfilm": "key", "pressed"): forward, back, start and stop act when pressed;
 * "event.response" holds the result code.
 */
class MorlanDriver : public zuno::BModule {
    Q_OBJECT
public:
    static constexpr int TaskId = 1;

    explicit MorlanDriver(QObject* parent = nullptr);
    ~MorlanDriver() override;

    vsim::RobotModel* model() const { return m_model; }

public slots:
    QString name() const override;
    void setup() override;
    void detach() override;

private:
    void hook();
    void onCommand();
    void onManager(vexa::ModuleObject* request, const QString& method);
    void onPanelKey();

    void answerCommand(int cmd, int ext, const QByteArray& data);
    QByteArray postureRecord() const;
    QJsonValue manage(const QString& method, vexa::ModuleObject* request, vexa::ModuleObject* response);

    vsim::RobotModel* m_model = nullptr;
    QPointer<vexa::ModuleObject> m_commandRequest;
    QPointer<vexa::ModuleObject> m_commandResponse;
    QPointer<vexa::ModuleObject> m_eventRequest;
    QPointer<vexa::ModuleObject> m_eventResponse;
    QPointer<vexa::ModuleObject> m_managerResponse;
    QList<QMetaObject::Connection> m_connections;
};
