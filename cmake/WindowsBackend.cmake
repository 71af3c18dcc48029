# The Windows desktop backend (Win32, WebView2 through our own declarations, UI Automation,
# WinHTTP, DPAPI) and orvanta.exe. src/platform/windows/main.cpp holds the entry point;
# everything else in the folder is the library, so tests can link the backend without it.
enable_language(RC)
file(GLOB windows_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/platform/windows/*.cpp")
list(REMOVE_ITEM windows_sources "${PROJECT_SOURCE_DIR}/src/platform/windows/main.cpp")
if(NOT windows_sources)
  set(windows_sources "${CMAKE_CURRENT_BINARY_DIR}/empty/windows.cpp")
  file(WRITE "${windows_sources}" "// the windows backend has no sources yet\n")
endif()
add_library(orvanta_windows STATIC ${windows_sources})
# Wide-character Win32 functions throughout; Windows 10 is the oldest system served.
target_compile_definitions(orvanta_windows PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_link_libraries(orvanta_windows PUBLIC orvanta_main
  user32 gdi32 shell32 ole32 oleaut32 uuid crypt32 advapi32 winhttp shcore dwmapi comctl32 shlwapi ws2_32)

if(EXISTS "${PROJECT_SOURCE_DIR}/src/platform/windows/main.cpp")
  add_executable(orvanta WIN32 "${PROJECT_SOURCE_DIR}/src/platform/windows/main.cpp"
    "${PROJECT_SOURCE_DIR}/src/platform/windows/orvanta.rc")
  target_link_libraries(orvanta PRIVATE orvanta_windows)
  # wmain with UTF-16 arguments.
  target_link_options(orvanta PRIVATE -municode)
endif()
