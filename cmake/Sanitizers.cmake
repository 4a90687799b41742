# VANTRY_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test-sanitizers drives it with clang-14).
# Qt and the other system libraries stay uninstrumented.
option(VANTRY_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(VANTRY_SANITIZE)
  set(vantry_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 17)
      # Before clang 17 the function-type check cannot compile inline coroutines
      # ("Cannot represent a difference across sections").
      list(APPEND vantry_sanitizers -fno-sanitize=function)
    endif()
    # Line tables are enough for symbolised reports; -O1 keeps the run fast
    # without inlining frames away.
    list(APPEND vantry_sanitizers -O1 -gline-tables-only)
  else()
    list(APPEND vantry_sanitizers -O1 -g1)
  endif()
  add_compile_options(${vantry_sanitizers})
  add_link_options(-fsanitize=address,undefined)
  message(STATUS "Sanitizers: address, undefined (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION})")
endif()
