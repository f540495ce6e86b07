#include "runtime/freed_memory.h"

#include <malloc.h>

namespace qv {

void returnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace qv
