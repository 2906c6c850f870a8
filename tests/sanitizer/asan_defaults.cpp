// Linked into every binary of the checked build: options AddressSanitizer
// reads before $ASAN_OPTIONS (which can still override them).
//
// intercept_tls_get_addr=0: the runtime's own record of each thread's
// dynamic TLS (blocks of dlopened libraries with thread-locals, such as
// Mesa's llvmpipe) guesses a block's size from a glibc 2.19 header that
// glibc 2.36 no longer writes. Whenever the block is an allocator chunk
// that starts on a page boundary it reads the chunk's own header instead,
// and LeakSanitizer's tracer faults at exit scanning that nonsense range
// ("Tracer caught signal 11", "DTLS 10 at 0x1efb-0x1800002ffd"), by chance
// of the heap's layout (one binary, one CPU count). clang 14 and 16 and
// gcc 12 all have the guess; without the record, the blocks are still
// found by reachability (thread descriptor -> dtv -> block), so no leak is
// hidden and no false one appears. tests/sanitizer/dtls_repro.c shows it.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
