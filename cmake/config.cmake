# Deployment settings of the product: hosts the page may reach and the updater's
# endpoint and public key. Override them with -D at configure time.
set(PELMORA_API_ORIGIN "https://api.pelmora.app" CACHE STRING "The product's API host (connect-src)")
set(PELMORA_WEB_ORIGIN "https://pelmora.app" CACHE STRING "The product's web host (connect-src)")
set(PELMORA_RELEASE_HOSTS "https://*.pelmora.app" CACHE STRING
    "Any subdomain of the domain hosting the release endpoint (connect-src)")
if(PELMORA_TESTING)
  # Test builds ask a loopback stand-in (tests/shell/e2e/calendar_page_e2e.py serves it).
  set(PELMORA_HOLIDAYS_DEFAULT "http://127.0.0.1:47311")
else()
  set(PELMORA_HOLIDAYS_DEFAULT "https://date.nager.at")
endif()
set(PELMORA_HOLIDAYS_ORIGIN "${PELMORA_HOLIDAYS_DEFAULT}" CACHE STRING "The public-holidays service (connect-src)")
set(PELMORA_UPDATER_HOST "updates.pelmora.app" CACHE STRING "The update host; the manifest is https://<host>:<port>/v1/releases/stable")
set(PELMORA_UPDATER_PORT "443" CACHE STRING "The update host's HTTPS port")
# The release build sets the real key; without one the updater says it is not configured.
set(PELMORA_UPDATER_ED25519_KEY "" CACHE STRING
    "Ed25519 public key (32 bytes, base64) that update packages must be signed with")

set_source_files_properties(${CMAKE_SOURCE_DIR}/src/config/build_settings.cpp PROPERTIES COMPILE_DEFINITIONS
  "PELMORA_API_ORIGIN=\"${PELMORA_API_ORIGIN}\";PELMORA_WEB_ORIGIN=\"${PELMORA_WEB_ORIGIN}\";PELMORA_RELEASE_HOSTS=\"${PELMORA_RELEASE_HOSTS}\";PELMORA_HOLIDAYS_ORIGIN=\"${PELMORA_HOLIDAYS_ORIGIN}\";PELMORA_UPDATER_HOST=\"${PELMORA_UPDATER_HOST}\";PELMORA_UPDATER_PORT=${PELMORA_UPDATER_PORT};PELMORA_UPDATER_ED25519_KEY=\"${PELMORA_UPDATER_ED25519_KEY}\"")
