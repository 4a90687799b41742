# Helpers that keep each library's CMake to a line or two: sources are globbed
# per folder so that adding a file never means editing a list.

# vantry_library(<target> DIRS <dir>... LINKS <lib>... [EXCLUDE <regex>...])
function(vantry_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    message(FATAL_ERROR "${target}: no sources in ${ARG_DIRS}")
  endif()
  set(qrc ${sources})
  list(FILTER qrc INCLUDE REGEX "\\.qrc$")
  list(FILTER sources EXCLUDE REGEX "\\.qrc$")
  add_library(${target} STATIC ${sources})
  vantry_qt_resources(${target} ${qrc})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  vantry_speedups(${target} "${sources}")
endfunction()

# Unity units of about VANTRY_UNITY_LINES lines each (a test line, dense with
# assertion macros, counts twice), so no unit takes much longer than the
# others: a count of files would put ten long test files in one unit and ten
# short headers' worth in the next.
function(vantry_unity_groups target sources)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_target_property(type ${target} TYPE)
  set(weight 1)
  if(type STREQUAL "EXECUTABLE")
    set(weight 2)
  endif()
  set(group 0)
  set(filled 0)
  foreach(f IN LISTS sources)
    if(NOT f MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS ${f} text)
    list(LENGTH text n)
    math(EXPR n "${n} * ${weight}")
    if(filled GREATER 0 AND filled GREATER_EQUAL VANTRY_UNITY_LINES)
      math(EXPR group "${group} + 1")
      set(filled 0)
    endif()
    math(EXPR filled "${filled} + ${n}")
    set_source_files_properties(${f} PROPERTIES UNITY_GROUP ${target}_${group})
  endforeach()
endfunction()

# Unity units, a shared precompiled header, warnings, and moc only where a
# header declares a Qt meta-object (moc on every target costs a unit each).
function(vantry_speedups target sources)
  if(VANTRY_UNITY)
    vantry_unity_groups(${target} "${sources}")
  endif()
  if(VANTRY_PCH)
    # Targets that draw reuse the header with the UI kit in it.
    # Test programs reuse the ones with GoogleTest in them.
    get_target_property(links ${target} LINK_LIBRARIES)
    set(pch vantry_pch)
    if(links MATCHES "(^|;)(platform_ui|vantry_[a-z]+(_screens)?|vantry_art_[a-z]+|shingles_kit)(;|$)")
      set(pch vantry_pch_ui)
    endif()
    if(links MATCHES "(^|;)GTest::gtest(;|$)" AND TARGET vantry_pch_test)
      set(pch ${pch}_test)
      string(REPLACE "_ui_test" "_test_ui" pch ${pch})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set(needs_moc OFF)
  foreach(f IN LISTS sources)
    if(f MATCHES "\\.h$")
      file(STRINGS ${f} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(meta)
        set(needs_moc ON)
        break()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${needs_moc})
endfunction()

# Every request a test sends the local backend is noted here, for the check
# that the database's schema answers each (backend.requests, which runs after
# them whatever their verdicts).
set(VANTRY_BACKEND_REQUEST_LOG_DIR ${CMAKE_BINARY_DIR}/backend-requests)

# vantry_test(<target> DIRS <dir>... LINKS <lib>... [EXCLUDE <regex>...] [GUI])
# GUI tests get a QGuiApplication on the offscreen platform, others a QCoreApplication.
function(vantry_test target)
  cmake_parse_arguments(ARG "GUI" "" "DIRS;LINKS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  # A program of the whole app signs in and out as the app does: with the
  # session subscribers the app installs at start.
  if("vantry_all" IN_LIST ARG_LINKS)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/AppSessionSubscribers.cpp)
  endif()
  add_executable(${target} ${sources})
  if(ARG_GUI)
    target_link_libraries(${target} PRIVATE vantry_test_main_gui)
  else()
    target_link_libraries(${target} PRIVATE vantry_test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest)
  vantry_speedups(${target} "${sources}")
  target_compile_definitions(${target} PRIVATE VANTRY_TEST_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/references")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       ENVIRONMENT_MODIFICATION "VANTRY_BACKEND_REQUEST_LOG_DIR=set:${VANTRY_BACKEND_REQUEST_LOG_DIR}")
  # The request check runs after these tests, not only when they pass (a
  # fixture would leave it unrun after any failure): ctest reads this right
  # after the names it discovered, and adds them to the check's DEPENDS (each
  # call adds to what earlier ones set), which orders and never skips.
  set(order ${CMAKE_CURRENT_BINARY_DIR}/${target}_before_requests.cmake)
  file(WRITE ${order} "set_tests_properties(backend.requests PROPERTIES DEPENDS \"\${${target}_TESTS}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${order})
endfunction()
