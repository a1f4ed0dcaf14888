# The example gpsd drop-in on Debian's own gpsd.service: systemd-analyze verify loads the unit
# with the drop-in and the service unit it names, and says nothing.
# Arguments: SYSTEMD_ANALYZE, GPSD_UNIT_DIR (where the gpsd package put its units), DROPIN,
# SERVE_UNIT, WORK_DIR.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/gpsd.service.d")
foreach(unit gpsd.service gpsd.socket)
  if(NOT EXISTS "${GPSD_UNIT_DIR}/${unit}")
    message(FATAL_ERROR "no ${GPSD_UNIT_DIR}/${unit}: is the gpsd package installed?")
  endif()
  file(COPY "${GPSD_UNIT_DIR}/${unit}" DESTINATION "${WORK_DIR}")
endforeach()
file(COPY "${SERVE_UNIT}" DESTINATION "${WORK_DIR}")
configure_file("${DROPIN}" "${WORK_DIR}/gpsd.service.d/qtx-gpsdo.conf" COPYONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "SYSTEMD_UNIT_PATH=${WORK_DIR}:"
                        ${SYSTEMD_ANALYZE} verify --man=no "${WORK_DIR}/gpsd.service"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(STRIP "${out}${err}" said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify gpsd.service with the drop-in: exit ${result}\n${said}")
endif()
file(READ "${WORK_DIR}/gpsd.service.d/qtx-gpsdo.conf" dropin)
if(NOT dropin MATCHES "\nExecStart=/usr/sbin/gpsd -b -n /run/qtx-gpsdo/")
  message(FATAL_ERROR "the drop-in does not run gpsd read-only on the service's link")
endif()
message(STATUS "the gpsd drop-in verifies")
