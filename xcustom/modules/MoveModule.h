#pragma once

#include <xcustom/BaseModule.h>

/*!
 * One robot motion: joint, linear or circular, with a speed, a zone and the points to pass. Builds one
 * motion instruction per waypoint; its buttons move the robot to the point and take the point over from
 * the robot.
 */
class XCUSTOM_EXPORT MoveModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(MoveModule)
public:
    MoveModule(vx::Node* entry, QGraphicsItem* parent = nullptr);

    QString displayName() const override;
    bool editsDocument(int i) const override;
    bool build() override;
    void refreshState() override;

    /// "v1000" for a speed of 1000.
    static QString speedName(int speed);
    /// "z50" for a zone of 50; "fine" for 0, a stop point.
    static QString zoneName(int zone);
    /// The number of a speed or zone name: the text after its first character, 0 when that is no number.
    static int numberOfName(const QString& name);
    /// The name of the first waypoint's point.
    QString pointName() const;
};
