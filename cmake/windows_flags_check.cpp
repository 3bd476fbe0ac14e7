// Compiled with the flags of every Windows program: the build stops here
// when the toolchain's hardening has been lost on the way.
#include <cstring>

#if !defined(__SSP_STRONG__)
#error "built without -fstack-protector-strong"
#endif
#if defined(__OPTIMIZE__) && (!defined(__MINGW_FORTIFY_LEVEL) || __MINGW_FORTIFY_LEVEL < 2)
#error "an optimized build without _FORTIFY_SOURCE=2"
#endif
