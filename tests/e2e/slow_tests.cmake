# Read by ctest after the discovered tests: the longest one starts first, so
# that the others run beside it instead of after it.
# It takes two and a half minutes; a busy machine gets far more.
set_tests_properties("Blocks/TracksUpload.LeavesTheDevicesAreaEqualToTheFile/of_48_bytes" PROPERTIES COST 1000
                     TIMEOUT 900)
# A full log memory's 4 MiB download takes about a minute.
set_tests_properties("Points/FullLogE2E.DownloadHoldsTheNewestRecordsInOrder/Logged131072"
                     "Points/FullLogE2E.DownloadHoldsTheNewestRecordsInOrder/Logged140000" PROPERTIES COST 500
                     TIMEOUT 900)
