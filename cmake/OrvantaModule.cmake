# orvanta_module(<name> [DEPS <module>...])
# Builds src/<name>/ (not its sub-folders of other backends) into the static library
# orvanta_<name>. A module whose folder has no source yet still gets a library, so the
# link graph stays the same while the folder fills up.
function(orvanta_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${name}/*.cpp")
  if(NOT sources)
    set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/empty/${name}.cpp")
    file(WRITE "${placeholder}" "// ${name} has no sources yet\n")
    set(sources "${placeholder}")
  endif()
  add_library(orvanta_${name} STATIC ${sources})
  target_include_directories(orvanta_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(orvanta_${name} PUBLIC nlohmann_json::nlohmann_json Threads::Threads)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(orvanta_${name} PUBLIC orvanta_${dep})
  endforeach()
endfunction()
