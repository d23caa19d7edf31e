# ririvavur_install_gzipped(<file> <destination> [<name>]): installs the file
# gzip-compressed (without name and date, so that the same file gives the
# same bytes), as <name>.gz, as Debian ships manual pages and changelogs.
function(ririvavur_install_gzipped file destination)
  get_filename_component(source ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  if(ARGC GREATER 2)
    set(name ${ARGV2})
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9n -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

# ririvavur_install_man_page(<page>): installs the man page gzip-compressed
# into the man section its file name ends with.
function(ririvavur_install_man_page page)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "^.*\\.([^.]+)$" "\\1" section ${name})
  ririvavur_install_gzipped(${page} ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
