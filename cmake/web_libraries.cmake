# The libraries of the browser build. Box2D and SDL2 were built for wasm by
# scripts/web-deps.sh into PINFALL_WEB_PREFIX; the header-only libraries are
# Debian's own, reached through a folder of links so that the rest of
# /usr/include (the desktop's C library) never enters a wasm compile.
set(PINFALL_WEB_PREFIX "$ENV{HOME}/.cache/pinfall-web/prefix" CACHE PATH "SDL2 and Box2D built for wasm")
set(box2d_DIR "${PINFALL_WEB_PREFIX}/lib/cmake/box2d")
find_package(box2d REQUIRED CONFIG)

set(_headers "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${_headers}")
foreach(dir nlohmann CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${_headers}/${dir}" SYMBOLIC)
endforeach()
add_library(web_headers INTERFACE)
target_include_directories(web_headers SYSTEM INTERFACE "${_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS web_headers)
add_library(CLI11::CLI11 ALIAS web_headers)

# Exceptions only where the code catches them (a corrupt save, a bad flag):
# WebAssembly's own, which cost far less than emulating them in JavaScript.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Emscripten's clang deprecates the experimental coroutine traits, yet its
# libc++ ships no other coroutine header (platform/core/coro.h): every
# co_await would warn about the toolchain, not about our code.
add_compile_options(-Wno-deprecated-experimental-coroutine)
