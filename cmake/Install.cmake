# What `cmake --install` puts in place, and the two release forms made from it.
#
# The default install is the Debian layout under the prefix (the package is made from it with
# --prefix /usr): the launcher in games/, the show itself in lib/games/lumare/, its default
# settings and data in share/games/lumare/, the desktop entry, icon, manual page and
# copyright. The component `archive` (never part of the default install) is the release
# archive's show folder: the program beside k3dinit.conf, data/, README.txt and the licences.

set(LUMARE_MAINTAINER "Lumare developers <developers@lumare.example>" CACHE STRING
    "The maintainer named by the Debian package")
set(packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

configure_file(${packaging_src}/lumare.in ${packaging_out}/lumare @ONLY)
configure_file(${packaging_src}/lumare.6.in ${packaging_out}/lumare.6 @ONLY)
configure_file(${packaging_src}/changelog.in ${packaging_out}/changelog @ONLY)
configure_file(${packaging_src}/README.txt.in ${packaging_out}/README.txt @ONLY)
configure_file(${packaging_src}/package.env.in ${packaging_out}/package.env @ONLY)

# Debian installs manual pages and changelogs compressed; -n keeps the bytes free of the time.
add_custom_command(OUTPUT ${packaging_out}/lumare.6.gz ${packaging_out}/changelog.gz
  COMMAND gzip -9nf -k ${packaging_out}/lumare.6 ${packaging_out}/changelog
  DEPENDS ${packaging_out}/lumare.6 ${packaging_out}/changelog
  VERBATIM)
add_custom_command(OUTPUT ${packaging_out}/lumare.png
  COMMAND mkdata --icon ${packaging_out}/lumare.png
  DEPENDS mkdata
  COMMENT "Drawing the icon from the show's heart"
  VERBATIM)
add_custom_target(packaging_files ALL
  DEPENDS ${packaging_out}/lumare.6.gz ${packaging_out}/changelog.gz ${packaging_out}/lumare.png)

set(show_data_dir ${PROJECT_BINARY_DIR}/show/data)
set(show_data_patterns PATTERN "*.3ds" PATTERN "*.jpg" PATTERN "*.png" PATTERN "*.XM")

# The Debian layout.
install(TARGETS lumare RUNTIME DESTINATION lib/games/lumare)
install(PROGRAMS ${packaging_out}/lumare DESTINATION games)
install(FILES ${PROJECT_SOURCE_DIR}/app/k3dinit.conf DESTINATION share/games/lumare)
install(DIRECTORY ${show_data_dir}/ DESTINATION share/games/lumare/data FILES_MATCHING ${show_data_patterns})
install(FILES ${packaging_src}/lumare.desktop DESTINATION share/applications)
install(FILES ${packaging_out}/lumare.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES ${packaging_out}/lumare.6.gz DESTINATION share/man/man6)
install(FILES ${packaging_src}/copyright ${packaging_out}/changelog.gz DESTINATION share/doc/lumare)

# The archive's show folder.
install(TARGETS lumare RUNTIME DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/app/k3dinit.conf ${packaging_out}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
        DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
install(DIRECTORY ${show_data_dir}/ DESTINATION data COMPONENT archive EXCLUDE_FROM_ALL
        FILES_MATCHING ${show_data_patterns})

# `cmake --build build --target packages`: the Debian package and the release archive in
# build/packages.
add_custom_target(packages
  COMMAND bash ${packaging_src}/make-packages.sh ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/packages
  USES_TERMINAL
  VERBATIM)
add_dependencies(packages lumare show_data show_music packaging_files)
