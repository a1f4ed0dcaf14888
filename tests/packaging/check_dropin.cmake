# An example drop-in on the unit it extends: systemd-analyze verify loads the unit with the
# drop-in (and the units it names) and says nothing, and the drop-in holds the lines it must.
# Arguments: SYSTEMD_ANALYZE, UNITS (the unit files to load, separated by |), UNIT_NAME (the
# one the drop-in extends), DROPIN, DROPIN_NAME, EXPECT (regular expressions, separated by |),
# WHY (what a missing line means), WORK_DIR. In EXPECT, \n stands for a line break.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/${UNIT_NAME}.d")
string(REPLACE "|" ";" units "${UNITS}")
foreach(unit IN LISTS units)
  if(NOT EXISTS "${unit}")
    message(FATAL_ERROR "no ${unit}: is its package installed?")
  endif()
  file(COPY "${unit}" DESTINATION "${WORK_DIR}")
endforeach()
configure_file("${DROPIN}" "${WORK_DIR}/${UNIT_NAME}.d/${DROPIN_NAME}" COPYONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "SYSTEMD_UNIT_PATH=${WORK_DIR}:"
                        ${SYSTEMD_ANALYZE} verify --man=no "${WORK_DIR}/${UNIT_NAME}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(STRIP "${out}${err}" said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify ${UNIT_NAME} with the drop-in: exit ${result}\n${said}")
endif()
file(READ "${DROPIN}" dropin)
string(REPLACE "|" ";" expected "${EXPECT}")
foreach(line IN LISTS expected)
  string(REPLACE "\\n" "\n" line "${line}")  # a \n written on the command line is a line break
  if(NOT dropin MATCHES "${line}")
    message(FATAL_ERROR "the drop-in ${WHY}")
  endif()
endforeach()
message(STATUS "the ${UNIT_NAME} drop-in verifies")
