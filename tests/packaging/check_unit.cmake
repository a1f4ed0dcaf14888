# systemd-analyze verify on the service unit: exit 0 and not one complaint, since unknown keys
# and bad values only print a warning and would otherwise pass.
# Arguments: SYSTEMD_ANALYZE, UNIT.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${SYSTEMD_ANALYZE} verify --man=no "${UNIT}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(STRIP "${out}${err}" said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify ${UNIT}: exit ${result}\n${said}")
endif()
message(STATUS "systemd-analyze verify accepts ${UNIT}")
