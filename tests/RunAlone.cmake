# Tests that ctest runs with no other test beside them, read when ctest loads
# the discovered tests. `make demo` brings the build up to date, so when the
# sources are newer than the build it relinks the command and its libraries
# that every other end-to-end test is starting at that moment.
set_tests_properties(UpgradeDemo.MakeDemoWritesThePlotWhereItSays PROPERTIES RUN_SERIAL TRUE)
