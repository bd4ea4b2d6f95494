# Man pages made by help2man from each program's --help and --version (whose options come from the
# settings table), and bash completion; both installed by cmake --install. Without help2man the pages are
# skipped with a note (scripts/setup.sh installs it).
find_program(HELP2MAN help2man)
set(man_programs dramolex-run dramolex-sweep)
if(DRAMOLEX_GUI)
  list(APPEND man_programs dramolex)
endif()
set(man_name_dramolex-run "plays the minority game headless and writes its log, CSV, charts and summary")
set(man_name_dramolex-sweep "plays a grid of minority-game parameters and summarises every run")
set(man_name_dramolex "the minority game with herding groups and mortality, as a desktop program")

if(HELP2MAN)
  set(man_pages)
  # dramolex-sweep's subcommands each have their own --help: a COMMANDS section holds them.
  set(sweep_commands ${PROJECT_BINARY_DIR}/man/dramolex-sweep.h2m)
  add_custom_command(
    OUTPUT ${sweep_commands}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:dramolex-sweep> "-DSUBCOMMANDS=run;merge;example"
            -DOUTPUT=${sweep_commands} -P ${PROJECT_SOURCE_DIR}/cmake/SubcommandHelp.cmake
    DEPENDS dramolex-sweep ${PROJECT_SOURCE_DIR}/cmake/SubcommandHelp.cmake
    VERBATIM)
  set(man_include_dramolex-sweep --include ${sweep_commands})
  set(man_depends_dramolex-sweep ${sweep_commands})
  foreach(program IN LISTS man_programs)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${HELP2MAN} --no-info --no-discard-stderr --name "${man_name_${program}}" --section 1
              ${man_include_${program}} --output ${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${man_depends_${program}}
      COMMENT "Man page ${program}.1 from ${program} --help"
      VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION share/man/man1)
else()
  message(STATUS "help2man not found: no man pages (apt-get install help2man)")
endif()

install(FILES resources/completion/dramolex.bash DESTINATION share/bash-completion/completions
        RENAME dramolex-run)
install(FILES resources/completion/dramolex.bash DESTINATION share/bash-completion/completions
        RENAME dramolex-sweep)
