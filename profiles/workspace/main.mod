MODULE main
// The sample cell's own program. Program text writes positions in millimetres and degrees; the
// dashboard's tree and the service protocol carry the same positions in metres and radians.
VAR jointtarget start = j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0}
VAR jointtarget over = j:{0,20,10,0,-30,0}{EJ 0,0,0,0,0,0}
VAR robtarget drop = p:{{616.588,0,607.839},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}
VAR int cycles = 0 //cycles run

PROC main()
MoveAbsJ start, v500, fine, tool0
MoveAbsJ over, v500, z50, tool0
MoveL drop, v200, fine, tool0
MoveAbsJ start, v500, fine, tool0
ENDPROC

PROC service()
MoveAbsJ over, v200, fine, tool0
ENDPROC
ENDMODULE
