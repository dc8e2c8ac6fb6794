# tovrel_install_program(<target> [MAN NAME <summary> | PAGE <file>])
#
# Installs a user-facing program into the bin folder. With MAN, its man page (section 1) is made
# at build time by help2man from the program's own --help and --version, so that the page never
# drifts from the program, and installed with it; NAME is the page's one-line summary. With PAGE,
# a page written by hand (for the window, which has no --help) is compressed and installed instead.
function(tovrel_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MAN" "NAME;PAGE" "")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT arg_MAN AND NOT arg_PAGE)
    return()
  endif()
  if(arg_MAN AND arg_PAGE)
    message(FATAL_ERROR "tovrel_install_program(${target}) takes MAN or PAGE, not both")
  endif()
  if(arg_MAN AND NOT arg_NAME)
    message(FATAL_ERROR "tovrel_install_program(${target} MAN) needs NAME <summary>")
  endif()
  find_program(TOVREL_GZIP gzip REQUIRED)
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
  if(arg_MAN)
    find_program(TOVREL_HELP2MAN help2man REQUIRED)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      # A sanitizer build's program must not fail the page on a leak report of its own.
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
              ${TOVREL_HELP2MAN} --no-info --no-discard-stderr --section=1
              "--name=${arg_NAME}" --output=${page} $<TARGET_FILE:${target}>
      COMMAND ${TOVREL_GZIP} -n -9 -f ${page}
      DEPENDS ${target}
      COMMENT "Making the man page of ${target}"
      VERBATIM)
  else()
    cmake_path(ABSOLUTE_PATH arg_PAGE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${arg_PAGE} ${page}
      COMMAND ${TOVREL_GZIP} -n -9 -f ${page}
      DEPENDS ${arg_PAGE}
      COMMENT "Compressing the man page of ${target}"
      VERBATIM)
  endif()
  add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
