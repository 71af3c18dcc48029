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

# The program's icon: the one the pages and the Linux tray show (ui/shared/icons/icon128.png),
# as an .ico with the sizes the shell asks for (16 and 24 in the notification area and
# small views, 32 and 48 on the desktop and in Explorer, 64 and 128 on large displays).
# ImageMagick writes the ICO container.
find_program(ORVANTA_IMAGEMAGICK_CONVERT convert REQUIRED)
set(ORVANTA_ICON_SOURCE "${PROJECT_SOURCE_DIR}/ui/shared/icons/icon128.png")
set(ORVANTA_ICON_FOLDER "${CMAKE_BINARY_DIR}/generated/icon" CACHE INTERNAL "the generated program icon")
add_custom_command(OUTPUT "${ORVANTA_ICON_FOLDER}/orvanta.ico"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORVANTA_ICON_FOLDER}"
  COMMAND "${ORVANTA_IMAGEMAGICK_CONVERT}" "${ORVANTA_ICON_SOURCE}"
    -define icon:auto-resize=128,64,48,32,24,16 "${ORVANTA_ICON_FOLDER}/orvanta.ico"
  DEPENDS "${ORVANTA_ICON_SOURCE}"
  COMMENT "Writing the program icon" VERBATIM)
add_custom_target(orvanta_icon DEPENDS "${ORVANTA_ICON_FOLDER}/orvanta.ico")

# Gives a Windows executable of the build the program's resources (orvanta.rc: the
# manifest and the main icon).
function(orvanta_windows_resources target)
  set(rc "${PROJECT_SOURCE_DIR}/src/platform/windows/orvanta.rc")
  target_sources(${target} PRIVATE "${rc}")
  # windres looks for the files that the script names in its include folders.
  target_include_directories(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:${ORVANTA_ICON_FOLDER}>"
    "$<$<COMPILE_LANGUAGE:RC>:${PROJECT_SOURCE_DIR}/src/platform/windows>")
  set_property(SOURCE "${rc}" DIRECTORY "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}"
    APPEND PROPERTY OBJECT_DEPENDS "${ORVANTA_ICON_FOLDER}/orvanta.ico" "${PROJECT_SOURCE_DIR}/src/platform/windows/orvanta.manifest")
  add_dependencies(${target} orvanta_icon)
endfunction()

if(EXISTS "${PROJECT_SOURCE_DIR}/src/platform/windows/main.cpp")
  add_executable(orvanta WIN32 "${PROJECT_SOURCE_DIR}/src/platform/windows/main.cpp")
  orvanta_windows_resources(orvanta)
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
