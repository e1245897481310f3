#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace vorn {

// Writes the whole of `data` to `path` through a temporary file that replaces the old file only once
// everything was written, so a crash in the middle leaves the old file whole. The folder is created when
// missing. Fails with the reason.
Status writeFileAtomically(const QString &path, const QByteArray &data);

// Tests let the next `allowed` writes through and refuse every later one, as a crash or a full disk
// would stop them; -1 refuses none.
void setWriteRefusal(int allowed);

} // namespace vorn
