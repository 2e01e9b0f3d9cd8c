# SPDX-License-Identifier: Apache-2.0
# Runs both programs on the bundled example data in RUN_DIR and shows what they wrote.
file(MAKE_DIRECTORY ${RUN_DIR})
foreach(name kavrin4_new.txt niwa_new.txt omi_new.txt)
  if(EXISTS ${EXAMPLES}/${name})
    file(COPY_FILE ${EXAMPLES}/${name} ${RUN_DIR}/${name})
  else()
    file(REMOVE ${RUN_DIR}/${name})
  endif()
endforeach()

file(READ ${EXAMPLES}/site.txt site)
message(STATUS "Running ${PROGRAM} in ${RUN_DIR} with the site: ${site}")
execute_process(COMMAND ${PROGRAM}
                WORKING_DIRECTORY ${RUN_DIR}
                INPUT_FILE ${EXAMPLES}/site.txt
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ozone_series ended with status ${status}")
endif()

# The header, then the days the example grid files cover (every other day of
# 1950-2004 shows the missing markers).
file(STRINGS ${RUN_DIR}/timeseries.txt header LIMIT_COUNT 9)
file(STRINGS ${RUN_DIR}/timeseries.txt covered REGEX "^ (2004 12|2005)")
list(JOIN header "\n" header_text)
list(JOIN covered "\n" covered_text)
message(STATUS "The series is in ${RUN_DIR}/timeseries.txt. Its header and the days with data:\n${header_text}\n${covered_text}")

# The plot of the example series, when matplotlib is at hand.
execute_process(COMMAND /usr/bin/python3 -c "import matplotlib" RESULT_VARIABLE matplotlib_status OUTPUT_QUIET ERROR_QUIET)
if(matplotlib_status EQUAL 0)
  execute_process(COMMAND ${EXAMPLES}/../tools/plot-series ${RUN_DIR}/timeseries.txt ${RUN_DIR}/timeseries.png)
else()
  message(STATUS "To plot the series, install matplotlib (apt-get install python3-matplotlib) and run: tools/plot-series ${RUN_DIR}/timeseries.txt")
endif()

# Every site of the example list in one pass: a text series per site, one CSV and,
# when the NetCDF library was found, one NetCDF file with the stations' ground data,
# their comparison and the network summary.
execute_process(COMMAND ${SITES_PROGRAM} --help OUTPUT_VARIABLE sites_help)
set(outputs --text ${RUN_DIR}/sites --csv ${RUN_DIR}/sites.csv)
set(with_netcdf NO)
if(NOT sites_help MATCHES "--netcdf is not available")
  set(with_netcdf YES)
  list(APPEND outputs --netcdf ${RUN_DIR}/sites.nc --ground ${EXAMPLES}/ground.csv --compare ${RUN_DIR}/compare.csv
       --summary ${RUN_DIR}/summary.csv)
endif()
list(JOIN outputs " " outputs_text)
message(STATUS "Running ozone_sites -C ${RUN_DIR} ${EXAMPLES}/sites.csv ${outputs_text}")
execute_process(COMMAND ${SITES_PROGRAM} --quiet -C ${RUN_DIR} ${EXAMPLES}/sites.csv ${outputs} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ozone_sites ended with status ${status}")
endif()
file(GLOB site_series RELATIVE ${RUN_DIR} ${RUN_DIR}/sites/*.txt)
file(STRINGS ${RUN_DIR}/sites.csv csv_header LIMIT_COUNT 1)
file(STRINGS ${RUN_DIR}/sites.csv csv_days REGEX "^De Bilt,200(4-12-1|5-01-0)")
list(JOIN site_series "\n  " site_series_text)
list(JOIN csv_days "\n" csv_text)
file(GLOB netcdf RELATIVE ${RUN_DIR} ${RUN_DIR}/sites.nc)
message(STATUS "ozone_sites wrote, in ${RUN_DIR}:\n  ${site_series_text}\n  ${netcdf}\n  sites.csv, of which a few lines:\n${csv_header}\n${csv_text}")

# The validation report of the comparison, when matplotlib and netCDF4 are at hand.
if(with_netcdf)
  execute_process(COMMAND /usr/bin/python3 -c "import matplotlib, netCDF4" RESULT_VARIABLE report_status OUTPUT_QUIET ERROR_QUIET)
  if(report_status EQUAL 0)
    execute_process(COMMAND ${EXAMPLES}/../tools/validation-report ${RUN_DIR}/sites.nc ${RUN_DIR}/compare.csv ${RUN_DIR}/summary.csv
                            ${RUN_DIR}/report RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "validation-report ended with status ${status}")
    endif()
  else()
    message(STATUS "For the validation report, install python3-matplotlib and python3-netcdf4")
  endif()
endif()
