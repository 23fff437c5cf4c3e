# Part of `cmake --install` (and so of the Debian package): installs the pictures that the
# installed guides show, each at its place beside them, and no other. A picture is shown by a
# link to a .png file, ![...](pictures/NAME.png) or [...](pictures/NAME.png), in README.md or a
# doc of docs/ that is not one of VANDREL_CONTRIBUTOR_DOCS. install.cmake sets VANDREL_SOURCE_DIR and VANDREL_CONTRIBUTOR_DOCS.
file(GLOB docs "${VANDREL_SOURCE_DIR}/docs/*.md")
set(pictures)
foreach(doc "${VANDREL_SOURCE_DIR}/README.md" ${docs})
  get_filename_component(name "${doc}" NAME)
  get_filename_component(dir "${doc}" DIRECTORY)
  list(FIND VANDREL_CONTRIBUTOR_DOCS "${name}" contributors)  # runs without the project's policies
  if(dir STREQUAL "${VANDREL_SOURCE_DIR}/docs" AND contributors GREATER -1)
    continue()
  endif()
  file(READ "${doc}" text)
  # The targets in parentheses: a matched "]" would upset CMake's lists.
  string(REGEX MATCHALL "\\([^)` ]+\\.png\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\((.*)\\)$" "\\1" target "${link}")
    get_filename_component(picture "${target}" ABSOLUTE BASE_DIR "${dir}")
    file(RELATIVE_PATH relative "${VANDREL_SOURCE_DIR}" "${picture}")
    if(NOT EXISTS "${picture}" OR NOT relative MATCHES "^docs/")
      message(FATAL_ERROR "${doc} shows ${target}, which is no picture of docs/")
    endif()
    list(APPEND pictures "${relative}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES pictures)
foreach(relative IN LISTS pictures)
  get_filename_component(subdir "${relative}" DIRECTORY)
  file(INSTALL "${VANDREL_SOURCE_DIR}/${relative}"
       DESTINATION "${CMAKE_INSTALL_PREFIX}/share/doc/vandrel/${subdir}")
endforeach()
