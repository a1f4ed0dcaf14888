# The example drop-in on the service unit: systemd-analyze verify loads the unit with it and
# says nothing, and the drop-in denies every address but the ones it allows.
# Arguments: SYSTEMD_ANALYZE, UNIT, DROPIN, WORK_DIR.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
get_filename_component(unit_name "${UNIT}" NAME)
file(MAKE_DIRECTORY "${WORK_DIR}/${unit_name}.d")
file(COPY "${UNIT}" DESTINATION "${WORK_DIR}")
configure_file("${DROPIN}" "${WORK_DIR}/${unit_name}.d/remote.conf" COPYONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "SYSTEMD_UNIT_PATH=${WORK_DIR}:"
                        ${SYSTEMD_ANALYZE} verify --man=no "${WORK_DIR}/${unit_name}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(STRIP "${out}${err}" said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify ${unit_name} with the drop-in: exit ${result}\n${said}")
endif()
file(READ "${DROPIN}" dropin)
if(NOT dropin MATCHES "\nIPAddressDeny=any\n" OR NOT dropin MATCHES "\nIPAddressAllow=localhost ")
  message(FATAL_ERROR "the drop-in does not deny every address but the scraper's")
endif()
message(STATUS "the service drop-in verifies")
