# cmake -DSOURCE=tree/x/Y.h -DOUTPUT=stage/irlearner/x/Y.h -DPUBLIC_LIST=file -P StageHeader.cmake
# Copies one public header, its #include "x/Y.h" of a public header turned
# into #include <irlearner/x/Y.h>; an include of anything else of ours fails.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${PUBLIC_LIST} public)
file(READ ${SOURCE} text)
string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
foreach(line ${includes})
  string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" path "${line}")
  if(NOT path IN_LIST public)
    message(FATAL_ERROR "${SOURCE} is public but includes ${path}, which is not: "
                        "list it in cmake/PublicHeaders.cmake or drop the include")
  endif()
  string(REPLACE "${line}" "#include <irlearner/${path}>" text "${text}")
endforeach()
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
