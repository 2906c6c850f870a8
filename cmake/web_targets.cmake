# The browser build's executables.

# The simulator for node, reading and writing the real file system.
add_executable(pinfall-sim src/app/web/sim_node_main.cpp src/app/sim_command.cpp)
target_link_libraries(pinfall-sim PRIVATE pinfall_game pinfall_headless CLI11::CLI11)
target_link_options(pinfall-sim PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0 -sTOTAL_STACK=1048576)

# The checks: the same traces as the native simulator, and the game in a
# real browser. The native build is the one in build/ unless told otherwise.
set(PINFALL_NATIVE_EXE "${CMAKE_SOURCE_DIR}/build/pinfall" CACHE FILEPATH "the native pinfall to compare with")
enable_testing()
add_test(NAME WebTraces.SameAsNativeForEveryLevelScript
  COMMAND "${CMAKE_SOURCE_DIR}/tests/web/compare_traces.sh" "${PINFALL_NATIVE_EXE}"
          "$<TARGET_FILE:pinfall-sim>" "${CMAKE_SOURCE_DIR}/content" "${CMAKE_BINARY_DIR}/traces")

# The game for the browser. The desktop's SDL window, SDL input, OpenAL sound
# and GL capture serve here too (SDL2 draws on a canvas with WebGL, OpenAL
# plays through Web Audio); the web backend adds the page's side.
set(SDL2_DIR "${PINFALL_WEB_PREFIX}/lib/cmake/SDL2")
find_package(SDL2 REQUIRED CONFIG)
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/platform/backend/web/*.cpp src/platform/render/gl/*.cpp)
add_library(pinfall_web STATIC ${WEB_SOURCES}
  src/platform/backend/desktop/desktop_window.cpp src/platform/backend/desktop/sdl_input.cpp
  src/platform/backend/desktop/openal_audio.cpp src/platform/backend/desktop/gl_capture.cpp)
target_link_libraries(pinfall_web PUBLIC pinfall_engine pinfall_headless PRIVATE SDL2::SDL2-static)

set(PINFALL_SITE "${CMAKE_BINARY_DIR}/site")
set(PINFALL_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
add_executable(pinfall-web src/app/web/web_main.cpp)
set_target_properties(pinfall-web PROPERTIES OUTPUT_NAME pinfall RUNTIME_OUTPUT_DIRECTORY "${PINFALL_SITE}")
target_link_libraries(pinfall-web PRIVATE pinfall_web pinfall_game SDL2::SDL2-static)
target_link_options(pinfall-web PRIVATE
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576 -lopenal -lidbfs.js -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/content/levels/solutions"
  "SHELL:--preload-file ${PINFALL_FONT}@${PINFALL_FONT}")
# The packaged data changes with the content: relink then.
file(GLOB_RECURSE PINFALL_CONTENT_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET pinfall-web APPEND PROPERTY LINK_DEPENDS ${PINFALL_CONTENT_FILES})

# The page around it: shell, manifest, icons and the offline service worker,
# whose version is a digest of the built files.
add_custom_command(TARGET pinfall-web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/web -DSITE=${PINFALL_SITE}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  VERBATIM)

get_filename_component(_web_cache "${PINFALL_WEB_PREFIX}" DIRECTORY)
set(PINFALL_WEB_NODE_MODULES "${_web_cache}/node/node_modules" CACHE PATH "where playwright-core is installed")
add_test(NAME WebBrowser.PlaysOnAPhoneWithTouch
  COMMAND node "${CMAKE_SOURCE_DIR}/tests/web/browser_test.js" "${PINFALL_SITE}")
set_tests_properties(WebBrowser.PlaysOnAPhoneWithTouch PROPERTIES
  ENVIRONMENT "NODE_PATH=${PINFALL_WEB_NODE_MODULES}" TIMEOUT 600)
