# The program's dynamic symbol table names Corvane_FindTextResource and none of the firmware's own
# functions (VT_, RTOS_, APP_).
execute_process(COMMAND ${NM} -D --defined-only ${PROGRAM} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
if(NOT symbols MATCHES " Corvane_FindTextResource\n")
    message(FATAL_ERROR "Corvane_FindTextResource is not exported:\n${symbols}")
endif()
if(symbols MATCHES " (VT_|RTOS_|APP_)[^\n]*")
    message(FATAL_ERROR "a firmware symbol is exported: ${CMAKE_MATCH_0}")
endif()
