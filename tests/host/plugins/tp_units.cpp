// A library that registers no plug-in, only an interface unit.
#include <vexa/zuno/Registrar.h>

#include <QLabel>

ZUNO_REGISTER_BUNIT("tp_label", QLabel);
