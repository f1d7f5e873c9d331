# Writes the build identity (short commit, build time in UTC, branch) into
# OUT, run at every build. The file is rewritten only when the commit or the
# branch changed, so a rebuild of the same revision recompiles nothing; the
# time is taken then (SOURCE_DATE_EPOCH, when set, gives a reproducible one).
find_package(Git QUIET)
set(commit "inconnu")
set(branche "inconnue")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=8 HEAD WORKING_DIRECTORY ${SRC}
                  OUTPUT_VARIABLE sortie RESULT_VARIABLE r OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(r EQUAL 0 AND sortie)
    set(commit "${sortie}")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --abbrev-ref HEAD WORKING_DIRECTORY ${SRC}
                  OUTPUT_VARIABLE sortie RESULT_VARIABLE r OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(r EQUAL 0 AND sortie)
    set(branche "${sortie}")
  endif()
endif()
string(REGEX REPLACE "[^A-Za-z0-9._/+-]" "_" branche "${branche}")
set(cle "// revision ${commit} ${branche}")
if(EXISTS ${OUT})
  file(STRINGS ${OUT} premiere LIMIT_COUNT 1)
  if(premiere STREQUAL cle)
    return()
  endif()
endif()
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)
file(WRITE ${OUT} "${cle}
#include \"app/a_propos.h\"

vantorel::IdentiteBuild vantorel::identiteBuild() { return {\"${commit}\", \"${date}\", \"${branche}\"}; }
")
