# Writes the branch and commit of the checkout into a source file, touching it
# only when they changed, so a rebuild recompiles one small file at most.
# Usage: cmake -DSRC=<checkout> -DOUT=<file.cpp> [-DVERSION=<package version>] -P BuildStamp.cmake
if(NOT DEFINED VERSION OR NOT VERSION MATCHES "^[0-9A-Za-z.+~-]+$")
  set(VERSION unknown)
endif()
set(branch unknown)
set(commit unknown)
set(number 0)
set(full unknown)
set(count unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SRC} rev-parse --abbrev-ref HEAD
                  OUTPUT_VARIABLE b OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rb)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SRC} rev-parse --short=9 HEAD
                  OUTPUT_VARIABLE c OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SRC} rev-parse HEAD
                  OUTPUT_VARIABLE f OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rf)
  if(rf EQUAL 0 AND f MATCHES "^[0-9a-f]+$")
    set(full ${f})
  endif()
  # The build number counts the commits behind the build.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SRC} rev-list --count HEAD
                  OUTPUT_VARIABLE n OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rn)
  if(rn EQUAL 0 AND n MATCHES "^[0-9]+$")
    set(number ${n})
    set(count ${n})
  endif()
  if(rb EQUAL 0 AND b MATCHES "^[A-Za-z0-9._/-]+$")
    set(branch ${b})
  endif()
  if(rc EQUAL 0 AND c MATCHES "^[0-9a-f]+$")
    set(commit ${c})
  endif()
endif()
file(WRITE ${OUT}.tmp "// Generated at build time.\nnamespace vantry {\nconst char *buildBranch() { return \"${branch}\"; }\nconst char *buildCommit() { return \"${commit}\"; }\nconst char *buildNumber() { return \"${number}\"; }\nconst char *buildFullCommit() { return \"${full}\"; }\nconst char *buildCommitCount() { return \"${count}\"; }\nconst char *buildVersion() { return \"${VERSION}\"; }\n}  // namespace vantry\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
file(REMOVE ${OUT}.tmp)
