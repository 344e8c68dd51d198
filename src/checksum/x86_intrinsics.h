// <immintrin.h> without GCC's warnings about its own code: GCC 12's AVX-512
// intrinsics start some results from a deliberately undefined register
// (_mm512_undefined_epi32, a self-initialised variable) and then warn about
// it wherever they are inlined. The warning is about the compiler's header,
// not about the code that includes it.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
