# Installs the build into a fresh prefix and checks what lands there; the
# manual must render without a single groff warning.
# cmake -DBUILD_DIR=... -DPREFIX=... -P install_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${status}")
endif()
foreach(file bin/velkin share/man/man1/velkin.1.gz share/bash-completion/completions/velkin
        share/doc/velkin/README.md share/doc/velkin/LICENSE share/doc/velkin/copyright
        share/doc/velkin/changelog.gz)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND ${GROFF} -ww -z -t -man ${BUILD_DIR}/velkin.1
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "velkin.1 does not render cleanly:\n${warnings}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
