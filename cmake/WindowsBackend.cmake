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

# The page API script shared with the Linux shell and its WebView2 channel, embedded as
# strings.
set(ov_page_api "${PROJECT_SOURCE_DIR}/src/platform/linux/page_api.js")
set(ov_webview2_channel "${PROJECT_SOURCE_DIR}/src/platform/windows/webview2_channel.js")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ov_page_api}" "${ov_webview2_channel}")
file(READ "${ov_page_api}" ov_page_api_text)
file(READ "${ov_webview2_channel}" ov_webview2_channel_text)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/generated/webview2_scripts.cpp.new"
  "#include \"platform/windows/webview2_scripts.h\"\nnamespace orvanta::platform::windows_backend {\nstd::string_view page_api_js() {\n    return R\"ovjs(${ov_page_api_text})ovjs\";\n}\nstd::string_view webview2_channel_js() {\n    return R\"ovjs(${ov_webview2_channel_text})ovjs\";\n}\n}\n")
file(COPY_FILE "${CMAKE_CURRENT_BINARY_DIR}/generated/webview2_scripts.cpp.new"
  "${CMAKE_CURRENT_BINARY_DIR}/generated/webview2_scripts.cpp" ONLY_IF_DIFFERENT)
target_sources(orvanta_windows PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated/webview2_scripts.cpp")
