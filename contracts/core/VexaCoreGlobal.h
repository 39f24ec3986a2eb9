/*
 * Exports symbols when building the core library, imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(VEXACORE_LIBRARY)
#define VEXACORE_EXPORT Q_DECL_EXPORT
#else
#define VEXACORE_EXPORT Q_DECL_IMPORT
#endif
