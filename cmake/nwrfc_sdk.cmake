# SAP's NW RFC library in the SDK folder sdk (its lib/: libsapnwrfc.so on
# Linux, sapnwrfc.lib or .dll on Windows), into out; a configure error when
# it is not there. The folder is the user's, outside any tool chain's root,
# so a cross build (cmake/mingw-w64.cmake limits library searches to its
# root) looks in it as it stands.
#
#   vortel_find_sapnwrfc(/opt/nwrfcsdk vortel_sapnwrfc)
function(vortel_find_sapnwrfc sdk out)
  find_library(${out} NAMES sapnwrfc PATHS ${sdk}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)
  set(${out} ${${out}} PARENT_SCOPE)
endfunction()
