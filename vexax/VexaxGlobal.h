/*
 * Marks symbols exported when VEXAX_LIBRARY is defined (building the library), imported otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(VEXAX_LIBRARY)
#define VEXAX_EXPORT Q_DECL_EXPORT
#else
#define VEXAX_EXPORT Q_DECL_IMPORT
#endif
