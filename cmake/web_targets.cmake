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
