# What a cross build (the Windows kind) takes from the build machine, because Debian's
# mingw-w64 has no package of it:
# - header-only parts: nlohmann-json, and ICU's UTF-8/UTF-16 macros (no ICU function is
#   linked; the two character properties come from generated tables, see util below);
# - the build tools, which must run here: they come from a host build of this project
#   (scripts/build.sh windows makes it in build/host-tools) named by ORVANTA_HOST_TOOLS.
set(ORVANTA_HOST_TOOLS "" CACHE PATH "Folder with the host builds of the build tools")
foreach(tool orvanta_page_table_gen orvanta_unicode_table_gen)
  if(NOT EXISTS "${ORVANTA_HOST_TOOLS}/${tool}")
    message(FATAL_ERROR "a cross build needs ORVANTA_HOST_TOOLS with ${tool} (scripts/build.sh windows makes it)")
  endif()
endforeach()
set(ORVANTA_PAGE_TABLE_GEN "${ORVANTA_HOST_TOOLS}/orvanta_page_table_gen")
set(ORVANTA_UNICODE_TABLE_GEN "${ORVANTA_HOST_TOOLS}/orvanta_unicode_table_gen")

# A folder that holds only the host's header trees we use, so no other host header can
# shadow one of the target's.
set(_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_host_headers}")
foreach(tree nlohmann unicode)
  if(NOT EXISTS "/usr/include/${tree}")
    message(FATAL_ERROR "the cross build needs the host headers /usr/include/${tree}")
  endif()
  file(CREATE_LINK "/usr/include/${tree}" "${_host_headers}/${tree}" SYMBOLIC)
endforeach()
add_library(ov_host_headers INTERFACE)
target_include_directories(ov_host_headers SYSTEM INTERFACE "${_host_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS ov_host_headers)
