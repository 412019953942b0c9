# Fails when one of FILES includes a header of a folder in ABOVE: the files
# of a library include from their own floor and the floors below it only
# (CMakeLists.txt names the order). The link refuses a call into a floor
# above; this refuses the include too, which may use no more than the
# header's types or inline code, where the link sees nothing.
# Called by the build with -DSOURCE_DIR, -DFILES (paths relative to
# SOURCE_DIR, ","-joined), -DABOVE (folders, ","-joined) and -DSTAMP, the
# file written when every include is in order.
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," "|" above "${ABOVE}")
set(found "")
foreach(file IN LISTS FILES)
  file(STRINGS "${SOURCE_DIR}/${file}" lines ENCODING UTF-8
    REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${above})/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "A file includes from a floor above or beside its own:${found}")
endif()
file(TOUCH "${STAMP}")
