# The page table: every file of ui/ embedded into orvanta_main at build time, by
# cmake/page_table_gen.cpp. The generator also checks that every script, style sheet and
# image a top-level page references exists, so a page can only name files that are served.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  add_executable(orvanta_page_table_gen "${PROJECT_SOURCE_DIR}/cmake/page_table_gen.cpp")
  target_link_libraries(orvanta_page_table_gen PRIVATE OpenSSL::Crypto)
  set(ORVANTA_PAGE_TABLE_GEN orvanta_page_table_gen)
endif()

# The kinds of file the pages are made of; anything else in ui/ (notes, editor files) is not
# served.
set(_page_patterns)
foreach(ext html js css png svg ico json woff2)
  list(APPEND _page_patterns "${PROJECT_SOURCE_DIR}/ui/*.${ext}")
endforeach()
file(GLOB_RECURSE ORVANTA_PAGE_FILES CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/ui" ${_page_patterns})
list(SORT ORVANTA_PAGE_FILES)
set(_page_inputs)
foreach(file IN LISTS ORVANTA_PAGE_FILES)
  list(APPEND _page_inputs "${PROJECT_SOURCE_DIR}/ui/${file}")
endforeach()

set(_page_table_source "${CMAKE_CURRENT_BINARY_DIR}/generated/page_table_data.cpp")
add_custom_command(
  OUTPUT "${_page_table_source}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND "${ORVANTA_PAGE_TABLE_GEN}" "${_page_table_source}" "${PROJECT_SOURCE_DIR}/ui" ${ORVANTA_PAGE_FILES}
  DEPENDS "${ORVANTA_PAGE_TABLE_GEN}" ${_page_inputs}
  COMMENT "Embedding the pages of ui/"
  VERBATIM)
target_sources(orvanta_main PRIVATE "${_page_table_source}")

if(ORVANTA_TESTING AND NOT CMAKE_CROSSCOMPILING)
  # The completeness check itself: a page that names a file the folder lacks stops the build.
  set(_broken "${PROJECT_SOURCE_DIR}/tests/native/main/data/broken_pages")
  add_test(NAME page_table_refuses_missing_reference
    COMMAND orvanta_page_table_gen "${CMAKE_CURRENT_BINARY_DIR}/generated/broken_pages.cpp" "${_broken}" page.html theme.css)
  set_tests_properties(page_table_refuses_missing_reference PROPERTIES
    PASS_REGULAR_EXPRESSION "page.html references \"missing.js\"" LABELS native)
endif()
