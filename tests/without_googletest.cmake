# Configures and builds the programs in BINARY as on a machine without
# GoogleTest, and checks that the build says it goes on without the tests.
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "configuring without GoogleTest failed:\n${said}")
endif()
if(NOT said MATCHES "GoogleTest not found: building the programs without the tests")
  message(FATAL_ERROR "configuring without GoogleTest did not say so:\n${said}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target tabmeet markmeet
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "building without GoogleTest failed:\n${said}")
endif()
file(REMOVE_RECURSE ${BINARY})
