# Writes the build mark header (core/BuildMark.h): the program's version,
# Qt's version, the compiler, and a digest of every header a plug-in sees.
# Called by the build with -DOUTPUT, -DSOURCE_DIR, -DHEADERS (paths
# relative to SOURCE_DIR, ","-joined) and -DPREFIX (the version texts).
string(REPLACE "," ";" HEADERS "${HEADERS}")
set(digests "")
foreach(header IN LISTS HEADERS)
  file(SHA256 "${SOURCE_DIR}/${header}" digest)
  string(APPEND digests "${header} ${digest}\n")
endforeach()
string(SHA256 all "${PREFIX}\n${digests}")
string(SUBSTRING "${all}" 0 24 short)
file(WRITE "${OUTPUT}.new"
  "#pragma once\n"
  "// Made by the build (cmake/BuildMark.cmake); do not edit.\n"
  "#define WB_BUILD_MARK \"${PREFIX}; ${short}\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
