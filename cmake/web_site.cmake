# Puts the page's own files next to the built game and writes the service
# worker with the list of files to keep offline and a version that changes
# whenever any of them does. Run with -DSRC=web -DSITE=build-web/site.
file(COPY "${SRC}/index.html" "${SRC}/manifest.webmanifest" "${SRC}/icons" DESTINATION "${SITE}")
set(files index.html manifest.webmanifest pinfall.js pinfall.wasm pinfall.data
    icons/icon-192.png icons/icon-512.png icons/icon-maskable-512.png)
set(digests "")
set(list "[\"./\"")
foreach(f ${files})
  if(NOT EXISTS "${SITE}/${f}")
    message(FATAL_ERROR "web site: ${SITE}/${f} is missing")
  endif()
  file(SHA256 "${SITE}/${f}" d)
  string(APPEND digests "${d}")
  string(APPEND list ", \"${f}\"")
endforeach()
string(APPEND list "]")
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${SRC}/sw.js" sw)
string(REPLACE "@VERSION@" "${version}" sw "${sw}")
string(REPLACE "@FILES@" "${list}" sw "${sw}")
file(WRITE "${SITE}/sw.js" "${sw}")
