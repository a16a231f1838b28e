# The commands a site installs (vortel, vortel-table, vortel-passwdx and,
# with the simulated system, vortel-sim) are built side by side in
# build/<preset>/bin, wherever their sources live, so that tests, scripts
# and users find every command in one folder:
#
#   vortel_command(vortel)
function(vortel_command target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
