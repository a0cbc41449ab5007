# Read by ctest after the discovered tests: the longest one starts first, so
# that the others run beside it instead of after it.
# It takes two and a half minutes; a busy machine gets far more.
set_tests_properties("Blocks/TracksUpload.LeavesTheDevicesAreaEqualToTheFile/of_48_bytes" PROPERTIES COST 1000
                     TIMEOUT 900)
