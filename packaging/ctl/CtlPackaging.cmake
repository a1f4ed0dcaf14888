# The command-line program's files: the program, its manual page and its bash completion.
# Included from packaging/CMakeLists.txt after GNUInstallDirs.
set(ctl_dir ${CMAKE_CURRENT_SOURCE_DIR}/ctl)
set(QTX_CTL_MAN_DIR "${CMAKE_INSTALL_MANDIR}/man1")
set(QTX_CTL_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")

# Debian installs manual pages compressed; -n keeps the build reproducible.
find_program(QTX_GZIP gzip REQUIRED)
set(ctl_man_gz ${CMAKE_CURRENT_BINARY_DIR}/qtx-gpsdoctl.1.gz)
add_custom_command(OUTPUT ${ctl_man_gz}
                   COMMAND ${QTX_GZIP} -9 -n -c ${ctl_dir}/qtx-gpsdoctl.1 > ${ctl_man_gz}
                   DEPENDS ${ctl_dir}/qtx-gpsdoctl.1 VERBATIM)
add_custom_target(qtx_ctl_manual ALL DEPENDS ${ctl_man_gz})

install(TARGETS qtx-gpsdoctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ctl_man_gz} DESTINATION ${QTX_CTL_MAN_DIR})
# bash-completion loads a command's completion from the file named as the command.
install(FILES ${ctl_dir}/qtx-gpsdoctl.bash DESTINATION ${QTX_CTL_COMPLETION_DIR}
        RENAME qtx-gpsdoctl)

# What the install and package checks expect of it, relative to the prefix.
set(QTX_CTL_INSTALLED_FILES
  "${QTX_CTL_MAN_DIR}/qtx-gpsdoctl.1.gz"
  "${QTX_CTL_COMPLETION_DIR}/qtx-gpsdoctl")

if(QTX_BUILD_TESTS)
  qtx_add_manual_page_test(packaging.CtlManualPageHasNoWarnings ${ctl_dir}/qtx-gpsdoctl.1)
  # Typed into a real interactive bash through tmux, with bash-completion loaded and without.
  add_test(NAME packaging.CtlBashCompletion
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/check_ctl_completion_shell.sh
                   ${ctl_dir}/qtx-gpsdoctl.bash $<TARGET_FILE:qtx-gpsdoctl>)
endif()
