// The one place that picks the coroutine header: the web toolchain only has
// the experimental one.
#pragma once
#if defined(PINFALL_EXPERIMENTAL_COROUTINE) || !__has_include(<coroutine>)
#include <experimental/coroutine>
namespace pf { namespace co = std::experimental; }
#else
#include <coroutine>
namespace pf { namespace co = std; }
#endif
