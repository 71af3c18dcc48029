# Build settings of the maker's own services (the public translation hosts are fixed in
# src/main/endpoints.cpp). Each is a bare https origin without a trailing slash.
set(ORVANTA_ACCOUNT_URL "https://api.orvanta.com" CACHE STRING
    "Base of the account and sync service, e.g. https://api.orvanta.com")
set(ORVANTA_SITE_URL "https://orvanta.com" CACHE STRING
    "Base of the web site that serves /update-desktop.json, e.g. https://orvanta.com")
foreach(setting ORVANTA_ACCOUNT_URL ORVANTA_SITE_URL)
  if(NOT "${${setting}}" MATCHES "^https://[a-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${setting} must be https://host or https://host:port, got '${${setting}}'")
  endif()
endforeach()
set_property(SOURCE "${PROJECT_SOURCE_DIR}/src/main/endpoints.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVANTA_ACCOUNT_URL=\"${ORVANTA_ACCOUNT_URL}\"" "ORVANTA_SITE_URL=\"${ORVANTA_SITE_URL}\"")
