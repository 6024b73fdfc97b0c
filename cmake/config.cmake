# Deployment settings of the product: hosts the page may reach and the updater's
# endpoint and public key. Override them with -D at configure time.
set(PELMORA_API_ORIGIN "https://api.pelmora.app" CACHE STRING "The product's API host (connect-src)")
set(PELMORA_WEB_ORIGIN "https://pelmora.app" CACHE STRING "The product's web host (connect-src)")
set(PELMORA_RELEASE_HOSTS "https://*.pelmora.app" CACHE STRING
    "Any subdomain of the domain hosting the release endpoint (connect-src)")
if(PELMORA_TESTING)
  # Test builds ask a loopback stand-in (tests/shell/e2e/calendar_e2e.py serves it).
  set(PELMORA_HOLIDAYS_DEFAULT "http://127.0.0.1:47311")
else()
  set(PELMORA_HOLIDAYS_DEFAULT "https://date.nager.at")
endif()
set(PELMORA_HOLIDAYS_ORIGIN "${PELMORA_HOLIDAYS_DEFAULT}" CACHE STRING "The public-holidays service (connect-src)")
set(PELMORA_UPDATER_ENDPOINT "https://updates.pelmora.app/v1/releases/stable" CACHE STRING
    "Where the updater asks for the latest release")
set(PELMORA_UPDATER_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREYzNDUyNjhDQzIyODE3RApSV1I5Z1NMTWFGSTAzM3QvNmJlQWlXblF0U0dycGN1UmpyT08wTVJkNWR4NysxYmRoZ3lsMWxKcQo="
    CACHE STRING "Minisign public key (two-line text, base64) that update packages must be signed with")

set_source_files_properties(${CMAKE_SOURCE_DIR}/src/config/build_settings.cpp PROPERTIES COMPILE_DEFINITIONS
  "PELMORA_API_ORIGIN=\"${PELMORA_API_ORIGIN}\";PELMORA_WEB_ORIGIN=\"${PELMORA_WEB_ORIGIN}\";PELMORA_RELEASE_HOSTS=\"${PELMORA_RELEASE_HOSTS}\";PELMORA_HOLIDAYS_ORIGIN=\"${PELMORA_HOLIDAYS_ORIGIN}\";PELMORA_UPDATER_ENDPOINT=\"${PELMORA_UPDATER_ENDPOINT}\";PELMORA_UPDATER_PUBKEY=\"${PELMORA_UPDATER_PUBKEY}\"")
