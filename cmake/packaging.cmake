# SPDX-License-Identifier: Apache-2.0
# Installation layout and the Debian package made by `cpack -G DEB`.

# Manual pages are installed gzipped, as Debian wants them; `man` reads them so too.
set(manual_pages ozone_series ozone_sites ozone-plot-series ozone-validation-report)
set(gzipped_pages)
foreach(page IN LISTS manual_pages)
  set(gzipped ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/doc/${page}.1 > ${gzipped}
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/${page}.1
    COMMENT "Compressing the manual page ${page}.1")
  list(APPEND gzipped_pages ${gzipped})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${gzipped_pages})

install(TARGETS ozone_series ozone_sites RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(OZONE_NETCDF_MODULE)
  install(TARGETS ${OZONE_NETCDF_MODULE} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ozone-series)
endif()
install(PROGRAMS tools/plot-series DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ozone-plot-series)
# The report loads the plot script from beside itself.
install(PROGRAMS tools/validation-report DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ozone-validation-report)
install(FILES ${gzipped_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README with the pictures it shows, its licence and the Debian copyright file.
install(FILES README.md LICENSE ${CMAKE_SOURCE_DIR}/cmake/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ozone-series)
install(FILES doc/example-plot.png doc/long-series-plot.png doc/ground-difference-plot.png doc/validation-report.png DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ozone-series/doc)

set(CPACK_PACKAGE_NAME ozone-series)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ozone series maintainers <ozone-series@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily total-ozone time series for sites from gridded model and satellite data")
set(CPACK_PACKAGE_DESCRIPTION "ozone_series builds the daily total-ozone series of one site from a model data
set and two satellite data sets on a 1-degree grid over 31N-80N, 25W-35E:
bilinear interpolation with a nearest-point fallback, model and satellite
merged day by day, every printed digit reproducible on every machine.
ozone_sites does the same for a list of sites in one pass over the grid files
and writes text series, CF-1.8 NetCDF and CSV.
License: Apache-2.0.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the programs and the NetCDF module link, as dpkg-shlibdeps finds them.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (Debian package dpkg-dev): a package made here declares no library dependencies")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-matplotlib, python3-netcdf4")
set(CPACK_PACKAGE_LICENSE "Apache-2.0")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
include(CPack)
