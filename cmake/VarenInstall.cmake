# Install helpers shared by the library folders.

# The public headers of both libraries go into one folder of their own.
set(VAREN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/varen)

# Installs NAME.pc for the library TARGET, so that a host finds its header folder and the
# library with `pkg-config --cflags --libs NAME`. The prefix is written when installing,
# not when configuring, so `cmake --install --prefix DIR` gives a file that points into DIR.
function(varen_install_pkgconfig target name description)
  foreach(dir LIBDIR INCLUDEDIR)
    set(path ${CMAKE_INSTALL_${dir}})
    if(dir STREQUAL "INCLUDEDIR")
      set(path ${VAREN_INSTALL_INCLUDEDIR})
    endif()
    if(IS_ABSOLUTE "${path}")
      set(VAREN_PC_${dir} "${path}")
    else()
      set(VAREN_PC_${dir} "\${prefix}/${path}")
    endif()
  endforeach()
  set(VAREN_PC_NAME ${target})
  set(VAREN_PC_DESCRIPTION "${description}")
  set(VAREN_PC_FILE ${CMAKE_SHARED_LIBRARY_PREFIX}${target}${CMAKE_SHARED_LIBRARY_SUFFIX})
  # Left for the install step to fill in.
  set(VAREN_PC_PREFIX "@VAREN_PC_PREFIX@")
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/varen.pc.in ${stage}/${name}.pc.in @ONLY)
  install(CODE "set(VAREN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
configure_file(\"${stage}/${name}.pc.in\" \"${stage}/${name}.pc\" @ONLY)")
  install(FILES ${stage}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
