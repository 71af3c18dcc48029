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
list(REMOVE_ITEM linux_sources "${PROJECT_SOURCE_DIR}/src/platform/linux/main.cpp")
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
