#include "model/version.h"

namespace zr45 {

// The build defines ZR45_VERSION for this file alone.
const char* program_version() { return ZR45_VERSION; }

}  // namespace zr45
