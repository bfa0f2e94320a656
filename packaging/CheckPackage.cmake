# Builds the Debian package from BUILD_DIR and checks what it holds:
#   cmake -DBUILD_DIR=... -DDPKG_DEB=... -DCPACK=... -P CheckPackage.cmake
set(out ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})

execute_process(COMMAND ${CPACK} -G DEB -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${log}")
endif()
file(GLOB debs ${out}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${out}, found: ${debs}")
endif()

execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c failed")
endif()
foreach(path
        ./usr/bin/csvtovmr
        ./usr/bin/csvtovmr-cli
        ./usr/libexec/csvtovmr/vmr-devserver
        ./usr/share/csvtovmr/demo-vault.json
        ./usr/share/applications/csvtovmr.desktop
        ./usr/share/icons/hicolor/scalable/apps/csvtovmr.svg
        ./usr/share/icons/hicolor/48x48/apps/csvtovmr.png
        ./usr/share/man/man1/csvtovmr-cli.1.gz)
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${path}")
    if(NOT listing MATCHES " ${pattern}\n")
        message(FATAL_ERROR "the package lacks ${path}:\n${listing}")
    endif()
endforeach()
# The programs are executable for everyone.
if(NOT listing MATCHES "-rwxr-xr-x [^\n]* \\./usr/bin/csvtovmr\n")
    message(FATAL_ERROR "csvtovmr is not installed as an executable:\n${listing}")
endif()

# The dependencies come from the linked libraries.
execute_process(COMMAND ${DPKG_DEB} -f ${debs} Depends OUTPUT_VARIABLE depends)
foreach(library libqt6widgets6 libqt6core6 libcurl4)
    if(NOT depends MATCHES "${library}")
        message(FATAL_ERROR "Depends lacks ${library}: ${depends}")
    endif()
endforeach()

# Unpacked into a scratch root, the desktop entry starts a program the package holds.
set(root ${out}/root)
execute_process(COMMAND ${DPKG_DEB} -x ${debs} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x failed")
endif()
file(STRINGS ${root}/usr/share/applications/csvtovmr.desktop exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
if(NOT EXISTS ${root}/usr/bin/${program})
    message(FATAL_ERROR "the desktop entry starts ${program}, which the package does not hold")
endif()
message(STATUS "package ${debs} checked")
