#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

/// Writes \a text as the module file \a name into \a dir; false when it cannot.
inline bool writeModule(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

/// A small project: numbers, a tool, a joint target and a Cartesian target in reach, and two routines.
inline QByteArray sampleModule() {
    return "MODULE cell_module\n"
           "GLOBAL VAR int count = 5 //loop count\n"
           "GLOBAL PERS string name = \"a  b\"\n"
           "GLOBAL VAR tool gripper = [TRUE,[[0,0,100],[1,0,0,0]],[1,[0,0,1],[1,0,0,0],0,0,0]]\n"
           "GLOBAL VAR jointtarget home = j:{0,20,30,0,40,0}{EJ 0,0,0,0,0,0}\n"
           "GLOBAL VAR jointtarget bent = j:{10,25,20,5,35,-5}{EJ 0,0,0,0,0,0}\n"
           "GLOBAL VAR robtarget above = p:{{500,0,600},{0.7071067811865476,0,0.7071067811865476,0}}{cfg "
           "0,0,0,0}"
           "{EJ 0,0,0,0,0,0}\n"
           "GLOBAL PROC main()\n"
           "    MoveAbsJ home, v100, fine, tool0\n"
           "    count := count + 1\n"
           "    MoveAbsJ bent, v100, fine, tool0\n"
           "ENDPROC\n"
           "LOCAL PROC line()\n"
           "    MoveJ above, v1000, fine, tool0\n"
           "    MoveL Offs(above,0,0,-80), v200, fine, tool0\n"
           "ENDPROC\n"
           "ENDMODULE";
}
