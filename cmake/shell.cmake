# The GTK/WebKit shell and the pelmora program.
if(NOT PELMORA_WITH_SHELL)
  return()
endif()

pkg_check_modules(SHELL_DEPS REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 libsoup-3.0 dbusmenu-glib-0.4 libnotify)

file(GLOB SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
add_library(pelmora_shell STATIC ${SHELL_SOURCES})
target_include_directories(pelmora_shell PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(pelmora_shell PUBLIC pelmora_core PkgConfig::SHELL_DEPS)
# GLib's and WebKit's headers use GNU extensions that -Wpedantic dislikes.
target_compile_options(pelmora_shell PRIVATE -Wno-pedantic)

# The program: start-up, the shell, the core and the packed page (cmake/page.cmake
# runs vite build and the packer, which refuses a page with an inline script).
if(TARGET pelmora_page_files)
  add_library(pelmora_start STATIC ${CMAKE_SOURCE_DIR}/src/app/run.cpp)
  target_link_libraries(pelmora_start PUBLIC pelmora_shell pelmora_page_files)
  target_compile_options(pelmora_start PRIVATE -Wno-pedantic)
  add_executable(pelmora ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
  target_link_libraries(pelmora PRIVATE pelmora_start)
  # Our copies of C++ library templates must not stand in for WebKit's own: in a
  # sanitizer build they carry type checks that WebKit's objects (built without
  # type information) fail. Everything but main() lives in archives, kept unexported.
  target_link_options(pelmora PRIVATE -Wl,--exclude-libs,ALL)
  # The program's icon, beside it as it is installed: the windows and the tray find it there.
  set(PELMORA_ICON ${CMAKE_SOURCE_DIR}/resources/icons/pelmora.svg)
  set(PELMORA_ICON_DIR share/icons/hicolor/scalable/apps)
  configure_file(${PELMORA_ICON} ${CMAKE_BINARY_DIR}/${PELMORA_ICON_DIR}/pelmora.svg COPYONLY)
  include(GNUInstallDirs)
  install(TARGETS pelmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PELMORA_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # Its drawn sizes (resources/icons/draw-sizes), read instead of the SVG where they exist.
  foreach(size 16 22 24 32 48 64 128 256)
    set(drawn ${CMAKE_SOURCE_DIR}/resources/icons/drawn/pelmora-${size}.png)
    configure_file(${drawn} ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps/pelmora.png COPYONLY)
    install(FILES ${drawn} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pelmora.png)
  endforeach()
endif()
