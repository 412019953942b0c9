# Writes a build mark header: a digest of the given files, after PREFIX
# when there is one. The plug-in mark (core/BuildMark.h) is the program's
# version, Qt's version, the compiler and a digest of every header a plug-in
# sees; the tests' schema mark is a digest of the schema's sources.
# Called by the build with -DOUTPUT, -DSOURCE_DIR, -DFILES (paths relative
# to SOURCE_DIR, ","-joined), -DMACRO (the macro's name) and -DPREFIX.
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
foreach(file IN LISTS FILES)
  file(SHA256 "${SOURCE_DIR}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
endforeach()
string(SHA256 all "${PREFIX}\n${digests}")
string(SUBSTRING "${all}" 0 24 short)
if(PREFIX)
  set(mark "${PREFIX}; ${short}")
else()
  set(mark "${short}")
endif()
file(WRITE "${OUTPUT}.new"
  "#pragma once\n"
  "// Made by the build (cmake/BuildMark.cmake); do not edit.\n"
  "#define ${MACRO} \"${mark}\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
