# cmake -DSRC=... -DDST=... -P CopyIfAbsent.cmake: puts a default file in place without ever
# overwriting one the user has edited.
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
