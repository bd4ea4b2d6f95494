# Run by cmake --install (see src/python/CMakeLists.txt), so that the folder follows the prefix given at
# install time. With DRAMOLEX_PYTHON_INSTALL_DIR empty, the package goes where Debian's interpreter looks
# for that prefix: /usr/lib/python3/dist-packages, /usr/local/lib/python3.X/dist-packages, and
# PREFIX/lib/python3.X/site-packages for any other (the user site for ~/.local, a virtualenv's folder).
# A .dist-info beside it makes importlib.metadata and pip (list, uninstall) see the package.
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(NOT dramolex_python_dir STREQUAL "")
  set(dir "${dramolex_python_dir}")
elseif(prefix STREQUAL "/usr")
  set(dir lib/python3/dist-packages)
elseif(prefix STREQUAL "/usr/local")
  set(dir lib/python${dramolex_python_version}/dist-packages)
else()
  set(dir lib/python${dramolex_python_version}/site-packages)
endif()
if(NOT IS_ABSOLUTE "${dir}")
  set(dir "${prefix}/${dir}")
endif()

file(INSTALL ${dramolex_module} ${dramolex_python_sources} DESTINATION "${dir}/dramolex")
execute_process(
  COMMAND "${dramolex_python}" "${dramolex_source_dir}/tools/python_build/dist_info.py"
          "$ENV{DESTDIR}${dir}" "${dramolex_version}" "${dramolex_source_dir}/pyproject.toml"
  OUTPUT_VARIABLE info OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dramolex: could not write the package's .dist-info in ${dir}")
endif()
message(STATUS "Installing: ${info} (the package's metadata)")
file(GLOB written "${info}/*")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${written})
