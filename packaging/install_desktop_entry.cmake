# Run by `cmake --install`: writes the desktop entry with the prefix the
# install really uses, so a link opens the installed game wherever it went.
set(FW_DESKTOP_EXEC "${CMAKE_INSTALL_PREFIX}/${FW_BINDIR}/fernwhisk")
set(fw_apps "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${FW_DATADIR}/applications")
file(MAKE_DIRECTORY "${fw_apps}")
configure_file("${FW_DESKTOP_IN}" "${fw_apps}/fernwhisk.desktop" @ONLY)
message(STATUS "Installing: ${fw_apps}/fernwhisk.desktop")
# The command on the path is a link to the game beside its data; the game
# follows it to find data/ and assets/.
set(fw_bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${FW_BINDIR}")
file(MAKE_DIRECTORY "${fw_bin}")
file(REMOVE "${fw_bin}/fernwhisk")
file(CREATE_LINK "${CMAKE_INSTALL_PREFIX}/${FW_GAMEDIR}/fernwhisk" "${fw_bin}/fernwhisk" SYMBOLIC)
