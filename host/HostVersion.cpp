// Revisions of the host's units; with the libraries' they make the program's version text.
#include <vexa/zuno/Registrar.h>

ZUNO_REGISTER_VERSION("vexa.main", 9);
ZUNO_REGISTER_VERSION("vexa.cfg", 1);
ZUNO_REGISTER_VERSION("vexa.terminal", 9);
ZUNO_REGISTER_VERSION("vexa.server", 2);
ZUNO_REGISTER_VERSION("vexa.stack.handler", 1);
