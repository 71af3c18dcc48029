# The Linux desktop backend (GTK, WebKitGTK, X11, AT-SPI, libcurl, libsecret) and the
# orvanta executable. src/platform/linux/main.cpp holds main(); everything else in the
# folder is the library, so tests can link the backend without the entry point.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OV_LINUX REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 gobject-2.0 gio-2.0
  x11 xi xtst xfixes xrandr
  atspi-2 libsecret-1 libnotify ayatana-appindicator3-0.1
  libcurl openssl)

file(GLOB linux_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/platform/linux/*.cpp")
list(REMOVE_ITEM linux_sources "${PROJECT_SOURCE_DIR}/src/platform/linux/main.cpp"
  "${PROJECT_SOURCE_DIR}/src/platform/linux/atspi_helper_main.cpp")
if(NOT linux_sources)
  set(linux_sources "${CMAKE_CURRENT_BINARY_DIR}/empty/linux.cpp")
  file(WRITE "${linux_sources}" "// the linux backend has no sources yet\n")
endif()
add_library(orvanta_linux STATIC ${linux_sources})
target_link_libraries(orvanta_linux PUBLIC orvanta_main PkgConfig::OV_LINUX)

if(EXISTS "${PROJECT_SOURCE_DIR}/src/platform/linux/main.cpp")
  add_executable(orvanta "${PROJECT_SOURCE_DIR}/src/platform/linux/main.cpp")
  target_link_libraries(orvanta PRIVATE orvanta_linux)
endif()

# The AT-SPI helper process that orvanta starts from its own folder.
if(EXISTS "${PROJECT_SOURCE_DIR}/src/platform/linux/atspi_helper_main.cpp")
  add_executable(orvanta-atspi-helper "${PROJECT_SOURCE_DIR}/src/platform/linux/atspi_helper_main.cpp")
  target_link_libraries(orvanta-atspi-helper PRIVATE orvanta_linux)
endif()

# The shell's page API script (src/platform/linux/page_api.js), embedded as a string.
set(ov_page_api "${PROJECT_SOURCE_DIR}/src/platform/linux/page_api.js")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ov_page_api}")
file(READ "${ov_page_api}" ov_page_api_text)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/generated/page_api_js.cpp.new"
  "#include \"platform/linux/embedded_scripts.h\"\nnamespace orvanta::platform::linux_backend {\nstd::string_view page_api_js() {\n    return R\"ovjs(${ov_page_api_text})ovjs\";\n}\n}\n")
file(COPY_FILE "${CMAKE_CURRENT_BINARY_DIR}/generated/page_api_js.cpp.new"
  "${CMAKE_CURRENT_BINARY_DIR}/generated/page_api_js.cpp" ONLY_IF_DIFFERENT)
target_sources(orvanta_linux PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated/page_api_js.cpp")
