# The receiver service's files: the systemd unit, the device group, and the examples for gpsd,
# Prometheus and Grafana. Included from packaging/CMakeLists.txt after GNUInstallDirs.
set(QTX_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the systemd unit is installed")
set(QTX_SYSUSERS_DIR "lib/sysusers.d" CACHE STRING "Where the sysusers.d group file is installed")
set(QTX_SERVE_UNIT_NAME "qtx-gpsdo-serve@.service")
set(QTX_SERVE_EXAMPLES_DIR "${CMAKE_INSTALL_DATADIR}/doc/qtx-gpsdo/examples")
set(serve_dir ${CMAKE_CURRENT_SOURCE_DIR}/serve)

# The installed unit runs the installed program, so its path is written at install time, when
# the prefix is known (cmake --install --prefix, or the package's /usr).
set(install_unit ${CMAKE_CURRENT_BINARY_DIR}/install-unit/${QTX_SERVE_UNIT_NAME})
install(CODE "
  set(QTX_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${serve_dir}/qtx-gpsdo-serve@.service.in\" \"${install_unit}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QTX_SYSTEMD_UNIT_DIR}\" TYPE FILE
       FILES \"${install_unit}\")
")
install(FILES ${serve_dir}/qtx-gpsdo.sysusers.conf DESTINATION ${QTX_SYSUSERS_DIR}
        RENAME qtx-gpsdo.conf)
install(FILES ${serve_dir}/gpsd-qtx-gpsdo.conf.example
              ${serve_dir}/apparmor-gpsd-qtx-gpsdo.example
              ${serve_dir}/qtx-gpsdo-serve-remote.conf.example
              ${serve_dir}/prometheus-scrape.yml.example
              ${serve_dir}/qtx-gpsdo-dashboard.json
              ${serve_dir}/qtx-gpsdo.rules.yml
        DESTINATION ${QTX_SERVE_EXAMPLES_DIR})

# What the install and package checks expect beyond the desktop files, relative to the prefix.
set(QTX_SERVE_INSTALLED_FILES
  "${QTX_SYSTEMD_UNIT_DIR}/${QTX_SERVE_UNIT_NAME}"
  "${QTX_SYSUSERS_DIR}/qtx-gpsdo.conf"
  "${QTX_SERVE_EXAMPLES_DIR}/gpsd-qtx-gpsdo.conf.example"
  "${QTX_SERVE_EXAMPLES_DIR}/apparmor-gpsd-qtx-gpsdo.example"
  "${QTX_SERVE_EXAMPLES_DIR}/qtx-gpsdo-serve-remote.conf.example"
  "${QTX_SERVE_EXAMPLES_DIR}/prometheus-scrape.yml.example"
  "${QTX_SERVE_EXAMPLES_DIR}/qtx-gpsdo-dashboard.json"
  "${QTX_SERVE_EXAMPLES_DIR}/qtx-gpsdo.rules.yml")

if(QTX_BUILD_TESTS)
  # systemd-analyze checks that ExecStart's program exists: the checked unit runs the built one.
  set(QTX_INSTALL_FULL_BINDIR "$<TARGET_FILE_DIR:qtx-gpsdoctl>")
  configure_file(${serve_dir}/qtx-gpsdo-serve@.service.in
                 ${CMAKE_CURRENT_BINARY_DIR}/unit-under-test.in @ONLY)
  set(QTX_SERVE_TEST_UNIT ${CMAKE_CURRENT_BINARY_DIR}/unit-under-test/${QTX_SERVE_UNIT_NAME})
  file(GENERATE OUTPUT ${QTX_SERVE_TEST_UNIT} INPUT ${CMAKE_CURRENT_BINARY_DIR}/unit-under-test.in)

  foreach(program systemd-analyze promtool python3 apparmor_parser)
    string(MAKE_C_IDENTIFIER "QTX_${program}" variable)
    string(TOUPPER "${variable}" variable)
    find_program(${variable} ${program} PATHS /usr/sbin /sbin)
    if(NOT ${variable})
      # Still registered, so a machine without the program fails the test run.
      set(${variable} ${program})
    endif()
  endforeach()
  add_test(NAME packaging.ServeUnitPassesSystemdVerify
           COMMAND ${CMAKE_COMMAND} -DSYSTEMD_ANALYZE=${QTX_SYSTEMD_ANALYZE}
                   -DUNIT=${QTX_SERVE_TEST_UNIT} -P ${PROJECT_SOURCE_DIR}/tests/packaging/check_unit.cmake)
  add_test(NAME packaging.GpsdDropInPassesSystemdVerify
           COMMAND ${CMAKE_COMMAND} -DSYSTEMD_ANALYZE=${QTX_SYSTEMD_ANALYZE}
                   "-DUNITS=/lib/systemd/system/gpsd.service|/lib/systemd/system/gpsd.socket|${QTX_SERVE_TEST_UNIT}"
                   -DUNIT_NAME=gpsd.service -DDROPIN_NAME=qtx-gpsdo.conf
                   -DDROPIN=${serve_dir}/gpsd-qtx-gpsdo.conf.example
                   "-DEXPECT=\nExecStart=/usr/sbin/gpsd -b -n /run/qtx-gpsdo/"
                   "-DWHY=does not run gpsd read-only on the service's link"
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/gpsd-dropin-check
                   -P ${PROJECT_SOURCE_DIR}/tests/packaging/check_dropin.cmake)
  add_test(NAME packaging.GpsdAppArmorOverrideParses
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/check_apparmor_override.sh
                   ${QTX_APPARMOR_PARSER} /etc/apparmor.d/usr.sbin.gpsd
                   ${serve_dir}/apparmor-gpsd-qtx-gpsdo.example)
  set_tests_properties(packaging.GpsdAppArmorOverrideParses PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME packaging.ServeRemoteDropInPassesSystemdVerify
           COMMAND ${CMAKE_COMMAND} -DSYSTEMD_ANALYZE=${QTX_SYSTEMD_ANALYZE}
                   -DUNITS=${QTX_SERVE_TEST_UNIT} -DUNIT_NAME=${QTX_SERVE_UNIT_NAME} -DDROPIN_NAME=remote.conf
                   -DDROPIN=${serve_dir}/qtx-gpsdo-serve-remote.conf.example
                   "-DEXPECT=\nIPAddressDeny=any\n|\nIPAddressAllow=localhost "
                   "-DWHY=does not deny every address but the scraper's"
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/serve-dropin-check
                   -P ${PROJECT_SOURCE_DIR}/tests/packaging/check_dropin.cmake)
  add_test(NAME packaging.PrometheusScrapeExampleIsValid
           COMMAND ${QTX_PROMTOOL} check config ${serve_dir}/prometheus-scrape.yml.example)
  # The alerting rules against the real promtool: each alert fires when it should, not before.
  add_test(NAME packaging.AlertRulesPassPromtoolTests
           COMMAND ${QTX_PROMTOOL} test rules ${PROJECT_SOURCE_DIR}/tests/packaging/qtx-gpsdo.rules.test.yml)
  add_test(NAME packaging.GrafanaDashboardShowsServedMetrics
           COMMAND ${QTX_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/packaging/check_dashboard.py
                   ${serve_dir}/qtx-gpsdo-dashboard.json ${PROJECT_SOURCE_DIR}/src/serve/metrics_exposition.cpp)
endif()
