// A library that registers no plug-in, only an interface unit.
#include <Registrar.h>

#include <QLabel>

ZUNO_REGISTER_BUNIT("tp_label", QLabel);
