/*
 * Claims a uniquely named directory directly under /tmp when the object is built.
 */
#include "tests/support/temp_dir.h"

namespace qvtest {

TempDir::TempDir() : dir_(QStringLiteral("/tmp/qvt-XXXXXX")) {}

} // namespace qvtest
