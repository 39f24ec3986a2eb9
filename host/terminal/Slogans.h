#pragma once

#include <QStringList>

namespace Internal {

/// The greeting lines of "hello engineer": 124 one-line slogans.
const QStringList& slogans();

} // namespace Internal
