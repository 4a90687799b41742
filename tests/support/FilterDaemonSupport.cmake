# The daemon helpers as a library: the program itself, a control socket
# client, a fake DNS upstream and DNS packets. The tests and the filter save
# benchmark use it (a benchmark build may leave the tests out).
set(_filter_support ${CMAKE_CURRENT_LIST_DIR})
add_library(vantry_test_filter STATIC ${_filter_support}/DaemonProcess.cpp ${_filter_support}/ControlTestClient.cpp
            ${_filter_support}/FakeUpstream.cpp ${_filter_support}/DnsTestPackets.cpp)
target_link_libraries(vantry_test_filter PUBLIC sievegate_core)
target_include_directories(vantry_test_filter PUBLIC ${_filter_support}/..)
add_dependencies(vantry_test_filter sievegate)
target_compile_definitions(vantry_test_filter PUBLIC SIEVEGATE_BINARY="$<TARGET_FILE:sievegate>")
