/*
 * Chooses a context's dialect table from IsEs alone.
 */
#include "platform/d3d8/gl/GlDialect.h"

#include "platform/d3d8/gl/GlContext.h"

namespace d3d8gl {

// The tables are shared constants; GlDevice adjusts its own copy.
const GlDialect& DialectOf(const GlContext& context) { return context.IsEs() ? kGles30 : kDesktopGl33; }

}  // namespace d3d8gl
