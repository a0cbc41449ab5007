# The fuzz targets: each is bench/fuzz/<name>.cpp, one function over one input.
set(ZR45_FUZZ_TARGETS frame_receiver log_file track_image command_line gpx_file nmea_file)

# The executable `target` of fuzz target `name`, with the further sources
# given (none: libFuzzer's own main).
function(zr45_fuzz_executable target name)
  add_executable(${target} ${CMAKE_SOURCE_DIR}/bench/fuzz/${name}.cpp ${ARGN})
  target_link_libraries(${target} PRIVATE zr45_operations)
  if(name STREQUAL "command_line")
    target_link_libraries(${target} PRIVATE zr45_cli)
  endif()
endfunction()
