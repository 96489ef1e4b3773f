# Configures the tree in a scratch folder as a machine without python3 would (the package hidden
# from find_package): the configure must stop and say why, never go on without the checks.
# SOURCE: the tree; SCRATCH: a folder this script may empty.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -G Ninja
                        -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
file(REMOVE_RECURSE ${SCRATCH})
if(result EQUAL 0)
    message(FATAL_ERROR "the configure went on without python3:\n${output}")
endif()
string(REGEX REPLACE "[ \n]+" " " error "${error}")
if(NOT error MATCHES "python3 is missing")
    message(FATAL_ERROR "the configure failed for another reason:\n${error}")
endif()
