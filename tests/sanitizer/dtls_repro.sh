#!/usr/bin/env bash
# Shows the LeakSanitizer fault asan_defaults.cpp works around, without the
# game: a dlopened library's thread-local is touched after K small
# allocations of its block's size class, for K from 0 to 300. With the
# runtime's default (intercept_tls_get_addr=1) one K puts the block on a
# page boundary and the leak check at exit crashes ("Tracer caught signal
# 11"); with intercept_tls_get_addr=0 every K exits cleanly.
#   tests/sanitizer/dtls_repro.sh [COMPILER]     (default clang)
set -euo pipefail
cc=${1:-clang}
dir=$(mktemp -d /tmp/pinfall-dtls.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/lib.c" << 'C'
__thread char buf[24];
char *get(void) { return buf; }
C
cat > "$dir/main.c" << 'C'
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
static char *(*get)(void);
static void *run(void *p) { get()[0] = 1; return p; }
static void *keep[1024];
int main(int argc, char **argv) {
  int k = argc > 1 ? atoi(argv[1]) : 0;
  for (int i = 0; i < k && i < 1024; i++) keep[i] = malloc(24);
  void *lib = dlopen(argv[2], RTLD_NOW);
  if (!lib) return 2;
  get = (char *(*)(void))dlsym(lib, "get");
  get()[0] = 1;
  pthread_t t;
  pthread_create(&t, 0, run, 0);
  pthread_join(t, 0);
  return 0;
}
C
"$cc" -shared -fPIC -o "$dir/libtls.so" "$dir/lib.c"
"$cc" -fsanitize=address -g -o "$dir/repro" "$dir/main.c" -ldl -lpthread
for intercept in 1 0; do
  crashes=0
  for k in $(seq 0 300); do
    ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=$intercept "$dir/repro" "$k" "$dir/libtls.so" \
      > "$dir/out" 2>&1 || { crashes=$((crashes + 1)); grep -m1 'Tracer' "$dir/out" || true; }
  done
  echo "intercept_tls_get_addr=$intercept: $crashes of 301 runs failed"
done
