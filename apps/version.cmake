# Writes build_version.h with the source's git description (the build's version, which
# recordings carry), only when it changed, so an unchanged tree rebuilds nothing.
# cmake -DSRC=<source dir> -DOUT=<header> -P version.cmake
set(version "unknown")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SRC} describe --always --dirty --abbrev=10
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND described)
    set(version "${described}")
  endif()
endif()
set(text "#define SF_BUILD_VERSION \"${version}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
