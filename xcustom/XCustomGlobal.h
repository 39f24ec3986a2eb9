#pragma once

#include <QtGlobal>

#if defined(XCUSTOM_LIBRARY)
#define XCUSTOM_EXPORT Q_DECL_EXPORT
#else
#define XCUSTOM_EXPORT Q_DECL_IMPORT
#endif

namespace xcustom {

/// The plug-in's name: its module, its tree node, its resource prefix and its log folder's name.
inline constexpr char Name[] = "xcustom";
/// The log folder of the plug-in's file log lines.
inline constexpr char LogFile[] = "./log/xcustom";

} // namespace xcustom
