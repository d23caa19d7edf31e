# ririvavur_find_data_file(<variable> <file name> PACKAGE <package>
#                          SUFFIXES <folder under a prefix>... [PATHS <folder>...])
#
# Finds a file that the build takes from another package, in the given
# folders or in <prefix>/<suffix> for every prefix CMake searches (/usr,
# /usr/local, CMAKE_PREFIX_PATH, ...), and caches its path in <variable>.
# When it is missing, the configuration stops and says which package brings
# it and how to name the file instead.
function(ririvavur_find_data_file variable name)
  cmake_parse_arguments(PARSE_ARGV 2 data "" "PACKAGE" "SUFFIXES;PATHS")
  set(folders ${data_PATHS})
  foreach(prefix IN LISTS CMAKE_PREFIX_PATH CMAKE_SYSTEM_PREFIX_PATH)
    foreach(suffix IN LISTS data_SUFFIXES)
      list(APPEND folders ${prefix}/${suffix})
    endforeach()
  endforeach()
  find_file(${variable} ${name} PATHS ${folders} NO_DEFAULT_PATH)
  if(NOT ${variable})
    list(REMOVE_DUPLICATES folders)
    list(JOIN folders ", " looked)
    message(FATAL_ERROR
      "${name} was not found (looked in ${looked}). It comes with the Debian package "
      "${data_PACKAGE} (scripts/install-deps installs it); elsewhere name the file with "
      "-D${variable}=/path/to/${name}.")
  endif()
endfunction()
