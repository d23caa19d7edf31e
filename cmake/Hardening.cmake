# The hardening a Debian package is built with (fortified functions, stack
# protector, relro and bindnow; PIE is the compiler's default), taken from
# dpkg-buildflags with every hardening feature on, for every target of the
# build. The optimisation and debug flags stay the build type's. Builds for
# the sanitizers and the fuzzer leave it off (RIRIVAVUR_HARDENING).
option(RIRIVAVUR_HARDENING "Build with dpkg-buildflags' hardening flags where dpkg-buildflags exists" ON)
find_program(RIRIVAVUR_DPKG_BUILDFLAGS dpkg-buildflags)

function(ririvavur_dpkg_buildflags variable flag)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${RIRIVAVUR_DPKG_BUILDFLAGS} --get ${flag}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O[0-9s]?|g)$")
  set(${variable} ${flags} PARENT_SCOPE)
endfunction()

if(RIRIVAVUR_HARDENING AND RIRIVAVUR_DPKG_BUILDFLAGS)
  ririvavur_dpkg_buildflags(preprocessor CPPFLAGS)
  ririvavur_dpkg_buildflags(compiler CXXFLAGS)
  ririvavur_dpkg_buildflags(linker LDFLAGS)
  add_compile_options(${preprocessor} ${compiler})
  add_link_options(${linker})
endif()
