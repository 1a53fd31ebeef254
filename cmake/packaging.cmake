# Where `cmake --install` puts the program and what `cpack` makes of it: a Debian package with
# the programs in bin/, their fonts, icons and translations in share/vendara-pos/ (where an
# installed program looks, settings/app_paths.h), a menu entry and the hicolor icons.
# scripts/package.sh builds the target vendara_package_files first, then runs cpack.
include(GNUInstallDirs)
# Installing (and so cpack) builds only what it installs, not the tests and benchmarks:
# scripts/package.sh builds the package's targets itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(VENDARA_PACKAGE_MAINTAINER "Vendara POS <soporte@vendara.invalid>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")
set(VENDARA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/vendara-pos)
set(VENDARA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(VENDARA_ICON_SIZES 16 22 24 32 48 64 128 256)

# --- files made from sources: icons at every size, copyright, changelog, manual page ---
add_executable(render_icon EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/packaging/render_icon.cpp)
target_link_libraries(render_icon PRIVATE Qt6::Gui Qt6::Svg)

set(VENDARA_ICON_PNGS "")
foreach(size IN LISTS VENDARA_ICON_SIZES)
  list(APPEND VENDARA_ICON_PNGS ${VENDARA_PACKAGING_OUT}/hicolor/${size}x${size}/apps/vendara-pos.png)
endforeach()
add_custom_command(OUTPUT ${VENDARA_ICON_PNGS}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:render_icon> ${CMAKE_SOURCE_DIR}/packaging/vendara-pos.svg ${VENDARA_PACKAGING_OUT}/hicolor
          ${VENDARA_ICON_SIZES}
  DEPENDS render_icon ${CMAKE_SOURCE_DIR}/packaging/vendara-pos.svg
  COMMENT "Iconos del menú" VERBATIM)

configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${VENDARA_PACKAGING_OUT}/changelog @ONLY)
# gzip -n: no name or time stamp inside, so the same sources give the same package.
add_custom_command(OUTPUT ${VENDARA_PACKAGING_OUT}/changelog.gz
  COMMAND gzip -9nfk ${VENDARA_PACKAGING_OUT}/changelog
  DEPENDS ${VENDARA_PACKAGING_OUT}/changelog VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/packaging/vendara-pos.1 ${VENDARA_PACKAGING_OUT}/vendara-pos.1 COPYONLY)
add_custom_command(OUTPUT ${VENDARA_PACKAGING_OUT}/vendara-pos.1.gz
  COMMAND gzip -9nfk ${VENDARA_PACKAGING_OUT}/vendara-pos.1
  DEPENDS ${VENDARA_PACKAGING_OUT}/vendara-pos.1 VERBATIM)
add_custom_command(OUTPUT ${VENDARA_PACKAGING_OUT}/copyright
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DOUT=${VENDARA_PACKAGING_OUT}/copyright
          "-DVENDARA_PACKAGE_MAINTAINER=${VENDARA_PACKAGE_MAINTAINER}"
          -P ${CMAKE_SOURCE_DIR}/packaging/make_copyright.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_SOURCE_DIR}/packaging/make_copyright.cmake
          ${CMAKE_SOURCE_DIR}/resources/fonts/LICENSE ${CMAKE_SOURCE_DIR}/resources/icons/LICENSE VERBATIM)
add_custom_target(vendara_package_files
  DEPENDS ${VENDARA_ICON_PNGS} ${VENDARA_PACKAGING_OUT}/changelog.gz ${VENDARA_PACKAGING_OUT}/vendara-pos.1.gz
          ${VENDARA_PACKAGING_OUT}/copyright)

# --- what is installed ---
install(TARGETS vendara-pos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The devices tool may not be part of every tree: it goes in when its target exists at the end
# of the configuration, wherever it was declared.
function(vendara_install_devices_tool)
  if(TARGET vendara-devices)
    install(TARGETS vendara-devices RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vendara_install_devices_tool)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/fonts DESTINATION ${VENDARA_SHARE_DIR}
        FILES_MATCHING PATTERN "*.ttf")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons DESTINATION ${VENDARA_SHARE_DIR}
        FILES_MATCHING PATTERN "*.svg")
# Qt's Spanish texts travel with the program, so that its standard buttons and dialogs speak
# Spanish on a machine without Qt's translations package.
find_file(VENDARA_QT_SPANISH qtbase_es.qm
  PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} ${Qt6Core_DIR}/../../../../share/qt6/translations
        /usr/share/qt6/translations
  NO_DEFAULT_PATH)
if(VENDARA_QT_SPANISH)
  install(FILES ${VENDARA_QT_SPANISH} DESTINATION ${VENDARA_SHARE_DIR}/translations)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vendara-pos.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${VENDARA_PACKAGING_OUT}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vendara-pos.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The window and the tray show the same icon: beside the program in a build, in share/ installed.
configure_file(${CMAKE_SOURCE_DIR}/packaging/vendara-pos.svg ${CMAKE_BINARY_DIR}/resources/vendara-pos.svg COPYONLY)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vendara-pos.svg DESTINATION ${VENDARA_SHARE_DIR})
install(FILES ${VENDARA_PACKAGING_OUT}/copyright ${VENDARA_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vendara-pos)
install(FILES ${VENDARA_PACKAGING_OUT}/vendara-pos.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- the Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vendara-pos)
set(CPACK_PACKAGE_VERSION ${vendara_pos_VERSION})
set(CPACK_PACKAGE_VENDOR "Vendara POS")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "punto de venta para pequeños comercios venezolanos")
# CPack puts the summary as the first line and this text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vendara POS vende, cobra y lleva la caja de tiendas, panaderías,
licorerías y restaurantes: ventas en varias pestañas con código de
barras y productos pesados, pagos en efectivo, tarjeta y a crédito,
cierres de caja, clientes con cuentas por cobrar, inventario y reportes
en PDF y XLSX.
.
Los precios se llevan en dólares y se muestran en bolívares a la tasa
del día. Guarda sus datos en SQLite o, con varias cajas, en un servidor
MariaDB o MySQL.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VENDARA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the programs really link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Passwords live in the desktop's Secret Service; backups of a MariaDB store need mysqldump;
# updates of a checkout need git and gpg.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client, git, gnupg")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The package itself is tested from the suite: made, checked by lintian, unpacked and started.
if(VENDARA_BUILD_TESTS)
  add_test(NAME package_test COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package_test PROPERTIES TIMEOUT 900)
endif()
