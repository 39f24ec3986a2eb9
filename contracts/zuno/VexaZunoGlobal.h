/*
 * Exports the library's symbols while it is built and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(VEXAZUNO_LIBRARY)
#define VEXAZUNO_EXPORT Q_DECL_EXPORT
#else
#define VEXAZUNO_EXPORT Q_DECL_IMPORT
#endif
